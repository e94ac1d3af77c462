// Map layers filled from the databases and the river reach stored back, on
// SQLite files in a temporary folder.
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "telvarn/GISElementos.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Degrees (lat, lon) of the test rectangle: -1..1 both ways.
const TGISRet kLimites{{-3600, -3600}, {3600, 3600}};

// Each test gets a fresh temporary folder and a DAO whose three databases are files in it. dao is
// declared after dir, so it is destroyed first and its connections are gone before the folder is
// removed.
class CamadasTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Pointing the DAO at a file that does not exist yet creates it with its tables, and the
        // helpers below insert into those tables straight away.
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        dao.AtribuirCaminhoBancoVimbrel(dir.filePath("vimbrel.mdb"));
        dao.AtribuirCaminhoBancoKestwin(dir.filePath("kestwin.mdb"));
    }
    // A station-like row; `extra` names one more column (tipo, previsto, cod_gasoduto).
    void Linha(TBancoDeDados& banco, const QString& tabela, int id, const QString& nome, const QVariant& lat,
               const QVariant& lon, const QVariant& altitude = QVariant(), int removido = 0,
               const QString& extra = QString(), const QVariant& valorExtra = QVariant(),
               const QVariant& trecho = QVariant())
    {
        // The placeholders follow the columns. With no extra column, seven values are bound, with
        // the reach last. With extra "tipo" and value 1, the column list gains ", tipo", the
        // placeholders gain ", ?" and 1 is appended, eight in all. Every value is bound, so names
        // with accents or quotes need no escaping.
        banco.ExecutarComando(QString("INSERT INTO %1 (id_Estacao, Nom_Nome, ptf_Latitude, ptf_Longitude,"
                                      " ptf_Altitude, Removido, cod_trechorio%2) VALUES (?, ?, ?, ?, ?, ?, ?%3)")
                                  .arg(tabela, extra.isEmpty() ? "" : ", " + extra, extra.isEmpty() ? "" : ", ?"),
                              QVariantList{id, nome, lat, lon, altitude, removido, trecho} +
                                  (extra.isEmpty() ? QVariantList{} : QVariantList{valorExtra}));
    }
    void Uso(const QString& tabela, const QString& nome, double lat, double lon, const QString& trecho)
    {
        // Register uses go through the register connection and carry their reach in the text
        // column trecho. The tests pass an empty string where no reach matters.
        dao.ConexaoVimbrel().ExecutarComando(
            QString("INSERT INTO %1 (Identificacao, Latitude, Longitude, trecho) VALUES (?, ?, ?, ?)").arg(tabela),
            {nome, lat, lon, trecho});
    }
    // Reads the Nome attribute of each object in the layer's own order, so a comparison checks
    // both which rows a loader took and how it ordered them.
    static QStringList Nomes(const TGISCamada& c)
    {
        QStringList r;
        for (const TGISObjeto* o : c.Objetos)
            r << o->Informacoes.ObterValorCampoPorNome("Nome");
        return r;
    }
    QString TrechoDe(TBancoDeDados& banco, const QString& tabela, int id)
    {
        // Reads one row's stored reach as text. The checks below expect an empty string for a row
        // that was never written.
        return LerTexto(banco.ValorUnico(QString("SELECT cod_trechorio FROM %1 WHERE id_Estacao = ?").arg(tabela), {id}));
    }

    QTemporaryDir dir;
    TdtmDAO dao;
};

