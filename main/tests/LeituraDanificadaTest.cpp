// The loaders of lists, points, equations, interpolation and map layers read
// their rows with the row reader: a file damaged part way through a table,
// or a value the reader refuses, is a database error naming what failed,
// never a shorter list, layer or set of points taken for whole.
#include "torvelin/BancoDeDados.h"
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "telvarn/GISElementos.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Degrees (lat, lon) of the layers' rectangle: -1..1 both ways.
const TGISRet kLimites{{-3600, -3600}, {3600, 3600}};

// The three databases a loader can read. The three switches below map each one to the DAO's
// schema, connection and path setter, and `default` stands for Principal in each.
enum class TBanco { Principal, Cadastro, Amortecimento };

// Schema used when Criar builds a fresh file for a case, so the file has the tables its loader
// expects.
TEsquemaBanco EsquemaDe(TBanco b)
{
    switch (b) {
    case TBanco::Cadastro: return TEsquemaBanco::Cadastro;
    case TBanco::Amortecimento: return TEsquemaBanco::Amortecimento;
    default: return TEsquemaBanco::Principal;
    }
}

// The connection the loader reads through. The test closes it before overwriting the file and sets
// the reading way on it.
TBancoDeDados& ConexaoDe(TdtmDAO& dao, TBanco b)
{
    switch (b) {
    case TBanco::Cadastro: return dao.ConexaoVimbrel();
    case TBanco::Amortecimento: return dao.ConexaoKestwin();
    default: return dao.Conexao();
    }
}

// Points the DAO at a file. Pointing at the damaged file again after Fechar makes the next load
// open the overwritten bytes.
void Apontar(TdtmDAO& dao, TBanco b, const QString& caminho)
{
    switch (b) {
    case TBanco::Cadastro: dao.AtribuirCaminhoBancoVimbrel(caminho); break;
    case TBanco::Amortecimento: dao.AtribuirCaminhoBancoKestwin(caminho); break;
    default: dao.AtribuirCaminhoBanco(caminho); break;
    }
}

// One loader and the table it reads. `carregar` tells in `lidos` how many
// items the caller holds after the call, whether it returns or throws.
struct Caso {
    // Label shown by SCOPED_TRACE when a check fails.
    const char* nome;
    TBanco banco;
    QString tabela;
    // Run before the rows go in: an index that a file made elsewhere may
    // carry (it lets the rows stream in the loader's order), rows of other
    // tables the loader needs.
    QStringList preparo;
    // Bound positionally from `valores(i)`, so the list must hold as many values as the statement
    // has placeholders.
    QString insercao;  // one row, bound from its number
    std::function<QVariantList(int)> valores;
    // Rows inserted. This can differ from `esperados`: 1000 rows plus the 5 stations from
    // `preparo` give 1005 points, and 1200 pipeline rows give 12 objects.
    int linhas;
    // The count the loader must reach on the undamaged file. The damaged file must give 0, not a
    // part of it.
    int esperados;  // items read from the sound file
    std::function<void(TdtmDAO&, int& lidos)> carregar;
};

// Runs `carga` and counts what `tamanho` finds left, on either outcome.
template <class L>
void Contando(L& resultado, int& lidos, const std::function<int(const L&)>& tamanho,
              const std::function<void()>& carga)
{
    // The count is taken on both paths, so after a throw the test still sees what the loader left
    // in the result. The rethrow keeps the original error for the caller's catch.
    try {
        carga();
    } catch (...) {
        lidos = tamanho(resultado);
        throw;
    }
    lidos = tamanho(resultado);
}

int Itens(const QStringList& l) { return int(l.size()); }
int Pontos(const TEstacaoDrenagemList& l) { return l.Count(); }
int Objetos(const TGISCamada& c) { return c.Objetos.Count(); }
// Counts entries other than -1.0. Any other value, zero included, counts as a month read.
int Meses(const TValoresMensais& v)
{
    int n = 0;
    for (double x : v)
        n += x != -1.0;
    return n;
}

