#include "merrowin/Planilha.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "EntradasHostis.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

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
    // orcus does not carry the date styles of .ods files: the date reads as
    // its serial number there.
    if (xls)
        Conferir(p, {2, 2, T::Data, Jan15, "2008-01-15"});
    else
        Conferir(p, {2, 2, T::Numero, Jan15, "39462"});
    if (xls) {
        Conferir(p, {3, 2, T::Data, 10.5 / 24, "10:30:00"});
        Conferir(p, {4, 5, T::Data, DateToSerial(QDate(2009, 2, 28)) + 0.25, "2009-02-28 06:00:00"});
    }
}

INSTANTIATE_TEST_SUITE_P(Formatos, PlanilhaArquivo, testing::Values("planilha.xls", "planilha.ods"));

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
        {2, 4, T::Data, 0.75, "18:00:00"},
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

// Reads `arquivo` in a child process whose address space may grow by at most
// 100 MB past the test's own, and returns what the read gave: "linhas N" or
// the error message (or how the child died).
QString LerComPoucaMemoria(const QString& arquivo)
{
    int canal[2];
    if (pipe(canal) != 0)
        return QStringLiteral("sem pipe");
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        long paginas = 0;
        if (FILE* statm = fopen("/proc/self/statm", "r")) {
            if (fscanf(statm, "%ld", &paginas) != 1)
                paginas = 0;
            fclose(statm);
        }
        const rlim_t limite = rlim_t(paginas) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(100) * 1024 * 1024;
        const rlimit r{limite, limite};
        setrlimit(RLIMIT_AS, &r);
#endif
        QByteArray saida;
        try {
            TPlanilha p(arquivo);
            saida = "linhas " + QByteArray::number(p.Linhas());
        } catch (const Exception& e) {
            saida = e.Mensagem().toUtf8();
        } catch (const std::exception& e) {
            saida = QByteArray("std::exception ") + e.what();
        }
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
        return QStringLiteral("o processo filho morreu (sinal %1)").arg(WTERMSIG(estado));
    return QString::fromUtf8(lido);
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
        const QString resultado = LerComPoucaMemoria(regressoes.filePath(nome));
        EXPECT_TRUE(resultado.contains(nome) && resultado.contains(QStringLiteral("pacote zip")))
            << resultado.toStdString();
    }
    // The same limit leaves a sound workbook readable.
    const QString sa = LerComPoucaMemoria(QStringLiteral(BASIN_TEST_DATA "/planilha.ods"));
    EXPECT_TRUE(sa.startsWith(QStringLiteral("linhas "))) << sa.toStdString();
}

// Mutated copies of the fixtures: read or refused, never anything else.
TEST(Planilha, MutatedFilesOnlyRaiseOurError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 rng(5);
    for (const char* nome : {"planilha.xls", "planilha.ods"}) {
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

} // namespace