// A point: the layer's colour, the shape asked, 3..8 pixels, degrees to
// whole arc-seconds, the columns then "Tabela" as attributes.
TEST_F(CamadasTest, PointFromARow)
{
    // Forces a point as the decimal separator for this test, so the Latitude and Longitude
    // attributes read -0.25 and 0.5 whatever the process setting was.
    TSeparadorDecimalTemporario ponto('.');
    Linha(dao.Conexao(), "tb_estacao", 7, "Pé de Serra", -0.25, 0.5, 410.0, 0, "", {}, "7712");
    TGISCamada camada("Climatológicas");
    camada.AtribuirCor(0x0000FF);
    dao.CarregarCamadaClimatologicas(camada, kLimites, gisTriangulo);
    ASSERT_EQ(camada.Objetos.Count(), 1);
    auto* p = dynamic_cast<TGISPonto*>(camada.Objetos[0]);
    ASSERT_NE(p, nullptr);
    // Degrees become whole arc-seconds, latitude first: -0.25 × 3600 = -900 and 0.5 × 3600 = 1800.
    // The rectangle -3600..3600 is the same conversion of -1..1.
    EXPECT_EQ(p->Posicao(), (TGISPosicao{-900, 1800}));
    EXPECT_EQ(p->Forma, gisTriangulo);
    EXPECT_EQ(p->ObterCor(), 0x0000FF);
    EXPECT_EQ(p->TamanhoMaximo, (TPoint{8, 8}));
    EXPECT_EQ(p->TamanhoMinimo, (TPoint{3, 3}));
    // The attributes come in a fixed order: id after the coordinates, the reach under the label
    // Trecho Rio, and Tabela last, naming the table the row came from.
    EXPECT_EQ(p->Informacoes.Lista(), QStringList({"Nome=Pé de Serra", "Latitude=-0.25", "Longitude=0.5", "id=7",
                                                   "Trecho Rio=7712", "Tabela=tb_estacao"}));
}

// Which rows each loader takes, and from which database.
TEST_F(CamadasTest, ElevenLoaders)
{
    // Rows 1 to 5 share tb_estacao. Rows with an altitude that are not removed are climatological,
    // and those without one are rain gauges. The removed row, and row 5 at latitude 5 outside the
    // -1..1 rectangle, appear in no layer.
    TBancoDeDados& m = dao.Conexao();
    Linha(m, "tb_estacao", 1, "Clima B", 0.1, 0.1, 500.0);
    Linha(m, "tb_estacao", 2, "Clima A", 0.1, 0.1, 400.0);
    Linha(m, "tb_estacao", 3, "Clima removida", 0.1, 0.1, 400.0, 1);
    Linha(m, "tb_estacao", 4, "Chuva", 0.1, 0.1);
    Linha(m, "tb_estacao", 5, "Fora", 5.0, 0.1);
    Linha(m, "estacao", 6, "Fluvio", 0.2, 0.2);
    // tb_pontos is split by tipo: 1 feeds the water-sample layer and 2 the soil layer.
    Linha(m, "tb_pontos", 7, "Amostra", 0.3, 0.3, {}, 0, "tipo", 1);
    Linha(m, "tb_pontos", 8, "Solo", 0.3, 0.3, {}, 0, "tipo", 2);
    // This reservoir sits in the main database and shows in neither reservoir case. The reservoir
    // loader reads the flood-routing database and splits it by the Previsto flag passed in.
    Linha(m, "reservatorios", 9, "Reservatório principal", 0.4, 0.4, {}, 0, "Previsto", 1);
    Linha(dao.ConexaoKestwin(), "reservatorios", 10, "Previsto", 0.4, 0.4, {}, 0, "Previsto", 1);
    Linha(dao.ConexaoKestwin(), "reservatorios", 11, "Existente", 0.4, 0.4, {}, 0, "Previsto", 0);
    Uso("Captacao", "Captação", 0.5, 0.5, "771");
    Uso("poco_monitoramento", "Poço", 0.5, 0.5, "");
    Uso("Outros", "Outro", 0.5, 0.5, "");
    using F = std::function<void(TGISCamada&)>;
    // Each case names a loader, the call with its point shape, and the Nome values expected in
    // order. Clima A comes before Clima B although it was inserted after it.
    const std::vector<std::tuple<const char*, F, QStringList>> casos = {
        {"climatological", [&](TGISCamada& c) { dao.CarregarCamadaClimatologicas(c, kLimites, gisTriangulo); },
         {"Clima A", "Clima B"}},
        {"rain gauges", [&](TGISCamada& c) { dao.CarregarCamadaPluviometricas(c, kLimites, gisTriangulo); }, {"Chuva"}},
        {"flow", [&](TGISCamada& c) { dao.CarregarCamadaFluviometricas(c, kLimites, gisSimbolo); }, {"Fluvio"}},
        {"water samples", [&](TGISCamada& c) { dao.CarregarCamadaAmostraAgua(c, kLimites, gisCirculo); }, {"Amostra"}},
        {"soil", [&](TGISCamada& c) { dao.CarregarCamadaColetaSolo(c, kLimites, gisCirculo); }, {"Solo"}},
        {"planned reservoirs", [&](TGISCamada& c) { dao.CarregarCamadaReservatorios(c, kLimites, gisSimbolo, 1); },
         {"Previsto"}},
        {"built reservoirs", [&](TGISCamada& c) { dao.CarregarCamadaReservatorios(c, kLimites, gisSimbolo, 0); },
         {"Existente"}},
        {"intakes", [&](TGISCamada& c) { dao.CarregarCamadaCaptacoes(c, kLimites, gisSimbolo); }, {"Captação"}},
        {"wells", [&](TGISCamada& c) { dao.CarregarCamadaPocos(c, kLimites, gisQuadrado); }, {"Poço"}},
        {"other uses", [&](TGISCamada& c) { dao.CarregarCamadaOutrosUsos(c, kLimites, gisCirculo); }, {"Outro"}},
    };
    // SCOPED_TRACE tags any failure with the case name. Each case fills a new layer, so objects
    // from one loader never count for the next.
    for (const auto& [nome, carregar, esperado] : casos) {
        SCOPED_TRACE(nome);
        TGISCamada camada(nome);
        carregar(camada);
        EXPECT_EQ(Nomes(camada), esperado);
    }
    // The intake is loaded again to read its attributes. Tabela is the lower-case captacao
    // although the row was inserted into Captacao, and the reach comes from the trecho column.
    TGISCamada captacoes("c");
    dao.CarregarCamadaCaptacoes(captacoes, kLimites, gisSimbolo);
    EXPECT_EQ(captacoes.Objetos[0]->Informacoes.ObterValorCampoPorNome("Tabela"), "captacao");
    EXPECT_EQ(captacoes.Objetos[0]->Informacoes.ObterValorCampoPorNome("Trecho Rio"), "771");
}