// Distinct ISO date per row: 0 gives 1950-01-01 and 31 gives 1950-02-01.
QString Data(int dias) { return QDate(1950, 1, 1).addDays(dias).toString(Qt::ISODate); }

std::vector<Caso> Casos()
{
    // %1 is the table, %2 extra column names, %3 extra placeholders or constants. Without extras
    // the statement binds nine values, RegistroID through cod_trechorio.
    const QString estacao = QStringLiteral(
        "INSERT INTO %1 (RegistroID, Removido, id_Estacao, Nom_Nome, Num_AreaDrenagem, ptf_Latitude,"
        " ptf_Longitude, ptf_Altitude, PeriodoEscalaInicio, cod_trechorio%2) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?%3)");
    // Names are zero-padded to five digits (7 gives "Estação número 00007"), so text order matches
    // row order. Latitude 0.1 and longitude -0.1 fall inside kLimites.
    const auto linhaEstacao = [](int i) {
        return QVariantList{i + 1, i + 1, QStringLiteral("Estação número %1").arg(i, 5, 10, QLatin1Char('0')),
                            10.0 + i, 0.1, -0.1, 500.0, Data(i), QString::number(7000 + i)};
    };
    // Each case needs at least two leaf pages per b-tree of its table, which the damage loop
    // asserts. The row counts here are sized for that.
    return {
        {"parameter list (the list of any statement)", TBanco::Principal, "parametros_qualidade_agua", {},
         "INSERT INTO parametros_qualidade_agua (id_parametro, nome) VALUES (?, ?)",
         [](int i) { return QVariantList{i + 1, QStringLiteral("Parâmetro de qualidade %1").arg(i)}; }, 1500, 1500,
         [](TdtmDAO& d, int& n) {
             QStringList l;
             Contando<QStringList>(l, n, Itens, [&] { d.ListarParametrosQualidadeAgua(l); });
         }},
        {"dam flows (a list of the flood-routing database)", TBanco::Amortecimento, "vazoes_barragens", {},
         "INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (1, ?, ?)",
         [](int i) { return QVariantList{Data(i), i + 0.5}; }, 2000, 2000,
         [](TdtmDAO& d, int& n) {
             QStringList l;
             Contando<QStringList>(l, n, Itens, [&] { d.ListarVazoesBarragem(l, 1); });
         }},
        {"gauging stations", TBanco::Principal, "Estacao", {}, estacao.arg("Estacao", "", ""), linhaEstacao, 1000,
         1000,
         [](TdtmDAO& d, int& n) {
             TEstacaoDrenagemList l;
             Contando<TEstacaoDrenagemList>(l, n, Pontos, [&] { d.CarregarPontosTipo(tpPosto, l); });
         }},
        {"every kind of point", TBanco::Principal, "tb_pontos",
         {"CREATE INDEX ix_pontos ON tb_pontos (id_Estacao)",
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)"
          " INSERT INTO Estacao (RegistroID, id_Estacao, Nom_Nome) SELECT i, i, 'Posto ' || i FROM n"},
         estacao.arg("tb_pontos", ", tipo", ", 1"), linhaEstacao, 1000, 1005,
         [](TdtmDAO& d, int& n) {
             TEstacaoDrenagemList l;
             Contando<TEstacaoDrenagemList>(l, n, Pontos, [&] { d.CarregarPontos(l); });
         }},
        {"wells of the register", TBanco::Cadastro, "Poco", {},
         "INSERT INTO Poco (Identificacao, Latitude, Longitude) VALUES (?, ?, ?)",
         [](int i) { return QVariantList{QStringLiteral("Poço de monitoramento %1").arg(i), 0.2, -0.2}; }, 1500,
         1500,
         [](TdtmDAO& d, int& n) {
             TEstacaoDrenagemList l;
             Contando<TEstacaoDrenagemList>(l, n, Pontos, [&] { d.CarregarPontosTipo(tpPoco, l); });
         }},
        {"regional equations", TBanco::Principal, "VazaoCaracteristica", {},
         "INSERT INTO VazaoCaracteristica (nome, a, b, r2) VALUES (?, ?, ?, ?)",
         [](int i) { return QVariantList{QStringLiteral("Q%1").arg(i, 5, 10, QLatin1Char('0')), 0.5 + i, 0.75, 0.9}; },
         1500, 6000,
         [](TdtmDAO& d, int& n) {
             QStringList l;
             Contando<QStringList>(l, n, Itens, [&] { d.ListarVazaoCaracteristica(l); });
         }},
        {"interpolation of stored monthly results", TBanco::Principal, "precipitacaoestacao",
         {"CREATE INDEX ix_metodo_data ON precipitacaoestacao (num_metodo, dat_data)",
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)"
          " INSERT INTO tb_estacao (RegistroID, id_Estacao, ptf_Latitude, ptf_Longitude, ptf_Altitude)"
          " SELECT i, i, i * 0.001, 0.5, 100 FROM n"},
         "INSERT INTO precipitacaoestacao (id_estacao, dat_data, num_metodo, val_valor) VALUES (?, ?, 4, ?)",
         [](int i) {
             // 3000 rows spread as 250 stations times 12 months of 2008. i % 250 + 1 picks station
             // 1..250, and i / 250 + 1 picks month 1..12, all with method 4.
             return QVariantList{i % 250 + 1, QDate(2008, i / 250 + 1, 1).toString(Qt::ISODate), 1.0 + i};
         },
         3000, 12,
         [](TdtmDAO& d, int& n) {
             TValoresMensais v{};
             // Year 2008 and method 4 match every inserted row, so all 12 months get a value on
             // the undamaged file.
             Contando<TValoresMensais>(v, n, Meses, [&] { d.ConsultarPrecipitacaoMetodo(2008, 4, v, 0, 0); });
         }},
        {"climatological layer", TBanco::Principal, "tb_estacao",
         {"CREATE INDEX ix_nome ON tb_estacao (Nom_Nome)"}, estacao.arg("tb_estacao", "", ""), linhaEstacao, 1000,
         1000,
         [](TdtmDAO& d, int& n) {
             TGISCamada c("Climatológicas");
             // The triangle symbol is passed through unchanged. The rectangle kLimites covers
             // every inserted position.
             Contando<TGISCamada>(c, n, Objetos, [&] { d.CarregarCamadaClimatologicas(c, kLimites, gisTriangulo); });
         }},
        {"intake layer", TBanco::Cadastro, "Captacao", {"CREATE INDEX ix_identificacao ON Captacao (Identificacao)"},
         "INSERT INTO Captacao (Identificacao, Latitude, Longitude, trecho) VALUES (?, ?, ?, ?)",
         [](int i) {
             // Zero-padded names keep text order equal to row order, matching the index on
             // Identificacao.
             return QVariantList{QStringLiteral("Captação %1").arg(i, 5, 10, QLatin1Char('0')), 0.3, 0.3,
                                 QString::number(i)};
         },
         1500, 1500,
         [](TdtmDAO& d, int& n) {
             TGISCamada c("Captações");
             Contando<TGISCamada>(c, n, Objetos, [&] { d.CarregarCamadaCaptacoes(c, kLimites, gisSimbolo); });
         }},
        {"pipeline layer", TBanco::Principal, "travessia_gasoduto",
         {"CREATE INDEX ix_gasoduto ON travessia_gasoduto (cod_gasoduto, id_Estacao)"},
         estacao.arg("travessia_gasoduto", ", cod_gasoduto", ", ?"),
         [linhaEstacao](int i) { return linhaEstacao(i) << i / 100 + 1; }, 1200, 12,
         [](TdtmDAO& d, int& n) {
             TGISCamada c("Gasodutos");
             Contando<TGISCamada>(c, n, Objetos, [&] { d.CarregarCamadaGasoduto(c, kLimites); });
         }},
    };
}

