// The spreadsheet reader program and what the importing program makes of
// its reply: hostile packages, lying replies, the cell cap, the zip check.
#include "merrowin/Planilha.h"
#include "merrowin/Numeros.h"
#include "EntradasHostis.h"
#include "PacoteZip.h"
#include "QuadrosPlanilha.h"
#include "LeitorTeste.h"
#include "MemoriaTeste.h"
#include "ZipTeste.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace qp = quadros_planilha;
using TEstado = qp::TDecodificadorQuadros::TEstado;

QString Regressoes() { return QDir::cleanPath(QStringLiteral(BASIN_TEST_DATA "/../../../fuzz/regressions/planilha")); }

// Reads `arquivo` and returns the error message (empty when it was read) and,
// in `crescimento`, how much the peak memory of this process grew.
QString Ler(const QString& arquivo, qint64& crescimento, int* linhas = nullptr)
{
    const qint64 antes = ZerarPico();
    QString erro;
    try {
        TPlanilha p(arquivo);
        if (linhas)
            *linhas = p.Linhas();
    } catch (const EInOutError& e) {
        erro = e.Mensagem();
    }
    crescimento = CrescimentoDoPico(antes);
    return erro;
}

constexpr qint64 CrescimentoMaximo = qint64(256) * 1024 * 1024;

// Reads a workbook of one row: read when `motivo` is empty, otherwise
// refused naming the file and giving `motivo`.
void LidaOuRecusada(const QString& arquivo, const QString& motivo)
{
    qint64 crescimento = 0;
    int linhas = 0;
    const QString erro = Ler(arquivo, crescimento, &linhas);
    if (motivo.isEmpty()) {
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        EXPECT_EQ(linhas, 1);
    } else {
        EXPECT_TRUE(erro.contains(arquivo) && erro.contains(motivo)) << erro.toStdString();
    }
}

// The processor time of the children this process has waited for, in seconds.
double TempoDosFilhos()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// An .ods package holding one sheet of these rows.
bool GravarOds(const QString& arquivo, const QByteArray& linhas)
{
    TZipTeste zip(arquivo);
    zip.Entrada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    zip.Entrada("content.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\"><office:body>"
                "<office:spreadsheet><table:table table:name=\"Dados\">" +
                    linhas + "</table:table></office:spreadsheet></office:body></office:document-content>");
    return zip.Fechar();
}

// ODS rows and cells, repeated `vezes` times (1: no repeat attribute).
QByteArray LinhaOds(const QByteArray& celulas, qint64 vezes = 1)
{
    return "<table:table-row" +
           (vezes > 1 ? " table:number-rows-repeated=\"" + QByteArray::number(vezes) + '"' : QByteArray()) + '>' +
           celulas + "</table:table-row>";
}
QByteArray CelulaOds(const QByteArray& valor, qint64 vezes = 1, bool texto = false)
{
    const QByteArray repetir =
        vezes > 1 ? " table:number-columns-repeated=\"" + QByteArray::number(vezes) + '"' : QByteArray();
    if (valor.isEmpty())
        return "<table:table-cell" + repetir + "/>";
    if (texto)
        return "<table:table-cell" + repetir + " office:value-type=\"string\"><text:p>" + valor +
               "</text:p></table:table-cell>";
    return "<table:table-cell" + repetir + " office:value-type=\"float\" office:value=\"" + valor + "\"><text:p>" +
           valor + "</text:p></table:table-cell>";
}

