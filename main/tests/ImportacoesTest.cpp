// Spreadsheet imports and the precipitation interpolation of the data module,
// against SQLite files in a temporary folder, with the process decimal
// separator a point and a comma.
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <variant>
#include <xlsxwriter.h>

namespace {

double Dia(int a, int m, int d) { return DateToSerial(QDate(a, m, d)); }

// A cell of a sheet written by the test: empty, number, text or date serial.
struct Data {
    double serial;
};
using Valor = std::variant<std::monostate, double, const char*, Data>;

// Writes an .xlsx whose first sheet holds `linhas` (a header first).
void GravarXlsx(const QString& arquivo, const std::vector<std::vector<Valor>>& linhas)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(arquivo).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    lxw_format* hora = workbook_add_format(wb);
    format_set_num_format(hora, "hh:mm");
    for (size_t l = 0; l < linhas.size(); ++l)
        for (size_t c = 0; c < linhas[l].size(); ++c) {
            const Valor& v = linhas[l][c];
            if (auto n = std::get_if<double>(&v))
                worksheet_write_number(ws, lxw_row_t(l), lxw_col_t(c), *n, nullptr);
            else if (auto t = std::get_if<const char*>(&v))
                worksheet_write_string(ws, lxw_row_t(l), lxw_col_t(c), *t, nullptr);
            else if (auto d = std::get_if<Data>(&v))
                worksheet_write_number(ws, lxw_row_t(l), lxw_col_t(c), d->serial, d->serial < 1 ? hora : data);
        }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

class ImportacaoTest : public testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        dao.AtribuirCaminhoBancoKestwin(dir.filePath("kestwin.mdb"));
    }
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

    TSeparadorDecimalTemporario separador{QChar(GetParam())};
    QTemporaryDir dir;
    TdtmDAO dao;
    int total = -1, importadas = -1;
};