// Each test gets its own temporary directory and DAO, so files and connections never carry over
// between tests.
class LeituraDanificadaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every connection a loader may use, on a sound file of its own.
        for (TBanco b : {TBanco::Principal, TBanco::Cadastro, TBanco::Amortecimento})
            ApontarSadio(b);
    }
    // Files banco0/1/2.mdb follow the enum's values. After a damaged case this moves that
    // connection off the damaged file.
    void ApontarSadio(TBanco b) { Apontar(dao, b, dir.filePath(QStringLiteral("banco%1.mdb").arg(int(b)))); }

    // A file of the case's database holding its rows; gives the leaf pages
    // of the table and of each of its indexes, each b-tree in key order.
    std::vector<std::vector<qint64>> Criar(const Caso& c, const QString& caminho, qint64& tamanho)
    {
        std::vector<std::vector<qint64>> folhas;
        TBancoDeDados db;
        // A file created with the case's schema. `preparo` then runs before the inserts, so its
        // indexes are filled as rows go in.
        db.Abrir(caminho, EsquemaDe(c.banco));
        for (const QString& comando : c.preparo)
            db.ExecutarComando(comando);
        {
            // All inserts go in one transaction, committed by Confirmar.
            TTransacao t(db);
            QSqlQuery q = db.Preparar(c.insercao);
            for (int i = 0; i < c.linhas; ++i) {
                VincularValores(q, c.valores(i));
                ExecutarConsulta(q);
            }
            // The prepared insert is finished before the commit, so no statement is left running
            // while the transaction ends.
            q.finish();
            t.Confirmar();
        }
        // Page size in bytes, used to turn a page number into a file offset.
        tamanho = LerInteiro(db.ValorUnico("PRAGMA page_size"));
        QStringList arvores;
        {
            // The table's own b-tree and each index on it. rootpage > 0 leaves out schema entries
            // that have no b-tree. NOCASE matches whatever case the schema uses for the table
            // name.
            TLeitorLinhas nomes(db, "SELECT name FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE AND rootpage > 0",
                                {c.tabela});
            while (nomes.Proxima())
                arvores << nomes.Texto(0);
        }
        for (const QString& arvore : arvores) {
            std::vector<qint64> paginas;
            // dbstat lists every page of a b-tree. Ordering by path gives leaves in tree order,
            // that is, key order, so the second half holds the later keys.
            TLeitorLinhas l(db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path",
                            {arvore});
            while (l.Proxima())
                paginas.push_back(l.Inteiro(0));
            // One entry per b-tree, even if it has no leaves. The test then asserts at least two.
            folhas.push_back(paginas);
        }
        return folhas;
    }

    QTemporaryDir dir;
    TdtmDAO dao;
};

