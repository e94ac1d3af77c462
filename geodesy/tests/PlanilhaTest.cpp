#include "merrowin/Planilha.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "EntradasHostis.h"
#include "LeitorSubstituto.h"
#include "MemoriaTeste.h"
#include "QuadrosPlanilha.h"
#include "ZipTeste.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using T = TTipoCelulaPlanilha;

struct Esperada {
    int linha, coluna;
    T tipo;
    double valor;
    const char* texto;
};

void Conferir(const TPlanilha& p, const Esperada& e)
{
    SCOPED_TRACE(testing::Message() << "row " << e.linha << " column " << e.coluna);
    const TCelulaPlanilha& c = p.Celula(e.linha, e.coluna);
    EXPECT_EQ(int(c.Tipo), int(e.tipo));
    EXPECT_NEAR(c.Valor, e.valor, 1e-9);
    EXPECT_EQ(c.Texto, QString::fromUtf8(e.texto));
}

const double Jan15 = DateToSerial(QDate(2008, 1, 15)); // 39462

// The two committed fixtures (written by tests/data/gerar_planilhas.py) hold
// the same first sheet; their second sheet is never read.
class PlanilhaArquivo : public testing::TestWithParam<const char*> {};

TEST_P(PlanilhaArquivo, FirstSheetCellsWithTheirTexts)
{
    TSeparadorDecimalTemporario ponto('.');
    TPlanilha p(QStringLiteral(BASIN_TEST_DATA "/") + GetParam());
    const bool xls = QString(GetParam()).endsWith(".xls");
    EXPECT_EQ(p.Linhas(), xls ? 4 : 3);
    EXPECT_EQ(p.Colunas(), xls ? 5 : 4);
    const Esperada celulas[] = {
        {1, 1, T::Texto, 0, "Id"},
        {1, 4, T::Texto, 0, "Texto"},
        {2, 1, T::Numero, 7, "7"},
        {2, 3, T::Numero, 12.5, "12.5"},
        {2, 4, T::Texto, 0, "Vazão \"alta\"; ç"},
        {3, 1, T::Numero, 8, "8"},
        {3, 3, T::Numero, -0.25, "-0.25"},
        {3, 4, T::Vazia, 0, ""},
        {9, 9, T::Vazia, 0, ""},
        {0, 0, T::Vazia, 0, ""},
    };
    for (const Esperada& e : celulas)
        Conferir(p, e);
    // A date cell reads as a date in every format.
    Conferir(p, {2, 2, T::Data, Jan15, "2008-01-15"});
    if (xls) {
        Conferir(p, {3, 2, T::Hora, 10.5 / 24, "10:30:00"});  // a time of day
        Conferir(p, {4, 5, T::Data, DateToSerial(QDate(2009, 2, 28)) + 0.25, "2009-02-28 06:00:00"});
    }
}

INSTANTIATE_TEST_SUITE_P(Formatos, PlanilhaArquivo, testing::Values("planilha.xls", "planilha.ods"));

// Workbooks an office suite wrote (tests/data/gerar_xls_libreoffice.sh), in
// the 1900 and the 1904 date systems, read as the office suite itself reads
// them: formula results of every kind (a text longer than one record, a
// boolean, an error and an empty text as empty cells), dates after 2100.
TEST(Planilha, XlsWrittenByAnOfficeSuite)
{
    TSeparadorDecimalTemporario ponto('.');
    for (const char* nome : {"libreoffice_1900.xls", "libreoffice_1904.xls"}) {
        SCOPED_TRACE(nome);
        TPlanilha p(QStringLiteral(BASIN_TEST_DATA "/") + nome);
        EXPECT_EQ(p.Linhas(), 6);
        EXPECT_EQ(p.Colunas(), 4);
        const Esperada celulas[] = {
            {1, 3, T::Texto, 0, "Vazão"},
            {2, 2, T::Data, 73110, "2100-03-01"},
            {2, 4, T::Numero, 25, "25"},
            {3, 2, T::Data, 73415, "2100-12-31"},
            {3, 4, T::Texto, 0, "ab"},
            {4, 2, T::Data, 1463, "1904-01-02"},
            {4, 3, T::Numero, 19.75, "19.75"},
            {4, 4, T::Numero, 1, "1"},
            {5, 1, T::Texto, 0, "Vazão ç € 漢"},
            {5, 2, T::Data, Jan15 + 10.5 / 24, "2008-01-15 10:30:00"},
            {5, 3, T::Vazia, 0, ""},
            {5, 4, T::Vazia, 0, ""},
            {6, 2, T::Data, 73111, "2100-03-02"},
        };
        for (const Esperada& e : celulas)
            Conferir(p, e);
        EXPECT_NEAR(p.Celula(6, 3).Valor, 79.0 / 6, 1e-12);
        EXPECT_EQ(p.Celula(6, 4).Texto, QStringLiteral("longo ").repeated(1500));
    }
}

