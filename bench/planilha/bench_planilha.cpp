// Reading workbooks through TPlanilha, end to end: the reader program
// started, its reply decoded and the cells kept. Each case prints its time
// and memory, and a ratio against a baseline measured in the same run:
//  (a) the largest sound workbook, 4,000,000 cells (100,000 rows of a
//      station name and 39 numbers), as an .xlsx (shared strings, numbers
//      with decimals), as a terse .ods (plain numbers with no paragraph) and
//      as an .ods in the verbose form an office suite writes (each cell with
//      its style, two value types and its text shown: about 650 MB of
//      content.xml), against the least a streaming reader of the same file
//      does: its
//      sheet part inflated by zlib from the package a block at a time and
//      passed through QXmlStreamReader::readNext to the end (target: at
//      most 2x);
//  (b) 200,000 texts of 12 digits that std::hash puts in the first 1/16 of
//      the text table they fill, against 200,000 ordinary ones, sent by
//      the tests' stand-in reader (so no file format is involved); the
//      ratio is of the importing program's processor time (target: at most
//      2x);
//  (c) many sheets, only the first of which is kept: an .ods of 20,000
//      one-cell sheets and an .xlsx of 300.
// Each read runs in a child process of its own, so the reader program's
// peak resident memory (getrusage of the child's children) and the
// importing program's growth (its peak over what it held before) are that
// read's alone. Best of 3 rounds, in turns with the baseline; a read that
// is refused prints the refusal and is not repeated. The arguments may name
// the cases to run (a, b, c); all run without any.
#include "merrowin/Excecoes.h"
#include "merrowin/Planilha.h"
#include "LeitorSubstituto.h"
#include "MemoriaTeste.h"
#include "ZipTeste.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr int RODADAS = 3;
constexpr int LINHAS = 100000;
constexpr int COLUNAS = 40;
constexpr int NOMES = 1000;

// What one read in a child process gave.
struct TLeitura {
    bool lida = false;
    double parede = 0, cpu = 0, cpuLeitor = 0; // ms
    double picoLeitor = 0, crescimento = 0;    // MB
    int linhas = 0, colunas = 0;
    std::uint64_t sondagens = 0; // the slots the text table looked at
    char erro[512] = {};
};

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

TLeitura LerNoFilho(const QString& arquivo)
{
    TLeitura r;
    int canal[2];
    if (pipe(canal) != 0) {
        std::strcpy(r.erro, "pipe");
        return r;
    }
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
        const qint64 antes = ZerarPico();
        rusage eu0{};
        getrusage(RUSAGE_SELF, &eu0);
        const std::uint64_t sondagens = TLeitorPlanilhaSubstituto::SondagensDeTexto();
        QElapsedTimer relogio;
        relogio.start();
        try {
            TPlanilha p(arquivo);
            r.lida = true;
            r.linhas = p.Linhas();
            r.colunas = p.Colunas();
        } catch (const Exception& e) {
            std::snprintf(r.erro, sizeof r.erro, "%s", e.Mensagem().toUtf8().constData());
        } catch (const std::exception& e) {
            std::snprintf(r.erro, sizeof r.erro, "std::exception %s", e.what());
        }
        r.parede = relogio.nsecsElapsed() / 1e6;
        r.sondagens = TLeitorPlanilhaSubstituto::SondagensDeTexto() - sondagens;
        rusage eu{}, filhos{};
        getrusage(RUSAGE_SELF, &eu);
        getrusage(RUSAGE_CHILDREN, &filhos);
        r.cpu = Ms(eu.ru_utime) + Ms(eu.ru_stime) - Ms(eu0.ru_utime) - Ms(eu0.ru_stime);
        r.cpuLeitor = Ms(filhos.ru_utime) + Ms(filhos.ru_stime);
        r.picoLeitor = filhos.ru_maxrss * 1024 / 1e6;
        r.crescimento = CrescimentoDoPico(antes) / 1e6;
        [[maybe_unused]] const ssize_t n = write(canal[1], &r, sizeof r);
        _exit(0);
    }
    close(canal[1]);
    TLeitura lida;
    const bool completa = filho > 0 && read(canal[0], &lida, sizeof lida) == ssize_t(sizeof lida);
    close(canal[0]);
    int estado = 0;
    if (filho > 0)
        waitpid(filho, &estado, 0);
    if (!completa)
        std::snprintf(lida.erro, sizeof lida.erro, "the child process died (status %d)", estado);
    return lida;
}

