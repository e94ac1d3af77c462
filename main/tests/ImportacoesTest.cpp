// Spreadsheet imports and the precipitation interpolation of the data module,
// against SQLite files in a temporary folder, with the process decimal
// separator a point and a comma.
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include "PlanilhaTeste.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

double Dia(int a, int m, int d) { return DateToSerial(QDate(a, m, d)); }

// Fixture run once per decimal separator ('.' and ','), so every import is checked with the
// process separator set each way. ImportacaoMesesTest derives from it and gets the same two runs.
class ImportacaoTest : public testing::TestWithParam<char> {
protected:
    // The temporary folder must exist before the DAO is pointed at files in it. Dam flows go to
    // the Kestwin file, through ConexaoKestwin. Climate, water quality and stations go to the main
    // file, through Conexao. The tests query these tables without creating them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        dao.AtribuirCaminhoBancoKestwin(dir.filePath("kestwin.mdb"));
    }
    // Runs the query and turns each row into its fields' texts joined by '|'. An expectation is
    // then one string, such as "3|2008-01-01|1.25". A whole-number double reads back as "30", not
    // "30.0".
    QStringList Linhas(TBancoDeDados& banco, const QString& sql)
    {
        QStringList r;
        QSqlQuery q = banco.Executar(sql);
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i)
                campos << q.value(i).toString();
            r << campos.join('|');
        }
        return r;
    }
    QString Arquivo(const char* nome) { return dir.filePath(nome); }

    // Declared first, so the separator is set before the folder and the DAO are built, and it
    // outlives both at destruction.
    TSeparadorDecimalTemporario separador{QChar(GetParam())};
    QTemporaryDir dir;
    TdtmDAO dao;
    // Both counters start at -1, so a check shows whether an import wrote them.
    // UnreadableFileWritesNothing expects 0 after a throw.
    int total = -1, importadas = -1;
};

// 24 monthly flows of one dam, from the committed .xls and from an .xlsx
// written here: 24 seen, 24 written, values exact.
TEST_P(ImportacaoTest, DamFlows24Of24)
{
    // Row k falls in year 2008 + (k-1)/12 and month (k-1)%12 + 1, with flow k * 1.25. For k = 13
    // that gives 2009-01-01 and 16.25; for k = 24 it gives 2009-12-01 and 30.
    const QString xlsx = Arquivo("vazoes.xlsx");
    std::vector<std::vector<Valor>> linhas{{"Barragem", "Data", "Vazão"}};
    for (int k = 1; k <= 24; ++k)
        linhas.push_back({3.0, Data{Dia(2008 + (k - 1) / 12, (k - 1) % 12 + 1, 1)}, k * 1.25});
    GravarXlsx(xlsx, linhas);
    // The same checks run on the committed .xls and on the .xlsx just written.
    for (const QString& arquivo : {QStringLiteral(BASIN_TEST_DATA "/vazoes_barragem.xls"), xlsx}) {
        SCOPED_TRACE(arquivo.toStdString());
        // The table is emptied before each file, so the count of 24 belongs to that file alone.
        dao.ConexaoKestwin().ExecutarComando("DELETE FROM vazoes_barragens");
        dao.ImportarVazoesBarragem(arquivo, total, importadas);
        EXPECT_EQ(total, 24);
        EXPECT_EQ(importadas, 24);
        const QStringList r = Linhas(dao.ConexaoKestwin(),
                                     "SELECT idBarragem, data, valor FROM vazoes_barragens ORDER BY data");
        ASSERT_EQ(r.size(), 24);
        EXPECT_EQ(r.first(), "3|2008-01-01|1.25");
        EXPECT_EQ(r[12], "3|2009-01-01|16.25");
        EXPECT_EQ(r.last(), "3|2009-12-01|30");
    }
}