// Every attack input kept for the spreadsheet reader (zip packages that
// declare gigabytes in the ways a parser may read them; in xls/, damaged
// .xls files on which an earlier .xls library read past its buffers; in
// xml/, a package whose damaged content.xml the XML walk once read past) is
// refused with the usual error naming it, and this program's memory stays
// small: the parsing happens in the reader program, and a fault there ends
// only that program.
TEST(LeitorPlanilha, AttackFilesAreRefusedWhileTheProgramStaysSmall)
{
    QStringList arquivos;
    for (QDirIterator it(Regressoes(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        arquivos << it.next();
    ASSERT_TRUE(arquivos.size() > 10 && arquivos.filter(QRegularExpression(QStringLiteral("\\.xls$"))).size() >= 2);
    for (const QString& caminho : arquivos) {
        const QString nome = QFileInfo(caminho).fileName();
        SCOPED_TRACE(nome.toStdString());
        qint64 crescimento = 0;
        const QString erro = Ler(caminho, crescimento);
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível ler a planilha")) && erro.contains(nome))
            << erro.toStdString();
        EXPECT_LT(crescimento, CrescimentoMaximo);
    }
}

// The reader program itself, started on the zip attack inputs without the
// check in front of it: it reads each package's directory by the check's
// own rules, so it refuses every one of them itself, for the check's own
// reason, before it inflates anything.
TEST(LeitorPlanilha, TheReaderProgramRefusesZipAttacksWithinItsOwnLimits)
{
    const QString programa = ProgramaLeitor();
    ASSERT_TRUE(QFileInfo(programa).isExecutable()) << programa.toStdString();
    const QStringList arquivos = QDir(Regressoes()).entryList({"*.xlsx", "*.ods"}, QDir::Files, QDir::Name);
    for (const QString& nome : arquivos) {
        SCOPED_TRACE(nome.toStdString());
        const QString caminho = QDir(Regressoes()).filePath(nome);
        QString motivoDaVerificacao;
        try {
            VerificarPacoteZip(caminho);
        } catch (const EInOutError& e) {
            motivoDaVerificacao = e.Mensagem();
        }
        QProcess leitor;
        leitor.start(programa, {nome.endsWith(QStringLiteral(".ods")) ? "ods" : "xlsx", caminho});
        ASSERT_TRUE(leitor.waitForFinished(-1));
        const QByteArray resposta = leitor.readAllStandardOutput();
        EXPECT_EQ(leitor.exitStatus(), QProcess::NormalExit);
        qp::TDecodificadorQuadros d([](int, int, qp::TTipoValor, double, QString) {});
        d.Acrescentar(resposta.constData(), std::size_t(resposta.size()));
        d.Terminar();
        EXPECT_EQ(int(d.Estado()), int(TEstado::ErroDoLeitor)) << d.Motivo().toStdString();
        EXPECT_TRUE(!d.Motivo().isEmpty() && motivoDaVerificacao.endsWith(": " + d.Motivo()))
            << d.Motivo().toStdString() << " / " << motivoDaVerificacao.toStdString();
    }
}

// A sheet of 17 million cells in a package inside every limit of the zip
// check (1,048,576 rows of 16 digits, and a last cell in column T, for a
// used range of 21 million cells): refused by the cell cap, and none of its
// cells reaches this program.
TEST(LeitorPlanilha, SeventeenMillionCellsInsideTheZipLimitsAreRefusedByTheCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("dezessete_milhoes.xlsx");
    {
        TZipTeste zip(arquivo);
        ASSERT_TRUE(zip.Ok());
        zip.PartesXlsx();
        constexpr int Linhas = 1048576;
        int linha = 0;
        std::mt19937 rng(7);
        zip.Entrada("xl/worksheets/sheet1.xml", [&](QByteArray& b) {
            if (linha == 0)
                b += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
            for (int k = 0; k < 4096 && linha < Linhas; ++k) {
                ++linha;
                b += "<row>";
                for (int c = 0; c < 16; ++c) {
                    char celula[] = "<c><v>0</v></c>";
                    celula[6] = char('0' + rng() % 10);
                    b += celula;
                }
                if (linha == Linhas)
                    b += "<c r=\"T1048576\"><v>1</v></c>";
                b += "</row>";
            }
            if (linha < Linhas)
                return true;
            b += "</sheetData></worksheet>";
            return false;
        });
        // Inside the check's limits: under 256 MiB inflated, under 250 to 1.
        ASSERT_LT(zip.Descomprimido(), quint64(256) << 20);
        ASSERT_LT(zip.Descomprimido() / zip.Comprimido(), 250u);
        ASSERT_TRUE(zip.Fechar());
    }
    qint64 crescimento = 0;
    const QString erro = Ler(arquivo, crescimento);
    EXPECT_TRUE(erro.contains("dezessete_milhoes.xlsx")) << erro.toStdString();
    // The cap (on the range or the cells, wherever the reader reaches it),
    // or one of the reader program's limits on a slow machine.
    EXPECT_TRUE(erro.contains(QStringLiteral("grande demais")) || erro.contains(QStringLiteral("células")) ||
                erro.contains(QStringLiteral("leitor de planilhas excedeu o limite")))
        << erro.toStdString();
    EXPECT_LT(crescimento, CrescimentoMaximo);
}

// The zip check's ratio limit: an entry above 1 MiB inflated from 250 times
// less is read, from 251 times less refused (before the reader starts).
TEST(LeitorPlanilha, ZipCheckRefusesAnEntryCompressedAbove250To1)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 4 MiB of a comment that deflates far beyond 250 to 1; the compressed
    // stream is padded to the ratio wanted.
    const QByteArray folha =
        FolhaXlsx("<row r=\"1\"><c r=\"A1\"><v>42</v></c></row>", "<!--" + QByteArray(4 << 20, 'a') + "-->");
    for (const quint64 razao : {250u, 251u}) {
        SCOPED_TRACE(razao);
        const QString arquivo = dir.filePath(QStringLiteral("razao%1.xlsx").arg(razao));
        TZipTeste zip(arquivo);
        zip.PartesXlsx();
        // Halfway through the sizes that give this ratio.
        const quint64 u = quint64(folha.size());
        const qint64 alvo = qint64((u / razao + u / (razao + 1)) / 2) - 4;
        zip.Entrada("xl/worksheets/sheet1.xml", folha, alvo);
        ASSERT_EQ(zip.Descomprimido() / zip.Comprimido(), razao);
        ASSERT_TRUE(zip.Fechar());
        LidaOuRecusada(arquivo, razao == 250 ? QString() : QStringLiteral("taxa de compactação acima de 250 para 1"));
    }
}

// A sound workbook whose end of directory is in the zip64 form (the classic
// record holds the escape values in its counts, its directory size, its
// directory offset or all of them, and the zip64 record the true ones)
// passes the zip check and reads.
TEST(LeitorPlanilha, WorkbookWithAZip64EndRecordReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* nome;
        unsigned escapes;
    } casos[] = {
        {"counts", TZipTeste::EscapeContagens},
        {"directory size", TZipTeste::EscapeTamanho},
        {"directory offset", TZipTeste::EscapeInicio},
        {"all", TZipTeste::EscapeContagens | TZipTeste::EscapeTamanho | TZipTeste::EscapeInicio},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("zip64_%1.xlsx").arg(caso.escapes));
        TZipTeste zip(arquivo);
        zip.PartesXlsx();
        zip.Entrada("xl/worksheets/sheet1.xml",
                    FolhaXlsx("<row r=\"1\"><c r=\"A1\"><v>7</v></c><c r=\"B1\"><v>-1</v></c></row>"
                              "<row r=\"3\"><c r=\"C3\"><v>2.5</v></c></row>"));
        ASSERT_TRUE(zip.Fechar(true, caso.escapes));
        TSeparadorDecimalTemporario ponto('.');
        try {
            TPlanilha p(arquivo);
            EXPECT_EQ(p.Linhas(), 3);
            EXPECT_EQ(p.Colunas(), 3);
            EXPECT_EQ(p.Celula(1, 1).Valor, 7);
            EXPECT_EQ(p.Celula(1, 2).Texto, QStringLiteral("-1"));
            EXPECT_EQ(p.Celula(3, 3).Texto, QStringLiteral("2.5"));
        } catch (const EInOutError& e) {
            ADD_FAILURE() << e.Mensagem().toStdString();
        }
    }
}