// Gnumeric's .xls (tests/data/gerar_xls_gnumeric.py) cuts a record longer
// than 8,224 bytes into CONTINUE records without the byte giving the
// characters' width, a two-byte character cut where a record ends: formula
// texts and a rich-text cell continued in one record and in two or more,
// of one-byte and two-byte characters, each read whole, and the cells
// after them.
TEST(Planilha, XlsWrittenByGnumericWithFormulaTextsLongerThanARecord)
{
    TSeparadorDecimalTemporario ponto('.');
    const QString agua(QChar(0x6C34)), e(QChar(0xE9));
    const struct {
        const char* arquivo;
        int linhas, colunas;
        // Row, column, the text repeated and how many times; 0 an empty cell.
        std::vector<std::tuple<int, int, QString, int>> textos;
        std::vector<Esperada> outras;
    } casos[] = {
        {"gnumeric_textos_longos.xls", 2, 3,
         {{1, 1, agua, 5000}, {1, 2, QStringLiteral("a"), 9000}, {1, 3, QStringLiteral("xy"), 1}},
         {{2, 1, T::Vazia, 0, ""}, {2, 2, T::Numero, 3, "3"}}},
        {"gnumeric_textos_continuados.xls", 2, 6,
         {{1, 1, QStringLiteral("a"), 16446}, {1, 2, QStringLiteral("c"), 30000}, {1, 3, agua, 8223},
          {1, 4, agua, 16383}, {1, 5, e, 9000}, {1, 6, e, 20000}, {2, 1, agua.repeated(5000) + e.repeated(3252), 1},
          {2, 3, QStringLiteral("fim"), 1}},
         {{2, 2, T::Numero, 7, "7"}, {2, 4, T::Vazia, 0, ""}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.arquivo);
        TPlanilha p(QStringLiteral(BASIN_TEST_DATA "/") + QString::fromUtf8(caso.arquivo));
        EXPECT_EQ(p.Linhas(), caso.linhas);
        EXPECT_EQ(p.Colunas(), caso.colunas);
        for (const auto& [linha, coluna, pedaco, vezes] : caso.textos) {
            SCOPED_TRACE(testing::Message() << "row " << linha << " column " << coluna);
            const TCelulaPlanilha& c = p.Celula(linha, coluna);
            EXPECT_EQ(int(c.Tipo), int(T::Texto));
            EXPECT_EQ(c.Texto.size(), pedaco.size() * vezes);
            EXPECT_TRUE(c.Texto == pedaco.repeated(vezes));
        }
        for (const Esperada& outra : caso.outras)
            Conferir(p, outra);
    }
}

// One sheet saved by LibreOffice (tests/data/gerar_datas_libreoffice.sh) in
// each date system: its dates, its durations in [h]:mm:ss (a number of
// days) and its times of day in hh:mm:ss (times of day) read as
// LibreOffice shows them. Its .xlsx names LibreOffice as its writer, so the
// dates before 1900-03-01 it stores by its own count read right; its .xls
// names no writer and is read by the format's count, which only the 1900
// system's dates before 1900-03-01 tell apart, so those are left out.
TEST(Planilha, DatesTimesAndDurationsWrittenByLibreOffice)
{
    TSeparadorDecimalTemporario ponto('.');
    const Esperada antesDeMarco[] = {
        {2, 1, T::Data, 1, "1899-12-31"},
        {3, 1, T::Data, 32, "1900-01-31"},
        {4, 1, T::Data, 60, "1900-02-28"},
    };
    const Esperada celulas[] = {
        {1, 2, T::Texto, 0, "Duração"},
        {5, 1, T::Data, 61, "1900-03-01"},
        {6, 1, T::Data, Jan15, "2008-01-15"},
        {2, 2, T::Numero, 1.5, "1.5"},
        {3, 2, T::Numero, 2.25, "2.25"},
        {4, 2, T::Numero, 59.5, "59.5"},
        {2, 3, T::Hora, 0.25, "06:00:00"},
        {3, 3, T::Hora, 0.5, "12:00:00"},
        {4, 3, T::Vazia, 0, ""},
    };
    for (const char* nome : {"libreoffice_datas_1900.xlsx", "libreoffice_datas_1904.xlsx",
                             "libreoffice_datas_1900.xls", "libreoffice_datas_1904.xls"}) {
        SCOPED_TRACE(nome);
        TPlanilha p(QStringLiteral(BASIN_TEST_DATA "/") + nome);
        EXPECT_EQ(p.Linhas(), 6);
        EXPECT_EQ(p.Colunas(), 3);
        for (const Esperada& e : celulas)
            Conferir(p, e);
        if (QByteArray(nome) != "libreoffice_datas_1900.xls")
            for (const Esperada& e : antesDeMarco)
                Conferir(p, e);
    }
}

// One sheet saved as .xlsx, .xls and .ods by LibreOffice, and as .xls and
// .ods by Gnumeric (tests/data/gerar_datas_libreoffice.sh): a date under
// hh:mm keeps its day, a time of day under hh:mm is a time of day, a
// duration under [hh]:mm is its number of days, alike in every file, as
// both suites show them (15/03/1966 08:30:00, 08:30:00, 36:00:00).
TEST(Planilha, ADateATimeOfDayAndADurationAlikeInEveryFormat)
{
    TSeparadorDecimalTemporario ponto('.');
    const double as0830 = 8.5 / 24;
    const Esperada celulas[] = {
        {1, 1, T::Texto, 0, "Data"},
        {1, 3, T::Texto, 0, "Duração"},
        {2, 1, T::Data, DateToSerial(QDate(1966, 3, 15)) + as0830, "1966-03-15 08:30:00"},
        {2, 2, T::Hora, as0830, "08:30:00"},
        {2, 3, T::Numero, 1.5, "1.5"},
    };
    for (const char* nome : {"libreoffice_relogio.xlsx", "libreoffice_relogio.xls", "libreoffice_relogio.ods",
                             "gnumeric_relogio.xls", "gnumeric_relogio.ods"}) {
        SCOPED_TRACE(nome);
        TPlanilha p(QStringLiteral(BASIN_TEST_DATA "/") + nome);
        EXPECT_EQ(p.Linhas(), 2);
        EXPECT_EQ(p.Colunas(), 3);
        for (const Esperada& e : celulas)
            Conferir(p, e);
    }
}

TEST(Planilha, XlsxWithDateFormatsFormulasAndGaps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("teste.xlsx");
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(arquivo).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Primeira");
        lxw_worksheet* outra = workbook_add_worksheet(wb, "Segunda");
        lxw_format* custom = workbook_add_format(wb);
        format_set_num_format(custom, "dd/mm/yyyy");
        lxw_format* builtin = workbook_add_format(wb);
        format_set_num_format_index(builtin, 14);
        lxw_format* hora = workbook_add_format(wb);
        format_set_num_format(hora, "[h]:mm");
        lxw_format* cor = workbook_add_format(wb);
        format_set_num_format(cor, "[Red]#,##0.00 \"mm\"");
        worksheet_write_string(ws, 0, 0, "Id", nullptr);
        worksheet_write_number(ws, 1, 0, 3, nullptr);
        worksheet_write_number(ws, 1, 1, Jan15, custom);
        worksheet_write_number(ws, 1, 2, Jan15 + 1, builtin);
        worksheet_write_number(ws, 1, 3, 0.75, hora);
        worksheet_write_number(ws, 1, 4, 1234.5, cor);
        worksheet_write_formula_num(ws, 1, 5, "=1+1", nullptr, 2);
        worksheet_write_string(ws, 1, 6, "a;b'\"c", nullptr);
        // Row 3 left empty; the used range runs to row 4.
        worksheet_write_string(ws, 3, 1, "fim", nullptr);
        worksheet_write_number(outra, 50, 50, 1, nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    TSeparadorDecimalTemporario virgula(',');
    TPlanilha p(arquivo);
    EXPECT_EQ(p.Linhas(), 4);
    EXPECT_EQ(p.Colunas(), 7);
    const Esperada celulas[] = {
        {1, 1, T::Texto, 0, "Id"},
        {2, 1, T::Numero, 3, "3"},
        {2, 2, T::Data, Jan15, "2008-01-15"},
        {2, 3, T::Data, Jan15 + 1, "2008-01-16"},
        {2, 4, T::Numero, 0.75, "0,75"},  // [h]:mm: a duration, its days
        {2, 5, T::Numero, 1234.5, "1234,5"},
        {2, 6, T::Numero, 2, "2"},
        {2, 7, T::Texto, 0, "a;b'\"c"},
        {3, 1, T::Vazia, 0, ""},
        {4, 2, T::Texto, 0, "fim"},
    };
    for (const Esperada& e : celulas)
        Conferir(p, e);
}

TEST(Planilha, BadFilesRaiseAClearError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray xls = LerBytes(BASIN_TEST_DATA "/planilha.xls");
    const QByteArray ods = LerBytes(BASIN_TEST_DATA "/planilha.ods");
    ASSERT_FALSE(xls.isEmpty());
    struct Caso {
        const char* nome;
        QByteArray bytes;
    };
    const Caso casos[] = {
        {"vazio.xls", QByteArray()},
        {"vazio.xlsx", QByteArray()},
        {"texto.xls", "Id;Data;Valor\r\n1;2;3\r\n"},
        {"texto.xlsx", "Id;Data;Valor\r\n1;2;3\r\n"},
        {"texto.ods", "<html/>"},
        {"metade.xls", xls.left(xls.size() / 2)},
        {"metade.ods", ods.left(ods.size() / 2)},
        {"trocado.xlsx", xls},
        {"dados.csv", "a,b\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = dir.filePath(c.nome);
        GravarBytes(arquivo, c.bytes);
        TPlanilha p;
        try {
            p.Ler(arquivo);
            ADD_FAILURE() << "read";
        } catch (const EInOutError& e) {
            // The file and a reason after it.
            EXPECT_TRUE(e.Mensagem().contains(c.nome)) << e.Mensagem().toStdString();
            EXPECT_FALSE(e.Mensagem().trimmed().endsWith(QLatin1Char(':'))) << e.Mensagem().toStdString();
        }
        EXPECT_EQ(p.Linhas(), 0);
    }
    try {
        TPlanilha(dir.filePath("falta.xlsx"));
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Mensagem().contains("falta.xlsx"));
    }
}

// What a read in a child process gave: "linhas N colunas M" and the point
// texts of the cells asked for, or the error message (or how the child
// died); and how much the child's peak resident memory grew during the read.
struct TLeituraNoFilho {
    QString resultado;
    qint64 crescimento = 0;
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitizado = true;
#else
constexpr bool Sanitizado = false;
#endif

// The address space this process has mapped, in bytes. Read without the
// allocator, which may have nothing left to give.
rlim_t EspacoDeEnderecos()
{
    char texto[128] = {};
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = read(fd, texto, sizeof texto - 1);
    close(fd);
    rlim_t paginas = 0;
    for (ssize_t i = 0; i < n && texto[i] >= '0' && texto[i] <= '9'; ++i)
        paginas = paginas * 10 + rlim_t(texto[i] - '0');
    return paginas * rlim_t(sysconf(_SC_PAGESIZE));
}

// Takes every block the allocator holds free in the memory already mapped
// (what a test before freed, in every arena), with the address space
// limited to what is mapped, so nothing new is mapped for it. The blocks
// are chained through their first bytes and never given back: the child
// that calls this ends with _exit. Blocks of halving sizes take the large
// free spans; then one request for each small size class takes what the
// per-size caches keep.
void TomarMemoriaLivre()
{
    void* cadeia = nullptr;
    const auto tomar = [&cadeia](std::size_t tamanho) {
        // A failed request may move on to another arena: a few failures in
        // a row mean none has a block of this size left.
        for (int falhas = 0; falhas < 4;) {
            void* bloco = std::malloc(tamanho);
            if (!bloco) {
                ++falhas;
                continue;
            }
            falhas = 0;
            *static_cast<void**>(bloco) = cadeia;
            cadeia = bloco;
        }
    };
    for (std::size_t tamanho = std::size_t(64) << 20; tamanho > 1024; tamanho /= 2)
        tomar(tamanho);
    for (std::size_t tamanho = 1032; tamanho >= 24; tamanho -= 16)
        tomar(tamanho);
}

// Reads `arquivo` in a child process whose address space may grow by at
// most `folga` bytes past what it holds, free blocks of the test's own
// heap included (no limit for 0, nor under the
// sanitizers, whose shadow takes terabytes of it). The child is ended after
// `guarda` seconds, so a read that hangs fails. With `erroSemLeitor` the
// child's standard error is a pipe that nobody reads. The child closes the
// descriptors `fechados` before the read.
TLeituraNoFilho LerNoFilho(const QString& arquivo, qint64 folga, const QList<QPair<int, int>>& celulas = {},
                           unsigned guarda = 240, bool erroSemLeitor = false, const std::vector<int>& fechados = {})
{
    int canal[2];
    if (pipe(canal) != 0)
        return {QStringLiteral("sem pipe")};
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
        alarm(guarda);
        if (int erro[2]; erroSemLeitor && pipe(erro) == 0) {
            dup2(erro[1], STDERR_FILENO);
            close(erro[1]);
        }
        for (const int d : fechados)
            close(d);
        if (folga > 0 && !Sanitizado) {
            // What the earlier tests freed is still mapped and free for the
            // taking: held first, so the read gets the room it is given and
            // no more, whatever ran before it.
            const rlimit cheio{EspacoDeEnderecos(), EspacoDeEnderecos() + rlim_t(folga)};
            setrlimit(RLIMIT_AS, &cheio);
            TomarMemoriaLivre();
            const rlim_t limite = std::min(EspacoDeEnderecos() + rlim_t(folga), cheio.rlim_max);
            const rlimit r{limite, limite};
            setrlimit(RLIMIT_AS, &r);
        }
        // The peak starts again from what the child holds now.
        const qint64 antes = ZerarPico();
        QByteArray saida;
        try {
            TPlanilha p(arquivo);
            saida = "linhas " + QByteArray::number(p.Linhas()) + " colunas " + QByteArray::number(p.Colunas());
            for (const auto& [l, c] : celulas)
                saida += ' ' + p.TextoPonto(l, c).toUtf8();
        } catch (const Exception& e) {
            saida = e.Mensagem().toUtf8();
        } catch (const std::exception& e) {
            saida = QByteArray("std::exception ") + e.what();
        }
        saida = QByteArray::number(CrescimentoDoPico(antes)) + '\n' + saida;
        [[maybe_unused]] const ssize_t n = write(canal[1], saida.constData(), size_t(saida.size()));
        _exit(0);
    }
    close(canal[1]);
    QByteArray lido;
    char bloco[4096];
    for (ssize_t n; (n = read(canal[0], bloco, sizeof bloco)) > 0;)
        lido.append(bloco, n);
    close(canal[0]);
    int estado = 0;
    waitpid(filho, &estado, 0);
    if (!WIFEXITED(estado))
        return {QStringLiteral("o processo filho morreu (sinal %1)").arg(WTERMSIG(estado))};
    const qsizetype quebra = lido.indexOf('\n');
    return {QString::fromUtf8(lido.mid(quebra + 1)), lido.left(quebra).toLongLong()};
}

// A program started with its standard input, output or error closed opens
// the workbook on the lowest free descriptor, one that the reader's setup
// takes for the null device, the reply or the error pipe: the workbook
// reaches the reader all the same, in every format.
TEST(Planilha, AWorkbookOpenedOnAStandardDescriptorIsRead)
{
    const std::vector<int> casos[] = {{STDIN_FILENO},
                                      {STDOUT_FILENO},
                                      {STDERR_FILENO},
                                      {STDIN_FILENO, STDERR_FILENO},
                                      {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}};
    TSeparadorDecimalTemporario ponto('.');
    for (const char* nome : {"planilha.xls", "planilha.ods", "libreoffice_datas_1900.xlsx"}) {
        const QString arquivo = QStringLiteral(BASIN_TEST_DATA "/") + nome;
        const TPlanilha p(arquivo);
        const QString esperado = QStringLiteral("linhas %1 colunas %2 %3 %4")
                                     .arg(p.Linhas())
                                     .arg(p.Colunas())
                                     .arg(p.TextoPonto(1, 1), p.TextoPonto(2, 3));
        for (const auto& fechados : casos) {
            SCOPED_TRACE(testing::Message() << nome << ", closed " << testing::PrintToString(fechados));
            EXPECT_EQ(LerNoFilho(arquivo, 0, {{1, 1}, {2, 3}}, 240, false, fechados).resultado.toStdString(),
                      esperado.toStdString());
        }
    }
}

// Small packages whose zip directory or local headers declare gigabytes,
// absurd compression ratios or a huge total (fuzz/regressions/planilha,
// written by tests/data/gerar_zips_hostis.py): each is refused before the
// parser reserves anything, naming the file, within 100 MB.
TEST(Planilha, ZipPackagesDeclaringHugeSizesAreRefusedWithinLittleMemory)
{
    const QDir regressoes(QDir::cleanPath(QStringLiteral(BASIN_TEST_DATA "/../../../fuzz/regressions/planilha")));
    const QStringList arquivos = regressoes.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(arquivos.isEmpty()) << regressoes.path().toStdString();
    for (const QString& nome : arquivos) {
        SCOPED_TRACE(nome.toStdString());
        const QString resultado = LerNoFilho(regressoes.filePath(nome), qint64(100) << 20).resultado;
        EXPECT_TRUE(resultado.contains(nome) && resultado.contains(QStringLiteral("pacote zip")))
            << resultado.toStdString();
    }
    // The same limit leaves a sound workbook readable.
    const QString sa = LerNoFilho(QStringLiteral(BASIN_TEST_DATA "/planilha.ods"), qint64(100) << 20).resultado;
    EXPECT_TRUE(sa.startsWith(QStringLiteral("linhas "))) << sa.toStdString();
}

// Mutated copies of the fixtures: read or refused, never anything else.
TEST(Planilha, MutatedFilesOnlyRaiseOurError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 rng(5);
    for (const char* nome : {"planilha.xls", "libreoffice_1900.xls", "planilha.ods"}) {
        const QByteArray original = LerBytes(QStringLiteral(BASIN_TEST_DATA "/") + nome);
        for (int i = 0; i < RodadasDeVarredura(150); ++i) {
            QByteArray b = original;
            const int trocas = std::uniform_int_distribution<int>(1, 8)(rng);
            for (int k = 0; k < trocas; ++k)
                b[std::uniform_int_distribution<int>(0, int(b.size()) - 1)(rng)] = char(rng());
            const QString arquivo = dir.filePath(QString::number(i) + "_" + nome);
            GravarBytes(arquivo, b);
            SoExcecoesNossas(arquivo, [&] {
                TPlanilha p(arquivo);
                for (int l = 1; l <= std::min(p.Linhas(), 10); ++l)
                    p.Celula(l, 1);
            });
        }
    }
}

namespace qp = quadros_planilha;

// A refusal of the file that names the cell cap.
bool RecusaNomeandoOLimite(const QString& resultado, const QString& arquivo)
{
    return resultado.startsWith(QStringLiteral("Não foi possível ler a planilha")) && resultado.contains(arquivo) &&
           resultado.contains(QString::number(qp::MaximoCelulas));
}
constexpr qint64 CrescimentoMaximo = qint64(256) * 1000 * 1000;

void GravarOds(const QString& arquivo, int linhas, const std::function<QByteArray(int)>& linha)
{
    TZipTeste zip(arquivo);
    ASSERT_TRUE(zip.Ok());
    zip.Entrada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    zip.Entrada("META-INF/manifest.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
                "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
                "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
                "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                "</manifest:manifest>");
    ParteEmLinhas(zip, "content.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
                  "<office:body><office:spreadsheet><table:table table:name=\"Dados\">",
                  linhas, linha, "</table:table></office:spreadsheet></office:body></office:document-content>");
    ASSERT_TRUE(zip.Fechar());
}

void GravarXlsx(const QString& arquivo, int linhas, const std::function<QByteArray(int)>& linha)
{
    TZipTeste zip(arquivo);
    ASSERT_TRUE(zip.Ok());
    zip.PartesXlsx();
    ParteEmLinhas(zip, "xl/worksheets/sheet1.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                  "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>",
                  linhas, linha, "</sheetData></worksheet>");
    ASSERT_TRUE(zip.Fechar());
}

QByteArray LinhaOds(const QByteArray& celula, int repeticoes)
{
    return "<table:table-row>" + QByteArray(celula).replace("%1", QByteArray::number(repeticoes)) +
           "</table:table-row>";
}

const QByteArray NumeroOds = "<table:table-cell office:value-type=\"float\" office:value=\"7\" "
                             "table:number-columns-repeated=\"%1\"><text:p>7</text:p></table:table-cell>";
const QByteArray TextoOds = "<table:table-cell office:value-type=\"string\" "
                            "table:number-columns-repeated=\"%1\"><text:p>Vazão média</text:p></table:table-cell>";

TEST(Planilha, HundredThousandRowsOfTenNumbersRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("cem_mil.xlsx");
    GravarXlsx(arquivo, 100000, [](int i) {
        QByteArray r = "<row>";
        for (int c = 0; c < 10; ++c)
            r += "<c><v>" + QByteArray::number(i * 10 + c) + "</v></c>";
        return r + "</row>";
    });
    TPlanilha p(arquivo);
    EXPECT_EQ(p.Linhas(), 100000);
    EXPECT_EQ(p.Colunas(), 10);
    for (const auto& [l, c] : {std::pair{1, 1}, {2, 5}, {54321, 7}, {100000, 10}}) {
        const TCelulaPlanilha celula = p.Celula(l, c);
        EXPECT_EQ(int(celula.Tipo), int(T::Numero)) << l << "," << c;
        EXPECT_EQ(celula.Valor, (l - 1) * 10 + c - 1) << l << "," << c;
    }
    EXPECT_TRUE(p.Celula(100001, 1).Vazia());
    EXPECT_TRUE(p.Celula(1, 11).Vazia());
}

// A workbook of exactly the cap's cells (250 rows of one number repeated
// across 16,000 columns) reads, within the memory budget; one cell more is
// refused naming the file and the cap.
TEST(Planilha, WorkbookAtTheCellCapReadsAndOnePastItIsRefused)
{
    static_assert(250 * 16000 == qp::MaximoCelulas);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool alem : {false, true}) {
        SCOPED_TRACE(alem);
        const QString arquivo = dir.filePath(alem ? "alem.ods" : "no_limite.ods");
        GravarOds(arquivo, alem ? 251 : 250, [](int i) { return LinhaOds(NumeroOds, i < 250 ? 16000 : 1); });
        const TLeituraNoFilho lida = LerNoFilho(arquivo, 0, {{250, 16000}, {1, 1}});
        if (alem)
            EXPECT_TRUE(RecusaNomeandoOLimite(lida.resultado, arquivo)) << lida.resultado.toStdString();
        else
            EXPECT_EQ(lida.resultado, QStringLiteral("linhas 250 colunas 16000 7 7"));
        if (!Sanitizado)
            EXPECT_LT(lida.crescimento, CrescimentoMaximo);
    }
}

// Small workbooks that stand for tens of millions of cells: rows of one
// number or one text repeated across every column of the sheet, and a dense
// sheet with no dimension element. Each is refused naming the cap, and
// this program's memory grows by less than 256 MB.
TEST(Planilha, WorkbooksOfMillionsOfCellsAreRefusedWithinTheMemoryBudget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Caso {
        const char* nome;
        std::function<void(const QString&)> gravar;
    };
    const Caso casos[] = {
        {"numeros_repetidos.ods",
         [](const QString& a) { GravarOds(a, 600, [](int) { return LinhaOds(NumeroOds, 16384); }); }},
        {"textos_repetidos.ods",
         [](const QString& a) { GravarOds(a, 1200, [](int) { return LinhaOds(TextoOds, 16384); }); }},
        {"sem_dimensao.xlsx",
         [](const QString& a) {
             GravarXlsx(a, 4250, [](int i) {
                 QByteArray r = "<row>";
                 for (int c = 0; c < 4000; ++c)
                     r += "<c><v>" + QByteArray::number((i + c) % 10) + "</v></c>";
                 return r + "</row>";
             });
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = dir.filePath(c.nome);
        c.gravar(arquivo);
        const TLeituraNoFilho lida = LerNoFilho(arquivo, 0);
        EXPECT_TRUE(RecusaNomeandoOLimite(lida.resultado, arquivo)) << lida.resultado.toStdString();
        // The reader sends every cell up to the cap: under AddressSanitizer
        // the figure would measure its quarantine, not the cells.
        if (!Sanitizado)
            EXPECT_LT(lida.crescimento, CrescimentoMaximo);
    }
}

// The stand-in reader beside the test program, and a file telling it what
// to do (a .xls, so no zip check comes before it).
QString Substituto() { return QCoreApplication::applicationDirPath() + QStringLiteral("/leitor_planilha_substituto"); }

QString Pedido(const QTemporaryDir& dir, const QString& nome, const QByteArray& pedido)
{
    const QString arquivo = dir.filePath(nome + QStringLiteral(".xls"));
    GravarBytes(arquivo, pedido + '\n');
    return arquivo;
}

// Replies at the caps, straight from a reader: the cap's cells of numbers,
// of one text, and of texts all different that together come near the text
// cap (the most this program keeps) read within the memory budget; one cell
// past the cap is refused naming it.
TEST(Planilha, RepliesAtTheCapsAreKeptWithinTheMemoryBudget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 0);
    struct Caso {
        const char* pedido;
        const char* esperado;
    };
    const Caso casos[] = {
        {"celulas 4000000 16000 numero", "linhas 250 colunas 16000 249.75 0"},
        {"celulas 4000000 16000 texto", "linhas 250 colunas 16000 Vazão Vazão"},
        {"celulas 4000000 16000 textos", "linhas 250 colunas 16000 00000000003999999 0000000000000000"},
        {"celulas 4000001 16000 numero", nullptr},
    };
    static_assert(2000000 * (16 + 17) < qp::MaximoTextoTotal);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido);
        const QString arquivo = Pedido(dir, QStringLiteral("pedido"), c.pedido);
        const TLeituraNoFilho lida = LerNoFilho(arquivo, 0, {{250, 16000}, {1, 1}});
        if (c.esperado)
            EXPECT_EQ(lida.resultado, QString::fromUtf8(c.esperado));
        else
            EXPECT_TRUE(RecusaNomeandoOLimite(lida.resultado, arquivo)) << lida.resultado.toStdString();
        // AddressSanitizer keeps freed blocks in quarantine (256 MB), so
        // its figures measure its allocator, not the cells.
        if (!Sanitizado)
            EXPECT_LT(lida.crescimento, CrescimentoMaximo);
    }
}

// With too little address space for the cells, the read is refused with
// the usual error, and the program goes on.
TEST(Planilha, NoMemoryForTheCellsIsAnErrorAndNotAnAbort)
{
    if (Sanitizado)
        GTEST_SKIP() << "the address space cannot be limited under the sanitizers";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 0);
    for (const char* pedido : {"celulas 4000000 16000 numero", "celulas 4000000 16000 textos"}) {
        SCOPED_TRACE(pedido);
        const QString arquivo = Pedido(dir, QStringLiteral("sem_memoria"), pedido);
        const QString resultado = LerNoFilho(arquivo, qint64(40) << 20).resultado;
        EXPECT_TRUE(resultado.startsWith(QStringLiteral("Não foi possível ler a planilha")) &&
                    resultado.contains(arquivo) && resultado.contains(QStringLiteral("memória")))
            << resultado.toStdString();
    }
}