// Dates and flows as texts are read; a row without a flow is seen but not
// written; a bad id ends the import and stores nothing.
TEST_P(ImportacaoTest, DamFlowTextsAndErrors)
{
    const QString a = Arquivo("a.xlsx");
    // There are six data rows, and the fifth has the id "x7". Total is 5 because the rows are
    // counted up to the bad one. Nothing is stored, not even the good rows before it.
    GravarXlsx(a, {{"Id", "Data", "Valor"},
                   {"7", "15/01/2008", "12,5"},
                   {7.0, Data{Dia(2008, 2, 15)}, "3.25"},
                   {7.0, Data{Dia(2008, 3, 15)}, "sem leitura"},
                   {7.0, Data{Dia(2008, 4, 15)}, {}},
                   {"x7", Data{Dia(2008, 5, 15)}, 1.0},
                   {7.0, Data{Dia(2008, 6, 15)}, 2.0}});
    EXPECT_THROW(dao.ImportarVazoesBarragem(a, total, importadas), EConvertError);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(importadas, 0);
    EXPECT_EQ(Linhas(dao.ConexaoKestwin(), "SELECT idBarragem, data, valor FROM vazoes_barragens ORDER BY data"),
              QStringList());
    // Without the bad row, the texts are read.
    GravarXlsx(a, {{"Id", "Data", "Valor"},
                   {"7", "15/01/2008", "12,5"},
                   {7.0, Data{Dia(2008, 2, 15)}, "3.25"},
                   {7.0, Data{Dia(2008, 3, 15)}, "sem leitura"},
                   {7.0, Data{Dia(2008, 4, 15)}, {}}});
    // Four rows are seen and two written. "sem leitura" and the empty cell give no flow. "12,5"
    // and "3.25" both read, whatever the process separator is.
    dao.ImportarVazoesBarragem(a, total, importadas);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(importadas, 2);
    EXPECT_EQ(Linhas(dao.ConexaoKestwin(), "SELECT idBarragem, data, valor FROM vazoes_barragens ORDER BY data"),
              QStringList({"7|2008-01-15|12.5", "7|2008-02-15|3.25"}));

    const QString b = Arquivo("b.xlsx");
    // 31 February is no date, so the text is refused rather than rolled into March.
    GravarXlsx(b, {{"Id", "Data", "Valor"}, {7.0, "31/02/2008", 1.0}});
    EXPECT_THROW(dao.ImportarVazoesBarragem(b, total, importadas), EConvertError);

    // A date text with a time before the origin keeps its day.
    const QString c = Arquivo("c.xlsx");
    // 06:00 on 1899-12-29 is the serial -0.75. Rounding toward zero would give 1899-12-30, and the
    // expectation pins the day shown instead.
    GravarXlsx(c, {{"Id", "Data", "Valor"}, {8.0, "29/12/1899 06:00", 1.0}});
    dao.ImportarVazoesBarragem(c, total, importadas);
    EXPECT_EQ(Linhas(dao.ConexaoKestwin(), "SELECT idBarragem, data FROM vazoes_barragens WHERE idBarragem = 8"),
              QStringList({"8|1899-12-29"}));
}

// An existing row is updated and counted (as imported and as replaced); a
// text id is counted in Total only; parameter 1 is a time kept as hh:mm;
// quotes and ";" are stored as they stand.
TEST_P(ImportacaoTest, WaterQuality)
{
    // This stored row has the same station, parameter and date as the first sheet row. The sheet's
    // "7,2" takes its place, which is why substituidas is 1.
    dao.Conexao().ExecutarComando(
        "INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES (10, 2, '2008-01-15', 'antigo')");
    const QString arquivo = Arquivo("qualidade.xlsx");
    // Seven data rows give total 7. "dez" is passed over, and so is the row whose date is a text:
    // no 10|4 row is stored. The other five are written. "11" is read as station 11. A time cell
    // of 12.5/24 is stored as "12:30". Value texts such as "7,2" are stored as they stand.
    GravarXlsx(arquivo, {{"Estacao", "Parametro", "Data", "Valor"},
                         {10.0, 2.0, Data{Dia(2008, 1, 15)}, "7,2"},
                         {"dez", 2.0, Data{Dia(2008, 1, 16)}, "1"},
                         {10.0, 1.0, Data{Dia(2008, 1, 15)}, Data{12.5 / 24}},
                         {10.0, 1.0, Data{Dia(2008, 1, 16)}, "09:05"},
                         {10.0, 3.0, Data{Dia(2008, 1, 15)}, "a'b\"c; DROP TABLE qualidade_agua;--"},
                         {10.0, 4.0, "15/01/2008", "data em texto"},
                         {"11", 4.0, Data{Dia(2008, 1, 17)}, 4.5}});
    int substituidas = -1;
    dao.ImportarQualidadeAgua(arquivo, total, importadas, &substituidas);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(importadas, 5);
    EXPECT_EQ(substituidas, 1);
    // A numeric value is stored as text written with the process decimal separator.
    const QString quatroCinco = GetParam() == ',' ? "4,5" : "4.5";
    EXPECT_EQ(Linhas(dao.Conexao(), "SELECT id_estacao, id_parametro, data, valor FROM qualidade_agua"
                                    " ORDER BY id_estacao, id_parametro, data"),
              QStringList({"10|1|2008-01-15|12:30", "10|1|2008-01-16|09:05", "10|2|2008-01-15|7,2",
                           "10|3|2008-01-15|a'b\"c; DROP TABLE qualidade_agua;--",
                           "11|4|2008-01-17|" + quatroCinco}));
}