// The best of the rounds, each figure on its own (the least time, the
// highest peaks), or the first refusal.
TLeitura Melhor(const QString& arquivo, const std::function<void()>& aCada = {})
{
    TLeitura melhor;
    for (int i = 0; i < RODADAS; ++i) {
        const TLeitura r = LerNoFilho(arquivo);
        if (aCada)
            aCada();
        if (!r.lida)
            return r;
        if (i == 0) {
            melhor = r;
            continue;
        }
        melhor.parede = std::min(melhor.parede, r.parede);
        melhor.cpu = std::min(melhor.cpu, r.cpu);
        melhor.cpuLeitor = std::min(melhor.cpuLeitor, r.cpuLeitor);
        melhor.picoLeitor = std::max(melhor.picoLeitor, r.picoLeitor);
        melhor.crescimento = std::max(melhor.crescimento, r.crescimento);
    }
    return melhor;
}

void Relatar(const char* caso, const TLeitura& r)
{
    if (!r.lida) {
        std::printf("  %-28s refused after %.0f ms (reader peak %.1f MB): %s\n", caso, r.parede, r.picoLeitor,
                    r.erro);
        return;
    }
    std::printf("  %-28s %9.1f ms  (%d x %d; cpu: importer %.0f ms, reader %.0f ms)  reader peak %.1f MB  "
                "importer growth %.1f MB\n",
                caso, r.parede, r.linhas, r.colunas, r.cpu, r.cpuLeitor, r.picoLeitor, r.crescimento);
}

const QByteArray CabecalhoXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const QByteArray EspacoXlsx = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray EspacoRelacoes = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
const QByteArray TipoRelacao = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

QByteArray ReferenciaXlsx(int linha, int coluna)
{
    QByteArray letras;
    for (int c = coluna; c > 0; c = (c - 1) / 26)
        letras.prepend(char('A' + (c - 1) % 26));
    return letras + QByteArray::number(linha);
}