// Pipelines 1, 2 and 5 make three lines; each runs in reverse row order
// through the rows inside the rectangle and carries the last row's
// attributes; a line wholly outside is still added.
TEST_F(CamadasTest, PipelinesAndCanals)
{
    // Crossing rows are grouped into one line per cod_gasoduto. Code 1 has two rows inside and one
    // at latitude 9 outside, code 2 has one row, code 5 lies wholly outside, and code 7 is removed
    // and makes no line.
    TBancoDeDados& m = dao.Conexao();
    Linha(m, "travessia_gasoduto", 1, "G1a", 0.0, 0.0, {}, 0, "cod_gasoduto", 1);
    Linha(m, "travessia_gasoduto", 2, "G1b", 0.5, 0.5, {}, 0, "cod_gasoduto", 1);
    Linha(m, "travessia_gasoduto", 3, "G1 fora", 9.0, 0.5, {}, 0, "cod_gasoduto", 1);
    Linha(m, "travessia_gasoduto", 4, "G2", 0.25, -0.25, {}, 0, "cod_gasoduto", 2);
    Linha(m, "travessia_gasoduto", 5, "G5a", 10.0, 10.0, {}, 0, "cod_gasoduto", 5);
    Linha(m, "travessia_gasoduto", 6, "G5b", 10.0, 11.0, {}, 0, "cod_gasoduto", 5);
    Linha(m, "travessia_gasoduto", 7, "G7 removido", 0.0, 0.0, {}, 1, "cod_gasoduto", 7);
    // A canal row in its own table stays out of the pipeline layer and is the only line of the
    // canal layer.
    Linha(m, "canal", 8, "C3", 0.1, 0.1, {}, 0, "cod_gasoduto", 3);
    TGISCamada camada("Gasodutos");
    camada.AtribuirCor(0x00FF00);
    dao.CarregarCamadaGasoduto(camada, kLimites);
    ASSERT_EQ(camada.Objetos.Count(), 3);
    // Each line takes the name of its group's last row: here the outside row G1 fora, even though
    // its point is dropped.
    EXPECT_EQ(Nomes(camada), QStringList({"G1 fora", "G2", "G5b"}));
    auto* g1 = dynamic_cast<TGISLinha*>(camada.Objetos[0]);
    ASSERT_NE(g1, nullptr);
    ASSERT_EQ(g1->Partes.Count(), 1);
    // Positions run in reverse row order: 0.5,0.5 as 1800,1800, then 0,0. The row at latitude 9
    // adds no point.
    EXPECT_EQ(g1->Partes[0]->Posicoes(), (QVector<TGISPosicao>{{1800, 1800}, {0, 0}}));
    // The bounds box only the kept points, not the outside row.
    EXPECT_EQ(g1->Limites, (TGISRet{{0, 0}, {1800, 1800}}));
    EXPECT_EQ(g1->Pen.Largura, 3);
    EXPECT_EQ(g1->ObterCor(), 0x00FF00);
    EXPECT_EQ(g1->Informacoes.ObterValorCampoPorNome("Tabela"), "travessia_gasoduto");
    auto* g5 = dynamic_cast<TGISLinha*>(camada.Objetos[2]);
    // Code 5 keeps one part with no points, yet the line is still in the layer.
    EXPECT_TRUE(g5->Partes[0]->isEmpty());

    TGISCamada canais("Canais");
    dao.CarregarCamadaCanal(canais, kLimites);
    EXPECT_EQ(Nomes(canais), QStringList({"C3"}));
}