// The room a read is given does not grow with what ran before it: after
// this program freed 256 MiB that its allocator keeps mapped, the cells
// still do not fit in 40 MB.
TEST(Planilha, MemoryFreedBeforeGivesAReadNoMoreRoom)
{
    if (Sanitizado)
        GTEST_SKIP() << "the address space cannot be limited under the sanitizers";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 0);
    const QString arquivo = Pedido(dir, QStringLiteral("sem_memoria"), "celulas 4000000 16000 numero");
    // Blocks under the size the allocator maps on their own, taken from
    // the top of its heap one after the other; all but the last, which
    // keeps the heap from shrinking, are freed and join into one free span.
    constexpr std::size_t Bloco = 64 * 1024, Blocos = 4097;
    std::vector<void*> blocos(Blocos);
    for (void*& b : blocos)
        b = std::malloc(Bloco);
    for (std::size_t i = 0; i + 1 < Blocos; ++i)
        std::free(blocos[i]);
    const QString resultado = LerNoFilho(arquivo, qint64(40) << 20).resultado;
    std::free(blocos.back());
    EXPECT_TRUE(resultado.startsWith(QStringLiteral("Não foi possível ler a planilha")) &&
                resultado.contains(arquivo) && resultado.contains(QStringLiteral("memória")))
        << resultado.toStdString();
}