// A directory entry whose comment runs into the end record is refused by
// the zip check (a reader would take the end record's bytes as the comment,
// and the entry's sizes as the zip check never saw them); one whose comment
// ends right where the end record starts reads.
TEST(LeitorPlanilha, ZipCheckRefusesADirectoryEntryRunningIntoTheEndRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int declarado : {3, 4, 21, 22, 0xFFFF}) {
        SCOPED_TRACE(declarado);
        const QString arquivo = dir.filePath(QStringLiteral("comentario%1.xlsx").arg(declarado));
        TZipTeste zip(arquivo);
        zip.PartesXlsx();
        zip.Entrada("xl/worksheets/sheet1.xml", FolhaXlsx("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>"));
        zip.Comentario("abc", quint16(declarado));
        ASSERT_TRUE(zip.Fechar());
        LidaOuRecusada(arquivo, declarado == 3 ? QString()
                                               : QStringLiteral("a entrada 5 do diretório passa do início do registro de fim"));
    }
}

// Rows an .ods sheet marks as repeated (as a spreadsheet program writes two
// or more identical rows) read as every row they stand for, repeated cells
// in them too, and the rows after them stay in their places; the empty rows
// a spreadsheet program writes down to the end of the sheet add nothing.
TEST(LeitorPlanilha, RepeatedOdsRowsReadAsEveryRowInItsPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("repetidas.ods");
    ASSERT_TRUE(GravarOds(
        arquivo,
        LinhaOds(CelulaOds("Id", 1, true) + CelulaOds("Valor", 1, true) + CelulaOds("Obs", 1, true)) +
            LinhaOds(CelulaOds("5") + CelulaOds("6.5", 2), 2) + LinhaOds(CelulaOds("fim", 1, true)) +
            LinhaOds(CelulaOds({}, 3), 3) + LinhaOds(CelulaOds("7", 2) + CelulaOds("x", 1, true), 3) +
            LinhaOds(CelulaOds({}, 1024), 1048576 - 10)));
    TSeparadorDecimalTemporario ponto('.');
    TPlanilha p(arquivo);
    EXPECT_EQ(p.Linhas(), 10);
    EXPECT_EQ(p.Colunas(), 3);
    const char* esperadas[10][3] = {
        {"Id", "Valor", "Obs"}, {"5", "6.5", "6.5"}, {"5", "6.5", "6.5"}, {"fim", "", ""}, {"", "", ""},
        {"", "", ""},           {"", "", ""},        {"7", "7", "x"},     {"7", "7", "x"}, {"7", "7", "x"},
    };
    for (int l = 1; l <= 10; ++l)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(p.Celula(l, c).Texto, QString::fromUtf8(esperadas[l - 1][c - 1])) << "row " << l << " column " << c;
    EXPECT_EQ(int(p.Celula(3, 2).Tipo), int(TTipoCelulaPlanilha::Numero));
    EXPECT_EQ(p.Celula(3, 2).Valor, 6.5);
}