// The reach goes to the connection the table is read from; only the point
// tables, only whole ids, values bound.
TEST_F(CamadasTest, StoringTheRiverReach)
{
    // Id 2 sits in the reservoir tables of both the main and flood-routing databases, so the
    // checks can tell which copy was written.
    Linha(dao.Conexao(), "tb_estacao", 1, "E", 0.0, 0.0);
    Linha(dao.Conexao(), "reservatorios", 2, "R principal", 0.0, 0.0);
    Linha(dao.ConexaoKestwin(), "reservatorios", 2, "R", 0.0, 0.0);
    Linha(dao.Conexao(), "tb_pontos", 3, "P", 0.0, 0.0);
    auto objeto = [](const QStringList& linhas) {
        auto p = std::make_unique<TGISPonto>();
        p->Informacoes.Lista() = linhas;
        return p;
    };
    struct Caso {
        QStringList atributos;
        bool escrito;
    };
    // Accepted: field names in any case, a table name in another case, and an id with spaces
    // around it. Refused: empty, fractional or compound ids, a table name with more text,
    // captacao, an empty reach, and an id with no row.
    const Caso casos[] = {
        {{"Tabela=tb_estacao", "id=1", "Trecho Rio=7712"}, true},
        {{"TABELA=Reservatorios", "ID= 2 ", "trecho rio=7713'\"; --"}, true},
        {{"Tabela=tb_pontos", "id=", "Trecho Rio=1"}, false},
        {{"Tabela=tb_pontos", "id=3 or 1=1", "Trecho Rio=1"}, false},
        {{"Tabela=tb_pontos", "id=3.5", "Trecho Rio=1"}, false},
        {{"Tabela=tb_pontos; DROP TABLE tb_pontos", "id=3", "Trecho Rio=1"}, false},
        {{"Tabela=captacao", "id=3", "Trecho Rio=1"}, false},
        {{"Tabela=tb_pontos", "id=3", "Trecho Rio="}, false},
        {{"Tabela=tb_pontos", "id=99", "Trecho Rio=1"}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.atributos.join(", ").toStdString());
        // The temporary point lives until the end of the full expression, long enough for the
        // call.
        EXPECT_EQ(dao.AtribuirTrechoRio(*objeto(c.atributos)), c.escrito);
    }
    EXPECT_EQ(TrechoDe(dao.Conexao(), "tb_estacao", 1), "7712");
    // The reach landed in the flood-routing database with its quote and dashes kept, as a bound
    // value.
    EXPECT_EQ(TrechoDe(dao.ConexaoKestwin(), "reservatorios", 2), "7713'\"; --");
    EXPECT_EQ(TrechoDe(dao.Conexao(), "reservatorios", 2), ""); // the main database's copy is untouched
    EXPECT_EQ(TrechoDe(dao.Conexao(), "tb_pontos", 3), "");
    // tb_pontos still holds its one row after the cases that carried statement text.
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT COUNT(*) FROM tb_pontos")), 1);
}

} // namespace