// The process id the stand-in wrote beside its file, 0 until it did.
pid_t PidDoSubstituto(const QString& arquivo)
{
    QFile f(arquivo + QStringLiteral(".pid"));
    return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toLongLong()) : 0;
}

// Kills the stand-in if the read has not come back within `segundos`, so a
// read that would never end fails instead of hanging the test.
class TGuardaDeTravamento {
public:
    TGuardaDeTravamento(const QString& arquivo, int segundos)
        : m_linha([this, arquivo, segundos] {
              std::unique_lock trava(m_trava);
              if (m_fim.wait_for(trava, std::chrono::seconds(segundos), [this] { return m_acabou; }))
                  return;
              m_disparou = true;
              if (const pid_t pid = PidDoSubstituto(arquivo); pid > 0)
                  kill(pid, SIGKILL);
          })
    {
    }
    ~TGuardaDeTravamento() { Acabar(); }
    // True when the read had to be ended by the guard.
    bool Acabar()
    {
        {
            std::lock_guard trava(m_trava);
            m_acabou = true;
        }
        m_fim.notify_all();
        if (m_linha.joinable())
            m_linha.join();
        return m_disparou;
    }

private:
    std::mutex m_trava;
    std::condition_variable m_fim;
    bool m_acabou = false, m_disparou = false;
    std::thread m_linha;
};