TEST_F(LeituraDanificadaTest, ADamagedTableIsAnErrorNotAShorterResult)
{
    int numero = 0;
    for (const Caso& c : Casos()) {
        SCOPED_TRACE(c.nome);
        // A new file per case. The undamaged files banco0/1/2 stay untouched.
        const QString caminho = dir.filePath(QStringLiteral("danificado%1.mdb").arg(++numero));
        qint64 tamanho = 0;
        const auto folhas = Criar(c, caminho, tamanho);
        ASSERT_FALSE(folhas.empty());

        // The sound file gives every row.
        Apontar(dao, c.banco, caminho);
        // Starting at -1 makes a loader that never sets the count fail the check.
        int lidos = -1;
        c.carregar(dao, lidos);
        EXPECT_EQ(lidos, c.esperados);
        // Closed so the connection no longer holds the file while its pages are overwritten.
        ConexaoDe(dao, c.banco).Fechar();

        // The second half of every b-tree of the table is overwritten: the
        // first rows are read, then the damage is met.
        {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            for (const auto& arvore : folhas) {
                // With a single leaf, nothing readable would come before the damage.
                ASSERT_GE(arvore.size(), 2u) << "a b-tree of one leaf";
                // From the middle leaf on: with 5 leaves, positions 2, 3 and 4 are overwritten and
                // 0 and 1 stay intact.
                for (size_t k = arvore.size() / 2; k < arvore.size(); ++k) {
                    // SQLite numbers pages from 1. With 4096-byte pages, page 3 starts at offset
                    // 8192.
                    ASSERT_TRUE(f.seek((arvore[k] - 1) * tamanho));
                    ASSERT_EQ(f.write(QByteArray(int(tamanho), '\xff')), tamanho);
                }
            }
        }
        Apontar(dao, c.banco, caminho);
        for (bool generica : {false, true}) {
            SCOPED_TRACE(generica ? "through a query" : "straight from SQLite");
            // The same damaged file is read both straight from SQLite and through a query.
            ConexaoDe(dao, c.banco).AtribuirLeituraGenerica(generica);
            lidos = -1;
            try {
                c.carregar(dao, lidos);
                // ADD_FAILURE, not a fatal assert, so the other reading way and later cases still
                // run.
                ADD_FAILURE() << "loaded " << lidos << " of " << c.esperados << " from a damaged file";
            } catch (const EDatabaseError& e) {
                // SQLite reports a corrupt page with text containing "malformed".
                EXPECT_TRUE(e.Mensagem().contains(QLatin1String("malformed"))) << e.what();
                // Nothing read before the damage is left to be taken for whole.
                EXPECT_EQ(lidos, 0);
            }
        }
        // Back to the undamaged file, so later cases using other databases find this connection on
        // a sound file.
        ApontarSadio(c.banco);
    }
}

