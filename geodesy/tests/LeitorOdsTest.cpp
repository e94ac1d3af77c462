// The reader program on .ods workbooks: each cell in the place the file
// gives it (merged cells, repeated rows and cells, tables that are no
// sheet), every value type and text form, the packages' zip forms, and what
// the walk costs. The reader program is run as the importing program runs
// it, and its reply is read record by record as it comes.
#include "QuadrosPlanilha.h"
#include "LeitorTeste.h"
#include "PacoteZip.h"
#include "ZipTeste.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ODS_SANITIZADO 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ODS_SANITIZADO 1
#endif
#endif

namespace {

namespace qp = quadros_planilha;

// The reply of one run of the reader program, as it came, and what the run
// cost.
struct TLeitura {
    QStringList celulas;  // "row,column kind value" of the first cells
    std::int64_t totalCelulas = 0;
    char fim = 0;  // the final record: 'F', 'E', or 0 when there was none
    QString mensagem;  // of the error record
    quint32 linhas = 0, colunas = 0;
    bool quebrada = false;  // the reply broke the form of its records
    double processador = 0;  // seconds of processor time
    long picoKiB = 0;  // peak resident memory
    int estado = 0;  // as waitpid gives it
};

quint32 U32(const char* p)
{
    quint32 v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// Reads the records of a reply as its bytes come, keeping the text of the
// first `guardar` cells.
class TRespostaBruta {
public:
    TRespostaBruta(TLeitura& l, std::int64_t guardar) : m_l(l), m_guardar(guardar) {}

    void Acrescentar(const char* p, std::size_t n)
    {
        m_pendente.append(p, qsizetype(n));
        qsizetype i = 0;
        if (!m_cabecalho) {
            if (m_pendente.size() < qsizetype(sizeof qp::Assinatura))
                return;
            m_l.quebrada = std::memcmp(m_pendente.constData(), qp::Assinatura, sizeof qp::Assinatura) != 0;
            m_cabecalho = true;
            i = sizeof qp::Assinatura;
        }
        for (;;) {
            const char* r = m_pendente.constData() + i;
            const qsizetype resto = m_pendente.size() - i;
            if (resto < 1 || m_l.quebrada)
                break;
            if (m_l.fim) {
                m_l.quebrada = true;  // bytes after the final record
                break;
            }
            if (r[0] == 'C') {
                if (resto < 22 || resto < 22 + qsizetype(U32(r + 18)))
                    break;
                const quint32 tamanho = U32(r + 18);
                if (m_l.totalCelulas++ < m_guardar) {
                    double v = 0;
                    std::memcpy(&v, r + 10, 8);
                    const char tipo = r[9] == 1 ? 'n' : r[9] == 2 ? 't' : r[9] == 3 ? 'd' : r[9] == 4 ? 'h' : '?';
                    m_l.celulas << QStringLiteral("%1,%2 %3 %4")
                                       .arg(U32(r + 1))
                                       .arg(U32(r + 5))
                                       .arg(QLatin1Char(tipo))
                                       .arg(tipo == 't' ? QString::fromUtf8(r + 22, qsizetype(tamanho))
                                                        : QString::number(v, 'g', 15));
                }
                i += 22 + qsizetype(tamanho);
            } else if (r[0] == 'F') {
                if (resto < 9)
                    break;
                m_l.fim = 'F';
                m_l.linhas = U32(r + 1);
                m_l.colunas = U32(r + 5);
                i += 9;
            } else if (r[0] == 'E') {
                if (resto < 5 || resto < 5 + qsizetype(U32(r + 1)))
                    break;
                m_l.fim = 'E';
                m_l.mensagem = QString::fromUtf8(r + 5, qsizetype(U32(r + 1)));
                i += 5 + qsizetype(U32(r + 1));
            } else {
                m_l.quebrada = true;
            }
        }
        m_pendente.remove(0, i);
    }

private:
    TLeitura& m_l;
    std::int64_t m_guardar;
    QByteArray m_pendente;
    bool m_cabecalho = false;
};

// Runs the reader program on the .ods file `arquivo` (or a file of another
// `formato`), with the soft address-space limit `memoria` set before it
// starts (none: the one this process has), and waits for it.
TLeitura Ler(const QString& arquivo, std::int64_t guardar = 1000, rlim_t memoria = RLIM_INFINITY,
             const char* formato = "ods")
{
    TLeitura l;
    const QByteArray programa = QFile::encodeName(ProgramaLeitor());
    const QByteArray caminho = QFile::encodeName(arquivo);
    int canal[2];
    if (pipe2(canal, O_CLOEXEC) != 0)
        return l;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(canal[1], STDOUT_FILENO);
        if (memoria != RLIM_INFINITY) {
            rlimit r{};
            getrlimit(RLIMIT_AS, &r);
            r.rlim_cur = memoria;
            setrlimit(RLIMIT_AS, &r);
        }
        execl(programa.constData(), programa.constData(), formato, caminho.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(canal[1]);
    TRespostaBruta resposta(l, guardar);
    char bloco[1 << 16];
    for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) != 0;) {
        if (n > 0)
            resposta.Acrescentar(bloco, std::size_t(n));
        else if (errno != EINTR)
            break;
    }
    ::close(canal[0]);
    rusage u{};
    while (wait4(pid, &l.estado, 0, &u) < 0 && errno == EINTR) {
    }
    l.processador = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    l.picoKiB = u.ru_maxrss;
    return l;
}

// A content.xml: the automatic styles `estilos`, then office:spreadsheet
// holding `planilha`.
QByteArray Conteudo(const QByteArray& planilha, const QByteArray& estilos = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"><office:automatic-styles>" +
           estilos + "</office:automatic-styles><office:body><office:spreadsheet>" + planilha +
           "</office:spreadsheet></office:body></office:document-content>";
}

QByteArray Folha(const QByteArray& linhas, const QByteArray& nome = "Dados")
{
    return "<table:table table:name=\"" + nome + "\">" + linhas + "</table:table>";
}

QByteArray Atributos(const QByteArray& a) { return a.isEmpty() ? QByteArray() : ' ' + a; }

QByteArray Linha(const QByteArray& celulas, const QByteArray& atributos = {})
{
    return "<table:table-row" + Atributos(atributos) + '>' + celulas + "</table:table-row>";
}
QByteArray Repetida(const QByteArray& celulas, const QByteArray& vezes)
{
    return Linha(celulas, "table:number-rows-repeated=\"" + vezes + '"');
}
QByteArray Celula(const QByteArray& atributos, const QByteArray& conteudo = {})
{
    return "<table:table-cell" + Atributos(atributos) + '>' + conteudo + "</table:table-cell>";
}
QByteArray Num(const QByteArray& v, const QByteArray& atributos = {})
{
    return Celula("office:value-type=\"float\" office:value=\"" + v + '"' + Atributos(atributos),
                  "<text:p>" + v + "</text:p>");
}
QByteArray Txt(const QByteArray& paragrafo, const QByteArray& atributos = {})
{
    return Celula("office:value-type=\"string\"" + Atributos(atributos), "<text:p>" + paragrafo + "</text:p>");
}
QByteArray Vazia(const QByteArray& atributos = {}) { return "<table:table-cell" + Atributos(atributos) + "/>"; }
QByteArray Coberta(const QByteArray& atributos = {})
{
    return "<table:covered-table-cell" + Atributos(atributos) + "/>";
}
QByteArray Colunas(qint64 n) { return "table:number-columns-repeated=\"" + QByteArray::number(n) + '"'; }

// An .ods package as office suites write it: the mimetype stored first,
// then the manifest and content.xml deflated.
// The compressed content.xml is padded so that a part that deflates very
// well stays inside the zip check's compression ratio.
bool GravarOds(const QString& arquivo, const QByteArray& conteudo, const QByteArray& estilos = {})
{
    TZipTeste zip(arquivo);
    zip.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    zip.Entrada("content.xml", conteudo, conteudo.size() / 200);
    if (!estilos.isNull())
        zip.Entrada("styles.xml", estilos);
    return zip.Fechar();
}

// A sheet with two filled cells: "a" in A1 and 7 at (linha, coluna), the
// empty rows below it written down to the sheet's end as office suites do.
QByteArray Esparsa(qint64 linha, qint64 coluna)
{
    QByteArray r = Linha(Txt("a"));
    if (linha > 2)
        r += Repetida(Vazia(), QByteArray::number(linha - 2));
    r += Linha((coluna > 1 ? Vazia(Colunas(coluna - 1)) : QByteArray()) + Num("7"));
    if (linha < qp::MaximoLinhas)
        r += Repetida(Vazia(Colunas(1024)), QByteArray::number(qp::MaximoLinhas - linha));
    return Folha(r);
}

struct TCaso {
    const char* nome;
    QByteArray conteudo;  // content.xml
    QStringList celulas;  // what the reader sends, when it reads the sheet
    QString recusa = {};  // what its refusal says, when it refuses it
};

// Writes each case's workbook, reads it and compares.
void Conferir(std::span<const TCaso> casos)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("caso.ods"));
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(GravarOds(arquivo, c.conteudo));
        const TLeitura l = Ler(arquivo);
        ASSERT_TRUE(WIFEXITED(l.estado)) << "ended by signal " << WTERMSIG(l.estado);
        EXPECT_FALSE(l.quebrada);
        if (c.recusa.isEmpty()) {
            EXPECT_EQ(l.fim, 'F') << l.mensagem.toStdString();
            EXPECT_EQ(l.celulas, c.celulas);
        } else {
            EXPECT_EQ(l.fim, 'E');
            EXPECT_TRUE(l.mensagem.contains(c.recusa)) << l.mensagem.toStdString();
        }
    }
}

