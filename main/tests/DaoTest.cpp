// The data module against real SQLite files made in a temporary folder. Every
// test runs with the process decimal separator a point and a comma.
#include "torvelin/dtmPersistencia.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Serial date of a calendar day, the form in which cell dates and station periods are compared.
TDateTime Dia(int a, int m, int d)
{
    return DateToSerial(QDate(a, m, d));
}

// Runs every test twice, once per decimal separator. separador is the first member, so the
// separator is in force before the DAO opens anything and is restored only after the DAO and
// folder are gone.
class DaoTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // All four databases are files in the temporary folder. Setting a path that does not exist
        // creates the file with its tables.
        dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
        dao.AtribuirCaminhoBancoVimbrel(dir.filePath("vimbrel.mdb"));
        dao.AtribuirCaminhoBancoKestwin(dir.filePath("kestwin.mdb"));
        dao.AtribuirCaminhoBancoDolmir(dir.filePath("dolmir.mdb"));
    }

    TBancoDeDados& db() { return dao.Conexao(); }

    // Runs a one-value query with bound values and reads the result as an integer, for counts and
    // single ids.
    qint64 Contar(TBancoDeDados& banco, const QString& sql, const QVariantList& v = {})
    {
        return LerInteiro(banco.ValorUnico(sql, v));
    }

    // Inserts a flow row. The date is ISO text, codigo goes to OrigemInformacao and may be null,
    // and removido marks the row as deleted.
    void Vazao(int id, qint64 estacao, const QString& data, const QVariant& media, const QVariant& codigo,
               int removido = 0)
    {
        db().ExecutarComando("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media, OrigemInformacao,"
                             " Removido) VALUES (?, ?, ?, ?, ?, ?)",
                             {id, estacao, data, media, codigo, removido});
    }

    // Inserts a station row into any table with these columns. Drainage area is always 10 × id,
    // coordinates are fixed at -20.5, -44.25, and the period starts 1990-02-03 with no end. A
    // valid tipo adds a tipo column and value, as tb_pontos needs.
    void Estacao(TBancoDeDados& banco, const QString& tabela, int registro, int id, const QString& nome,
                 const QVariant& altitude, int removido = 0, const QVariant& tipo = QVariant())
    {
        banco.ExecutarComando(
            QString("INSERT INTO %1 (RegistroID, Removido, id_Estacao, Nom_Nome, Num_AreaDrenagem,"
                    " ptf_Latitude, ptf_Longitude, ptf_Altitude, PeriodoEscalaInicio, PeriodoEscalaFim%2)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?%3)")
                .arg(tabela, tipo.isValid() ? ", tipo" : "", tipo.isValid() ? ", ?" : ""),
            QVariantList{registro, removido, id, nome, 10.0 * id, -20.5, -44.25, altitude, "1990-02-03",
                         QVariant()}
                + (tipo.isValid() ? QVariantList{tipo} : QVariantList{}));
    }

    TSeparadorDecimalTemporario separador{QChar(GetParam())};
    QTemporaryDir dir;
    TdtmDAO dao;
};

// ---------------------------------------------------------------------------
// Connections and schema