// How a read of the stand-in went: the error (empty when it read), whether
// the guard had to end it, and whether the stand-in was gone afterwards
// (ended and reaped).
struct TLeituraSubstituta {
    QString arquivo, erro;
    bool travou = false, sumiu = false;
};

TLeituraSubstituta LerSubstituto(const QTemporaryDir& dir, const char* pedido, TPlanilha& p)
{
    TLeituraSubstituta r;
    r.arquivo = Pedido(dir, QString::fromLatin1(pedido), pedido);
    TGuardaDeTravamento guarda(r.arquivo, 60);
    try {
        p.Ler(r.arquivo);
    } catch (const EInOutError& e) {
        r.erro = e.Mensagem();
    }
    r.travou = guarda.Acabar();
    const pid_t pid = PidDoSubstituto(r.arquivo);
    r.sumiu = pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
    return r;
}

// A reader that stalls without using the processor (stopped, or blocked)
// is ended at the time limit and reaped: the error says the time limit.
TEST(Planilha, AStalledReaderIsEndedAtTheTimeLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 1500);
    for (const char* pedido : {"parar", "bloquear"}) {
        SCOPED_TRACE(pedido);
        TPlanilha p;
        const TLeituraSubstituta r = LerSubstituto(dir, pedido, p);
        EXPECT_FALSE(r.travou);
        EXPECT_TRUE(r.sumiu);
        EXPECT_TRUE(r.erro.contains(r.arquivo) && r.erro.contains(QStringLiteral("limite de tempo (1.5 s)")))
            << r.erro.toStdString();
        EXPECT_EQ(p.Linhas(), 0);
    }
}