// The value's first comma is the decimal mark; texts are bound values, so a
// hostile text is an error, not a statement, and the sheet stores nothing.
TEST_P(ImportacaoTest, Climate)
{
    const QString arquivo = Arquivo("clima.xlsx");
    // The third data row's value is no number, so the import stops there with total 3 and stores
    // nothing. The earlier good rows are not kept.
    GravarXlsx(arquivo, {{"Estacao", "Tipo", "Data", "Valor"},
                         {101.0, 1.0, "15/01/2008", "21,5"},
                         {"101", 2.0, Data{Dia(2008, 2, 1)}, 3.75},
                         {101.0, 1.0, "01/03/2008", "0); DELETE FROM tb_climaestacao; --"},
                         {101.0, 1.0, "01/04/2008", 1.0}});
    EXPECT_THROW(dao.ImportarClima(arquivo, total, importadas), EConvertError);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(importadas, 0);
    EXPECT_EQ(Linhas(dao.Conexao(), "SELECT COUNT(*) FROM tb_climaestacao"), QStringList({"0"}));
    // Without that row both values are stored: "21,5" as 21.5, and the id "101" as station 101.
    GravarXlsx(arquivo, {{"Estacao", "Tipo", "Data", "Valor"},
                         {101.0, 1.0, "15/01/2008", "21,5"},
                         {"101", 2.0, Data{Dia(2008, 2, 1)}, 3.75}});
    dao.ImportarClima(arquivo, total, importadas);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(importadas, 2);
    EXPECT_EQ(Linhas(dao.Conexao(), "SELECT id_estacao, num_tipo, dat_data, val_valor FROM tb_climaestacao"
                                    " ORDER BY dat_data"),
              QStringList({"101|1|2008-01-15|21.5", "101|2|2008-02-01|3.75"}));
}

// A date-and-time cell or text before the origin is stored on the day it
// shows (1899-12-29 06:00 is the serial -0.75: the day below plus a
// quarter), by each import that reads dates.
TEST_P(ImportacaoTest, ADateTimeBeforeTheOriginIsStoredOnTheDayItShows)
{
    // Each case pairs a serial with the text showing the same instant, and gives the day both must
    // store. -1.5 is noon of 1899-12-28. 0.75 is 18:00 of 1899-12-30. -0.25 is 18:00 of
    // 1899-12-29.
    struct Caso {
        double serial;
        const char* texto;
        const char* dia;
    };
    // Number format of the written date cells, so each cell shows its date and its time.
    const char* const DataHora = "dd/mm/yyyy hh:mm";
    const Caso casos[] = {
        {-0.75, "29/12/1899 06:00", "1899-12-29"},
        {-1.5, "28/12/1899 12:00", "1899-12-28"},
        {0.75, "30/12/1899 18:00", "1899-12-30"},
        {-0.25, "29/12/1899 18:00", "1899-12-29"},
    };
    const QString arquivo = Arquivo("datahora.xlsx");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // All three tables are emptied for each case, so each query holds only that case's rows.
        dao.ConexaoKestwin().ExecutarComando("DELETE FROM vazoes_barragens");
        dao.Conexao().ExecutarComando("DELETE FROM tb_climaestacao");
        dao.Conexao().ExecutarComando("DELETE FROM qualidade_agua");
        // Id 8 has the numeric cell and id 9 the text. Both must land on c.dia.
        GravarXlsx(arquivo, {{"Id", "Data", "Valor"}, {8.0, Data{c.serial}, 1.0}, {9.0, c.texto, 1.0}}, DataHora);
        dao.ImportarVazoesBarragem(arquivo, total, importadas);
        EXPECT_EQ(Linhas(dao.ConexaoKestwin(), "SELECT idBarragem, data FROM vazoes_barragens ORDER BY 1"),
                  QStringList({QString("8|") + c.dia, QString("9|") + c.dia}));
        GravarXlsx(arquivo,
                   {{"Estacao", "Tipo", "Data", "Valor"}, {101.0, 10.0, Data{c.serial}, 1.0}, {102.0, 10.0, c.texto, 1.0}},
                   DataHora);
        dao.ImportarClima(arquivo, total, importadas);
        EXPECT_EQ(Linhas(dao.Conexao(), "SELECT id_estacao, dat_data FROM tb_climaestacao ORDER BY 1"),
                  QStringList({QString("101|") + c.dia, QString("102|") + c.dia}));
        // Only a numeric cell is used here, since the water-quality import passes over a text
        // date.
        GravarXlsx(arquivo, {{"Estacao", "Parametro", "Data", "Valor"}, {5.0, 2.0, Data{c.serial}, "7"}}, DataHora);
        dao.ImportarQualidadeAgua(arquivo, total, importadas);
        EXPECT_EQ(Linhas(dao.Conexao(), "SELECT id_estacao, data FROM qualidade_agua"),
                  QStringList({QString("5|") + c.dia}));
    }
}