TEST_P(DaoTest, MissingFilesAreCreatedWithTheirTables)
{
    // Each table the main database must have is looked up in sqlite_master, one name at a time.
    for (const char* t : {"Vazoes", "Estacao", "tb_estacao", "tb_climaestacao", "tb_pontos",
                          "VazaoCaracteristica", "qualidade_agua", "parametros_qualidade_agua",
                          "reservatorios", "precipitacaoestacao", "travessia_gasoduto", "canal"})
        EXPECT_EQ(Contar(db(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                         {QString(t)}),
                  1)
            << t;
    for (const char* t : {"Poco", "Captacao", "Outros", "poco_monitoramento", "BarragemExistente",
                          "BarragemProposta", "Responsavel", "foto"})
        EXPECT_EQ(Contar(dao.ConexaoVimbrel(),
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                         {QString(t)}),
                  1)
            << t;
    // The river reach the main program stores in the register's uses.
    for (const char* t : {"Captacao", "Poco", "Outros", "poco_monitoramento"})
        EXPECT_NO_THROW(dao.ConexaoVimbrel().Executar(QString("SELECT Codigo, Identificacao, Latitude,"
                                                              " Longitude, trecho FROM %1").arg(t)))
            << t;
    // Selecting named columns fails if any is absent, so these calls check the flood-routing
    // schema column by column.
    EXPECT_NO_THROW(dao.ConexaoKestwin().Executar("SELECT previsto, cod_trechorio FROM reservatorios"));
    EXPECT_NO_THROW(dao.ConexaoKestwin().Executar("SELECT idBarragem, data, valor FROM vazoes_barragens"));
    // The fourth database is checked only for its file now existing.
    EXPECT_TRUE(QFile::exists(dir.filePath("dolmir.mdb")));
    EXPECT_EQ(dao.CaminhoBanco(), dir.filePath("quelvo.mdb"));

    // Reopening an existing file keeps its rows.
    Vazao(1, 10, "2001-01-01", 5.0, 3);
    // Setting the same path again reopens the file, and the flow row written before is still
    // counted.
    dao.AtribuirCaminhoBanco(dir.filePath("quelvo.mdb"));
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes"), 1);
}

TEST_P(DaoTest, AConnectionThatCannotOpenIsReported)
{
    // A DAO of its own, so the failures here leave the fixture's connections untouched.
    TdtmDAO outro;
    // A folder that does not exist.
    EXPECT_THROW(outro.AtribuirCaminhoBanco(dir.filePath("nao/existe/quelvo.mdb")), EDatabaseError);
    EXPECT_FALSE(outro.Conexao().Aberto());
    // The path is kept even when it cannot be opened.
    EXPECT_EQ(outro.CaminhoBanco(), dir.filePath("nao/existe/quelvo.mdb"));
    // A file that is not a database.
    {
        QFile f(dir.filePath("texto.mdb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // 4096 bytes of text are not a SQLite file, so opening it on the flood-routing path fails as
    // well.
    EXPECT_THROW(outro.AtribuirCaminhoBancoKestwin(dir.filePath("texto.mdb")), EDatabaseError);
    EXPECT_FALSE(outro.ConexaoKestwin().Aberto());
    // A driver that is not there.
    EXPECT_THROW(outro.AtribuirCaminhoBancoVimbrel(dir.filePath("v.mdb"), "QNAOEXISTE"), EDatabaseError);
    // Statements on a closed connection fail with a database error, not a crash.
    QStringList lista;
    // Reading through a closed connection throws EDatabaseError rather than returning an empty
    // list.
    EXPECT_THROW(outro.ListarAnosVazoes(lista), EDatabaseError);
    TEstacaoDrenagemList pontos;
    EXPECT_THROW(outro.CarregarPontos(pontos), EDatabaseError);
    // A good path opens the same object again.
    EXPECT_NO_THROW(outro.AtribuirCaminhoBanco(dir.filePath("outro.mdb")));
    // A later good path reopens the connection on the same DAO.
    EXPECT_TRUE(outro.Conexao().Aberto());
}

TEST_P(DaoTest, OneFileServesSeveralConnections)
{
    // The main and flood-routing paths on one file, and the register on the
    // same file too: each connection finds its own tables there, whichever
    // opened the file first.
    TdtmDAO outro;
    // One file serves the main, flood-routing and register paths, and each path creates its tables
    // in it.
    const QString comum = dir.filePath("comum.mdb");
    outro.AtribuirCaminhoBanco(comum);
    outro.AtribuirCaminhoBancoKestwin(comum);
    outro.AtribuirCaminhoBancoVimbrel(comum);
    outro.ConexaoKestwin().ExecutarComando(
        "INSERT INTO vazoes_barragens (idBarragem, data, valor) VALUES (1, '2001-01-01', 3)");
    QStringList lista;
    outro.ListarVazoesBarragem(lista, 1);
    EXPECT_EQ(lista, QStringList{"3"});
    TEstacaoDrenagem r;
    r.Id = 4;
    r.Tipo = tpBarragem;
    r.Nome = "Represa";
    // A tpBarragem point goes to reservoirs on the flood-routing connection, and CarregarPontos
    // finds it there.
    EXPECT_TRUE(outro.InserirPonto(r));
    TEstacaoDrenagemList pontos;
    EXPECT_NO_THROW(outro.CarregarPontos(pontos));
    ASSERT_EQ(pontos.Count(), 1);
    EXPECT_EQ(pontos.ObterItem(0)->Tipo, tpBarragem);

    // Opening it again keeps every row.
    outro.AtribuirCaminhoBanco(comum);
    outro.AtribuirCaminhoBancoKestwin(comum);
    EXPECT_EQ(Contar(outro.ConexaoKestwin(), "SELECT count(*) FROM vazoes_barragens"), 1);
    // Counting through the main connection sees the reservoir written through the flood-routing
    // one, since both name the same file.
    EXPECT_EQ(Contar(outro.Conexao(), "SELECT count(*) FROM reservatorios"), 1);
}

// ---------------------------------------------------------------------------
// Storing cells

TEST_P(DaoTest, StoringASeriesWritesTypedAndEstimatedCellsWithTheirCodes)
{
    // A monthly series for station 58880000 with twelve cells, January to December 2001. The name
    // becomes the integer EstacaoCodigo.
    TSequencia s("58880000", Dia(2001, 1, 1), Dia(2001, 12, 1));
    s.AtribuirCelula(0, ocDigitado, 12.5);       // January
    s.AtribuirCelula(2, ocEstimado, 3.14159);    // March
    s.AtribuirCelula(3, ocImportado, 7.0);       // imported cells are stored by their importer
    s.AtribuirCelula(4, ocAusente, -1.0);
    s.AtribuirCelula(5, ocObservado, 9.0);
    // GravarSequencia writes only the typed and estimated cells, so exactly two rows come back
    // below.
    EXPECT_TRUE(dao.GravarSequencia(s));

    QSqlQuery q = db().Executar("SELECT EstacaoCodigo, Data, Media, OrigemInformacao, Removido, RegistroID"
                                " FROM Vazoes ORDER BY Data");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 58880000);
    EXPECT_EQ(q.value(1).toString(), "2001-01-01");
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12.5);
    // Typed cells are stored with code 3 and estimated ones with code 1, matching the table in the
    // next test.
    EXPECT_EQ(q.value(3).toInt(), 3);
    EXPECT_EQ(q.value(4).toInt(), 0);
    // RegistroID starts at 1 on an empty table, and the March row takes 2.
    EXPECT_EQ(q.value(5).toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "2001-03-01");
    // 3.14159 is rounded to two decimals before it is stored.
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 3.14);  // kept with two decimals
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(5).toInt(), 2);
    EXPECT_FALSE(q.next());
}

// Expected outcome of GravarCelula for one origin: whether it writes and which OrigemInformacao
// code it writes.
struct CasoCelula {
    TOrigemCelula origem;
    bool gravada;
    int codigo;
};

TEST_P(DaoTest, OnlyTypedEstimatedAndImportedCellsAreStorable)
{
    // Typed gives 3, estimated 1 and imported 2. Observed and missing cells are refused and write
    // nothing.
    const CasoCelula casos[] = {
        {ocDigitado, true, 3}, {ocEstimado, true, 1}, {ocImportado, true, 2},
        {ocObservado, false, 0}, {ocAusente, false, 0},
    };
    int estacao = 100;
    for (const CasoCelula& c : casos) {
        TCelula celula;
        celula.Atribuir(c.origem, 4.25);
        celula.Data = Dia(2002, 6, 1);
        // A new station code per case, 101 to 105, so any row found belongs to that case.
        ++estacao;
        EXPECT_EQ(dao.GravarCelula(QString::number(estacao), celula), c.gravada) << int(c.origem);
        QSqlQuery q = db().Executar("SELECT OrigemInformacao, Media FROM Vazoes WHERE EstacaoCodigo = ?",
                                    {estacao});
        EXPECT_EQ(q.next(), c.gravada);
        if (c.gravada) {
            EXPECT_EQ(q.value(0).toInt(), c.codigo);
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 4.25);
        }
    }
}