// Sheets that pass the cell cap in a few bytes (each row one cell repeated
// across every column, in numbers and in texts) are refused by the reader
// as the parser produces the cells, after little work, and none reaches
// this program's memory.
TEST(LeitorPlanilha, RepeatedCellsPastTheCapAreRefusedEarly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // At least 600 rows, and enough to pass the cap whatever it is.
    const qint64 linhas = std::max<qint64>(600, qp::MaximoCelulas / qp::MaximoColunas + 1);
    for (const bool texto : {false, true}) {
        SCOPED_TRACE(texto ? "texts" : "numbers");
        const QString arquivo = dir.filePath(texto ? "textos.ods" : "numeros.ods");
        QByteArray corpo;
        for (qint64 l = 0; l < linhas; ++l)
            corpo += LinhaOds(CelulaOds(texto ? "abc" : "1", qp::MaximoColunas, texto));
        ASSERT_TRUE(GravarOds(arquivo, corpo));
        ASSERT_LT(QFileInfo(arquivo).size(), 4096);
        const double antes = TempoDosFilhos();
        qint64 crescimento = 0;
        const QString erro = Ler(arquivo, crescimento);
        EXPECT_TRUE(erro.contains(arquivo) && (erro.contains(QStringLiteral("grande demais")) ||
                                               erro.contains(QStringLiteral("células"))))
            << erro.toStdString();
        EXPECT_LT(TempoDosFilhos() - antes, 10.0);
        EXPECT_LT(crescimento, CrescimentoMaximo);
    }
}

// The reader program's count, at the cap: a sheet of exactly as many cells
// as the cap (one row of repeated cells, repeated) is sent whole; one cell
// more is refused.
TEST(LeitorPlanilha, TheReaderSendsASheetOfExactlyTheCapAndRefusesOneCellMore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The widest rows that make up the cap exactly.
    qint64 colunas = qp::MaximoColunas;
    while (colunas > 1 && (qp::MaximoCelulas % colunas != 0 || qp::MaximoCelulas / colunas > qp::MaximoLinhas))
        --colunas;
    const qint64 linhas = qp::MaximoCelulas / colunas;
    ASSERT_EQ(linhas * colunas, qp::MaximoCelulas);
    for (const bool mais : {false, true}) {
        SCOPED_TRACE(mais ? "one cell more" : "the cap");
        const QString arquivo = dir.filePath(mais ? "mais.ods" : "teto.ods");
        ASSERT_TRUE(GravarOds(arquivo, LinhaOds(CelulaOds("2", colunas), linhas) +
                                           (mais ? LinhaOds(CelulaOds("3")) : QByteArray())));
        QProcess leitor;
        leitor.start(ProgramaLeitor(), {"ods", arquivo});
        ASSERT_TRUE(leitor.waitForStarted());
        qint64 celulas = 0;
        qp::TDecodificadorQuadros d([&](int l, int c, qp::TTipoValor, double v, QString) {
            celulas += v == 2 && l <= linhas && c <= colunas;
        });
        while (leitor.waitForReadyRead(60000) || leitor.bytesAvailable() > 0) {
            const QByteArray bloco = leitor.read(1 << 20);
            d.Acrescentar(bloco.constData(), std::size_t(bloco.size()));
        }
        leitor.waitForFinished(60000);
        d.Terminar();
        if (mais) {
            EXPECT_EQ(int(d.Estado()), int(TEstado::ErroDoLeitor)) << d.Motivo().toStdString();
        } else {
            EXPECT_EQ(int(d.Estado()), int(TEstado::Fim)) << d.Motivo().toStdString();
            EXPECT_EQ(celulas, qp::MaximoCelulas);
            EXPECT_EQ(d.Linhas(), linhas);
            EXPECT_EQ(d.Colunas(), colunas);
        }
    }
}