// A date column formatted as a clock (hh:mm) shows only the time but holds
// the date: each import stores the day it holds. A cell holding only a time
// of day holds no date: the dam-flow and climate imports refuse it naming
// its row and column, as they refuse an impossible date, and store nothing;
// the water-quality import passes its row over and counts it, and still
// reads parameter 1's value, a sampling time, from such a cell.
TEST_P(ImportacaoTest, ADateUnderAClockFormatKeepsItsDayAndATimeAloneIsNoDate)
{
    // 8.5 / 24 is the day fraction of 08:30.
    const double as0830 = 8.5 / 24;
    const char* const Relogio = "hh:mm";
    const QString arquivo = Arquivo("relogio.xlsx");
    // Returns the refusal's message. If the import does not throw, it returns a marker, and the
    // startsWith checks below fail showing that marker.
    auto mensagem = [](auto&& importar) {
        try {
            importar();
        } catch (const EConvertError& e) {
            return e.Mensagem();
        }
        return QStringLiteral("(no refusal)");
    };

    // The cells hold a date plus 08:30 but show only the clock. Both rows keep their days.
    GravarXlsx(arquivo, {{"Id", "Data", "Valor"},
                         {7.0, Data{Dia(1966, 3, 15) + as0830}, 12.5},
                         {7.0, Data{Dia(1966, 4, 15) + as0830}, 3.0}},
               Relogio);
    dao.ImportarVazoesBarragem(arquivo, total, importadas);
    EXPECT_EQ(importadas, 2);
    EXPECT_EQ(Linhas(dao.ConexaoKestwin(), "SELECT idBarragem, data, valor FROM vazoes_barragens ORDER BY data"),
              QStringList({"7|1966-03-15|12.5", "7|1966-04-15|3"}));

    // Sheet row 3, after the header and one good row, holds 08:30 alone. Column B is the date
    // column. Row 2 is not stored either, so the count for id 8 stays 0.
    GravarXlsx(arquivo, {{"Id", "Data", "Valor"}, {8.0, Data{Dia(1966, 3, 15)}, 1.0}, {8.0, Data{as0830}, 2.0}},
               Relogio);
    const QString barragem = mensagem([&] { dao.ImportarVazoesBarragem(arquivo, total, importadas); });
    EXPECT_TRUE(barragem.startsWith("Linha 3, coluna B: \"08:30:00\" não é uma data válida.")) << barragem.toStdString();
    EXPECT_EQ(importadas, 0);
    EXPECT_EQ(Linhas(dao.ConexaoKestwin(), "SELECT COUNT(*) FROM vazoes_barragens WHERE idBarragem = 8"),
              QStringList({"0"}));

    // Climate has the date in column C, so the same time-only cell is named there.
    GravarXlsx(arquivo, {{"Estacao", "Tipo", "Data", "Valor"},
                         {101.0, 1.0, Data{Dia(1966, 3, 15) + as0830}, 1.0},
                         {101.0, 1.0, Data{as0830}, 2.0}},
               Relogio);
    const QString clima = mensagem([&] { dao.ImportarClima(arquivo, total, importadas); });
    EXPECT_TRUE(clima.startsWith("Linha 3, coluna C: \"08:30:00\" não é uma data válida.")) << clima.toStdString();
    EXPECT_EQ(Linhas(dao.Conexao(), "SELECT COUNT(*) FROM tb_climaestacao"), QStringList({"0"}));
    // After the refusal, a sheet with only the good row stores just that row. This shows the
    // refused import left nothing behind.
    GravarXlsx(arquivo, {{"Estacao", "Tipo", "Data", "Valor"}, {101.0, 1.0, Data{Dia(1966, 3, 15) + as0830}, 1.0}},
               Relogio);
    dao.ImportarClima(arquivo, total, importadas);
    EXPECT_EQ(Linhas(dao.Conexao(), "SELECT id_estacao, dat_data FROM tb_climaestacao"),
              QStringList({"101|1966-03-15"}));

    // The time-only date row is counted in the total of 3 but not imported. The parameter-1 row's
    // value, also a time alone, is stored as "08:30".
    GravarXlsx(arquivo, {{"Estacao", "Parametro", "Data", "Valor"},
                         {5.0, 2.0, Data{as0830}, "7"},
                         {5.0, 2.0, Data{Dia(1966, 3, 15) + as0830}, "8"},
                         {5.0, 1.0, Data{Dia(1966, 3, 16)}, Data{as0830}}},
               Relogio);
    dao.ImportarQualidadeAgua(arquivo, total, importadas);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(importadas, 2);
    EXPECT_EQ(Linhas(dao.Conexao(), "SELECT id_estacao, id_parametro, data, valor FROM qualidade_agua ORDER BY 2"),
              QStringList({"5|1|1966-03-16|08:30", "5|2|1966-03-15|8"}));
}

// One value a month for each series: the cases run against the dam flows
// and against the climate values.
struct CasoMeses {
    const char* nome;
    // Values are bound in the column order of the table list in Executar.
    std::vector<QVariantList> guardadas;        // (series..., date, value) stored first
    std::vector<std::vector<Valor>> planilha;   // the sheet, header first
    int vezes;                                  // imports of the sheet
    // Each text must appear in the refusal message. The message must also name the file and
    // contain "Nada foi importado".
    std::vector<const char*> erro;              // texts of the refusal; empty: none
    // Compared after the last of the vezes imports.
    int total, importadas, substituidas;        // of the last import
    QStringList depois;                         // the table's rows afterwards
};

// clima chooses the main file's tb_climaestacao. Otherwise the cases run on the Kestwin file's
// vazoes_barragens.
struct SerieMensal {
    const char* nome;
    bool clima;
    std::vector<CasoMeses> casos;
};