// A reader that sent its final record and then does not end is ended after
// a short grace, well before the time limit, and reaped: its cells are
// kept, or its error given.
TEST(Planilha, AReaderThatDoesNotEndAfterItsFinalRecordIsEndedAndItsReplyKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A limit the test never reaches: a read that waited for it instead of
    // ending the reader after the grace would be ended by the guard.
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 600000);
    for (const char* pedido : {"fim", "erro"}) {
        SCOPED_TRACE(pedido);
        TPlanilha p;
        const TLeituraSubstituta r = LerSubstituto(dir, pedido, p);
        EXPECT_FALSE(r.travou);
        EXPECT_TRUE(r.sumiu);
        if (QLatin1String(pedido) == QLatin1String("erro")) {
            EXPECT_TRUE(r.erro.contains(r.arquivo) && r.erro.endsWith(QStringLiteral(": falha do substituto")))
                << r.erro.toStdString();
            continue;
        }
        EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(p.Linhas(), 2);
        EXPECT_EQ(p.Colunas(), 3);
        EXPECT_EQ(p.Celula(1, 1).Texto, QStringLiteral("Id"));
        EXPECT_EQ(p.Celula(2, 3).Valor, 2.5);
    }
}

// Many different texts of two lengths, sent straight from a reader: every
// cell reads back as its own text, none as another text of its length.
TEST(Planilha, EveryDifferentTextReadsBackAsItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 0);
    constexpr int Celulas = 200000, PorLinha = 100;
    TPlanilha p(Pedido(dir, QStringLiteral("textos"), "celulas 200000 100 textos"));
    ASSERT_EQ(p.Linhas(), Celulas / PorLinha);
    ASSERT_EQ(p.Colunas(), PorLinha);
    int erradas = 0;
    char esperado[32];
    for (int i = 0; i < Celulas; ++i) {
        std::snprintf(esperado, sizeof esperado, i % 2 ? "%017d" : "%016d", i);
        const TCelulaPlanilha c = p.Celula(i / PorLinha + 1, i % PorLinha + 1);
        if (c.Tipo == T::Texto && c.Texto == QLatin1String(esperado))
            continue;
        if (++erradas <= 5)
            ADD_FAILURE() << "cell " << i << ": " << c.Texto.toStdString() << " instead of " << esperado;
    }
    EXPECT_EQ(erradas, 0);
}