TEST_P(DaoTest, StoringACellUpdatesTheRowOfTheSameStationAndDate)
{
    // Row 7 holds code 1 and row 8 no code. Both are overwritten by typed cells of the same
    // station and month.
    Vazao(7, 10, "2001-05-01", 1.0, 1);
    Vazao(8, 10, "2001-06-01", 2.0, QVariant());  // a row without code is not protected
    TCelula celula;
    celula.Atribuir(ocDigitado, 8.756);
    celula.Data = Dia(2001, 5, 1);
    EXPECT_TRUE(dao.GravarCelula("10", celula));
    celula.Data = Dia(2001, 6, 1);
    EXPECT_TRUE(dao.GravarCelula("10", celula));
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes"), 2);
    // Both rows now have code 3 and 8.756 rounded to 8.76, and no row was added.
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes WHERE OrigemInformacao = 3 AND Media = 8.76"), 2);
    // A new date takes the next RegistroID.
    celula.Data = Dia(2001, 7, 1);
    EXPECT_TRUE(dao.GravarCelula("10", celula));
    // The highest RegistroID is 8, so the new row takes 9.
    EXPECT_EQ(Contar(db(), "SELECT RegistroID FROM Vazoes WHERE Data = '2001-07-01'"), 9);
}

TEST_P(DaoTest, AProtectedRowIsNeitherChangedNorDuplicated)
{
    // A row with code 4 is protected: GravarCelula and GravarSequencia leave it as it is.
    Vazao(1, 20, "2003-02-01", 55.5, 4);
    TSequencia s("20", Dia(2003, 1, 1), Dia(2003, 3, 1));
    s.AtribuirCelula(0, ocDigitado, 1.0);
    s.AtribuirCelula(1, ocDigitado, 2.0);  // blocked by the protected row
    s.AtribuirCelula(2, ocEstimado, 3.0);
    // The series returns false because its February cell was blocked, yet it still writes January
    // and March.
    EXPECT_FALSE(dao.GravarSequencia(s));

    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes WHERE Data = '2003-02-01'"), 1);
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes WHERE Data = '2003-02-01' AND Media = 55.5"
                           " AND OrigemInformacao = 4"),
              1);
    // The other cells of the series were stored.
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes"), 3);

    TCelula celula;
    celula.Atribuir(ocDigitado, 9.0);
    celula.Data = Dia(2003, 2, 1);
    EXPECT_FALSE(dao.GravarCelula("20", celula));

    // Imported values overwrite a protected row, still in place.
    celula.Atribuir(ocImportado, 66.0);
    // The importer path replaces the value and code of the protected row in place, with code 2,
    // without adding a row.
    EXPECT_TRUE(dao.GravarCelulaImportada("20", celula));
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes WHERE Data = '2003-02-01'"), 1);
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes WHERE Data = '2003-02-01' AND Media = 66"
                           " AND OrigemInformacao = 2"),
              1);
}

TEST_P(DaoTest, ASeriesIsStoredInOneTransaction)
{
    // The engine refuses one value: nothing of the series may stay written.
    db().ExecutarComando("CREATE TRIGGER recusa BEFORE INSERT ON Vazoes WHEN NEW.Media = 666"
                         " BEGIN SELECT RAISE(ABORT, 'valor recusado'); END");
    // The January update and the February insert both come before the March insert hits the
    // trigger, and all three are undone together.
    Vazao(1, 60, "2005-01-01", 1.0, 1);
    TSequencia s("60", Dia(2005, 1, 1), Dia(2005, 3, 1));
    s.AtribuirCelula(0, ocDigitado, 5.0);   // an update
    s.AtribuirCelula(1, ocDigitado, 6.0);   // an insert
    s.AtribuirCelula(2, ocDigitado, 666.0); // refused
    EXPECT_THROW(dao.GravarSequencia(s), EDatabaseError);
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes"), 1);
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes WHERE Media = 1"), 1);
    // The failed series leaves no transaction open on the connection.
    EXPECT_EQ(db().ProfundidadeTransacao(), 0);
}

// ---------------------------------------------------------------------------
// Loading series

TEST_P(DaoTest, FlowsOfAPeriodGoToTheirMonthCells)
{
    // Years 2000 to 2002 give 36 cells per station. A row's cell is (year - 2000) × 12 + month -
    // 1, so March 2001 is 12 + 2 = 14.
    Vazao(1, 30, "2000-01-01", 1.5, 0);
    Vazao(2, 30, "2001-03-01", 14.25, 3);  // March of the second year: cell 14
    Vazao(3, 30, "2001-04-01", QVariant(), 0);
    Vazao(4, 30, "2001-05-01", 99.0, 0, 1);  // removed
    Vazao(5, 30, "2002-12-01", 0.25, 0);
    Vazao(6, 30, "2003-01-01", 7.0, 0);      // outside the years asked
    Vazao(7, 31, "2000-06-01", 2.0, 0);
    TSeqList lista;
    // One series per station code, 30 before 31, each named by its code.
    dao.CarregarVazoesPeriodo(lista, 2000, 2002);
    ASSERT_EQ(lista.Count(), 2);
    TSequencia* s = lista.ObterItem(0);
    EXPECT_EQ(s->Nome, "30");
    ASSERT_EQ(s->Quantidade(), 36);
    EXPECT_EQ(s->Selecionada, 1);
    // This loader reads every stored code as observed, 0 and 3 alike.
    EXPECT_EQ(s->ObterOrigem(0), ocObservado);
    EXPECT_DOUBLE_EQ(s->ObterValor(0), 1.5);
    EXPECT_EQ(s->ObterOrigem(14), ocObservado);  // stored codes are read as observed
    EXPECT_DOUBLE_EQ(s->ObterValor(14), 14.25);
    EXPECT_EQ(s->ObterCelula(14)->Data, Dia(2001, 3, 1));
    // A null value stays missing but takes the row's date.
    EXPECT_EQ(s->ObterOrigem(15), ocAusente);
    EXPECT_DOUBLE_EQ(s->ObterValor(15), -1.0);
    EXPECT_EQ(s->ObterCelula(15)->Data, Dia(2001, 4, 1));
    // A removed row and a month without row are missing, dated the first
    // day of their month.
    EXPECT_EQ(s->ObterOrigem(16), ocAusente);
    EXPECT_EQ(s->ObterCelula(16)->Data, Dia(2001, 5, 1));
    EXPECT_EQ(s->ObterCelula(34)->Data, Dia(2002, 11, 1));
    // December 2002 is cell 24 + 11 = 35, and the 2003 row adds no cell.
    EXPECT_DOUBLE_EQ(s->ObterValor(35), 0.25);
    EXPECT_EQ(s->DataInicial, Dia(2000, 1, 1));
    EXPECT_EQ(s->DataFinal, Dia(2002, 12, 1));
    EXPECT_EQ(lista.ObterItem(1)->Nome, "31");
    // Station 31's June 2000 row lands in cell 5.
    EXPECT_DOUBLE_EQ(lista.ObterItem(1)->ObterValor(5), 2.0);
}