class ImportacaoMesesTest : public ImportacaoTest {
protected:
    // For each case, the table is emptied, the stored rows inserted, the sheet written and
    // imported vezes times. Then the refusal message, the three counters and the table's sorted
    // rows are compared with the case.
    void Executar(const SerieMensal& serie)
    {
        TBancoDeDados& banco = serie.clima ? dao.Conexao() : dao.ConexaoKestwin();
        // Holds the name and the column list. section(' ', 0, 0) keeps just the name for the
        // DELETE, for example "vazoes_barragens".
        const QString tabela = serie.clima ? "tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor)"
                                           : "vazoes_barragens (idBarragem, data, valor)";
        const QString consulta = serie.clima ? "SELECT id_estacao, num_tipo, dat_data, val_valor FROM tb_climaestacao"
                                               " ORDER BY id_estacao, num_tipo, dat_data"
                                             : "SELECT idBarragem, data, valor FROM vazoes_barragens"
                                               " ORDER BY idBarragem, data";
        for (const CasoMeses& c : serie.casos) {
            SCOPED_TRACE(c.nome);
            banco.ExecutarComando("DELETE FROM " + tabela.section(' ', 0, 0));
            // One "?" per value, so a row of three values gives "VALUES (?, ?, ?)".
            for (const QVariantList& g : c.guardadas)
                banco.ExecutarComando("INSERT INTO " + tabela + " VALUES (" +
                                          QStringList(g.size(), "?").join(", ") + ")",
                                      g);
            const QString arquivo = Arquivo("meses.xlsx");
            GravarXlsx(arquivo, c.planilha);
            // Reset for each case, so a counter the import never writes shows as -1.
            int substituidas = -1;
            QString mensagem;
            // A refusal is caught for each import and only the last message is kept. With vezes 2,
            // the second import's outcome is the one checked.
            for (int vez = 1; vez <= c.vezes; ++vez) {
                try {
                    if (serie.clima)
                        dao.ImportarClima(arquivo, total, importadas, &substituidas);
                    else
                        dao.ImportarVazoesBarragem(arquivo, total, importadas, &substituidas);
                } catch (const EConvertError& e) {
                    mensagem = e.Mensagem();
                }
            }
            if (c.erro.empty()) {
                // An empty erro list means any refusal fails the case.
                EXPECT_EQ(mensagem, QString());
            } else {
                EXPECT_TRUE(mensagem.contains(arquivo)) << mensagem.toStdString();
                EXPECT_TRUE(mensagem.contains("Nada foi importado")) << mensagem.toStdString();
                for (const char* t : c.erro)
                    EXPECT_TRUE(mensagem.contains(QString::fromUtf8(t))) << mensagem.toStdString();
            }
            EXPECT_EQ(total, c.total);
            EXPECT_EQ(importadas, c.importadas);
            EXPECT_EQ(substituidas, c.substituidas);
            EXPECT_EQ(Linhas(banco, consulta), c.depois);
        }
    }
};

TEST_P(ImportacaoMesesTest, DamFlowsKeepOneValueAMonth)
{
    // In the month cases, each sheet row removes the stored rows of its series and calendar month.
    // substituidas counts the sheet rows that replaced something, not the rows removed. 06-20 and
    // 06-01 of dam 4 both go with one replacement counted. Rows of the same month in the sheet are
    // refused after the whole sheet is read, which is why total is 3 in the first case.
    const SerieMensal serie{
        "barragens",
        false,
        {
            {"a month repeated in the sheet: refused naming both rows, nothing stored",
             {{4, "2008-01-01", 1.0}},
             {{"Id", "Data", "Vazão"},
              {4.0, Data{Dia(2008, 6, 1)}, 106.0},
              {4.0, Data{Dia(2008, 7, 1)}, 7.0},
              {4.0, Data{Dia(2008, 6, 15)}, 99.0}},
             1,
             {"Linhas 2 e 4", "barragem 4", "06/2008"},
             3, 0, 0,
             {"4|2008-01-01|1"}},
            {"the same month of two dams is no repeat",
             {},
             {{"Id", "Data", "Vazão"}, {4.0, Data{Dia(2008, 6, 1)}, 106.0}, {5.0, Data{Dia(2008, 6, 1)}, 9.0}},
             1,
             {},
             2, 2, 0,
             {"4|2008-06-01|106", "5|2008-06-01|9"}},
            {"a second import of the same sheet doubles nothing and counts the replaced rows",
             {},
             {{"Id", "Data", "Vazão"},
              {4.0, Data{Dia(2008, 6, 1)}, 106.0},
              {4.0, Data{Dia(2008, 7, 1)}, 7.0},
              {4.0, Data{Dia(2008, 8, 1)}, "sem leitura"}},
             2,
             {},
             3, 2, 2,
             {"4|2008-06-01|106", "4|2008-07-01|7"}},
            {"stored rows of the month on other days give way to the sheet's row",
             {{4, "2008-06-20", 50.0}, {4, "2008-06-01", 51.0}, {4, "2008-07-01", 70.0}, {5, "2008-06-01", 9.0}},
             {{"Id", "Data", "Vazão"}, {4.0, "05/06/2008", 106.0}},
             1,
             {},
             1, 1, 1,
             {"4|2008-06-05|106", "4|2008-07-01|70", "5|2008-06-01|9"}},
            {"stored rows on the month's last day give way; the neighbours' last and first days stay",
             {{4, "2007-12-31", 6.0},
              {4, "2008-01-31", 5.0},
              {4, "2008-02-29", 8.0},
              {4, "2008-03-01", 7.0},
              {4, "2008-03-31", 9.0},
              {4, "2008-04-30", 3.0},
              {4, "2008-05-01", 2.0}},
             {{"Id", "Data", "Vazão"},
              {4.0, Data{Dia(2008, 1, 1)}, 10.0},
              {4.0, "10/02/2008", 20.0},
              {4.0, Data{Dia(2008, 4, 1)}, 40.0}},
             1,
             {},
             3, 3, 3,
             {"4|2007-12-31|6", "4|2008-01-01|10", "4|2008-02-10|20", "4|2008-03-01|7", "4|2008-03-31|9",
              "4|2008-04-01|40", "4|2008-05-01|2"}},
            {"a bad third row stores nothing",
             {{4, "2008-06-01", 51.0}},
             {{"Id", "Data", "Vazão"},
              {4.0, Data{Dia(2008, 6, 1)}, 106.0},
              {4.0, Data{Dia(2008, 7, 1)}, 7.0},
              {"x4", Data{Dia(2008, 8, 1)}, 8.0},
              {4.0, Data{Dia(2008, 9, 1)}, 9.0}},
             1,
             {"Linha 4, coluna A"},
             3, 0, 0,
             {"4|2008-06-01|51"}},
        }};
    Executar(serie);
}