// Texts chosen so that std::hash, or SipHash under a key of zeros, puts
// them all in one corner of the text table cost this program no more work
// than as many ordinary texts of the same length: the slots the table looks
// at are counted for each, read side by side, and every text still reads
// back once.
TEST(Planilha, TextsChosenToCollideCostNoMoreThanOrdinaryOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 0);
    std::uint64_t sondagens[3] = {};
    int k = 0;
    for (const char* tipo : {"distintos", "colidentes", "colidentes0"}) {
        SCOPED_TRACE(tipo);
        const std::uint64_t antes = TLeitorPlanilhaSubstituto::SondagensDeTexto();
        TPlanilha p(Pedido(dir, QString::fromLatin1(tipo), QByteArray("celulas 1000 10 ") + tipo));
        sondagens[k++] = TLeitorPlanilhaSubstituto::SondagensDeTexto() - antes;
        ASSERT_EQ(p.Linhas(), 100);
        QSet<QString> textos;
        for (int l = 1; l <= 100; ++l)
            for (int c = 1; c <= 10; ++c) {
                const TCelulaPlanilha celula = p.Celula(l, c);
                EXPECT_EQ(int(celula.Tipo), int(T::Texto));
                EXPECT_EQ(celula.Texto.size(), 12);
                textos.insert(celula.Texto);
            }
        EXPECT_EQ(textos.size(), 1000);
    }
    EXPECT_GE(sondagens[0], 1000u);
    EXPECT_LE(sondagens[1], 2 * sondagens[0]) << "ordinary " << sondagens[0] << ", colliding " << sondagens[1];
    EXPECT_LE(sondagens[2], 2 * sondagens[0]) << "ordinary " << sondagens[0] << ", colliding under zeros "
                                              << sondagens[2];
}