// Times and dates read by the cell's number style, as the number formats of
// .xls and .xlsx are: a clock style gives a time of day below one day and
// the date-time it stands for otherwise (a date under hh:mm keeps its day),
// an elapsed style ([HH]:MM, truncate-on-overflow false) or a number style
// the number of days; the style is the cell's, else its row's or its
// column's default one, up its parents into styles.xml; times count their
// days from the document's null date.
TEST(LeitorOds, TimesAndDatesReadByTheirNumberStyle)
{
    const QByteArray estilos =
        "<number:time-style style:name=\"N1\"><number:hours number:style=\"long\"/><number:text>:</number:text>"
        "<number:minutes number:style=\"long\"/></number:time-style>"
        "<number:time-style style:name=\"N2\" number:truncate-on-overflow=\"false\"><number:hours/>"
        "<number:text>:</number:text><number:minutes number:style=\"long\"/></number:time-style>"
        "<number:number-style style:name=\"N3\"><number:number number:decimal-places=\"2\"/></number:number-style>"
        "<number:date-style style:name=\"N4\"><number:day/><number:text>/</number:text><number:month/>"
        "</number:date-style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
        "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>"
        "<style:style style:name=\"ce3\" style:family=\"table-cell\" style:data-style-name=\"N3\"/>"
        "<style:style style:name=\"ce4\" style:family=\"table-cell\" style:data-style-name=\"N4\"/>"
        "<style:style style:name=\"ce5\" style:family=\"table-cell\" style:parent-style-name=\"Comum\"/>"
        "<style:style style:name=\"ce6\" style:family=\"table-paragraph\" style:data-style-name=\"N2\"/>";
    const QByteArray comuns =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"><office:styles>"
        "<number:time-style style:name=\"N9\" number:truncate-on-overflow=\"false\"><number:hours/></number:time-style>"
        "<style:style style:name=\"Comum\" style:family=\"table-cell\" style:data-style-name=\"N9\"/>"
        "</office:styles></office:document-styles>";
    auto hora = [](const QByteArray& valor, const QByteArray& estilo = {}) {
        return Celula("office:value-type=\"time\" office:time-value=\"" + valor + '"' +
                      (estilo.isEmpty() ? QByteArray() : " table:style-name=\"" + estilo + '"'));
    };
    auto data = [](const QByteArray& valor, const QByteArray& estilo) {
        return Celula("office:value-type=\"date\" office:date-value=\"" + valor + "\" table:style-name=\"" + estilo +
                      '"');
    };
    // The content with the number styles' namespace.
    auto conteudo = [&](const QByteArray& planilha) {
        return Conteudo(planilha, estilos)
            .replace("<office:document-content ",
                     "<office:document-content xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" ");
    };
    auto celulas = [&](const QByteArray& c, const QByteArray& colunas = {}, const QByteArray& linha = {}) {
        return conteudo(Folha(colunas + Linha(c, linha)));
    };
    const QByteArray nula1904 = "<table:calculation-settings><table:null-date table:date-value=\"1904-01-01\"/>"
                                "</table:calculation-settings>";
    const struct {
        const char* nome;
        QByteArray conteudo;
        QStringList celulas;
    } casos[] = {
        {"a clock time below a day is a time of day", celulas(hora("PT08H30M00S", "ce1")), {"1,1 h 0.354166666666667"}},
        {"a clock time past a day is the date-time it stands for", celulas(hora("PT36H00M00S", "ce1")), {"1,1 d 1.5"}},
        {"a date under hh:mm keeps its day (15/03/1966 08:30)", celulas(hora("PT580352H30M00S", "ce1")),
         {"1,1 d 24181.3541666667"}},
        {"a negative clock time is before the origin", celulas(hora("-PT6H", "ce1")), {"1,1 d -0.25"}},
        {"an elapsed style gives the days", celulas(hora("PT36H00M00S", "ce2")), {"1,1 n 1.5"}},
        {"a number style gives the days", celulas(hora("PT36H", "ce3")), {"1,1 n 1.5"}},
        {"a date style gives the date-time", celulas(hora("PT36H", "ce4")), {"1,1 d 1.5"}},
        {"no style: as a clock", celulas(hora("PT10H30M") + hora("PT36H")), {"1,1 h 0.4375", "1,2 d 1.5"}},
        {"an unknown style or one of another family: as a clock",
         celulas(hora("PT10H30M", "nada") + hora("PT36H", "ce6")), {"1,1 h 0.4375", "1,2 d 1.5"}},
        {"a date under a clock style within the origin's day is a time of day",
         celulas(data("1899-12-30T06:00:00", "ce1") + data("1966-03-15T08:30:00", "ce1")),
         {"1,1 h 0.25", "1,2 d 24181.3541666667"}},
        {"a date under an elapsed style gives the days from the origin", celulas(data("1899-12-31T12:00:00", "ce2")),
         {"1,1 n 1.5"}},
        {"the column's default style, repeated columns",
         celulas(hora("PT36H") + hora("PT36H") + hora("PT36H") + hora("PT36H", "ce1"),
                 "<table:table-column table:number-columns-repeated=\"2\" table:default-cell-style-name=\"ce1\"/>"
                 "<table:table-columns><table:table-column table:number-columns-repeated=\"2\" "
                 "table:default-cell-style-name=\"ce2\"/></table:table-columns>"),
         {"1,1 d 1.5", "1,2 d 1.5", "1,3 n 1.5", "1,4 d 1.5"}},
        {"the row's default style before the column's",
         celulas(hora("PT36H"), "<table:table-column table:default-cell-style-name=\"ce1\"/>",
                 "table:default-cell-style-name=\"ce2\""),
         {"1,1 n 1.5"}},
        {"a parent in the common styles", celulas(hora("PT36H", "ce5")), {"1,1 n 1.5"}},
        {"the null date of 1904",
         conteudo(nula1904 + Folha(Linha(hora("PT36H", "ce1") + hora("PT6H", "ce1") +
                                         data("1904-01-01T06:00:00", "ce1") + data("1904-01-02T12:00:00", "ce2")))),
         {"1,1 d 1463.5", "1,2 h 0.25", "1,3 h 0.25", "1,4 n 1.5"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("horas.ods"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(GravarOds(arquivo, c.conteudo, comuns));
        const TLeitura l = Ler(arquivo);
        EXPECT_EQ(l.fim, 'F') << l.mensagem.toStdString();
        EXPECT_EQ(l.celulas, c.celulas);
    }
}

// Merged cells: an office suite writes the merged range as one cell that
// spans it, followed by covered cells; the cells after them keep their
// columns, across and down.
TEST(LeitorOds, MergedAndCoveredCellsKeepEveryCellInItsColumn)
{
    const TCaso casos[] = {
        {"merged across",
         Conteudo(Folha(Linha(Num("1") + Celula("table:number-columns-spanned=\"2\"") + Coberta() + Num("3")))),
         {"1,1 n 1", "1,4 n 3"}},
        {"merged across, holding a text",
         Conteudo(Folha(Linha(Num("1") + Txt("m", "table:number-columns-spanned=\"2\"") + Coberta() + Num("3")))),
         {"1,1 n 1", "1,2 t m", "1,4 n 3"}},
        {"merged down",
         Conteudo(Folha(Linha(Txt("Título", "table:number-rows-spanned=\"3\"") + Txt("Q") + Txt("P")) +
                        Linha(Coberta() + Num("10") + Num("1.5")) + Linha(Coberta() + Num("11") + Num("2.5")))),
         {"1,1 t Título", "1,2 t Q", "1,3 t P", "2,2 n 10", "2,3 n 1.5", "3,2 n 11", "3,3 n 2.5"}},
        {"merged block with repeated covered cells",
         Conteudo(Folha(
             Linha(Txt("x", "table:number-columns-spanned=\"3\" table:number-rows-spanned=\"2\"") +
                   Coberta(Colunas(2)) + Num("5")) +
             Linha(Coberta(Colunas(3)) + Num("6")))),
         {"1,1 t x", "1,4 n 5", "2,4 n 6"}},
        {"a covered cell holding a value is empty",
         Conteudo(Folha(Linha(Num("1") +
                              "<table:covered-table-cell office:value-type=\"float\" office:value=\"9\">"
                              "<text:p>9</text:p></table:covered-table-cell>" +
                              Num("3")))),
         {"1,1 n 1", "1,3 n 3"}},
    };
    Conferir(casos);
}

// Every spelling of a repeat count: the plain decimal count, blanks around
// it allowed, reads as that many rows or cells, and the rows and cells
// after it keep their places; anything else refuses the file naming the
// row. A count past the sheet's edge stops there, and a filled cell past
// the edge is refused.
TEST(LeitorOds, RepeatCountsReadOnlyInThePlainDecimalForm)
{
    std::vector<TCaso> casos;
    auto linhas = [](const QByteArray& vezes) {
        return Conteudo(Folha(Linha(Txt("a")) + Repetida(Num("2"), vezes) + Linha(Txt("z"))));
    };
    auto colunas = [](const QByteArray& vezes) {
        return Conteudo(Folha(Linha(Txt("a") + Num("2", "table:number-columns-repeated=\"" + vezes + '"') +
                                    Txt("z"))));
    };
    for (const char* vezes : {"3", " 3", "3 ", "\t3\n", "03"}) {
        casos.push_back({vezes, linhas(vezes), {"1,1 t a", "2,1 n 2", "3,1 n 2", "4,1 n 2", "5,1 t z"}, {}});
        casos.push_back({vezes, colunas(vezes), {"1,1 t a", "1,2 n 2", "1,3 n 2", "1,4 n 2", "1,5 t z"}, {}});
    }
    casos.push_back({"1", linhas("1"), {"1,1 t a", "2,1 n 2", "3,1 t z"}, {}});
    for (const char* vezes : {"2abc", "2.0", "0", "0x2", "-1", "", "+2", "2 3", "\xd9\xa3", "1e3"}) {
        casos.push_back({vezes, linhas(vezes), {}, QStringLiteral("na linha 2 ")});
        casos.push_back({vezes, colunas(vezes), {}, QStringLiteral("na linha 1, coluna 2 ")});
    }
    // Counts past the edge: empty rows and cells stop at it; filled ones are
    // sent up to it and refused past it.
    casos.push_back({"filled row 4294967297 times", linhas("4294967297"), {},
                     QStringLiteral("a célula na linha 1048577, coluna 1 fica fora dos limites")});
    casos.push_back({"filled cell 4294967297 times", colunas("4294967297"), {},
                     QStringLiteral("a célula na linha 1, coluna 16385 fica fora dos limites")});
    casos.push_back({"empty rows past the edge, then a filled row",
                     Conteudo(Folha(Linha(Txt("a")) + Repetida(Vazia(), "4294967297") + Linha(Txt("z")))),
                     {},
                     QStringLiteral("a célula na linha 1048577, coluna 1 fica fora dos limites")});
    casos.push_back({"empty cells past the edge, then a filled cell",
                     Conteudo(Folha(Linha(Txt("a") + Vazia(Colunas(2000000000)) + Txt("z")))),
                     {},
                     QStringLiteral("a célula na linha 1, coluna 16385 fica fora dos limites")});
    casos.push_back({"empty rows past the edge at the end",
                     Conteudo(Folha(Linha(Txt("a")) + Repetida(Vazia(Colunas(2000000000)), "2000000000") +
                                    Repetida(Vazia(), "4294967297"))),
                     {"1,1 t a"},
                     {}});
    casos.push_back({"a repeated row holding repeated cells",
                     Conteudo(Folha(Repetida(Num("5") + Vazia() + Txt("x", Colunas(2)), "2") + Linha(Num("6")))),
                     {"1,1 n 5", "1,3 t x", "1,4 t x", "2,1 n 5", "2,3 t x", "2,4 t x", "3,1 n 6"},
                     {}});
    Conferir(casos);
}

// A table that is no sheet (in the automatic styles, in a paragraph, among
// the DDE links, in a text body, inside a cell) never counts: its rows and
// repeats do not move the sheet's rows.
TEST(LeitorOds, TablesThatAreNoSheetNeverCount)
{
    const QByteArray oito = Linha(Txt("r1")) + Linha(Txt("r2")) + Linha(Txt("r3")) + Linha(Txt("r4")) +
                            Linha(Txt("r5")) + Linha(Txt("r6")) + Linha(Txt("r7")) + Linha(Txt("r8"));
    const QStringList esperadas = {"1,1 t r1", "2,1 t r2", "3,1 t r3", "4,1 t r4",
                                   "5,1 t r5", "6,1 t r6", "7,1 t r7", "8,1 t r8"};
    auto oculta = [](const QByteArray& vezes) {
        return "<table:table table:name=\"Oculta\">" + Repetida(Num("9"), vezes) + "</table:table>";
    };
    const TCaso casos[] = {
        {"in the automatic styles", Conteudo(Folha(oito), oculta("3")), esperadas, {}},
        {"in the automatic styles, its row repeated 1,000,000 times", Conteudo(Folha(oito), oculta("1000000")),
         esperadas, {}},
        {"in a paragraph before the sheet", Conteudo("<text:p>" + oculta("3") + "</text:p>" + Folha(oito)),
         esperadas, {}},
        {"among the DDE links",
         Conteudo("<table:dde-links><table:dde-link><office:dde-source office:dde-application=\"x\"/>" +
                  oculta("1000000") + "</table:dde-link></table:dde-links>" + Folha(oito)),
         esperadas, {}},
        {"in a text body before the spreadsheet",
         "<?xml version=\"1.0\"?><office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
             oculta("3") + "</office:text><office:spreadsheet>" + Folha(oito) +
             "</office:spreadsheet></office:body></office:document-content>",
         esperadas, {}},
        {"inside a cell",
         Conteudo(Folha(Linha(Celula("office:value-type=\"string\"", "<text:p>r1</text:p>" + oculta("1000000"))) +
                        Linha(Txt("r2")))),
         {"1,1 t r1", "2,1 t r2"}, {}},
        {"no sheet at all", Conteudo("<table:named-expressions/>" + oculta("3").replace("table:table", "table:x")),
         {}, QStringLiteral("a pasta de trabalho não tem planilhas")},
        {"a sheet only in the styles", Conteudo({}, oculta("3")), {},
         QStringLiteral("a pasta de trabalho não tem planilhas")},
    };
    Conferir(casos);
}

// The cells and text forms of each value type.
TEST(LeitorOds, ValueTypesAndTextForms)
{
    auto tipo = [](const QByteArray& atributos, const QByteArray& paragrafo = "x") {
        return Conteudo(Folha(Linha(Celula(atributos, "<text:p>" + paragrafo + "</text:p>"))));
    };
    auto texto = [](const QByteArray& conteudo) {
        return Conteudo(Folha(Linha(Celula("office:value-type=\"string\"", conteudo))));
    };
    const QString invalido = QStringLiteral("o valor da célula na linha 1, coluna 1 é inválido");
    const TCaso casos[] = {
        {"float", tipo("office:value-type=\"float\" office:value=\"1.5\""), {"1,1 n 1.5"}, {}},
        {"float with an exponent and blanks", tipo("office:value-type=\"float\" office:value=\" -2E3 \""),
         {"1,1 n -2000"}, {}},
        {"float with a plus sign", tipo("office:value-type=\"float\" office:value=\"+4\""), {"1,1 n 4"}, {}},
        {"percentage", tipo("office:value-type=\"percentage\" office:value=\"0.25\""), {"1,1 n 0.25"}, {}},
        {"currency", tipo("office:value-type=\"currency\" office:currency=\"BRL\" office:value=\"3.5\""),
         {"1,1 n 3.5"}, {}},
        {"date", tipo("office:value-type=\"date\" office:date-value=\"2008-01-15\""), {"1,1 d 39462"}, {}},
        {"date and time", tipo("office:value-type=\"date\" office:date-value=\"2008-01-15T06:00:00\""),
         {"1,1 d 39462.25"}, {}},
        {"date and time with a zone", tipo("office:value-type=\"date\" office:date-value=\"2008-01-15T18:00:00Z\""),
         {"1,1 d 39462.75"}, {}},
        {"date before 1899", tipo("office:value-type=\"date\" office:date-value=\"1899-12-29\""), {"1,1 d -1"}, {}},
        {"time", tipo("office:value-type=\"time\" office:time-value=\"PT10H30M00S\""), {"1,1 h 0.4375"}, {}},
        {"time of more than a day", tipo("office:value-type=\"time\" office:time-value=\"PT36H\""), {"1,1 d 1.5"},
         {}},
        {"time with days and a fraction", tipo("office:value-type=\"time\" office:time-value=\"P1DT0H0M43.2S\""),
         {"1,1 d 1.0005"}, {}},
        {"boolean true", tipo("office:value-type=\"boolean\" office:boolean-value=\"true\""), {"1,1 n 1"}, {}},
        {"boolean false", tipo("office:value-type=\"boolean\" office:boolean-value=\"false\""), {"1,1 n 0"}, {}},
        {"formula: its stored result",
         tipo("table:formula=\"of:=1+1\" office:value-type=\"float\" office:value=\"2\"", "2"), {"1,1 n 2"}, {}},
        {"formula of text: its stored result",
         tipo("table:formula=\"of:=&quot;a&quot;\" office:value-type=\"string\" office:string-value=\"a\"", "a"),
         {"1,1 t a"}, {}},
        {"void", tipo("office:value-type=\"void\""), {}, {}},
        {"not a number", tipo("office:value-type=\"float\" office:value=\"NaN\""), {}, {}},
        {"infinite", tipo("office:value-type=\"float\" office:value=\"-INF\""), {}, {}},
        {"no value type: the text shown", tipo({}, "sem tipo"), {"1,1 t sem tipo"}, {}},
        {"a string value apart wins", tipo("office:value-type=\"string\" office:string-value=\"x\"", "y"),
         {"1,1 t x"}, {}},
        {"spaces", texto("<text:p>a<text:s text:c=\"3\"/>b<text:s/>c<text:s text:c=\" 2\"/></text:p>"),
         {"1,1 t a   b c  "}, {}},
        {"tab and line break", texto("<text:p>a<text:tab/>b<text:line-break/>c</text:p>"), {"1,1 t a\tb\nc"}, {}},
        {"paragraphs", texto("<text:p>um</text:p><text:p/><text:h>dois</text:h>"), {"1,1 t um\n\ndois"}, {}},
        {"spans and links",
         texto("<text:p><text:span text:style-name=\"T1\">Va</text:span>zão <text:a xlink:href=\"http://x\">"
               "<text:span>média</text:span></text:a></text:p>"),
         {"1,1 t Vazão média"}, {}},
        {"white space collapsed", texto("<text:p>\n  a \t\n b  <text:span> c </text:span>\n</text:p>"),
         {"1,1 t a b c"}, {}},
        {"entities", texto("<text:p>&lt;&amp;&#233;&#x1F4A7;</text:p>"), {"1,1 t <&é\xF0\x9F\x92\xA7"}, {}},
        {"annotations and drawings are no text",
         texto("<office:annotation><text:p>nota</text:p></office:annotation><text:p>a<office:annotation>"
               "<text:p>nota</text:p></office:annotation>b</text:p><draw:frame><draw:text-box><text:p>caixa"
               "</text:p></draw:text-box></draw:frame>"),
         {"1,1 t ab"}, {}},
        {"an empty paragraph is an empty cell", texto("<text:p/>"), {}, {}},
        {"float with a comma", tipo("office:value-type=\"float\" office:value=\"1,5\""), {},
         invalido + QStringLiteral(" (office:value=\"1,5\")")},
        {"float without its value", tipo("office:value-type=\"float\""), {}, invalido},
        {"float followed by letters", tipo("office:value-type=\"float\" office:value=\"2abc\""), {}, invalido},
        {"month 13", tipo("office:value-type=\"date\" office:date-value=\"2008-13-01\""), {}, invalido},
        {"a date as shown", tipo("office:value-type=\"date\" office:date-value=\"15/01/2008\""), {}, invalido},
        {"February 30", tipo("office:value-type=\"date\" office:date-value=\"2008-02-30\""), {}, invalido},
        {"a time as shown", tipo("office:value-type=\"time\" office:time-value=\"10:30\""), {}, invalido},
        {"a time of months", tipo("office:value-type=\"time\" office:time-value=\"P1M\""), {}, invalido},
        {"a boolean in words", tipo("office:value-type=\"boolean\" office:boolean-value=\"yes\""), {}, invalido},
        {"an unknown value type", tipo("office:value-type=\"number\" office:value=\"1\""), {},
         QStringLiteral("a célula na linha 1, coluna 1 tem um tipo de valor desconhecido")},
        {"spaces past a cell's text", texto("<text:p>a<text:s text:c=\"2000000\"/></text:p>"), {},
         QStringLiteral("o texto da célula na linha 1, coluna 1 é longo demais")},
        {"spaces past any count", texto("<text:p>a<text:s text:c=\"99999999999999999999999\"/></text:p>"), {},
         QStringLiteral("o texto da célula na linha 1, coluna 1 é longo demais")},
        {"spaces of a bad count", texto("<text:p>a<text:s text:c=\"x\"/></text:p>"), {},
         QStringLiteral("o texto da célula na linha 1, coluna 1 é inválido")},
    };
    Conferir(casos);
}

// Rows in header rows and row groups read in their places, the first row
// in header rows as row 1; every copy of a repeated row holds each of its
// texts; dates before 1899-12-30 keep their time of day as the fraction
// (06:00 of the day before is -1 + 0.25); a document type declaration is
// refused.
TEST(LeitorOds, HeaderRowsRepeatedTextsOldDatesAndDocumentTypes)
{
    auto data = [](const QByteArray& valor) {
        return Celula("office:value-type=\"date\" office:date-value=\"" + valor + '"', "<text:p>x</text:p>");
    };
    const TCaso casos[] = {
        {"header rows and row groups",
         Conteudo(Folha("<table:table-header-rows>" + Linha(Txt("Data") + Txt("Vazão")) +
                        "</table:table-header-rows>" + Linha(Num("1") + Num("2")) + "<table:table-row-group>" +
                        Linha(Num("3")) + "</table:table-row-group>" + Linha(Num("4")))),
         {"1,1 t Data", "1,2 t Vazão", "2,1 n 1", "2,2 n 2", "3,1 n 3", "4,1 n 4"}},
        {"a repeated row of two different texts",
         Conteudo(Folha(Repetida(Txt("a") + Num("5") + Txt("bb", Colunas(2)), "2") + Linha(Txt("z")))),
         {"1,1 t a", "1,2 n 5", "1,3 t bb", "1,4 t bb", "2,1 t a", "2,2 n 5", "2,3 t bb", "2,4 t bb", "3,1 t z"}},
        {"date-times before the origin",
         Conteudo(Folha(Linha(data("1899-12-29T06:00:00") + data("1882-03-01T02:04:50") + data("1899-12-29")))),
         {"1,1 d -0.75", "1,2 d -6512.91331018518", "1,3 d -1"}},
        {"a document type declaration",
         Conteudo(Folha(Linha(Txt("&e;"))))
             .replace("?>\n", "?>\n<!DOCTYPE office:document-content [<!ENTITY e \"x\">]>"),
         {}, QStringLiteral("a parte \"content.xml\" declara um tipo de documento (DTD)")},
    };
    Conferir(casos);
}

// A package whose local headers carry an extra field its directory lacks, as
// common zip tools write, reads.
TEST(LeitorOds, LocalHeadersWithAnExtraFieldRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("extra.ods"));
    {
        TZipTeste zip(arquivo);
        // An extended timestamp.
        zip.ExtraLocal(QByteArray("UT\x05\x00\x01\x00\xf1\x53\x65", 9));
        zip.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        zip.Entrada("content.xml", Conteudo(Folha(Linha(Txt("a") + Num("2")))));
        ASSERT_TRUE(zip.Fechar());
    }
    const TLeitura l = Ler(arquivo);
    EXPECT_EQ(l.fim, 'F') << l.mensagem.toStdString();
    EXPECT_EQ(l.celulas, QStringList({"1,1 t a", "1,2 n 2"}));
}

// A sheet with few cells reads whatever its used range, up to the sheet's
// far corner; only the first of many sheets is read.
TEST(LeitorOds, SparseSheetsAndManySheetsRead)
{
    std::vector<TCaso> casos;
    for (const auto& [l, c] : {std::pair<qint64, qint64>{36500, 120}, {200000, 26}, {100001, 40}, {1048576, 16384}})
        casos.push_back({"sparse", Conteudo(Esparsa(l, c)),
                         {"1,1 t a", QStringLiteral("%1,%2 n 7").arg(l).arg(c)}, {}});
    QByteArray folhas;
    for (int i = 1; i <= 300; ++i)
        folhas += Folha(Linha(Num(QByteArray::number(i))), "F" + QByteArray::number(i));
    casos.push_back({"300 sheets", Conteudo(folhas), {"1,1 n 1"}, {}});
    Conferir(casos);
}

// The walk stops at the end of the first sheet: a workbook of 20,000
// sheets costs the reader little memory and processor time, and so do rows
// of empty cells repeated two billion times.
TEST(LeitorOds, OtherSheetsAndEmptyRepeatsCostNextToNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString muitas = dir.filePath("muitas.ods");
    {
        TZipTeste zip(muitas);
        zip.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        const QByteArray modelo = Conteudo("@@");
        const qsizetype meio = modelo.indexOf("@@");
        int folha = 0;
        zip.Entrada("content.xml", [&](QByteArray& b) {
            if (folha == 0)
                b += modelo.left(meio);
            for (int k = 0; k < 1000 && folha < 20000; ++k, ++folha)
                b += Folha(Linha(Txt("estação " + QByteArray::number(folha + 1)) + Num("1")) +
                               Repetida(Vazia(Colunas(1024)), "1048575"),
                           "E" + QByteArray::number(folha));
            if (folha < 20000)
                return true;
            b += modelo.mid(meio + 2);
            return false;
        });
        ASSERT_TRUE(zip.Fechar());
    }
    const TLeitura l = Ler(muitas);
    ASSERT_TRUE(WIFEXITED(l.estado));
    EXPECT_EQ(l.fim, 'F') << l.mensagem.toStdString();
    EXPECT_EQ(l.celulas, QStringList({"1,1 t estação 1", "1,2 n 1"}));
    EXPECT_LT(l.processador, 5.0);
#ifndef ODS_SANITIZADO
    EXPECT_LT(l.picoKiB, 64 * 1024);
#endif

    const QString vazias = dir.filePath("vazias.ods");
    QByteArray linhas = Linha(Txt("a"));
    for (int i = 0; i < 40; ++i)
        linhas += Linha(Vazia(Colunas(2000000000)));
    ASSERT_TRUE(GravarOds(vazias, Conteudo(Folha(linhas))));
    const TLeitura v = Ler(vazias);
    ASSERT_TRUE(WIFEXITED(v.estado));
    EXPECT_EQ(v.fim, 'F') << v.mensagem.toStdString();
    EXPECT_EQ(v.celulas, QStringList({"1,1 t a"}));
    EXPECT_LT(v.processador, 5.0);
}

// The reader's own cap: one cell past it, in a file of a few hundred
// bytes, and the reply holds exactly the cap's cells and then the reader's
// refusal (the importing program's count never gets to refuse).
TEST(LeitorOds, TheReaderRefusesTheCellPastTheCapItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("teto_mais_um.ods");
    static_assert(qp::MaximoCelulas % 4 == 0);
    ASSERT_TRUE(GravarOds(arquivo, Conteudo(Folha(Repetida(Num("2", Colunas(4)),
                                                            QByteArray::number(qp::MaximoCelulas / 4)) +
                                                   Linha(Num("3"))))));
    ASSERT_LT(QFileInfo(arquivo).size(), 2048);
    const TLeitura l = Ler(arquivo, 3);
    ASSERT_TRUE(WIFEXITED(l.estado));
    EXPECT_FALSE(l.quebrada);
    EXPECT_EQ(l.totalCelulas, qp::MaximoCelulas);
    EXPECT_EQ(l.celulas, QStringList({"1,1 n 2", "1,2 n 2", "1,3 n 2"}));
    EXPECT_EQ(l.fim, 'E');
    EXPECT_EQ(l.mensagem, qp::TextoCelulasDemais());
}

// Corrupts the directory entry of `parte` (and its local header, when
// `local`): the 32-bit field at `deslocamento` of the directory record gets
// `valor`.
bool Alterar(const QString& arquivo, const QByteArray& parte, int deslocamento, quint32 valor, bool local = true)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray b = f.readAll();
    const QByteArray assinatura("PK\x01\x02", 4);
    for (qsizetype i = b.indexOf(assinatura); i >= 0; i = b.indexOf(assinatura, i + 1)) {
        if (b.mid(i + 46, parte.size()) != parte)
            continue;
        std::memcpy(b.data() + i + deslocamento, &valor, 4);
        quint32 cabecalho = 0;
        std::memcpy(&cabecalho, b.constData() + i + 42, 4);
        // The local header's fields sit 4 bytes before the directory's.
        if (local && deslocamento >= 16)
            std::memcpy(b.data() + cabecalho + deslocamento - 2, &valor, 4);
        else if (local && deslocamento == 8)
            std::memcpy(b.data() + cabecalho + 6, &valor, 4);
        return f.seek(0) && f.write(b) == b.size();
    }
    return false;
}

// The package's parts as zip writers give them (stored, deflated, sizes
// after the data, a zip64 end record) read alike; a part that cannot be
// inflated whole or does not match its checksum is refused, even when the
// damage lies past the first sheet.
TEST(LeitorOds, ZipFormsReadAndDamagedPartsAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray conteudo =
        Conteudo(Folha(Linha(Txt("Id") + Num("7"))) + Folha(Linha(Txt(QByteArray(100000, 'z'))), "Outra"));
    const QStringList celulas = {"1,1 t Id", "1,2 n 7"};
    struct TForma {
        const char* nome;
        std::function<void(TZipTeste&)> gravar;
        std::function<bool(const QString&)> alterar;
        QString recusa;
    };
    auto deflated = [&](TZipTeste& z) {
        z.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        z.Entrada("content.xml", conteudo);
    };
    auto stored = [&](TZipTeste& z) {
        z.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        z.Armazenada("content.xml", conteudo);
    };
    auto nada = [](const QString&) { return true; };
    const quint32 tamanho = quint32(conteudo.size());
    const TForma formas[] = {
        {"deflated", deflated, nada, {}},
        {"stored", stored, nada, {}},
        {"data descriptors",
         [&](TZipTeste& z) {
             z.DescritorDeDados(true);
             deflated(z);
         },
         nada, {}},
        {"stored, data descriptors",
         [&](TZipTeste& z) {
             z.DescritorDeDados(true);
             stored(z);
         },
         nada, {}},
        {"checksum of a deflated part", deflated,
         [](const QString& a) { return Alterar(a, "content.xml", 16, 0x12345678); },
         QStringLiteral("a parte \"content.xml\" do pacote zip está corrompida")},
        {"checksum of a stored part", stored,
         [](const QString& a) { return Alterar(a, "content.xml", 16, 0x12345678); },
         QStringLiteral("a parte \"content.xml\" do pacote zip está corrompida")},
        {"fewer bytes declared", deflated,
         [&](const QString& a) { return Alterar(a, "content.xml", 24, tamanho - 1); },
         QStringLiteral("tem mais bytes do que declara")},
        {"more bytes declared", deflated,
         [&](const QString& a) { return Alterar(a, "content.xml", 24, tamanho + 1); },
         QStringLiteral("e não os %1 que declara").arg(tamanho + 1)},
        {"compressed data cut short", deflated,
         [](const QString& a) { return Alterar(a, "content.xml", 20, 200); },
         QStringLiteral("termina antes do fim dos dados compactados")},
        {"encrypted", deflated, [](const QString& a) { return Alterar(a, "content.xml", 8, 0x00080001, false); },
         QStringLiteral("está cifrada")},
        {"unknown method", deflated,
         [](const QString& a) { return Alterar(a, "content.xml", 8, 0x000C0000, false); },
         QStringLiteral("usa um método de compactação que o leitor não conhece (12)")},
    };
    for (const TForma& f : formas) {
        for (const bool zip64 : {false, true}) {
            SCOPED_TRACE(testing::Message() << f.nome << (zip64 ? ", zip64 end record" : ""));
            const QString arquivo = dir.filePath(QStringLiteral("forma.ods"));
            {
                TZipTeste zip(arquivo);
                f.gravar(zip);
                ASSERT_TRUE(zip.Fechar(zip64, TZipTeste::EscapeContagens | TZipTeste::EscapeInicio));
            }
            ASSERT_TRUE(f.alterar(arquivo));
            const TLeitura l = Ler(arquivo);
            ASSERT_TRUE(WIFEXITED(l.estado));
            if (f.recusa.isEmpty()) {
                EXPECT_EQ(l.fim, 'F') << l.mensagem.toStdString();
                EXPECT_EQ(l.celulas, celulas);
            } else {
                EXPECT_EQ(l.fim, 'E');
                EXPECT_TRUE(l.mensagem.contains(f.recusa)) << l.mensagem.toStdString();
            }
        }
    }
}


// The reader's refusal for memory names the limit in force: under a lower
// address-space limit it inherited, a sheet that needs more than that (a
// repeated row holding 60 MiB of text, kept to be sent again) is refused
// naming the lower limit.
TEST(LeitorOds, TheMemoryRefusalNamesTheLimitInForce)
{
#ifdef ODS_SANITIZADO
    GTEST_SKIP() << "a sanitizer's runtime cannot start inside a limited address space";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("muito_texto.ods");
    QByteArray celulas;
    for (int i = 0; i < 60; ++i)
        celulas += Txt(QByteArray::number(i) + "<text:s text:c=\"1048000\"/>");
    ASSERT_TRUE(GravarOds(arquivo, Conteudo(Folha(Repetida(celulas, "2")))));
    const TLeitura limitada = Ler(arquivo, 10, rlim_t(128) << 20);
    ASSERT_TRUE(WIFEXITED(limitada.estado));
    EXPECT_EQ(limitada.fim, 'E');
    EXPECT_EQ(limitada.mensagem, QStringLiteral("o leitor de planilhas excedeu o limite de memória (128 MiB)"));
    // Under its own limit the same sheet gets as far as the text cap.
    const TLeitura propria = Ler(arquivo, 10);
    ASSERT_TRUE(WIFEXITED(propria.estado));
    EXPECT_EQ(propria.fim, 'E');
    EXPECT_EQ(propria.mensagem, qp::TextoTextoDemais());
    EXPECT_GT(propria.totalCelulas, 60);
    EXPECT_LT(propria.totalCelulas, 120);
}

// A content.xml in UTF-16 (little-endian, with its byte order mark).
QByteArray Utf16(const QByteArray& conteudo)
{
    const QString t = QString::fromUtf8(conteudo).replace(QStringLiteral("encoding=\"UTF-8\""),
                                                          QStringLiteral("encoding=\"UTF-16\""));
    return "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
}

// What no workbook writes and the XML stream reader would hold whole or
// take quadratic time on is refused before the stream reader gets it: a
// text, tag or comment above 8 MiB, more than 64 attributes on an element,
// elements nested more than 256 deep, more than 128 namespace declarations
// in force; each right at its limit reads, in UTF-8 and in UTF-16 (a text
// of exactly 8 MiB too: the "<" after it is no part of it).
TEST(LeitorOds, XmlTheStreamReaderWouldPayForWithoutLimitIsRefused)
{
    const QByteArray mega(1 << 20, 'a');
    const QByteArray celula = Linha(Txt("x"));
    auto atributos = [](int n) {
        QByteArray a;
        for (int i = 0; i < n; ++i)
            a += " table:a" + QByteArray::number(i) + "=\"\"";
        return a;
    };
    auto aninhada = [](int niveis) {
        // The paragraph of a cell lies 7 deep.
        return Txt(QByteArray("<text:span>").repeated(niveis - 7) + "x" +
                   QByteArray("</text:span>").repeated(niveis - 7));
    };
    auto namespaces = [](int n) {
        QByteArray a;
        for (int i = 0; i < n; ++i)
            a += " xmlns:n" + QByteArray::number(i) + "=\"urn:n" + QByteArray::number(i) + '"';
        return a;
    };
    // The root declares 6 namespaces.
    auto raiz = [](const QByteArray& conteudo, const QByteArray& mais) {
        return QByteArray(conteudo).replace("office:version=", mais + " office:version=");
    };
    const QString longo = QStringLiteral("a parte \"content.xml\" tem um texto ou uma marcação XML de mais de 8 MiB");
    const QStringList x = {"1,1 t x"};
    // Each in UTF-8 and in UTF-16, where the limits count characters as well.
    const TCaso ambas[] = {
        {"a comment of 9 MiB", Conteudo("<!--" + mega.repeated(9) + "-->" + Folha(celula)), {}, longo},
        {"a comment of 7 MiB", Conteudo("<!--" + mega.repeated(7) + "-->" + Folha(celula)), x, {}},
        {"a text of exactly 8 MiB", Conteudo(mega.repeated(8) + Folha(celula)), x, {}},
        {"a text of 8 MiB and one character", Conteudo(mega.repeated(8) + "a" + Folha(celula)), {}, longo},
        {"64 attributes", Conteudo(Folha(Linha(Txt("x", atributos(63))))), x, {}},
        {"65 attributes", Conteudo(Folha(Linha(Txt("x", atributos(64))))), {},
         QStringLiteral("tem um elemento XML com mais de 64 atributos")},
        {"256 levels", Conteudo(Folha(Linha(aninhada(256)))), x, {}},
        {"257 levels", Conteudo(Folha(Linha(aninhada(257)))), {},
         QStringLiteral("tem elementos XML aninhados em mais de 256 níveis")},
        {"128 namespaces", raiz(Conteudo(Folha(celula)), namespaces(122)), x, {}},
        {"129 namespaces", raiz(Conteudo(Folha(celula)), namespaces(123)), {},
         QStringLiteral("declara mais de 128 espaços de nomes XML")},
    };
    Conferir(ambas);
    for (const TCaso& c : ambas) {
        SCOPED_TRACE("UTF-16");
        const TCaso utf16[] = {{c.nome, Utf16(c.conteudo), c.celulas, c.recusa}};
        Conferir(utf16);
    }
    const TCaso utf8[] = {
        {"a text of 9 MiB", Conteudo(mega.repeated(9) + Folha(celula)), {}, longo},
        {"an attribute of 9 MiB", Conteudo(Folha(Linha(Txt("x", "office:string-value=\"" + mega.repeated(9) + '"')))),
         {}, longo},
        {"40,000 attributes", Conteudo(Folha(Linha(Txt("x", atributos(40000))))), {},
         QStringLiteral("tem um elemento XML com mais de 64 atributos")},
        {"100,000 namespaces", raiz(Conteudo(Folha(celula)), namespaces(100000)), {},
         QStringLiteral("declara mais de 128 espaços de nomes XML")},
    };
    Conferir(utf8);
}

// Writes `conteudo` in UTF-16 of either byte order, with or without its
// byte order mark, its XML declaration naming `declarada`.
QByteArray EmUtf16(const QByteArray& conteudo, const QByteArray& declarada, bool grande, bool bom)
{
    const QString t = QString::fromUtf8(QByteArray(conteudo).replace("encoding=\"UTF-8\"", "encoding=\"" + declarada + '"'));
    QByteArray r = bom ? (grande ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) : QByteArray();
    for (const QChar c : t) {
        const char alto = char(c.unicode() >> 8), baixo = char(c.unicode() & 0xFF);
        r += grande ? QByteArray(1, alto) + baixo : QByteArray(1, baixo) + alto;
    }
    return r;
}

// A part is read only in UTF-8 or UTF-16, and only when its XML declaration
// names the encoding its bytes start in (a byte order mark, or the "<" they
// start with): otherwise the stream reader would decode other characters
// than the limits in front of it count. A part without a declaration is
// UTF-8, or UTF-16 by its first bytes; "UTF-16" needs its byte order mark,
// "UTF-16LE" and "UTF-16BE" their byte order.
TEST(LeitorOds, PartsAreReadOnlyInUtf8OrUtf16AsTheirDeclarationSays)
{
    const QByteArray c = Conteudo(Folha(Linha(Txt("x"))));
    auto declarando = [&](const QByteArray& nome) {
        return QByteArray(c).replace("encoding=\"UTF-8\"", "encoding=\"" + nome + '"');
    };
    const QByteArray semDeclaracao = c.mid(c.indexOf("?>") + 2);
    const QStringList x = {"1,1 t x"};
    auto recusa = [](const char* nome, const char* comeco = nullptr) {
        return comeco ? QStringLiteral("a parte \"content.xml\" declara a codificação \"%1\", mas seus bytes começam em %2")
                            .arg(QLatin1StringView(nome), QString::fromUtf8(comeco))
                      : QStringLiteral("a parte \"content.xml\" declara a codificação \"%1\", e as partes de uma "
                                       "planilha estão em UTF-8 ou em UTF-16")
                            .arg(QLatin1StringView(nome));
    };
    const TCaso casos[] = {
        {"UTF-8", c, x},
        {"utf-8 in lower case", declarando("utf-8"), x},
        {"UTF-8 with its byte order mark", "\xEF\xBB\xBF" + c, x},
        {"no declaration", semDeclaracao, x},
        {"version and standalone only", "<?xml version='1.0' standalone='yes' ?>" + semDeclaracao, x},
        {"UTF-16 little-endian", EmUtf16(c, "UTF-16", false, true), x},
        {"UTF-16 big-endian", EmUtf16(c, "UTF-16", true, true), x},
        {"UTF-16LE without a byte order mark", EmUtf16(c, "UTF-16LE", false, false), x},
        {"UTF-16BE with a byte order mark", EmUtf16(c, "UTF-16BE", true, true), x},
        {"UTF-16 without a declaration", EmUtf16(semDeclaracao, "", true, true), x},
        {"UTF-7", declarando("UTF-7"), {}, recusa("UTF-7")},
        {"ISO-8859-1", declarando("ISO-8859-1"), {}, recusa("ISO-8859-1")},
        {"US-ASCII", declarando("US-ASCII"), {}, recusa("US-ASCII")},
        {"UTF-32 declared", declarando("UTF-32"), {}, recusa("UTF-32")},
        {"UTF-16 in UTF-8 bytes", declarando("UTF-16"), {}, recusa("UTF-16", "UTF-8")},
        {"UTF-16 after a UTF-8 byte order mark", "\xEF\xBB\xBF" + declarando("UTF-16"), {},
         recusa("UTF-16", "UTF-8 com marca de ordem dos bytes")},
        {"UTF-8 in UTF-16", EmUtf16(c, "UTF-8", false, true), {}, recusa("UTF-8", "UTF-16 little-endian")},
        {"UTF-16LE in big-endian bytes", EmUtf16(c, "UTF-16LE", true, true), {},
         recusa("UTF-16LE", "UTF-16 big-endian")},
        {"UTF-16 without a byte order mark", EmUtf16(c, "UTF-16", false, false), {},
         recusa("UTF-16", "UTF-16 little-endian sem marca de ordem dos bytes")},
        {"UTF-32 bytes", QByteArray("\xFF\xFE\0\0", 4) + QByteArray(reinterpret_cast<const char*>(
                                                                  QString::fromUtf8(semDeclaracao).toUcs4().constData()),
                                                              semDeclaracao.size() * 4),
         {}, QStringLiteral("a parte \"content.xml\" não está em UTF-8 nem em UTF-16 (começa como UTF-32)")},
        {"a declaration that never ends", "<?xml version=\"1.0\" " + QByteArray(2000, ' ') + semDeclaracao, {},
         QStringLiteral("a parte \"content.xml\" tem uma declaração XML de mais de 1024 caracteres")},
    };
    Conferir(casos);
}

// A part that declares UTF-7 holds markup the limits would not see in its
// bytes ("=" and quotes written as "+AD0-" and "+ACI-"): 100,000 attributes
// on one element, which the stream reader takes many seconds to compare.
// It is refused at its declaration, after next to no work.
TEST(LeitorOds, APartInUtf7IsRefusedBeforeItsMarkupIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray atributos;
    for (int i = 0; i < 100000; ++i)
        atributos += " a" + QByteArray::number(i) + "+AD0AIgAi-";
    const QByteArray conteudo =
        QByteArray(Conteudo(Folha(Linha(Txt("x"))))).replace("UTF-8", "UTF-7").replace(" office:version=", atributos + " office:version=");
    const QString arquivo = dir.filePath("utf7.ods");
    ASSERT_TRUE(GravarOds(arquivo, conteudo));
    ASSERT_LT(QFileInfo(arquivo).size(), 1 << 20);
    const TLeitura l = Ler(arquivo);
    ASSERT_TRUE(WIFEXITED(l.estado));
    EXPECT_EQ(l.fim, 'E');
    EXPECT_EQ(l.mensagem, QStringLiteral("a parte \"content.xml\" declara a codificação \"UTF-7\", e as partes de uma "
                                         "planilha estão em UTF-8 ou em UTF-16"));
    EXPECT_EQ(l.totalCelulas, 0);
    EXPECT_LT(l.processador, 1.0);
}

// Streams a part of `pecas` pieces (piece i from `peca`) between `inicio` and
// `fim` into `zip`, padded to stay inside the zip check's ratio.
void ParteGrande(TZipTeste& zip, const QByteArray& nome, const QByteArray& inicio, std::int64_t pecas,
                 const std::function<void(std::int64_t, QByteArray&)>& peca, const QByteArray& fim)
{
    zip.RazaoMaxima(200);
    std::int64_t i = -1;
    zip.Entrada(nome, [&](QByteArray& b) {
        if (i < 0) {
            b += inicio;
            i = 0;
        }
        for (; i < pecas && b.size() < (1 << 16); ++i)
            peca(i, b);
        if (i < pecas)
            return true;
        b += fim;
        return false;
    });
    zip.RazaoMaxima(0);
}

// The cells of the verbose form an office suite writes: two value types, the
// value, the style and the text shown.
QByteArray CelulaVerbosa(std::int64_t i)
{
    const QByteArray v = QByteArray::number(1000 + (i * 7919) % 100000 / 1000.0, 'f', 3);
    return "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" office:value=\"" + v +
           "\" calcext:value-type=\"float\"><text:p>" + v + "</text:p></table:table-cell>";
}

// The entry limit follows from the cell cap: a sheet at the cap in the
// verbose form passes the zip check, as does an entry of exactly the limit
// (declared, compressed within the ratio); one byte more is refused.
TEST(LeitorOds, TheEntryLimitHoldsASheetAtTheCapInTheVerboseForm)
{
    const QByteArray linha = "<table:table-row table:style-name=\"ro1\"></table:table-row>";
    const std::int64_t porCelula = CelulaVerbosa(12345).size() + linha.size() * 40 / qp::MaximoColunas + 1;
    EXPECT_GE(pacote_zip::MaximoEntrada, quint64(qp::MaximoCelulas * porCelula));
    EXPECT_GT(pacote_zip::MaximoEntrada, quint64(615) * 1000 * 1000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const quint64 declarado : {pacote_zip::MaximoEntrada, pacote_zip::MaximoEntrada + 1}) {
        SCOPED_TRACE(declarado);
        const QString arquivo = dir.filePath("declarado.ods");
        {
            TZipTeste zip(arquivo);
            zip.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
            zip.Entrada("content.xml", Conteudo(Folha(Linha(Txt("x")))), qint64(pacote_zip::MaximoEntrada / 250) + 1024);
            ASSERT_TRUE(zip.Fechar());
        }
        ASSERT_TRUE(Alterar(arquivo, "content.xml", 24, quint32(declarado)));
        QString erro;
        try {
            VerificarPacoteZip(arquivo);
        } catch (const EInOutError& e) {
            erro = e.Mensagem();
        }
        if (declarado == pacote_zip::MaximoEntrada)
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        else
            EXPECT_TRUE(erro.contains(QStringLiteral("declara %1 bytes depois de descompactada (o limite é %2)")
                                          .arg(declarado)
                                          .arg(pacote_zip::MaximoEntrada)))
                << erro.toStdString();
    }
}

// An .ods of 1,750,000 cells in the verbose form: its content.xml passes
// 256 MiB and reads whole, at the reader's usual memory.
TEST(LeitorOds, AVerboseSheetOfMoreThan256MiBReads)
{
#ifdef ODS_SANITIZADO
    GTEST_SKIP() << "parts of hundreds of megabytes take minutes through a sanitizer; the smaller tests run the same "
                    "paths of the limits";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("verbosa.ods");
    constexpr std::int64_t Colunas = 40, Linhas = 43750;
    const QByteArray modelo = QByteArray(Conteudo("@@")).replace(
        "office:version=", "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
                           "office:version=");
    const qsizetype meio = modelo.indexOf("@@");
    {
        TZipTeste zip(arquivo);
        zip.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        ParteGrande(
            zip, "content.xml", modelo.left(meio) + "<table:table table:name=\"Dados\">", Linhas,
            [](std::int64_t l, QByteArray& b) {
                b += "<table:table-row table:style-name=\"ro1\">";
                for (std::int64_t c = 0; c < Colunas; ++c)
                    b += CelulaVerbosa(l * Colunas + c);
                b += "</table:table-row>";
            },
            "</table:table>" + modelo.mid(meio + 2));
        ASSERT_GT(zip.Descomprimido(), quint64(256) << 20);
        ASSERT_TRUE(zip.Fechar());
    }
    const TLeitura l = Ler(arquivo, 2);
    ASSERT_TRUE(WIFEXITED(l.estado));
    EXPECT_EQ(l.fim, 'F') << l.mensagem.toStdString();
    EXPECT_EQ(l.totalCelulas, Linhas * Colunas);
    EXPECT_EQ(l.celulas, QStringList({"1,1 n 1000", "1,2 n 1007.919"}));
    EXPECT_EQ(l.linhas, Linhas);
    EXPECT_EQ(l.colunas, Colunas);
#ifndef ODS_SANITIZADO
    EXPECT_LT(l.picoKiB, 64 * 1024);
#endif
}

// Packages within every other limit whose markup the stream reader pays for
// one piece at a time (255 MiB parts, compressed 200 to 1): namespace
// declarations on every element, 64 million empty cells, 64 attributes on
// every element, references on end. Each is refused by the budget of the
// package it passes, within 10 s of the reader's processor time.
TEST(LeitorOds, CostlyMarkupWithinEveryOtherLimitIsRefusedEarly)
{
#ifdef ODS_SANITIZADO
    GTEST_SKIP() << "parts of hundreds of megabytes take minutes through a sanitizer; the smaller tests run the same "
                    "paths of the limits";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr std::int64_t Parte = std::int64_t(255) << 20;
    const QByteArray inicioXlsx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                                  "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                                  "<row r=\"1\"><c><v>1</v></c></row>";
    auto declaracoes = [] {
        QByteArray e = "<table:table-row";
        for (int i = 0; i < 122; ++i)
            e += " xmlns:n" + QByteArray::number(i) + "=\"urn:n" + QByteArray::number(i) + '"';
        return e + "/>";
    }();
    auto atributos = [] {
        QByteArray e = "<c";
        for (int i = 0; i < 64; ++i)
            e += " a" + QByteArray::number(i) + "=\"\"";
        return e + "/>";
    }();
    const QByteArray vazias = "<row>" + QByteArray("<c/>").repeated(16384) + "</row>";
    const QByteArray referencias = "<x>" + QByteArray("&amp;").repeated(1 << 20) + "</x>";
    const QByteArray modelo = Conteudo(Folha(Linha(Num("1")) + "@@"));
    const qsizetype meio = modelo.indexOf("@@");
    const struct {
        const char* nome;
        bool ods;
        QByteArray peca;
        QString recusa;
    } casos[] = {
        {"128 namespace declarations on every element", true, declaracoes,
         QStringLiteral("a parte \"content.xml\" leva a pasta de trabalho a mais de 1024 declarações de espaços de "
                        "nomes XML")},
        {"64 million empty cells", false, vazias,
         QStringLiteral("a parte \"xl/worksheets/sheet1.xml\" leva a pasta de trabalho a mais de 24000000 elementos XML "
                        "(com os comentários e as instruções de processamento)")},
        {"64 attributes on every element", false, atributos,
         QStringLiteral("a parte \"xl/worksheets/sheet1.xml\" leva a pasta de trabalho a mais de 128000000 pares de "
                        "atributos de um mesmo elemento XML (elementos de atributos demais)")},
        {"references on end", false, referencias,
         QStringLiteral("a parte \"xl/worksheets/sheet1.xml\" leva a pasta de trabalho a mais de 32000000 referências XML "
                        "a entidades ou caracteres")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(caso.ods ? "caro.ods" : "caro.xlsx");
        {
            TZipTeste zip(arquivo);
            const QByteArray inicio = caso.ods ? modelo.left(meio) : inicioXlsx;
            const QByteArray fim = caso.ods ? modelo.mid(meio + 2) : QByteArray("</sheetData></worksheet>");
            if (caso.ods)
                zip.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
            else
                zip.PartesXlsx();
            ParteGrande(zip, caso.ods ? "content.xml" : "xl/worksheets/sheet1.xml", inicio,
                        (Parte - inicio.size() - fim.size()) / caso.peca.size(),
                        [&](std::int64_t, QByteArray& b) { b += caso.peca; }, fim);
            ASSERT_LT(zip.Descomprimido(), quint64(256) << 20);
            ASSERT_TRUE(zip.Fechar());
        }
        const TLeitura l = Ler(arquivo, 10, RLIM_INFINITY, caso.ods ? "ods" : "xlsx");
        ASSERT_TRUE(WIFEXITED(l.estado));
        EXPECT_EQ(l.fim, 'E');
        EXPECT_EQ(l.mensagem, caso.recusa);
        EXPECT_LT(l.processador, 10.0);
        std::printf("  %s: %s after %.1f s of the reader's processor time\n", caso.nome,
                    l.fim == 'E' ? "refused" : "read", l.processador);
        QFile::remove(arquivo);
    }
}

// The budgets at their edge: a package right at the namespace
// declarations' budget and at the attribute pairs' budget reads, one more
// is refused; a package at the elements', attributes' and references'
// budgets at once, the most a package may cost the stream reader, reads.
TEST(LeitorOds, PackagesRightAtTheMarkupBudgetsRead)
{
    // Conteudo(Folha(Linha(Txt("x")))) holds 9 elements (the XML declaration
    // counted), 3 attributes (none of them on one element), 6 namespace
    // declarations.
    const QByteArray celula = Folha(Linha(Txt("x")));
    auto elemento = [](int atributos, const char* nome = "a") {
        QByteArray e = "<e";
        for (int i = 0; i < atributos; ++i)
            e += ' ' + QByteArray(nome) + QByteArray::number(i) + "=\"\"";
        return e + "/>";
    };
    auto declaracoes = [](int n) {
        QByteArray r;
        for (int feitas = 0; feitas < n; feitas += 122) {
            r += "<e";
            for (int i = feitas; i < std::min(n, feitas + 122); ++i)
                r += " xmlns:n" + QByteArray::number(i) + "=\"urn:n" + QByteArray::number(i) + '"';
            r += "/>";
        }
        return r;
    };
    // 63,492 elements of 64 attributes and 4 more of 16, 4, 2 and 2 make
    // exactly 128,000,000 pairs.
    const QByteArray pares = elemento(64).repeated(63492) + elemento(16) + elemento(4) + elemento(2) + elemento(2);
    const QStringList x = {"1,1 t x"};
    const TCaso casos[] = {
        {"1024 namespace declarations", Conteudo(celula, declaracoes(1018)), x},
        {"1025 namespace declarations", Conteudo(celula, declaracoes(1019)), {},
         QStringLiteral("leva a pasta de trabalho a mais de 1024 declarações de espaços de nomes XML")},
        {"128,000,000 pairs of attributes", Conteudo(celula, pares), x},
        {"128,000,001 pairs of attributes", Conteudo(celula, pares + elemento(2)), {},
         QStringLiteral("leva a pasta de trabalho a mais de 128000000 pares de atributos")},
    };
    Conferir(casos);
#ifdef ODS_SANITIZADO
    GTEST_SKIP() << "a part of 400 MB takes minutes through a sanitizer";
#endif

    // 24,000,000 elements, 32,000,000 attributes, 32,000,000 references.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("no_limite.ods");
    const QByteArray modelo = Conteudo(celula, "@@");
    const qsizetype meio = modelo.indexOf("@@");
    // Elements of 8 attributes (one of 5), then empty ones, each followed by
    // a reference, the first few by a million more.
    constexpr std::int64_t ComAtributos = 4000000, Vazios = 24000000 - 9 - ComAtributos;
    constexpr std::int64_t Blocos = (32000000 - Vazios) / 1000000, Resto = (32000000 - Vazios) % 1000000;
    const QByteArray oito = elemento(8), cinco = elemento(5), referencia = "&amp;",
                     bloco = referencia.repeated(1000000), resto = referencia.repeated(Resto);
    {
        TZipTeste zip(arquivo);
        zip.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        ParteGrande(
            zip, "content.xml", modelo.left(meio), ComAtributos + Vazios,
            [&](std::int64_t i, QByteArray& b) {
                if (i < ComAtributos) {
                    b += i == 0 ? cinco : oito;
                    return;
                }
                const std::int64_t j = i - ComAtributos;
                b += "<e/>" + referencia;
                if (j < Blocos)
                    b += bloco;
                if (j == Vazios - 1)
                    b += resto;
            },
            modelo.mid(meio + 2));
        ASSERT_TRUE(zip.Fechar());
    }
    const TLeitura l = Ler(arquivo);
    ASSERT_TRUE(WIFEXITED(l.estado));
    EXPECT_EQ(l.fim, 'F') << l.mensagem.toStdString();
    EXPECT_EQ(l.celulas, x);
    std::printf("  a package at the budgets: read in %.1f s of the reader's processor time\n", l.processador);
}

}  // namespace