// An .xlsx of `folhas` sheets: the first made by `primeira`, the others of
// one cell; with `textos` shared strings.
bool GravarXlsx(const QString& arquivo, int folhas, const std::function<void(TZipTeste&)>& primeira,
                const QList<QByteArray>& textos)
{
    TZipTeste zip(arquivo);
    QByteArray tipos = CabecalhoXml +
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" "
                       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/sharedStrings.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    QByteArray livro = CabecalhoXml + "<workbook " + EspacoXlsx +
                       " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    QByteArray relacoes = CabecalhoXml + "<Relationships " + EspacoRelacoes + ">";
    for (int f = 1; f <= folhas; ++f) {
        const QByteArray n = QByteArray::number(f);
        tipos += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        livro += "<sheet name=\"Posto " + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relacoes += "<Relationship Id=\"rId" + n + "\" Type=\"" + TipoRelacao + "worksheet\" Target=\"worksheets/sheet" +
                    n + ".xml\"/>";
    }
    relacoes += "<Relationship Id=\"rId0\" Type=\"" + TipoRelacao +
                "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    zip.Entrada("[Content_Types].xml", tipos + "</Types>");
    zip.Entrada("_rels/.rels", CabecalhoXml + "<Relationships " + EspacoRelacoes +
                                   "><Relationship Id=\"rId1\" Type=\"" + TipoRelacao +
                                   "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Entrada("xl/workbook.xml", livro + "</sheets></workbook>");
    zip.Entrada("xl/_rels/workbook.xml.rels", relacoes);
    QByteArray compartilhados = CabecalhoXml + "<sst " + EspacoXlsx + " count=\"" +
                                QByteArray::number(textos.size()) + "\" uniqueCount=\"" +
                                QByteArray::number(textos.size()) + "\">";
    for (const QByteArray& t : textos)
        compartilhados += "<si><t>" + t + "</t></si>";
    zip.Entrada("xl/sharedStrings.xml", compartilhados + "</sst>");
    primeira(zip);
    for (int f = 2; f <= folhas; ++f)
        zip.Entrada("xl/worksheets/sheet" + QByteArray::number(f) + ".xml",
                    CabecalhoXml + "<worksheet " + EspacoXlsx + "><sheetData><row r=\"1\"><c r=\"A1\"><v>" +
                        QByteArray::number(f) + "</v></c></row></sheetData></worksheet>");
    return zip.Fechar();
}

// An .ods whose content.xml holds what `linha(i)` gives (i from 0 up to
// `linhas`), its tables included, between the spreadsheet's tags.
bool GravarOds(const QString& arquivo, int linhas, const std::function<QByteArray(int)>& linha)
{
    TZipTeste zip(arquivo);
    zip.Entrada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    zip.Entrada("META-INF/manifest.xml",
                CabecalhoXml +
                    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                    "<manifest:file-entry manifest:full-path=\"/\" "
                    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
                    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                    "</manifest:manifest>");
    ParteEmLinhas(zip, "content.xml",
                  CabecalhoXml +
                      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
                      "<office:body><office:spreadsheet>",
                  linhas, linha, "</office:spreadsheet></office:body></office:document-content>");
    return zip.Fechar();
}

QByteArray NomePosto(int i) { return "Posto " + QByteArray::number(40000000 + i % NOMES); }

bool GravarXlsxGrande(const QString& arquivo)
{
    QList<QByteArray> nomes;
    for (int i = 0; i < NOMES; ++i)
        nomes += NomePosto(i);
    return GravarXlsx(
        arquivo, 1,
        [](TZipTeste& zip) {
            ParteEmLinhas(
                zip, "xl/worksheets/sheet1.xml",
                CabecalhoXml + "<worksheet " + EspacoXlsx + "><dimension ref=\"A1:" + ReferenciaXlsx(LINHAS, COLUNAS) +
                    "\"/><sheetData>",
                LINHAS,
                [](int i) {
                    const QByteArray n = QByteArray::number(i + 1);
                    QByteArray b = "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" +
                                   QByteArray::number(i % NOMES) + "</v></c>";
                    for (int c = 2; c <= COLUNAS; ++c)
                        b += "<c r=\"" + ReferenciaXlsx(i + 1, c) + "\"><v>" +
                             QByteArray::number(((i * 7 + c) % 4000) / 4.0) + "</v></c>";
                    return b + "</row>";
                },
                "</sheetData></worksheet>");
        },
        nomes);
}

bool GravarOdsGrande(const QString& arquivo)
{
    return GravarOds(arquivo, LINHAS + 2, [](int i) -> QByteArray {
        if (i == 0)
            return "<table:table table:name=\"Dados\">";
        if (i == LINHAS + 1)
            return "</table:table>";
        QByteArray b = "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + NomePosto(i) +
                       "</text:p></table:table-cell>";
        for (int c = 2; c <= COLUNAS; ++c)
            b += "<table:table-cell office:value-type=\"float\" office:value=\"" +
                 QByteArray::number((i * 7 + c) % 100) + "\"/>";
        return b + "</table:table-row>";
    });
}

// The verbose form: 163 bytes of content.xml a cell.
bool GravarOdsVerbosa(const QString& arquivo)
{
    TZipTeste zip(arquivo);
    zip.Entrada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    ParteEmLinhas(zip, "content.xml",
                  CabecalhoXml +
                      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                      "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
                      "office:version=\"1.3\"><office:body><office:spreadsheet><table:table table:name=\"Dados\">",
                  LINHAS,
                  [](int i) {
                      QByteArray b = "<table:table-row table:style-name=\"ro1\">";
                      for (int c = 1; c <= COLUNAS; ++c) {
                          const QByteArray v = QByteArray::number(1000 + ((i * 7 + c) % 100000) / 1000.0, 'f', 3);
                          b += "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" office:value=\"" +
                               v + "\" calcext:value-type=\"float\"><text:p>" + v + "</text:p></table:table-cell>";
                      }
                      return b + "</table:table-row>";
                  },
                  "</table:table></office:spreadsheet></office:body></office:document-content>");
    return zip.Fechar();
}

bool GravarOdsDeFolhas(const QString& arquivo, int folhas)
{
    return GravarOds(arquivo, folhas, [](int i) {
        return "<table:table table:name=\"Posto " + QByteArray::number(i + 1) +
               "\"><table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
               QByteArray::number(i + 1) + "\"/></table:table-row></table:table>";
    });
}

// Where the deflated bytes of the entry `nome` start in the package and how
// many they are, from the local headers (which the packages here carry
// with their sizes).
bool AcharEntrada(const QString& arquivo, const QByteArray& nome, qint64& inicio, qint64& comprimido,
                  qint64& inflado)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (qint64 pos = 0;;) {
        f.seek(pos);
        const QByteArray h = f.read(30);
        const auto* p = reinterpret_cast<const uchar*>(h.constData());
        if (h.size() < 30 || qFromLittleEndian<quint32>(p) != 0x04034b50u)
            return false;
        const int n = qFromLittleEndian<quint16>(p + 26), extra = qFromLittleEndian<quint16>(p + 28);
        comprimido = qFromLittleEndian<quint32>(p + 18);
        inflado = qFromLittleEndian<quint32>(p + 22);
        inicio = pos + 30 + n + extra;
        if (f.read(n) == nome)
            return true;
        pos = inicio + comprimido;
    }
}