TEST_P(ImportacaoMesesTest, ClimateKeepsOneValueAMonth)
{
    // The repeat in rows 2 and 5 is found across four rows read, so total is 4. Row 3 has variable
    // 11 in the same month and is no repeat. In the third case, 2008-05-31 of variable 10 stays.
    // The other variable and the other station keep their June rows.
    const SerieMensal serie{
        "clima",
        true,
        {
            {"a month repeated in the sheet: refused naming both rows, nothing stored",
             {{101, 10, "2008-01-01", 1.0}},
             {{"Estacao", "Tipo", "Data", "Valor"},
              {101.0, 10.0, "01/06/2008", 21.5},
              {101.0, 11.0, "01/06/2008", 30.0},
              {101.0, 10.0, "01/07/2008", 20.0},
              {101.0, 10.0, Data{Dia(2008, 6, 15)}, 22.0}},
             1,
             {"Linhas 2 e 5", "estação 101", "variável 10", "06/2008"},
             4, 0, 0,
             {"101|10|2008-01-01|1"}},
            {"a second import of the same sheet doubles nothing and counts the replaced rows",
             {},
             {{"Estacao", "Tipo", "Data", "Valor"},
              {101.0, 10.0, "01/06/2008", 21.5},
              {101.0, 11.0, "01/06/2008", 30.0},
              {101.0, 10.0, "01/07/2008", 20.0}},
             2,
             {},
             3, 3, 3,
             {"101|10|2008-06-01|21.5", "101|10|2008-07-01|20", "101|11|2008-06-01|30"}},
            {"stored rows of the month on other days give way to the sheet's row",
             {{101, 10, "2008-06-15", 50.0},
              {101, 10, "2008-06-01", 51.0},
              {101, 11, "2008-06-01", 30.0},
              {101, 10, "2008-05-31", 49.0},
              {102, 10, "2008-06-01", 9.0}},
             {{"Estacao", "Tipo", "Data", "Valor"}, {101.0, 10.0, "01/06/2008", "21,5"}},
             1,
             {},
             1, 1, 1,
             {"101|10|2008-05-31|49", "101|10|2008-06-01|21.5", "101|11|2008-06-01|30", "102|10|2008-06-01|9"}},
            {"stored rows on the month's last day give way; the neighbours' last and first days stay",
             {{101, 10, "2007-12-31", 6.0},
              {101, 10, "2008-01-31", 5.0},
              {101, 10, "2008-03-31", 9.0},
              {101, 10, "2008-04-01", 1.0},
              {101, 11, "2008-01-31", 4.0}},
             {{"Estacao", "Tipo", "Data", "Valor"},
              {101.0, 10.0, "15/01/2008", 10.0},
              {101.0, 10.0, Data{Dia(2008, 3, 1)}, 30.0}},
             1,
             {},
             2, 2, 2,
             {"101|10|2007-12-31|6", "101|10|2008-01-15|10", "101|10|2008-03-01|30", "101|10|2008-04-01|1",
              "101|11|2008-01-31|4"}},
            {"a bad third row stores nothing",
             {{101, 10, "2008-06-01", 51.0}},
             {{"Estacao", "Tipo", "Data", "Valor"},
              {101.0, 10.0, "01/06/2008", 21.5},
              {101.0, 10.0, "01/07/2008", 20.0},
              {101.0, 10.0, "01/08/2008", "seco"},
              {101.0, 10.0, "01/09/2008", 19.0}},
             1,
             {"Linha 4, coluna D"},
             3, 0, 0,
             {"101|10|2008-06-01|51"}},
        }};
    Executar(serie);
}