// Packages missing a part the parser passes over in silence are refused
// naming the part, in the reader's own words: the parser's messages on
// standard output do not break the reply.
TEST(LeitorPlanilha, PackagesMissingAPartAreRefusedNamingIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ods = dir.filePath("sem_conteudo.ods");
    {
        TZipTeste zip(ods);
        zip.Entrada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        zip.Entrada("styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
        ASSERT_TRUE(zip.Fechar());
    }
    const QString xlsx = dir.filePath("sem_folha.xlsx");
    {
        TZipTeste zip(xlsx);
        zip.PartesXlsx();
        ASSERT_TRUE(zip.Fechar());
    }
    const struct {
        QString arquivo;
        const char* parte;
    } casos[] = {{ods, "falta no pacote a parte \"content.xml\""},
                 {xlsx, "falta no pacote a parte \"xl/worksheets/sheet1.xml\", da primeira planilha"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.arquivo.toStdString());
        qint64 crescimento = 0;
        const QString erro = Ler(caso.arquivo, crescimento);
        EXPECT_TRUE(erro.contains(caso.arquivo) && erro.contains(QString::fromUtf8(caso.parte)))
            << erro.toStdString();
    }
}

// "leitor_planilha <format> - <name>" reads the plain file it was handed as
// its standard input, and only that: a pipe (even one that ends at once), a
// device or a folder there is refused in words, never read nor waited on.
TEST(LeitorPlanilha, TheReaderReadsItsStandardInputOnlyWhenItIsAPlainFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString planilha = QStringLiteral(BASIN_TEST_DATA "/planilha.ods");
    const char* const recusa = "a entrada do leitor de planilhas não é um arquivo comum";
    const struct {
        const char* nome;
        QString entrada;  // empty: a pipe, closed at once
        const char* motivo;  // null: read
    } casos[] = {{"plain file", planilha, nullptr},
                 {"pipe", QString(), recusa},
                 {"device", QStringLiteral("/dev/null"), recusa},
                 {"folder", dir.path(), recusa}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QProcess leitor;
        if (!c.entrada.isEmpty())
            leitor.setStandardInputFile(c.entrada);
        leitor.start(ProgramaLeitor(), {"ods", "-", planilha});
        ASSERT_TRUE(leitor.waitForStarted());
        leitor.closeWriteChannel();
        ASSERT_TRUE(leitor.waitForFinished(-1));
        const QByteArray resposta = leitor.readAllStandardOutput();
        int celulas = 0;
        qp::TDecodificadorQuadros d([&](int, int, qp::TTipoValor, double, QString) { ++celulas; });
        d.Acrescentar(resposta.constData(), std::size_t(resposta.size()));
        d.Terminar();
        if (c.motivo) {
            EXPECT_EQ(int(d.Estado()), int(TEstado::ErroDoLeitor));
            EXPECT_EQ(d.Motivo().toStdString(), c.motivo);
            EXPECT_EQ(celulas, 0);
        } else {
            EXPECT_EQ(int(d.Estado()), int(TEstado::Fim)) << d.Motivo().toStdString();
            EXPECT_GT(celulas, 0);
        }
    }
}

// The soft limits of the reader program while it runs, as /proc shows them.
// The reader is held after its limits are set: its reply goes into a FIFO
// this test reads only as far as the reply's signature (written after the
// limits), and the one cell it holds is larger than the pipe, so the reader
// waits in that write until this test closes its end. (A FIFO named as the
// workbook is refused now, so it can no longer hold the reader.)
TEST(LeitorPlanilha, TheReaderNeverRaisesALowerSoftLimitItWasGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xlsx = dir.filePath("longo.xlsx");
    {
        TZipTeste zip(xlsx);
        zip.PartesXlsx();
        zip.Entrada("xl/worksheets/sheet1.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                        QByteArray(1 << 18, 'a') + "</t></is></c></row></sheetData></worksheet>");
        ASSERT_TRUE(zip.Fechar());
    }
    const QString fifo = dir.filePath("resposta");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto atual = [](int recurso) {
        rlimit r{};
        getrlimit(recurso, &r);
        return r.rlim_cur;
    };
    // The reader's own limits: 1 GiB of address space, 60 s of processor time.
    const rlim_t memoria = rlim_t(1) << 30, processador = 60;
    for (const bool menores : {false, true}) {
        SCOPED_TRACE(menores ? "lower limits given" : "no limits given");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // A sanitizer's runtime cannot start inside a limited address space.
        const rlim_t memoriaDada = atual(RLIMIT_AS);
#else
        const rlim_t memoriaDada = menores ? std::min<rlim_t>(atual(RLIMIT_AS), memoria - (rlim_t(256) << 20))
                                           : atual(RLIMIT_AS);
#endif
        const rlim_t processadorDado = menores ? std::min<rlim_t>(atual(RLIMIT_CPU), 20) : atual(RLIMIT_CPU);
        const int leitura = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(leitura, 0);
        QProcess leitor;
        leitor.setStandardOutputFile(fifo);
        leitor.setChildProcessModifier([=] {
            for (const auto& [recurso, valor] : {std::pair{RLIMIT_AS, memoriaDada}, {RLIMIT_CPU, processadorDado}}) {
                rlimit r{};
                getrlimit(recurso, &r);
                r.rlim_cur = valor;
                setrlimit(recurso, &r);
            }
        });
        leitor.start(ProgramaLeitor(), {"xlsx", xlsx});
        ASSERT_TRUE(leitor.waitForStarted());
        QByteArray inicio;
        for (const QDeadlineTimer guarda(60000); inicio.size() < qsizetype(sizeof qp::Assinatura) &&
                                                 !guarda.hasExpired() && leitor.state() == QProcess::Running;) {
            char c;
            if (::read(leitura, &c, 1) == 1)
                inicio.append(c);
            else
                leitor.waitForFinished(10);
        }
        const bool retido = inicio == QByteArray(qp::Assinatura, sizeof qp::Assinatura) &&
                            leitor.state() == QProcess::Running;
        std::map<std::string, rlim_t> suaves;
        if (retido) {
            std::ifstream limites("/proc/" + std::to_string(leitor.processId()) + "/limits");
            for (std::string linha; std::getline(limites, linha);) {
                if (linha.size() < 27)
                    continue;
                std::istringstream campos(linha.substr(26));
                std::string suave;
                campos >> suave;
                if (suave != "unlimited" && (suave.empty() || !std::isdigit(static_cast<unsigned char>(suave[0]))))
                    continue;
                std::string nome = linha.substr(0, 26);
                nome.erase(nome.find_last_not_of(' ') + 1);
                suaves[nome] = suave == "unlimited" ? RLIM_INFINITY : rlim_t(std::stoull(suave));
            }
        }
        ::close(leitura);
        EXPECT_TRUE(leitor.waitForFinished(60000));
        ASSERT_TRUE(retido) << "the reader never sent the start of its reply";
        ASSERT_TRUE(suaves.count("Max cpu time") && suaves.count("Max address space"));
        EXPECT_EQ(suaves["Max cpu time"], std::min(processadorDado, processador));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // A sanitizer build uses no address-space limit.
        EXPECT_EQ(suaves["Max address space"], std::min(memoriaDada, memoria));
#endif
    }
}

// Replies of a reader program, sound and lying, built record by record.
struct TResposta {
    QByteArray b = QByteArray(qp::Assinatura, sizeof qp::Assinatura);

    static QByteArray U32(quint32 v)
    {
        QByteArray r(4, 0);
        for (int i = 0; i < 4; ++i)
            r[i] = char(v >> (8 * i));
        return r;
    }
    TResposta& Celula(quint32 l, quint32 c, int tipo, double v, const QByteArray& t = {}, qint64 tamanho = -1)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        b += 'C' + U32(l) + U32(c) + char(tipo) + U32(quint32(bits)) + U32(quint32(bits >> 32)) +
             U32(quint32(tamanho < 0 ? t.size() : tamanho)) + t;
        return *this;
    }
    TResposta& Fim(quint32 l, quint32 c)
    {
        b += 'F' + U32(l) + U32(c);
        return *this;
    }
    TResposta& Erro(const QByteArray& m)
    {
        b += 'E' + U32(quint32(m.size())) + m;
        return *this;
    }
    TResposta& Mais(const QByteArray& x)
    {
        b += x;
        return *this;
    }
};

struct TDecodificado {
    TEstado estado;
    QString motivo;
    int celulas = 0;
};

// The reply given to the decoder in pieces of `passo` bytes, its cells
// handed on as QString texts or (`utf8`) as the reply's bytes.
TDecodificado Decodificar(const QByteArray& r, int passo, bool utf8 = false)
{
    TDecodificado d{};
    qp::TDecodificadorQuadros dec =
        utf8 ? qp::TDecodificadorQuadros(qp::TDecodificadorQuadros::TDestinoUtf8(
                   [&](int, int, qp::TTipoValor, double, std::string_view) { ++d.celulas; }))
             : qp::TDecodificadorQuadros(qp::TDecodificadorQuadros::TDestino(
                   [&](int, int, qp::TTipoValor, double, QString) { ++d.celulas; }));
    for (int i = 0; i < r.size(); i += passo)
        dec.Acrescentar(r.constData() + i, std::size_t(std::min<qsizetype>(passo, r.size() - i)));
    dec.Terminar();
    d.estado = dec.Estado();
    d.motivo = dec.Motivo();
    return d;
}

TEST(LeitorPlanilha, DecoderTakesASoundReplyInAnyPieces)
{
    const QByteArray r = TResposta()
                             .Celula(1, 1, 2, 0, "Vazão")
                             .Celula(1, 3, 1, 2.5)
                             .Celula(2, 1, 3, 39462.5)
                             .Celula(7, 2, 2, 0, QByteArray(70000, 'x'))
                             .Fim(7, 4)
                             .b;
    for (const int passo : {1, 3, 22, 4096, int(r.size())}) {
        SCOPED_TRACE(passo);
        int linhas = 0;
        QStringList vistos;
        qp::TDecodificadorQuadros dec([&](int l, int c, qp::TTipoValor tipo, double v, QString t) {
            vistos << QStringLiteral("%1,%2,%3,%4,%5").arg(l).arg(c).arg(int(tipo)).arg(v).arg(t.left(6));
            linhas = l;
        });
        for (int i = 0; i < r.size(); i += passo)
            dec.Acrescentar(r.constData() + i, std::size_t(std::min<qsizetype>(passo, r.size() - i)));
        dec.Terminar();
        EXPECT_EQ(int(dec.Estado()), int(TEstado::Fim)) << dec.Motivo().toStdString();
        EXPECT_EQ(vistos, QStringList({"1,1,2,0,Vazão", "1,3,1,2.5,", "2,1,3,39462.5,", "7,2,2,0,xxxxxx"}));
        EXPECT_EQ(dec.Linhas(), 7);
        EXPECT_EQ(dec.Colunas(), 4);
    }
}

// A reply that lies in any way is refused, whatever pieces it comes in.
TEST(LeitorPlanilha, DecoderRefusesEveryLie)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        const char* nome;
        QByteArray resposta;
        TEstado estado;
        QString motivo;
    };
    const Caso casos[] = {
        {"empty", QByteArray(), TEstado::Invalido, "vazia"},
        {"other header", "MWPL\x02", TEstado::Invalido, "cabeçalho"},
        {"truncated header", "MWP", TEstado::Invalido, "terminou antes"},
        {"no end", TResposta().Celula(1, 1, 1, 1).b, TEstado::Invalido, "terminou antes do fim"},
        {"truncated cell", TResposta().Celula(1, 1, 2, 0, "abc").b.chopped(1), TEstado::Invalido, "terminou antes"},
        {"text longer than declared", TResposta().Celula(1, 1, 2, 0, "abc", 2).Fim(1, 1).b, TEstado::Invalido,
         "tipo desconhecido"},
        {"text length beyond the limit", TResposta().Celula(1, 1, 2, 0, "abc", 0x7FFFFFFF).b, TEstado::Invalido,
         "declara um texto"},
        {"row 0", TResposta().Celula(0, 1, 1, 1).Fim(1, 1).b, TEstado::Invalido, "fora da planilha"},
        {"row past the sheet", TResposta().Celula(1048577, 1, 1, 1).Fim(1, 1).b, TEstado::Invalido, "fora da planilha"},
        {"column past the sheet", TResposta().Celula(1, 16385, 1, 1).Fim(1, 1).b, TEstado::Invalido,
         "fora da planilha"},
        {"cell repeated", TResposta().Celula(1, 2, 1, 1).Celula(1, 2, 1, 1).Fim(1, 2).b, TEstado::Invalido,
         "fora de ordem"},
        {"cell before the last", TResposta().Celula(2, 1, 1, 1).Celula(1, 5, 1, 1).Fim(2, 5).b, TEstado::Invalido,
         "fora de ordem"},
        {"unknown kind", TResposta().Celula(1, 1, 9, 1).Fim(1, 1).b, TEstado::Invalido, "tipo de célula"},
        {"NaN", TResposta().Celula(1, 1, 1, nan).Fim(1, 1).b, TEstado::Invalido, "número inválido"},
        {"number with text", TResposta().Celula(1, 1, 1, 1, "x").Fim(1, 1).b, TEstado::Invalido, "número inválido"},
        {"empty text", TResposta().Celula(1, 1, 2, 0).Fim(1, 1).b, TEstado::Invalido, "texto inválido"},
        {"not UTF-8", TResposta().Celula(1, 1, 2, 0, "a\xC3\x28").Fim(1, 1).b, TEstado::Invalido, "UTF-8"},
        {"cut UTF-8", TResposta().Celula(1, 1, 2, 0, "a\xC3").Fim(1, 1).b, TEstado::Invalido, "UTF-8"},
        {"overlong UTF-8", TResposta().Celula(1, 1, 2, 0, "\xC0\xAF").Fim(1, 1).b, TEstado::Invalido, "UTF-8"},
        {"UTF-8 surrogate", TResposta().Celula(1, 1, 2, 0, "\xED\xA0\x80").Fim(1, 1).b, TEstado::Invalido, "UTF-8"},
        {"UTF-8 past U+10FFFF", TResposta().Celula(1, 1, 2, 0, "\xF4\x90\x80\x80").Fim(1, 1).b, TEstado::Invalido,
         "UTF-8"},
        {"range smaller than a cell", TResposta().Celula(5, 5, 1, 1).Fim(4, 5).b, TEstado::Invalido, "área usada"},
        {"range past the sheet", TResposta().Fim(1048577, 1).b, TEstado::Invalido, "área usada"},
        {"bytes after the end", TResposta().Fim(0, 0).Mais("C").b, TEstado::Invalido, "depois do fim"},
        {"bytes after an error", TResposta().Erro("falhou").Mais("F").b, TEstado::Invalido, "depois do fim"},
        {"error not UTF-8", TResposta().Erro("\xFF").b, TEstado::Invalido, "não é UTF-8"},
        {"error too long", TResposta().Erro(QByteArray(5000, 'x')).b, TEstado::Invalido, "declara"},
        {"unknown record", TResposta().Mais("Z").b, TEstado::Invalido, "registro"},
        {"error", TResposta().Celula(1, 1, 1, 1).Erro("falhou").b, TEstado::ErroDoLeitor, "falhou"},
    };
    for (const Caso& c : casos) {
        for (const int passo : {1, 7, 100000}) {
            for (const bool utf8 : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.nome << ", pieces of " << passo << (utf8 ? ", UTF-8 bytes" : ""));
                const TDecodificado d = Decodificar(c.resposta, passo, utf8);
                EXPECT_EQ(int(d.estado), int(c.estado)) << d.motivo.toStdString();
                EXPECT_TRUE(d.motivo.contains(c.motivo)) << d.motivo.toStdString();
            }
        }
    }
}