// The warnings this program logs.
QStringList g_avisos;

struct TAvisosGuardados {
    TAvisosGuardados()
    {
        g_avisos.clear();
        anterior = qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& m) {
            if (tipo == QtWarningMsg)
                g_avisos << m;
        });
    }
    ~TAvisosGuardados() { qInstallMessageHandler(anterior); }
    QtMessageHandler anterior;
};

// A reader that writes 1 MiB on its standard error in one write, then a
// sound reply: its cells are read, and one warning names the file and the
// bytes written, and holds the last 4 KiB of them, up to the marker the
// block ends with.
TEST(Planilha, AReadersStandardErrorIsLoggedOnceWithItsTotalAndItsLastBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 30000);
    const QString arquivo = Pedido(dir, QStringLiteral("bloco"), "bloco 1");
    // What the stand-in writes: each 8 bytes their offset, then the marker.
    constexpr int Total = 1 << 20;
    QByteArray bloco;
    for (int i = 0; i < Total; i += 8)
        bloco += QByteArray::number(i, 16).rightJustified(8, '0');
    const QByteArray marca = "<<fim do bloco>>\n";
    bloco.replace(Total - marca.size(), marca.size(), marca);
    TPlanilha p;
    {
        const TAvisosGuardados avisos;
        p.Ler(arquivo);
    }
    EXPECT_EQ(p.Linhas(), 2);
    EXPECT_EQ(p.Celula(2, 3).Valor, 2.5);
    ASSERT_EQ(g_avisos.size(), 1) << g_avisos.join('\n').left(300).toStdString();
    const QString& aviso = g_avisos.front();
    EXPECT_TRUE(aviso.contains(arquivo)) << aviso.left(200).toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("%1 bytes").arg(Total))) << aviso.left(200).toStdString();
    EXPECT_TRUE(aviso.endsWith(QString::fromLatin1(bloco.right(4096)))) << aviso.right(100).toStdString();
}

// The same date-times, before 1899-12-30 too, read alike from an .ods and an
// .xlsx: the same linear serials (the fraction is the time of day on both
// sides of the origin) and the texts they stand for.
TEST(Planilha, DateTimesReadAlikeFromOdsAndXlsx)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* iso;
        const char* texto;
    } datas[] = {
        {"1899-12-29T06:00:00", "1899-12-29 06:00:00"},
        {"1882-03-01T02:04:50", "1882-03-01 02:04:50"},
        {"1899-12-29", "1899-12-29"},
        {"1900-01-01", "1900-01-01"},
        {"1900-03-01T18:00:00", "1900-03-01 18:00:00"},
        {"2100-03-01", "2100-03-01"},
    };
    QByteArray ods, xlsx;
    for (const auto& d : datas) {
        ods += "<table:table-cell office:value-type=\"date\" office:date-value=\"" + QByteArray(d.iso) +
               "\"><text:p>x</text:p></table:table-cell>";
        xlsx += "<c t=\"d\"><v>" + QByteArray(d.iso) + "</v></c>";
    }
    const QString arquivoOds = dir.filePath("datas.ods"), arquivoXlsx = dir.filePath("datas.xlsx");
    GravarOds(arquivoOds, 1, [&](int) { return "<table:table-row>" + ods + "</table:table-row>"; });
    GravarXlsx(arquivoXlsx, 1, [&](int) { return "<row>" + xlsx + "</row>"; });
    for (const QString& arquivo : {arquivoOds, arquivoXlsx}) {
        const TPlanilha p(arquivo);
        for (int i = 0; i < int(std::size(datas)); ++i) {
            SCOPED_TRACE(testing::Message() << arquivo.toStdString() << " " << datas[i].iso);
            QDateTime esperada = QDateTime::fromString(QString::fromLatin1(datas[i].iso), Qt::ISODate);
            esperada = QDateTime(esperada.date(), esperada.time(), Qt::UTC);
            const TCelulaPlanilha c = p.Celula(1, i + 1);
            EXPECT_EQ(int(c.Tipo), int(T::Data));
            EXPECT_EQ(c.Valor, DataHoraParaSerialLinear(esperada));
            EXPECT_EQ(c.Texto, QString::fromLatin1(datas[i].texto));
        }
    }
}

// The text of a date cell's linear serial: the 1900 system's days once
// read, dates and times before the origin, a time alone, a fraction that
// rounds to the next midnight, and what no date is.
TEST(Planilha, DateTextsOfLinearSerials)
{
    const struct {
        double serial;
        const char* texto;
    } casos[] = {
        {2, "1900-01-01"},
        {60, "1900-02-28"},
        {61, "1900-03-01"},
        {73110, "2100-03-01"},
        {-0.75, "1899-12-29 06:00:00"},
        {-1, "1899-12-29"},
        {-6513.0 + 7490.0 / 86400.0, "1882-03-01 02:04:50"},
        {0.75, "18:00:00"},
        {0, "00:00:00"},
        {36526.9999999999, "2000-01-02"},
        {std::nan(""), ""},
        {1e300, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(TPlanilha::TextoData(c.serial), QString::fromLatin1(c.texto));
    }
}

// A reader that writes 50 MiB on its standard error before its reply is
// read to the end with its cells, and this program's memory does not grow
// with what it wrote; this program's own standard error, a pipe nobody
// reads here, is not where it goes.
TEST(Planilha, AReaderWritingMuchOnItsStandardErrorIsReadWithinLittleMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TLeitorPlanilhaSubstituto substituto(Substituto(), 30000);
    const QString arquivo = Pedido(dir, QStringLiteral("ruido"), "ruido 50");
    const TLeituraNoFilho lida = LerNoFilho(arquivo, 0, {{1, 1}, {2, 3}}, 240, true);
    EXPECT_EQ(lida.resultado.toStdString(), "linhas 2 colunas 3 Id 2.5");
    if (!Sanitizado) {
        EXPECT_LT(lida.crescimento, qint64(16) << 20);
    }
}

} // namespace