// 24 monthly flows of one dam, from the committed .xls and from an .xlsx
// written here: 24 seen, 24 written, values exact.
TEST_P(ImportacaoTest, DamFlows24Of24)
{
    const QString xlsx = Arquivo("vazoes.xlsx");
    std::vector<std::vector<Valor>> linhas{{"Barragem", "Data", "Vazão"}};
    for (int k = 1; k <= 24; ++k)
        linhas.push_back({3.0, Data{Dia(2008 + (k - 1) / 12, (k - 1) % 12 + 1, 1)}, k * 1.25});
    GravarXlsx(xlsx, linhas);
    for (const QString& arquivo : {QStringLiteral(BASIN_TEST_DATA "/vazoes_barragem.xls"), xlsx}) {
        SCOPED_TRACE(arquivo.toStdString());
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
// written; a bad id ends the import and keeps what came before.
TEST_P(ImportacaoTest, DamFlowTextsAndErrors)
{
    const QString a = Arquivo("a.xlsx");
    GravarXlsx(a, {{"Id", "Data", "Valor"},
                   {"7", "15/01/2008", "12,5"},
                   {7.0, Data{Dia(2008, 2, 15)}, "3.25"},
                   {7.0, Data{Dia(2008, 3, 15)}, "sem leitura"},
                   {7.0, Data{Dia(2008, 4, 15)}, {}},
                   {"x7", Data{Dia(2008, 5, 15)}, 1.0},
                   {7.0, Data{Dia(2008, 6, 15)}, 2.0}});
    EXPECT_THROW(dao.ImportarVazoesBarragem(a, total, importadas), EConvertError);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(importadas, 2);
    EXPECT_EQ(Linhas(dao.ConexaoKestwin(), "SELECT idBarragem, data, valor FROM vazoes_barragens ORDER BY data"),
              QStringList({"7|2008-01-15|12.5", "7|2008-02-15|3.25"}));

    const QString b = Arquivo("b.xlsx");
    GravarXlsx(b, {{"Id", "Data", "Valor"}, {7.0, "31/02/2008", 1.0}});
    EXPECT_THROW(dao.ImportarVazoesBarragem(b, total, importadas), EConvertError);
}

// An existing row is updated and counted; a text id is counted in Total
// only; parameter 1 is a time kept as hh:mm; quotes and ";" are stored as
// they stand.
TEST_P(ImportacaoTest, WaterQuality)
{
    dao.Conexao().ExecutarComando(
        "INSERT INTO qualidade_agua (id_estacao, id_parametro, data, valor) VALUES (10, 2, '2008-01-15', 'antigo')");
    const QString arquivo = Arquivo("qualidade.xlsx");
    GravarXlsx(arquivo, {{"Estacao", "Parametro", "Data", "Valor"},
                         {10.0, 2.0, Data{Dia(2008, 1, 15)}, "7,2"},
                         {"dez", 2.0, Data{Dia(2008, 1, 16)}, "1"},
                         {10.0, 1.0, Data{Dia(2008, 1, 15)}, Data{12.5 / 24}},
                         {10.0, 1.0, Data{Dia(2008, 1, 16)}, "09:05"},
                         {10.0, 3.0, Data{Dia(2008, 1, 15)}, "a'b\"c; DROP TABLE qualidade_agua;--"},
                         {10.0, 4.0, "15/01/2008", "data em texto"},
                         {"11", 4.0, Data{Dia(2008, 1, 17)}, 4.5}});
    dao.ImportarQualidadeAgua(arquivo, total, importadas);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(importadas, 5);
    const QString quatroCinco = GetParam() == ',' ? "4,5" : "4.5";
    EXPECT_EQ(Linhas(dao.Conexao(), "SELECT id_estacao, id_parametro, data, valor FROM qualidade_agua"
                                    " ORDER BY id_estacao, id_parametro, data"),
              QStringList({"10|1|2008-01-15|12:30", "10|1|2008-01-16|09:05", "10|2|2008-01-15|7,2",
                           "10|3|2008-01-15|a'b\"c; DROP TABLE qualidade_agua;--",
                           "11|4|2008-01-17|" + quatroCinco}));
}

// The value's first comma is the decimal mark; texts are bound values, so a
// hostile text is an error, not a statement.
TEST_P(ImportacaoTest, Climate)
{
    const QString arquivo = Arquivo("clima.xlsx");
    GravarXlsx(arquivo, {{"Estacao", "Tipo", "Data", "Valor"},
                         {101.0, 1.0, "15/01/2008", "21,5"},
                         {"101", 2.0, Data{Dia(2008, 2, 1)}, 3.75},
                         {101.0, 1.0, "01/03/2008", "0); DELETE FROM tb_climaestacao; --"},
                         {101.0, 1.0, "01/04/2008", 1.0}});
    EXPECT_THROW(dao.ImportarClima(arquivo, total, importadas), EConvertError);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(importadas, 2);
    EXPECT_EQ(Linhas(dao.Conexao(), "SELECT id_estacao, num_tipo, dat_data, val_valor FROM tb_climaestacao"
                                    " ORDER BY dat_data"),
              QStringList({"101|1|2008-01-15|21.5", "101|2|2008-02-01|3.75"}));
}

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
    void Valor(int estacao, const char* data, double v, int metodo = 1)
    {
        dao.Conexao().ExecutarComando("INSERT INTO precipitacaoestacao (id_estacao, dat_data, num_metodo, val_valor)"
                                      " VALUES (?, ?, ?, ?)",
                                      {estacao, data, metodo, v});
    }
    QTemporaryDir dir;
    TdtmDAO dao;
    TValoresMensais v{};
};

TEST_F(InterpolacaoTest, SquaredDistance)
{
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
        dao.ApagarPrecipitacaoEstacao();
        for (const auto& [estacao, data, valor] : c.linhas)
            Valor(estacao, data, valor);
        Valor(2, "2008-01-01", 1000, 2); // another method
        dao.ConsultarPrecipitacaoMetodo(2008, 1, v, 0, 0);
        for (int m = 0; m < 12; ++m)
            EXPECT_NEAR(v[m], c.esperado[m], 1e-12) << "month " << m + 1;
    }
}

TEST_F(InterpolacaoTest, ClimateOfTheStationsInTheResults)
{
    auto clima = [&](int estacao, const char* data, double valor, int tipo) {
        dao.Conexao().ExecutarComando(
            "INSERT INTO tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor) VALUES (?, ?, ?, ?)",
            {estacao, tipo, data, valor});
    };
    clima(1, "2008-04-01", 10, 5);
    clima(2, "2008-04-01", 20, 5);
    clima(2, "2008-04-01", 99, 6); // another variable
    clima(3, "2008-04-01", 50, 5); // not in the results: left out
    Valor(1, "2008-01-01", 0);
    Valor(2, "2008-01-01", 0);
    dao.ConsultarClimaEstacoesPrecipitacao(2008, 5, v, 0, 0);
    EXPECT_DOUBLE_EQ(v[3], 12.0);
    EXPECT_EQ(v[0], -1.0);
}

TEST_F(InterpolacaoTest, TwelveRowsInOneTransaction)
{
    TValoresMensais valores;
    for (int i = 0; i < 12; ++i)
        valores[i] = 0.5 + i;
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
    EXPECT_THROW(dao.GravarPrecipitacaoEstacao("2; DELETE FROM precipitacaoestacao", 2010, 4, valores),
                 EConvertError);
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT COUNT(*) FROM precipitacaoestacao")), 12);
    dao.ApagarPrecipitacaoEstacao();
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT COUNT(*) FROM precipitacaoestacao")), 0);
}

} // namespace