// The cap counts the cells that hold something, not the used range: a sparse
// sheet as wide and as long as a sheet can be reads, and the cell past the
// cap is refused as soon as it comes, without reaching the sheet.
TEST(LeitorPlanilha, DecoderCountsCellsAgainstTheCapWhateverTheRange)
{
    const TDecodificado esparsa = Decodificar(
        TResposta().Celula(1, 1, 1, 1).Celula(qp::MaximoLinhas, qp::MaximoColunas, 1, 2).Fim(qp::MaximoLinhas, qp::MaximoColunas).b,
        7);
    EXPECT_EQ(int(esparsa.estado), int(TEstado::Fim)) << esparsa.motivo.toStdString();
    EXPECT_EQ(esparsa.celulas, 2);

    int celulas = 0;
    qp::TDecodificadorQuadros dec([&](int, int, qp::TTipoValor, double, QString) { ++celulas; });
    dec.Acrescentar(qp::Assinatura, sizeof qp::Assinatura);
    const std::int64_t porLinha = qp::MaximoColunas;
    for (std::int64_t i = 0; i <= qp::MaximoCelulas && dec.Estado() == TEstado::Lendo; ++i) {
        TResposta cel;
        cel.b.clear();
        cel.Celula(quint32(i / porLinha + 1), quint32(i % porLinha + 1), 1, 1);
        dec.Acrescentar(cel.b.constData(), std::size_t(cel.b.size()));
    }
    EXPECT_EQ(int(dec.Estado()), int(TEstado::GrandeDemais));
    EXPECT_EQ(dec.Motivo(), qp::TextoCelulasDemais());
    EXPECT_EQ(celulas, qp::MaximoCelulas);
}