TEST_P(DaoTest, AValueFilledIntoAMonthWithoutRowIsStoredUnderThatMonth)
{
    // January is stored on the 15th and March on the 1st, while February and December have no row.
    Vazao(1, 30, "2000-01-15", 1.5, 0);
    Vazao(2, 30, "2000-03-01", 3.5, 0);
    TSeqList lista;
    dao.CarregarVazoesPeriodo(lista, 2000, 2000);
    ASSERT_EQ(lista.Count(), 1);
    TSequencia* s = lista.ObterItem(0);
    s->AtribuirCelula(1, ocEstimado, 2.5);   // February: no row
    s->AtribuirCelula(11, ocDigitado, 9.0);  // December: no row
    s->AtribuirCelula(0, ocDigitado, 1.75);  // January, stored on the 15th
    // The return value is not checked; the rows written are.
    dao.GravarSequencia(*s);
    // Two rows plus February and December make four. January is updated in place, not added.
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes"), 4);
    EXPECT_EQ(LerData(db().ValorUnico("SELECT Data FROM Vazoes WHERE Media = 2.5")), QDate(2000, 2, 1));
    EXPECT_EQ(LerData(db().ValorUnico("SELECT Data FROM Vazoes WHERE Media = 9")), QDate(2000, 12, 1));
    // The updated January keeps its row's 15th, while new rows take the first of their month.
    EXPECT_EQ(LerData(db().ValorUnico("SELECT Data FROM Vazoes WHERE Media = 1.75")), QDate(2000, 1, 15));
}

TEST_P(DaoTest, ClimateSeriesAreKeyedByStationNameOrId)
{
    Estacao(db(), "tb_estacao", 1, 101, "Bravo", 500.0);
    Estacao(db(), "tb_estacao", 2, 102, "Alfa", 700.0);
    Estacao(db(), "tb_estacao", 3, 103, "Removida", 700.0, 1);
    // Stores a climate value for a station id, variable type (5 unless given) and date.
    auto clima = [&](int id, const QString& data, double v, int tipo = 5) {
        db().ExecutarComando("INSERT INTO tb_climaestacao (id_estacao, num_tipo, dat_data, val_valor)"
                             " VALUES (?, ?, ?, ?)",
                             {id, tipo, data, v});
    };
    clima(101, "2004-04-01", 21.5);
    clima(101, "2004-05-01", 22.5);
    clima(101, "2004-06-01", 23.0, 6);   // another variable
    clima(102, "2004-01-01", 30.0);
    clima(102, "2005-01-01", 31.0);      // another year
    clima(103, "2004-01-01", 40.0);      // removed station

    TSeqList lista;
    // Year 2004, variable 5: one series per non-removed station with rows, named by station name
    // and ordered by it.
    dao.CarregarClimaEstacoes(lista, 2004, 5);
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.ObterItem(0)->Nome, "Alfa");
    TSequencia* bravo = lista.ObterItem(1);
    EXPECT_EQ(bravo->Nome, "Bravo");
    // The series has twelve cells for the year whatever months have data, and Bravo's rows fill
    // April and May only.
    ASSERT_EQ(bravo->Quantidade(), 12);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(bravo->ObterOrigem(k), ocAusente);
        EXPECT_EQ(bravo->ObterCelula(k)->Data, Dia(2004, k + 1, 1));
    }
    EXPECT_DOUBLE_EQ(bravo->ObterValor(3), 21.5);
    EXPECT_DOUBLE_EQ(bravo->ObterValor(4), 22.5);
    EXPECT_EQ(bravo->ObterOrigem(5), ocAusente);
    // DataInicial and DataFinal follow the first and last rows found, not the ends of the year.
    EXPECT_EQ(bravo->DataInicial, Dia(2004, 4, 1));
    EXPECT_EQ(bravo->DataFinal, Dia(2004, 5, 1));
    // Each month is found in its own cell, the last stored one too.
    EXPECT_EQ(bravo->LocalizarCelulaPorData(Dia(2004, 4, 1)), bravo->ObterCelula(3));
    EXPECT_EQ(bravo->LocalizarCelulaPorData(Dia(2004, 5, 1)), bravo->ObterCelula(4));
    // June lies after DataFinal, so the lookup finds nothing although a June cell exists.
    EXPECT_EQ(bravo->LocalizarCelulaPorData(Dia(2004, 6, 1)), nullptr);  // after the last row

    // Loading one station replaces the list. The series is named by its id, and variable 6 puts
    // 23.0 in June.
    dao.CarregarClimaEstacao(lista, 2004, 6, 101);
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista.ObterItem(0)->Nome, "101");
    EXPECT_DOUBLE_EQ(lista.ObterItem(0)->ObterValor(5), 23.0);
}