// The derived fixture needs its own instantiation to get both separators.
INSTANTIATE_TEST_SUITE_P(Separadores, ImportacaoMesesTest, testing::Values('.', ','));

// A folder or a FIFO named as a workbook is said to be what it is, and the
// FIFO is never opened (opening it would block until a writer comes).
TEST_P(ImportacaoTest, AFolderOrAFifoNamedAsAWorkbookIsSaidWhatItIs)
{
    // A folder and a FIFO are each given a workbook name. falta.xlsx is never created.
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta.xlsx"));
    ASSERT_EQ(mkfifo(QFile::encodeName(Arquivo("fila.xlsx")).constData(), 0600), 0);
    const struct {
        const char* nome;
        const char* motivo;
    } casos[] = {
        {"pasta.xlsx", "é uma pasta, não um arquivo comum"},
        {"fila.xlsx", "é um pipe nomeado (FIFO), não um arquivo comum"},
        {"falta.xlsx", "o arquivo não existe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            dao.ImportarClima(Arquivo(c.nome), total, importadas);
            // Reached only if the import returns. Any exception other than EInOutError leaves the
            // try and fails the test.
            ADD_FAILURE() << "imported";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Mensagem().contains(Arquivo(c.nome))) << e.Mensagem().toStdString();
            EXPECT_TRUE(e.Mensagem().endsWith(QString::fromUtf8(c.motivo))) << e.Mensagem().toStdString();
        }
    }
}

// A text file named .xlsx is refused as unreadable. The counters are 0 after the throw, and
// nothing reaches vazoes_barragens.
TEST_P(ImportacaoTest, UnreadableFileWritesNothing)
{
    const QString arquivo = Arquivo("falsa.xlsx");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Barragem;Data;Valor\n3;01/01/2008;1\n");
    f.close();
    EXPECT_THROW(dao.ImportarVazoesBarragem(arquivo, total, importadas), EInOutError);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(importadas, 0);
    EXPECT_THROW(dao.ImportarQualidadeAgua(Arquivo("falta.xls"), total, importadas), EInOutError);
    EXPECT_EQ(LerInteiro(dao.ConexaoKestwin().ValorUnico("SELECT COUNT(*) FROM vazoes_barragens")), 0);
}

INSTANTIATE_TEST_SUITE_P(Separadores, ImportacaoTest, testing::Values('.', ','));

// ---------------------------------------------------------------------------

class InterpolacaoTest : public testing::Test {
protected:
    // Only the main file is used. Every query below takes the point as (0, 0), its last two
    // arguments.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        // The point is (0, 0); stations at d² 1, 4 and 0.
        Estacao(1, 1.0, 0.0);
        Estacao(2, 0.0, 2.0);
        Estacao(3, 0.0, 0.0);
    }
    void Estacao(int id, double lat, double lon)
    {
        dao.Conexao().ExecutarComando("INSERT INTO tb_estacao (id_Estacao, Nom_Nome, ptf_Latitude, ptf_Longitude)"
                                      " VALUES (?, ?, ?, ?)",
                                      {id, QString("E%1").arg(id), lat, lon});
    }
    // Method 1 is the one the interpolation reads.
    void Valor(int estacao, const char* data, double v, int metodo = 1)
    {
        dao.Conexao().ExecutarComando("INSERT INTO precipitacaoestacao (id_estacao, dat_data, num_metodo, val_valor)"
                                      " VALUES (?, ?, ?, ?)",
                                      {estacao, data, metodo, v});
    }
    QTemporaryDir dir;
    TdtmDAO dao;
    // Value-initialised. Slots 0 to 11 are January to December.
    TValoresMensais v{};
};

TEST_F(InterpolacaoTest, SquaredDistance)
{
    // Station 2 at (0, 2) from (0, 0) is 4. " 1 " is read as station 1: (1 - 0.5)² + (0 - 1)² =
    // 1.25. An id with no station, or a text that is no whole id, gives -1.
    EXPECT_DOUBLE_EQ(dao.CalcularDistanciaQuadrada("2", 0, 0), 4.0);
    EXPECT_DOUBLE_EQ(dao.CalcularDistanciaQuadrada(" 1 ", 0.5, 1), 1.25);
    EXPECT_EQ(dao.CalcularDistanciaQuadrada("99", 0, 0), -1.0);
    EXPECT_EQ(dao.CalcularDistanciaQuadrada("1 or 1=1", 0, 0), -1.0);
    EXPECT_EQ(dao.CalcularDistanciaQuadrada("", 0, 0), -1.0);
}

struct LinhaInterpolacao {
    const char* caso;
    std::vector<std::tuple<int, const char*, double>> linhas; // station, date, value
    TValoresMensais esperado;
};