// Text beyond what any workbook reply may carry is refused before it is
// all kept.
TEST(LeitorPlanilha, DecoderRefusesTooMuchText)
{
    const QByteArray texto(int(qp::MaximoTextoCelula), 'x');
    qp::TDecodificadorQuadros dec([](int, int, qp::TTipoValor, double, QString) {});
    const QByteArray cabecalho = TResposta().b;
    dec.Acrescentar(cabecalho.constData(), std::size_t(cabecalho.size()));
    quint32 linha = 0;
    while (dec.Estado() == TEstado::Lendo && linha < 1000) {
        const QByteArray r = TResposta().Celula(++linha, 1, 2, 0, texto).b.mid(cabecalho.size());
        dec.Acrescentar(r.constData(), std::size_t(r.size()));
    }
    EXPECT_EQ(int(dec.Estado()), int(TEstado::GrandeDemais));
    EXPECT_EQ(qint64(linha), qp::MaximoTextoTotal / qp::MaximoTextoCelula + 1);
}

// A reader's error message longer than a reply carries is cut at a
// character's start, whatever the width of its characters, so the importing
// program shows the reader's reason and not a broken reply.
TEST(LeitorPlanilha, LongErrorMessagesAreCutAtACharacterAndStillRead)
{
    for (const char* caractere : {"x", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x92\xA7"}) {
        std::string mensagem;
        while (mensagem.size() <= qp::MaximoMensagem + 8)
            mensagem += caractere;
        for (std::size_t excesso : {0, 1, 2, 3}) {
            const std::string texto = mensagem.substr(0, mensagem.size() - excesso);
            int fd[2];
            ASSERT_EQ(pipe(fd), 0);
            {
                qp::TEscritorQuadros saida(fd[1]);
                ASSERT_TRUE(saida.Cabecalho());
                ASSERT_TRUE(saida.Erro(texto));
            }
            ::close(fd[1]);
            QByteArray resposta;
            char bloco[8192];
            for (ssize_t n; (n = ::read(fd[0], bloco, sizeof bloco)) > 0;)
                resposta.append(bloco, n);
            ::close(fd[0]);
            qp::TDecodificadorQuadros dec([](int, int, qp::TTipoValor, double, QString) {});
            dec.Acrescentar(resposta.constData(), std::size_t(resposta.size()));
            EXPECT_EQ(int(dec.Estado()), int(TEstado::ErroDoLeitor)) << caractere << " " << dec.Motivo().toStdString();
            const QByteArray lido = dec.Motivo().toUtf8();
            EXPECT_LE(std::size_t(lido.size()), qp::MaximoMensagem);
            EXPECT_GT(std::size_t(lido.size()), qp::MaximoMensagem - 4);
            EXPECT_TRUE(texto.rfind(lido.toStdString(), 0) == 0) << caractere;
        }
    }
    // A cell text above the limit is refused by the writer too.
    const int nulo = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(nulo, 0);
    EXPECT_FALSE(qp::TEscritorQuadros(nulo).Celula(1, 1, qp::TTipoValor::Texto, 0,
                                                   std::string(qp::MaximoTextoCelula + 1, 'y')));
    ::close(nulo);
}

}  // namespace