TEST_P(DaoTest, FlowsOfListedStationsAreAlignedOnTheirCommonPeriod)
{
    TSeqList lista;
    // No flow at all: an empty list, no conversion error.
    dao.CarregarVazoesEstacoes({"40", "41"}, 1990, 2010, lista);
    EXPECT_EQ(lista.Count(), 0);

    Vazao(1, 40, "2000-11-01", 1.0, 0);
    Vazao(2, 40, "2001-01-15", 3.0, 0);
    Vazao(3, 41, "2000-12-01", 2.0, 0);
    Vazao(4, 41, "2001-02-01", QVariant(), 0);
    Vazao(5, 42, "1999-01-01", 9.0, 0);  // not listed
    dao.CarregarVazoesEstacoes({"40", "41"}, 1990, 2010, lista);
    ASSERT_EQ(lista.Count(), 2);
    TSequencia* a = lista.ObterItem(0);
    EXPECT_EQ(a->Nome, "40");
    // The common period runs from the earliest row of any listed station, November 2000, to the
    // latest, February 2001, giving four cells for each station.
    ASSERT_EQ(a->Quantidade(), 4);  // November 2000 to February 2001
    EXPECT_DOUBLE_EQ(a->ObterValor(0), 1.0);
    EXPECT_EQ(a->ObterOrigem(1), ocAusente);
    // A missing month is dated too, so a value filled into it is stored
    // under its own month; the series spans the common period.
    EXPECT_EQ(a->ObterCelula(1)->Data, Dia(2000, 12, 1));
    EXPECT_EQ(a->DataInicial, Dia(2000, 11, 1));
    EXPECT_EQ(a->DataFinal, Dia(2001, 2, 1));
    EXPECT_EQ(a->LocalizarCelulaPorData(Dia(2000, 12, 1)), a->ObterCelula(1));
    EXPECT_DOUBLE_EQ(a->ObterValor(2), 3.0);
    // A row's cell keeps the row's own day.
    EXPECT_EQ(a->ObterCelula(2)->Data, Dia(2001, 1, 15));
    // The row of the 15th is the January the grids look up on the 1st.
    EXPECT_EQ(a->LocalizarCelulaPorData(Dia(2001, 1, 1)), a->ObterCelula(2));
    TSequencia* b = lista.ObterItem(1);
    // Station 41 has no November row, so its first cell is missing. Its February row holds null,
    // so that cell is missing too but still dated.
    EXPECT_EQ(b->ObterOrigem(0), ocAusente);
    EXPECT_DOUBLE_EQ(b->ObterValor(1), 2.0);
    EXPECT_EQ(b->ObterOrigem(3), ocAusente);
    EXPECT_EQ(b->ObterCelula(3)->Data, Dia(2001, 2, 1));
}

TEST_P(DaoTest, AlignedFlowsComeBackWithTheOriginTheyWereStoredWith)
{
    // Each stored code and the origin it reads back as: only 1 gives estimated and 3 typed, while
    // null, 0, 2, 4 and text all give observed.
    const struct {
        QVariant codigo;
        TOrigemCelula origem;
    } casos[] = {{QVariant(), ocObservado}, {0, ocObservado}, {1, ocEstimado},     {2, ocObservado},
                 {3, ocDigitado},           {4, ocObservado}, {QString("x"), ocObservado}};
    int mes = 0;
    for (const auto& c : casos) {
        ++mes;
        // Month m gets case m's code and value 10 + m, so cell i must hold 11 + i.
        Vazao(mes, 60, QString("2003-%1-01").arg(mes, 2, 10, QChar('0')), 10.0 + mes, c.codigo);
    }
    TSeqList lista;
    dao.CarregarVazoesEstacoes({"60"}, 2003, 2003, lista);
    ASSERT_EQ(lista.Count(), 1);
    ASSERT_EQ(lista.ObterItem(0)->Quantidade(), mes);
    for (int i = 0; i < mes; ++i) {
        EXPECT_EQ(lista.ObterItem(0)->ObterOrigem(i), casos[i].origem) << "code " << casos[i].codigo.toString().toStdString();
        EXPECT_DOUBLE_EQ(lista.ObterItem(0)->ObterValor(i), 11.0 + i);
    }

    // An estimate stored and read again is an estimate: the gap filling
    // does not count it among the observations.
    TSequencia* s = lista.ObterItem(0);
    // Turning January into an estimate and storing it writes code 1, which this loader reads back
    // as estimated.
    s->AtribuirCelula(0, ocEstimado, 5.5);
    ASSERT_TRUE(dao.GravarSequencia(*s));
    dao.CarregarVazoesEstacoes({"60"}, 2003, 2003, lista);
    EXPECT_EQ(lista.ObterItem(0)->ObterOrigem(0), ocEstimado);
    EXPECT_DOUBLE_EQ(lista.ObterItem(0)->ObterValor(0), 5.5);
}

TEST_P(DaoTest, ListedSeriesTakeEveryPositiveFlowInsideTheirPeriod)
{
    // Only values above zero count as flows: 0.3 is kept, while 0, -2 and null become missing
    // cells of value -1.
    Vazao(1, 50, "2001-01-01", 0.3, 0);   // a real flow below one half is kept
    Vazao(2, 50, "2001-02-01", 0.0, 0);
    Vazao(3, 50, "2001-03-01", -2.0, 0);
    Vazao(4, 50, "2001-04-01", QVariant(), 0);
    Vazao(5, 50, "2001-05-15", 12.0, 0);
    Vazao(6, 50, "2002-01-01", 5.0, 0);   // after the series' period
    Vazao(7, 51, "2001-01-01", 8.0, 0);   // no series of that name
    TSeqList lista;
    // CarregarVazoes fills series already in the list, matching rows by each series' name.
    auto* s = new TSequencia("50", Dia(2001, 1, 1), Dia(2001, 12, 31));
    lista.Adicionar(s);
    // A name that is not a code is bound like any value.
    lista.Adicionar(new TSequencia(R"(1) OR 1=1; DROP TABLE Vazoes;--)", Dia(2001, 1, 1), Dia(2001, 2, 1)));
    dao.CarregarVazoes(lista, Dia(2001, 1, 1), Dia(2001, 12, 31));

    EXPECT_EQ(s->ObterOrigem(0), ocObservado);
    EXPECT_DOUBLE_EQ(s->ObterValor(0), 0.3);
    for (int k : {1, 2, 3}) {
        EXPECT_EQ(s->ObterOrigem(k), ocAusente) << k;
        EXPECT_DOUBLE_EQ(s->ObterValor(k), -1.0);
    }
    EXPECT_DOUBLE_EQ(s->ObterValor(4), 12.0);
    EXPECT_EQ(s->ObterCelula(4)->Data, Dia(2001, 5, 15));
    EXPECT_EQ(lista.ObterItem(1)->ObterOrigem(0), ocAusente);
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes"), 7);

    TSeqList vazia;
    // An empty list with zero dates loads nothing and throws nothing.
    EXPECT_NO_THROW(dao.CarregarVazoes(vazia, 0, 0));
}