TEST_F(InterpolacaoTest, MonthsKeyedByCalendarMonth)
{
    // -1 marks a month left without a value.
    const double n = -1;
    const LinhaInterpolacao casos[] = {
        // (10/1 + 20/4) / (1/1 + 1/4) = 12
        {"two stations", {{1, "2008-01-01", 10}, {2, "2008-01-01", 20}}, {12, n, n, n, n, n, n, n, n, n, n, n}},
        // February missing: March stays in its own slot.
        {"missing February",
         {{1, "2008-01-01", 10}, {1, "2008-03-01", 30}, {2, "2008-03-01", 30}},
         {10, n, 30, n, n, n, n, n, n, n, n, n}},
        // A station at the point gives its own value.
        {"station at the point", {{3, "2008-05-01", 7}, {1, "2008-05-01", 100}}, {n, n, n, n, 7, n, n, n, n, n, n, n}},
        // Unknown stations are left out.
        {"unknown station", {{99, "2008-06-01", 5}, {2, "2008-06-01", 8}}, {n, n, n, n, n, 8, n, n, n, n, n, n}},
        // Thirteen dates in one year: two in January share its slot.
        {"thirteen dates",
         {{1, "2008-01-01", 1}, {1, "2008-01-15", 3}, {1, "2008-02-01", 2}, {1, "2008-03-01", 3},
          {1, "2008-04-01", 4}, {1, "2008-05-01", 5}, {1, "2008-06-01", 6}, {1, "2008-07-01", 7},
          {1, "2008-08-01", 8}, {1, "2008-09-01", 9}, {1, "2008-10-01", 10}, {1, "2008-11-01", 11},
          {1, "2008-12-01", 12}},
         {2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // Other years and methods are not read.
        {"other year", {{1, "2007-01-01", 10}, {1, "2009-12-01", 10}}, {n, n, n, n, n, n, n, n, n, n, n, n}},
    };
    for (const LinhaInterpolacao& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case starts from an empty precipitation table.
        dao.ApagarPrecipitacaoEstacao();
        for (const auto& [estacao, data, valor] : c.linhas)
            Valor(estacao, data, valor);
        // A January value of 1000 under method 2 is added to every case. The expected Januaries
        // (12, 10, 2, -1) show it is never weighed in.
        Valor(2, "2008-01-01", 1000, 2); // another method
        // Year 2008, method 1, results into v, point (0, 0).
        dao.ConsultarPrecipitacaoMetodo(2008, 1, v, 0, 0);
        for (int m = 0; m < 12; ++m)
            EXPECT_NEAR(v[m], c.esperado[m], 1e-12) << "month " << m + 1;
    }
}

TEST_F(InterpolacaoTest, ClimateOfTheStationsInTheResults)
{
    // Climate rows hold a station, variable (num_tipo), date and value.
    auto clima = [&](int estacao, const char* data, double valor, int tipo) {
        dao.Conexao().ExecutarComando(
            "INSERT INTO tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor) VALUES (?, ?, ?, ?)",
            {estacao, tipo, data, valor});
    };
    // April under variable 5 gives stations 1 and 2 values 10 and 20. Weighed by 1/d² this is
    // (10/1 + 20/4) / (1/1 + 1/4) = 12. Station 3 has no precipitation rows and is left out.
    // Variable 6 is not read.
    clima(1, "2008-04-01", 10, 5);
    clima(2, "2008-04-01", 20, 5);
    clima(2, "2008-04-01", 99, 6); // another variable
    clima(3, "2008-04-01", 50, 5); // not in the results: left out
    Valor(1, "2008-01-01", 0);
    Valor(2, "2008-01-01", 0);
    // Year 2008, variable 5. January has no climate row, so v[0] stays -1.
    dao.ConsultarClimaEstacoesPrecipitacao(2008, 5, v, 0, 0);
    EXPECT_DOUBLE_EQ(v[3], 12.0);
    EXPECT_EQ(v[0], -1.0);
}

TEST_F(InterpolacaoTest, TwelveRowsInOneTransaction)
{
    // Month i+1 gets 0.5 + i, so the row of month m holds m - 0.5.
    TValoresMensais valores;
    for (int i = 0; i < 12; ++i)
        valores[i] = 0.5 + i;
    // Twelve rows for station 2, dated the first of each month of 2010, under method 4.
    dao.GravarPrecipitacaoEstacao("2", 2010, 4, valores);
    QSqlQuery q = dao.Conexao().Executar(
        "SELECT id_estacao, dat_data, num_metodo, val_valor FROM precipitacaoestacao ORDER BY dat_data");
    int mes = 0;
    while (q.next()) {
        ++mes;
        EXPECT_EQ(q.value(0).toInt(), 2);
        EXPECT_EQ(q.value(1).toString(), QString("2010-%1-01").arg(mes, 2, 10, QChar('0')));
        EXPECT_EQ(q.value(2).toInt(), 4);
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), mes - 0.5);
    }
    EXPECT_EQ(mes, 12);
    // A station text that is no whole id is refused before anything is written. The 12 rows stay.
    EXPECT_THROW(dao.GravarPrecipitacaoEstacao("2; DELETE FROM precipitacaoestacao", 2010, 4, valores),
                 EConvertError);
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT COUNT(*) FROM precipitacaoestacao")), 12);
    // Empties the whole precipitation table.
    dao.ApagarPrecipitacaoEstacao();
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT COUNT(*) FROM precipitacaoestacao")), 0);
}

} // namespace