// The baseline: the entry inflated a block at a time, each block handed to
// QXmlStreamReader, read to the end. The tokens read, -1 on an error.
qint64 PassagemNua(const QString& arquivo, qint64 inicio, qint64 comprimido)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(inicio))
        return -1;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return -1;
    std::vector<char> entrada(1 << 16), saida(1 << 16);
    QXmlStreamReader xml;
    qint64 restante = comprimido, tokens = 0;
    bool fim = false;
    int rc = Z_OK;
    while (!fim && rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            const qint64 n = f.read(entrada.data(), std::min<qint64>(restante, qint64(entrada.size())));
            if (n <= 0)
                break;
            restante -= n;
            z.next_in = reinterpret_cast<Bytef*>(entrada.data());
            z.avail_in = uInt(n);
        }
        z.next_out = reinterpret_cast<Bytef*>(saida.data());
        z.avail_out = uInt(saida.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        xml.addData(QByteArray(saida.data(), qsizetype(saida.size() - z.avail_out)));
        for (QXmlStreamReader::TokenType t; !fim && (t = xml.readNext()) != QXmlStreamReader::Invalid; ++tokens)
            fim = t == QXmlStreamReader::EndDocument;
        if (!fim && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            break;
    }
    inflateEnd(&z);
    return fim ? tokens : -1;
}

void CasoGrande(const char* nome, const QString& arquivo, const QByteArray& parte)
{
    qint64 inicio = 0, comprimido = 0, inflado = 0;
    if (!AcharEntrada(arquivo, parte, inicio, comprimido, inflado)) {
        std::printf("%s: the entry %s was not found\n", nome, parte.constData());
        return;
    }
    std::printf("(a) %s, %d cells (%d rows x %d): file %.1f MB, %s %.1f MB inflated\n", nome, LINHAS * COLUNAS,
                LINHAS, COLUNAS, QFileInfo(arquivo).size() / 1e6, parte.constData(), inflado / 1e6);
    double base = 1e300;
    qint64 tokens = 0;
    const TLeitura r = Melhor(arquivo, [&] {
        QElapsedTimer t;
        t.start();
        tokens = PassagemNua(arquivo, inicio, comprimido);
        base = std::min(base, t.nsecsElapsed() / 1e6);
    });
    Relatar("TPlanilha::Ler", r);
    std::printf("  %-28s %9.1f ms  (%lld tokens)\n", "bare inflate + XML reader", base, tokens);
    if (r.lida && tokens > 0)
        std::printf("  ratio %.2fx (target at most 2)\n", r.parede / base);
}