// A value the reader refuses in any row is the database error naming its
// table and column, on both ways of reading.
TEST_F(LeituraDanificadaTest, ARefusedValueNamesItsTableAndColumn)
{
    struct Valor {
        const char* nome;
        TBanco banco;
        // Statement that plants the refused value. When empty, the bad row is one already inserted
        // by the three commands before the loop.
        const char* plantio;
        const char* tabela;
        const char* coluna;
        std::function<void()> carregar;
    };
    // Row 1 is readable. Row 2 gets %4 as its latitude, so a loader that stops early would still
    // return row 1.
    const QString estacao = QStringLiteral(
        "INSERT INTO %1 (RegistroID, Removido, id_Estacao, Nom_Nome, ptf_Latitude, ptf_Longitude,"
        " ptf_Altitude%2) VALUES (1, 0, 1, 'Boa', 0.1, 0.1, 300%3), (2, 0, 2, 'Ruim', %4, 0.1, 300%3)");
    QStringList lista;
    TEstacaoDrenagemList pontos;
    TValoresMensais v{};
    TGISCamada camada("c");
    const std::vector<Valor> casos = {
        {"list", TBanco::Amortecimento,
         "INSERT INTO vazoes_barragens VALUES (1, '2001-01-01', 3), (1, '2001-02-01', 9e999)", "vazoes_barragens",
         "valor", [&] { dao.ListarVazoesBarragem(lista, 1); }},
        {"equations", TBanco::Principal,
         "INSERT INTO VazaoCaracteristica VALUES ('Q7', 1, 2, 0.5), ('Q95', 1, -9e999, 0.5)", "VazaoCaracteristica",
         "b", [&] { dao.ListarVazaoCaracteristica(lista); }},
        {"stations", TBanco::Principal, "", "Estacao", "ptf_Latitude",
         [&] { dao.CarregarPontosTipo(tpPosto, pontos); }},
        {"wells", TBanco::Cadastro,
         "INSERT INTO Poco (Identificacao, Latitude, Longitude) VALUES ('a', 0.1, 0.1), ('b', 'norte', 0.1)",
         "Poco", "ptf_Latitude", [&] { dao.CarregarPontosTipo(tpPoco, pontos); }},
        {"interpolation", TBanco::Principal,
         "INSERT INTO precipitacaoestacao VALUES (1, '2008-01-01', 4, 2), (1, '2008-02-01', 4, 'muito')",
         "precipitacaoestacao", "val_valor", [&] { dao.ConsultarPrecipitacaoMetodo(2008, 4, v, 0, 0); }},
        {"station position in the interpolation", TBanco::Principal, "", "tb_estacao", "ptf_Latitude",
         [&] {
             // Adds a reading for station 2, whose latitude in tb_estacao is 'sul', so the
             // interpolation has to read that position.
             dao.Conexao().ExecutarComando("INSERT INTO precipitacaoestacao VALUES (2, '2008-01-01', 4, 2)");
             dao.ConsultarPrecipitacaoMetodo(2008, 4, v, 0, 0);
         }},
        {"climatological layer", TBanco::Principal, "", "tb_estacao", "Latitude",
         [&] { dao.CarregarCamadaClimatologicas(camada, kLimites, gisTriangulo); }},
        {"pipeline layer", TBanco::Principal, "", "travessia_gasoduto", "Latitude",
         [&] { dao.CarregarCamadaGasoduto(camada, kLimites); }},
    };
    // The text 'sul' as latitude, planted in all three station tables before any case runs.
    dao.Conexao().ExecutarComando(estacao.arg("Estacao", "", "", "'sul'"));
    dao.Conexao().ExecutarComando(estacao.arg("tb_estacao", "", "", "'sul'"));
    dao.Conexao().ExecutarComando(estacao.arg("travessia_gasoduto", ", cod_gasoduto", ", 1", "'sul'"));
    for (const Valor& c : casos) {
        SCOPED_TRACE(c.nome);
        // An empty `plantio` plants nothing.
        if (*c.plantio)
            ConexaoDe(dao, c.banco).ExecutarComando(c.plantio);
        for (bool generica : {false, true}) {
            ConexaoDe(dao, c.banco).AtribuirLeituraGenerica(generica);
            try {
                c.carregar();
                ADD_FAILURE() << "loaded, generic " << generica;
            } catch (const Exception& e) {
                EXPECT_NE(dynamic_cast<const EDatabaseError*>(&e), nullptr) << e.what();
                // The message must name the exact table and column.
                EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("tabela \"%1\", coluna \"%2\"")
                                                      .arg(QLatin1String(c.tabela), QLatin1String(c.coluna))))
                    << e.what();
            }
        }
    }
}