// ---------------------------------------------------------------------------
// Lists

TEST_P(DaoTest, ListsGiveTheFirstColumnAsText)
{
    Estacao(db(), "tb_estacao", 1, 150, "Clima", 800.0);
    Estacao(db(), "tb_estacao", 2, 90, "Clima baixo id", 800.0);
    Estacao(db(), "tb_estacao", 3, 120, "Chuva", QVariant());
    Estacao(db(), "tb_estacao", 4, 160, "Clima removida", 800.0, 1);
    // The list starts with a stale entry, which shows that each Listar call replaces its contents.
    QStringList lista{"antigo"};
    dao.ListarEstacoesClimatologicas(lista);
    // Only 150 is expected: the removed station and the id-90 station are left out, though both
    // have an altitude.
    EXPECT_EQ(lista, QStringList{"150"});
    dao.ListarEstacoesPluviometricas(lista);
    EXPECT_EQ(lista, QStringList{"120"});

    Vazao(1, 1, "2001-05-01", 1.0, 0);
    Vazao(2, 1, "1999-05-01", 1.0, 0);
    Vazao(3, 2, "2001-06-01", 1.0, 0);
    dao.ListarAnosVazoes(lista);
    // Distinct years of flow rows, ascending.
    EXPECT_EQ(lista, (QStringList{"1999", "2001"}));

    db().ExecutarComando("INSERT INTO parametros_qualidade_agua VALUES (2, 'pH'), (1, 'Hora')");
    dao.ListarParametrosQualidadeAgua(lista);
    EXPECT_EQ(lista, (QStringList{"Hora", "pH"}));
    db().ExecutarComando("INSERT INTO qualidade_agua VALUES (7, 2, '2001-01-01', '6.5'),"
                         " (7, 1, '2001-01-01', '10:30'), (7, 1, '2000-01-01', '09:00'),"
                         " (8, 1, '2000-01-01', 'x')");
    // Only point 7's values are listed, and the expected order follows date, then parameter id.
    dao.ListarQualidadeAgua(lista, 7);
    EXPECT_EQ(lista, (QStringList{"09:00", "10:30", "6.5"}));

    dao.ConexaoKestwin().ExecutarComando(
        "INSERT INTO vazoes_barragens VALUES (3, '2001-02-01', 2.5), (3, '2001-01-01', 1), (4, '2001-01-01', 9)");
    dao.ListarVazoesBarragem(lista, 3);
    // Values come in date order formatted with FloatToStr, so 2.5 takes the process separator, as
    // the next line checks.
    EXPECT_EQ(lista, (QStringList{"1", FloatToStr(2.5)}));
    EXPECT_EQ(lista[1], GetParam() == ',' ? "2,5" : "2.5");

    // Runs any query on a chosen connection with bound values; rows 3 and 4 have values above 2.
    dao.CarregarListaDaConexao(dao.ConexaoKestwin(), lista,
                               "SELECT idBarragem FROM vazoes_barragens WHERE valor > ? ORDER BY 1", {2.0});
    EXPECT_EQ(lista, (QStringList{"3", "4"}));
}

TEST_P(DaoTest, NextRegistroIdComesFromTheNamedTable)
{
    // An empty table gives 1. After RegistroID 41 the next is 42, and the table name matches in
    // any case.
    EXPECT_EQ(dao.ObterProximoRegistroID("Vazoes"), 1);
    Vazao(41, 1, "2001-01-01", 1.0, 0);
    EXPECT_EQ(dao.ObterProximoRegistroID("vazoes"), 42);
    EXPECT_EQ(dao.ObterProximoRegistroID("Estacao"), 1);
    // A table name carrying a statement throws, and the flow table stays as it was.
    EXPECT_THROW(dao.ObterProximoRegistroID("Vazoes; DROP TABLE Vazoes"), Exception);
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes"), 1);
}

// ---------------------------------------------------------------------------
// Points