// A request to the stand-in reader (a .xls file, so no zip check runs).
QString Pedido(const QTemporaryDir& dir, const char* pedido)
{
    const QString arquivo = dir.filePath(QString::fromLatin1(pedido).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                         QStringLiteral(".xls"));
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(pedido) + '\n');
    return arquivo;
}

// (a): false when the workbooks could not be written.
bool Grandes(const QTemporaryDir& dir)
{
    const QString xlsx = dir.filePath(QStringLiteral("grande.xlsx")), ods = dir.filePath(QStringLiteral("grande.ods")),
                  verbosa = dir.filePath(QStringLiteral("verbosa.ods"));
    if (!GravarXlsxGrande(xlsx) || !GravarOdsGrande(ods))
        return false;
    CasoGrande(".xlsx", xlsx, "xl/worksheets/sheet1.xml");
    CasoGrande(".ods", ods, "content.xml");
    QFile::remove(xlsx);
    QFile::remove(ods);
    if (!GravarOdsVerbosa(verbosa))
        return false;
    CasoGrande(".ods, verbose", verbosa, "content.xml");
    QFile::remove(verbosa);
    return true;
}

// (b): false when a read failed, which only the importing program can cause.
bool Colidentes(const QTemporaryDir& dir)
{
    const QString substituto = QCoreApplication::applicationDirPath() + QStringLiteral("/leitor_planilha_substituto");
    if (!QFileInfo(substituto).isExecutable()) {
        std::printf("(b) skipped: %s is not built\n", qPrintable(substituto));
        return true;
    }
    const TLeitorPlanilhaSubstituto troca(substituto, 0);
    std::printf("(b) 200,000 texts of 12 digits, from the stand-in reader\n");
    const TLeitura comuns = Melhor(Pedido(dir, "celulas 200000 100 distintos"));
    const TLeitura colidentes = Melhor(Pedido(dir, "celulas 200000 100 colidentes"));
    Relatar("ordinary texts", comuns);
    Relatar("texts colliding in std::hash", colidentes);
    if (comuns.lida && colidentes.lida) {
        std::printf("  slots of the text table looked at: %llu and %llu\n",
                    static_cast<unsigned long long>(comuns.sondagens),
                    static_cast<unsigned long long>(colidentes.sondagens));
        std::printf("  ratio of the importer's cpu %.2fx (target at most 2)\n", colidentes.cpu / comuns.cpu);
    }
    return comuns.lida && colidentes.lida;
}

// (c): false when the workbooks could not be written.
bool MuitasFolhas(const QTemporaryDir& dir)
{
    const QString ods = dir.filePath(QStringLiteral("folhas.ods")), xlsx = dir.filePath(QStringLiteral("folhas.xlsx"));
    const auto primeira = [](TZipTeste& zip) {
        zip.Entrada("xl/worksheets/sheet1.xml",
                    CabecalhoXml + "<worksheet " + EspacoXlsx +
                        "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>");
    };
    if (!GravarOdsDeFolhas(ods, 20000) || !GravarXlsx(xlsx, 300, primeira, {"Posto 1"}))
        return false;
    std::printf("(c) many sheets, the first one read\n");
    Relatar(".ods, 20,000 sheets", Melhor(ods));
    Relatar(".xlsx, 300 sheets", Melhor(xlsx));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QStringList casos = app.arguments().mid(1);
    const auto rodar = [&](const char* caso) { return casos.isEmpty() || casos.contains(QLatin1String(caso)); };
    const auto naoGravou = [&] {
        std::printf("the workbooks could not be written in %s\n", qPrintable(dir.path()));
        return 1;
    };
    if (rodar("a") && !Grandes(dir))
        return naoGravou();
    const bool lidos = !rodar("b") || Colidentes(dir);
    if (rodar("c") && !MuitasFolhas(dir))
        return naoGravou();
    return lidos ? 0 : 1;
}