// The reader names the columns as the driver's record does: aliases with
// their blanks and case, double quotes dropped, nothing past the last.
TEST_F(LeituraDanificadaTest, ColumnNamesAreTheRecordsOnBothWays)
{
    TBancoDeDados& db = dao.Conexao();
    db.ExecutarComando("INSERT INTO tb_estacao (RegistroID, id_Estacao, Nom_Nome) VALUES (1, 1, 'a')");
    // Names that stress the reader: an alias with a blank, a doubled quote inside quotes, two
    // aliases differing only in case, an unnamed expression, and a bracketed alias.
    const QString sql = QStringLiteral(
        "SELECT Nom_Nome, id_Estacao AS \"Trecho Rio\", 1 AS \"a\"\"b\", 2 AS LATITUDE, 3 AS Latitude, 4,"
        " ptf_Altitude AS [Altitude (m)] FROM tb_estacao WHERE id_Estacao = ?");
    // {1} matches the row and {2} matches none, so names must also come right when there are no
    // rows.
    for (const QVariantList& valores : {QVariantList{1}, QVariantList{2}}) {
        // The driver's QSqlRecord is the reference for the names.
        QSqlQuery q = db.Executar(sql, valores);
        const QSqlRecord r = q.record();
        for (bool generica : {false, true}) {
            db.AtribuirLeituraGenerica(generica);
            TLeitorLinhas l(db, sql, valores);
            ASSERT_EQ(l.Colunas(), r.count()) << generica;
            // Positions -1 and count are out of range. The reader must answer there exactly as the
            // record does.
            for (int i = -1; i <= r.count(); ++i)
                EXPECT_EQ(l.NomeColuna(i), r.fieldName(i)) << i << " generic " << generica;
        }
    }
}

}  // namespace