TEST_P(DaoTest, PointsOfTheSixKindsComeInKindOrderThenTableOrder)
{
    // Rows 12 and 11 are inserted in that order and come back as 11, 12, and the removed 13 is
    // dropped.
    Estacao(db(), "Estacao", 1, 12, "Posto B", 100.0);
    Estacao(db(), "Estacao", 2, 11, "Posto A", 100.0);
    Estacao(db(), "Estacao", 3, 13, "Posto removido", 100.0, 1);
    // Reservoirs come from the flood-routing connection, and wells and intakes from the register
    // one.
    Estacao(dao.ConexaoKestwin(), "reservatorios", 1, 21, "Barragem", 300.0);
    auto uso = [&](const QString& tabela, int codigo, const QString& nome) {
        dao.ConexaoVimbrel().ExecutarComando(
            QString("INSERT INTO %1 (Codigo, Identificacao, Latitude, Longitude) VALUES (?, ?, ?, ?)").arg(tabela),
            {codigo, nome, -21.123456789, -43.5});
    };
    uso("Poco", 32, "Poço 2");
    uso("Poco", 31, "Poço 1");
    uso("Captacao", 41, "Captação");
    uso("Outros", 51, "Outro uso");  // not a point kind
    Estacao(db(), "tb_pontos", 1, 61, "Amostra", 0.0, 0, 1);
    Estacao(db(), "tb_pontos", 2, 62, "Solo", 0.0, 0, 2);
    Estacao(db(), "tb_pontos", 3, 63, "Solo removido", 0.0, 1, 2);

    TEstacaoDrenagemList lista;
    // A leftover item shows that CarregarPontos clears the list before loading.
    lista.Adicionar(new TEstacaoDrenagem);  // cleared first
    dao.CarregarPontos(lista);
    // Kind order is station, dam, well, intake, soil, water sample, so soil (tipo 2) comes before
    // water sample (tipo 1).
    const std::vector<std::pair<int, TTipoPonto>> esperado = {
        {11, tpPosto}, {12, tpPosto}, {21, tpBarragem}, {31, tpPoco}, {32, tpPoco},
        {41, tpCaptacao}, {62, tpColetaSolo}, {61, tpAmostraAgua}};
    ASSERT_EQ(lista.Count(), static_cast<int>(esperado.size()));
    for (int i = 0; i < lista.Count(); ++i) {
        EXPECT_EQ(lista.ObterItem(i)->Id, esperado[i].first) << i;
        EXPECT_EQ(lista.ObterItem(i)->Tipo, esperado[i].second) << i;
    }
    const TEstacaoDrenagem* posto = lista.ObterItem(0);
    EXPECT_EQ(posto->Nome, "Posto A");
    // The helper's drainage area: 10 × 11 = 110.
    EXPECT_DOUBLE_EQ(posto->AreaDrenagem, 110.0);
    EXPECT_DOUBLE_EQ(posto->Latitude, -20.5);
    EXPECT_DOUBLE_EQ(posto->Longitude, -44.25);
    EXPECT_DOUBLE_EQ(posto->Altitude, 100.0);
    EXPECT_EQ(posto->PeriodoEscalaInicio, Dia(1990, 2, 3));
    // A null end of period reads as 0.
    EXPECT_EQ(posto->PeriodoEscalaFim, 0.0);
    const TEstacaoDrenagem* poco = lista.ObterItem(3);
    EXPECT_EQ(poco->Nome, "Poço 1");
    // Register coordinates keep all their digits. Register points have no area or period and read
    // 0.
    EXPECT_DOUBLE_EQ(poco->Latitude, -21.123456789);
    EXPECT_DOUBLE_EQ(poco->AreaDrenagem, 0.0);
    EXPECT_EQ(poco->PeriodoEscalaInicio, 0.0);
}

TEST_P(DaoTest, StationsAreFoundByIdInTheirTables)
{
    Estacao(db(), "Estacao", 1, 12, "Posto", 100.0);
    Estacao(db(), "tb_estacao", 1, 150, "Clima", 800.0);
    TEstacaoDrenagem p;
    // LocalizarEstacao searches Estacao only and fills the point when one is passed, so 150, which
    // lives in tb_estacao, is not found.
    EXPECT_TRUE(dao.LocalizarEstacao(12, &p));
    EXPECT_EQ(p.Id, 12);
    EXPECT_EQ(p.Nome, "Posto");
    EXPECT_DOUBLE_EQ(p.AreaDrenagem, 120.0);
    EXPECT_TRUE(dao.LocalizarEstacao(12));
    EXPECT_FALSE(dao.LocalizarEstacao(150));
    EXPECT_TRUE(dao.LocalizarEstacaoClimatologica(150, &p));
    EXPECT_EQ(p.Nome, "Clima");
    EXPECT_DOUBLE_EQ(p.Altitude, 800.0);
    EXPECT_DOUBLE_EQ(dao.ObterAreaDrenagem(12), 120.0);
    // An unknown id gives a drainage area of -1.
    EXPECT_DOUBLE_EQ(dao.ObterAreaDrenagem(99), -1.0);
}

TEST_P(DaoTest, InsertingAndUpdatingStationsKeepsCoordinatesAndDates)
{
    TEstacaoDrenagem p;
    p.Id = 77;
    p.Tipo = tpPosto;
    p.Nome = "Ponte Nova";
    p.AreaDrenagem = 123.456;
    p.Latitude = -20.123456789;
    p.Longitude = -42.987654321;
    p.Altitude = 410.0;
    p.PeriodoEscalaInicio = Dia(1970, 1, 5);
    p.PeriodoEscalaFim = Dia(2000, 12, 31);
    // The second insert of id 77 returns false and leaves one row.
    EXPECT_TRUE(dao.InserirPonto(p));
    EXPECT_FALSE(dao.InserirPonto(p));  // the id is there already
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Estacao"), 1);

    QSqlQuery q = db().Executar("SELECT RegistroID, Removido, Num_AreaDrenagem, ptf_Latitude, ptf_Longitude,"
                                " PeriodoEscalaInicio, PeriodoEscalaFim FROM Estacao WHERE id_Estacao = 77");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 0);
    // Area is rounded to two decimals, 123.456 to 123.46, while coordinates keep their digits and
    // dates are stored as ISO text.
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 123.46);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), -20.123456789);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), -42.987654321);
    EXPECT_EQ(q.value(5).toString(), "1970-01-05");
    EXPECT_EQ(q.value(6).toString(), "2000-12-31");
    // Releases the read before the DAO writes to the same file.
    q.finish();

    p.Latitude = -20.5555555;
    p.PeriodoEscalaFim = 0.0;
    p.Nome = "Ponte Nova (nova)";
    // The update writes the name, the coordinates and a zero end date, read back as 0, and keeps
    // the start date.
    EXPECT_TRUE(dao.AlterarPonto(p));
    TEstacaoDrenagemList lista;
    dao.CarregarPontosTipo(tpPosto, lista);
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_DOUBLE_EQ(lista.ObterItem(0)->Latitude, -20.5555555);
    EXPECT_EQ(lista.ObterItem(0)->Nome, "Ponte Nova (nova)");
    EXPECT_EQ(lista.ObterItem(0)->PeriodoEscalaFim, 0.0);
    EXPECT_EQ(lista.ObterItem(0)->PeriodoEscalaInicio, Dia(1970, 1, 5));

    // An id absent from the table written changes nothing and fails.
    p.Id = 78;
    // Id 78 has no row, so the update returns false and the earlier row keeps its name.
    EXPECT_FALSE(dao.AlterarPonto(p));
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Estacao WHERE Nom_Nome = 'Ponte Nova (nova)'"), 1);

    // Inserted with no end date, the station reads back with end date 0.
    EXPECT_TRUE(dao.InserirPonto(p));
    lista.Limpar();
    dao.CarregarPontosTipo(tpPosto, lista);
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.ObterItem(1)->Id, 78);
    EXPECT_EQ(lista.ObterItem(1)->PeriodoEscalaFim, 0.0);
    EXPECT_EQ(lista.ObterItem(1)->PeriodoEscalaInicio, Dia(1970, 1, 5));
    // The second station takes RegistroID 2.
    EXPECT_EQ(Contar(db(), "SELECT RegistroID FROM Estacao WHERE id_Estacao = 78"), 2);
}

TEST_P(DaoTest, ReservoirsAreWrittenWhereTheyAreRead)
{
    // A gauging station with the same id does not block a reservoir.
    Estacao(db(), "Estacao", 1, 5, "Posto", 100.0);
    // Reservoir id 5 is checked against reservoirs only, not against gauging station 5.
    TEstacaoDrenagem r;
    r.Id = 5;
    r.Tipo = tpBarragem;
    r.Nome = "Represa";
    r.Latitude = -19.87654321;
    r.Previsto = 1;
    EXPECT_FALSE(dao.AlterarPonto(r));  // not a reservoir yet
    EXPECT_TRUE(dao.InserirPonto(r));
    EXPECT_EQ(Contar(dao.ConexaoKestwin(), "SELECT count(*) FROM reservatorios WHERE previsto = 1"), 1);
    // The reservoir row is in the flood-routing database, and the main database's reservatorios
    // stays empty.
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM reservatorios"), 0);
    r.Nome = "Represa 2";
    EXPECT_TRUE(dao.AlterarPonto(r));
    TEstacaoDrenagemList lista;
    dao.CarregarPontosTipo(tpBarragem, lista);
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista.ObterItem(0)->Nome, "Represa 2");
    EXPECT_DOUBLE_EQ(lista.ObterItem(0)->Latitude, -19.87654321);

    TEstacaoDrenagem poco;
    poco.Tipo = tpPoco;
    // Wells cannot be written through InserirPonto or AlterarPonto; both throw.
    EXPECT_THROW(dao.InserirPonto(poco), Exception);
    EXPECT_THROW(dao.AlterarPonto(poco), Exception);
}

// ---------------------------------------------------------------------------
// Regional equations

TEST_P(DaoTest, RegionalEquationsAreListedAndChanged)
{
    db().ExecutarComando("INSERT INTO VazaoCaracteristica (nome, a, b, r2) VALUES"
                         " ('Q7,10', 0.0123, 1.05, 0.91), ('Q95', 2, 0.5, 0.8)");
    QStringList lista{"antes"};
    // The list is appended to, not cleared: four entries per row, the name then a, b and r2
    // formatted with the process separator.
    dao.ListarVazaoCaracteristica(lista);
    const QString sep(GetParam());
    EXPECT_EQ(lista, (QStringList{"antes", "Q7,10", "0" + sep + "0123", "1" + sep + "05",
                                  "0" + sep + "91", "Q95", "2", "0" + sep + "5", "0" + sep + "8"}));

    // Coefficient text is read with either separator, so 3,25 and 0.75 both become numbers.
    EXPECT_TRUE(dao.AlterarVazaoCaracteristica("Q95", "3,25", "0.75", "1"));
    QSqlQuery q = db().Executar("SELECT a, b, r2 FROM VazaoCaracteristica WHERE nome = 'Q95'");
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 3.25);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 1.0);
    q.finish();

    // An unknown name changes nothing and returns false.
    EXPECT_FALSE(dao.AlterarVazaoCaracteristica("Q90", "1", "1", "1"));
    // Text that is not a number throws EConvertError, and Q95 keeps a = 3.25.
    EXPECT_THROW(dao.AlterarVazaoCaracteristica("Q95", "1; DROP TABLE Vazoes", "1", "1"), EConvertError);
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM VazaoCaracteristica WHERE a = 3.25"), 1);
}

// ---------------------------------------------------------------------------
// Values that look like SQL

TEST_P(DaoTest, ANameThatLooksLikeSqlIsStoredVerbatim)
{
    // A name that would close a quoted string and drop a table if it were spliced into a
    // statement.
    const QString nome = R"(x"); DROP TABLE Vazoes;--)";
    Vazao(1, 1, "2001-01-01", 1.0, 0);

    TEstacaoDrenagem p;
    p.Id = 9;
    p.Nome = nome;
    // The point is written and read back with its name intact, and it is the single Estacao row
    // counted at the end.
    EXPECT_TRUE(dao.InserirPonto(p));
    TEstacaoDrenagem lido;
    ASSERT_TRUE(dao.LocalizarEstacao(9, &lido));
    EXPECT_EQ(lido.Nome, nome);

    // As a station code of a series and in the list of codes to load.
    TCelula celula;
    celula.Atribuir(ocDigitado, 2.0);
    celula.Data = Dia(2001, 1, 1);
    // Used as a station code, the name is bound as a value and a row is written under it.
    EXPECT_TRUE(dao.GravarCelula(nome, celula));
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Vazoes WHERE EstacaoCodigo = ?", {nome}), 1);
    TSeqList lista;
    lista.Adicionar(new TSequencia(nome, Dia(2001, 1, 1), Dia(2001, 1, 31)));
    // Even with zero dates passed, the January value is found for this series.
    dao.CarregarVazoes(lista, 0, 0);
    EXPECT_DOUBLE_EQ(lista.ObterItem(0)->ObterValor(0), 2.0);

    EXPECT_FALSE(dao.AlterarVazaoCaracteristica(nome, "1", "2", "3"));
    QStringList codigos;
    dao.CarregarLista(codigos, "SELECT EstacaoCodigo FROM Vazoes ORDER BY RegistroID");
    // Codes come back in RegistroID order: station 1, then the name exactly as stored.
    EXPECT_EQ(codigos, (QStringList{"1", nome}));
    EXPECT_EQ(Contar(db(), "SELECT count(*) FROM Estacao"), 1);
}

// Instantiates each test with a point and a comma, shown as Ponto and Virgula in test names.
INSTANTIATE_TEST_SUITE_P(Separadores, DaoTest, ::testing::Values('.', ','),
                         [](const ::testing::TestParamInfo<char>& info) {
                             return info.param == ',' ? std::string("Virgula") : std::string("Ponto");
                         });

} // namespace
