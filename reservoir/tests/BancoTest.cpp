// The plant database: saving and loading a plant from page 1, loading the
// flows of a period into page 2's grid.
#include <ostrel/BancoUsinas.h>
#include <ostrel/Mensagens.h>
#include <ostrel/Paginas.h>

#include <merrowin/Excecoes.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs in a temporary current folder, where the wizard finds ./bd/.
class BancoFixture : public ::testing::Test {
protected:
    // SetUp moves the current folder into a fresh temporary folder, so the relative database path
    // resolves there. It also routes every message into `mensagens` so tests can count and compare
    // them. TearDown undoes both steps.
    void SetUp() override
    {
        // The assert comes before `setCurrent`, so a failed temporary folder stops the test before
        // the working folder is changed.
        ASSERT_TRUE(m_dir.isValid());
        m_antes = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        DefinirTratadorDeMensagens([this](const QString& m) { mensagens << m; });
    }
    void TearDown() override
    {
        // The handler captures `this`, so it is cleared before the fixture and its list are
        // destroyed.
        DefinirTratadorDeMensagens({});
        QDir::setCurrent(m_antes);
    }
    QString Arquivo() const { return QString::fromLatin1(ArquivoBancoUsinas); }

    // Runs one scalar query on the database file over a private connection named "contagem". It
    // returns the first column of the first row, or -1 when the query fails or yields no row.
    int Linhas(const QString& sql)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "contagem");
        // The path is built from the temporary folder itself, so the count does not depend on the
        // current folder.
        db.setDatabaseName(m_dir.filePath("bd/dados_usinas2000.mdb"));
        EXPECT_TRUE(db.open());
        int n = -1;
        {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
        }
        db.close();
        // The last handle to the connection must be released before `removeDatabase`, or Qt still
        // sees the connection as in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("contagem");
        return n;
    }

    QTemporaryDir m_dir;
    QString m_antes;
    QStringList mensagens;
};

}  // namespace

// The first save inserts the plant and the second save of the same name updates that row, so the
// count stays at 1. Comma decimals are stored as numbers ("1000,5" becomes 1000.5), and
// apostrophes in the name and river are read back unchanged.
TEST_F(BancoFixture, SaveInsertsThenUpdatesANameWithAnApostrophe)
{
    COstrelPs ps;
    CDados1Page* p = ps.Pagina1(0);
    p->Nome->setText(QStringLiteral("Pedra D'Água"));
    p->Rio->setText(QStringLiteral("Rio 'Verde'"));
    p->VolumeTotal->setText(QStringLiteral("1000,5"));
    p->VolumeMorto->setText(QStringLiteral("200"));
    p->Rendimento->setText(QStringLiteral("91"));
    // VMO stays empty: it is stored as NULL.
    p->SalvarDados(Arquivo());
    // On failure, the collected messages are printed to show why the save complained.
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM Dados_Usinas"), 1);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM Dados_Usinas WHERE VMO IS NULL AND VolumeTotal = 1000.5"), 1);

    // The second save changes the total volume and now fills VMO with a comma decimal ("12,5" is
    // stored as 12.5).
    p->VolumeTotal->setText(QStringLiteral("3000"));
    p->VMO->setText(QStringLiteral("12,5"));
    p->SalvarDados(Arquivo());
    EXPECT_TRUE(mensagens.isEmpty());
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM Dados_Usinas"), 1);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM Dados_Usinas WHERE VMO = 12.5 AND VolumeTotal = 3000"), 1);

    TBancoUsinas banco(Arquivo());
    QHash<QString, QString> c;
    // `LerUsina` fills the hash with column name to text and returns true only when a row with
    // that name exists.
    ASSERT_TRUE(banco.LerUsina(QStringLiteral("Pedra D'Água"), c));
    EXPECT_EQ(c.value("Rio"), QStringLiteral("Rio 'Verde'"));
    EXPECT_EQ(c.value("VolumeTotal"), QStringLiteral("3000"));
    // A name built of quotes is matched as literal text, so it finds no plant instead of every
    // plant.
    EXPECT_FALSE(banco.LerUsina(QStringLiteral("x' OR '1'='1"), c));
}

// A word in a numeric field aborts the whole save, with exactly one message.
TEST_F(BancoFixture, NonNumberStopsTheSave)
{
    COstrelPs ps;
    CDados1Page* p = ps.Pagina1(0);
    p->Nome->setText(QStringLiteral("U"));
    p->PotenciaInstalada->setText(QStringLiteral("dez"));
    p->SalvarDados(Arquivo());
    ASSERT_EQ(mensagens.size(), 1);
    // The message says which text is wrong and in which field.
    EXPECT_EQ(mensagens[0], QStringLiteral("Potência instalada: \"dez\" não é um número."));
    // Either outcome is accepted: no file, or a file with no plant rows. The `&&` runs `Linhas`
    // only on an existing file, because opening a missing file through SQLite would create it.
    EXPECT_FALSE(QFile::exists(Arquivo()) && Linhas("SELECT COUNT(*) FROM Dados_Usinas") > 0);
}

// Seeds "Usina Demo" with `SalvarUsina`, then writes curve coefficients, evaporations and the
// minimum level directly in SQL. The outer scope closes the bank and the connection before the
// page reads the file.
TEST_F(BancoFixture, ImportFillsThePageAndAnUnknownPlantIsReported)
{
    {
        TBancoUsinas banco(Arquivo());
        QHash<QString, QVariant> v{{"Rio", "Rio Claro"}, {"Lat", "-15"}, {"Longitude", "-44"},
                                   {"VolumeTotal", 5e8}, {"VolumeMorto", 1e8}, {"Rendimento", 91.0}};
        banco.SalvarUsina(QStringLiteral("Usina Demo"), v);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "semente");
        db.setDatabaseName(Arquivo());
        ASSERT_TRUE(db.open());
        {
            QSqlQuery q(db);
            // "Set" is quoted because SET is an SQL keyword. The grid checks below show where
            // columns land: A0_2 goes to Curvas row 1, column 1; A1_2 to row 1, column 2; A0_3 to
            // row 2, column 1. Jan and Set go to evaporation columns 1 and 9.
            ASSERT_TRUE(q.exec("UPDATE Dados_Usinas SET A0_2 = 400, A1_2 = 0.1, A0_3 = -316, \"Set\" = 120, Jan = 90, "
                               "MinimoNivelDeAguaReservatorio = 411"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("semente");
    }
    COstrelPs ps;
    CDados1Page* p = ps.Pagina1(0);
    p->Nome->setText(QStringLiteral("Outra"));
    // A name that is not in the table produces one message and imports nothing.
    p->ImportarDados(Arquivo());
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0], QStringLiteral("Aproveitamento ainda não cadastrado. É preciso informar os dados."));

    p->Nome->setText(QStringLiteral("Usina Demo"));
    p->ImportarDados(Arquivo());
    // The count stays at 1, so the successful import added no message of its own.
    EXPECT_EQ(mensagens.size(), 1);
    EXPECT_EQ(p->Rio->text(), QStringLiteral("Rio Claro"));
    // 5e8 is shown without an exponent. The useful volume is total minus dead: 5e8 − 1e8 = 4e8.
    EXPECT_EQ(p->VolumeTotal->text(), QStringLiteral("500000000"));
    EXPECT_EQ(p->VolumeUtil->text(), QStringLiteral("400000000"));
    EXPECT_EQ(p->NivelMinimo->text(), QStringLiteral("411"));
    // The seeded row never set VMO, so the field is left empty rather than "0".
    EXPECT_EQ(p->VMO->text(), QString());
    EXPECT_EQ(TextoCelula(p->Curvas, 1, 1), QStringLiteral("400"));
    EXPECT_EQ(TextoCelula(p->Curvas, 1, 2), QStringLiteral("0.1"));
    EXPECT_EQ(TextoCelula(p->Curvas, 2, 1), QStringLiteral("-316"));
    EXPECT_EQ(TextoCelula(p->Evaporacoes, 1, 1), QStringLiteral("90"));
    EXPECT_EQ(TextoCelula(p->Evaporacoes, 1, 9), QStringLiteral("120"));
}

TEST_F(BancoFixture, FileThatIsNotADatabaseIsReported)
{
    // QFile does not create folders, so bd must exist before the junk file is written.
    QDir().mkpath("bd");
    QFile f(Arquivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not an SQLite file. The import must report a query error and leave the
    // file untouched, as the size check confirms.
    f.write(QByteArray(4096, 'x'));
    f.close();
    COstrelPs ps;
    ps.Pagina1(0)->Nome->setText("U");
    ps.Pagina1(0)->ImportarDados(Arquivo());
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("Erro ao processar a consulta: ")));
    EXPECT_EQ(QFile(Arquivo()).size(), 4096);
}

namespace {

// Writes one flow per month from `de` to `ate` inclusive, skipping any month in `faltas`. The
// value is yy·100 + month + 0.5: Jan 2000 gives 1.5, Dec 2001 gives 112.5, Jun 1999 gives 9906.5.
// `addMonths` keeps the day, so `faltas` must use the same day as `de`.
void Semear(const QString& arquivo, const QString& usina, QDate de, QDate ate, const QList<QDate>& faltas = {})
{
    TBancoUsinas banco(arquivo);
    for (QDate d = de; d <= ate; d = d.addMonths(1))
        if (!faltas.contains(d))
            banco.GravarVazao(usina, d, d.year() % 100 * 100 + d.month() + 0.5);
}

// Texts of the twelve month columns of grid row `r`; column 0 holds the year.
QStringList Linha(const QTableWidget* g, int r)
{
    QStringList l;
    for (int m = 1; m <= 12; ++m)
        l << TextoCelula(g, r, m);
    return l;
}

// Defines the period on page 2 of a wizard whose plant has the given name.
CDados2Page* Pagina2(COstrelPs& ps, const QString& usina, int m0, int y0, int m1, int y1)
{
    // The plant name is set directly on the first plant, bypassing page 1, before page 2 reads
    // flows for that name.
    ps.Ordem()[0]->NomeUsina = usina;
    CDados2Page* p = ps.Pagina2(0);
    p->MesInicio->setText(QString::number(m0));
    p->AnoInicio->setText(QString::number(y0));
    p->MesFim->setText(QString::number(m1));
    p->AnoFim->setText(QString::number(y1));
    // This is EXPECT rather than ASSERT, so the helper still returns the page and the caller's
    // checks run.
    EXPECT_TRUE(p->DefinirPeriodo());
    return p;
}

}  // namespace

// The flows begin in June 1999, before the period. The grid has a header row plus one row per year
// (2000, 2001), filled from January: 1.5 to 112.5. Flows of "Outra" must not appear.
TEST_F(BancoFixture, FlowsStartingBeforeThePeriodFillFromJanuary)
{
    Semear(Arquivo(), "U", QDate(1999, 6, 1), QDate(2002, 3, 1));
    Semear(Arquivo(), "Outra", QDate(2000, 1, 1), QDate(2001, 12, 1));
    COstrelPs ps;
    CDados2Page* p = Pagina2(ps, "U", 1, 2000, 12, 2001);
    ASSERT_EQ(p->Vazoes->rowCount(), 3);
    EXPECT_EQ(TextoCelula(p->Vazoes, 1, 0), "2000");
    EXPECT_EQ(TextoCelula(p->Vazoes, 2, 0), "2001");
    EXPECT_EQ(Linha(p->Vazoes, 1).first(), "1.5");
    EXPECT_EQ(Linha(p->Vazoes, 2).last(), "112.5");
    EXPECT_TRUE(mensagens.isEmpty());
}

// The flows start in March 2001, so the 2000 row and the first two cells of 2001 hold "0". March
// 2001 is 103.5 and January 2002 is 201.5.
TEST_F(BancoFixture, FlowsStartingInMarchOfTheSecondYearLeaveZeros)
{
    Semear(Arquivo(), "U", QDate(2001, 3, 1), QDate(2002, 12, 1));
    COstrelPs ps;
    CDados2Page* p = Pagina2(ps, "U", 1, 2000, 12, 2002);
    EXPECT_EQ(Linha(p->Vazoes, 1), QStringList(12, "0"));
    EXPECT_EQ(Linha(p->Vazoes, 2).mid(0, 3), (QStringList{"0", "0", "103.5"}));
    EXPECT_EQ(Linha(p->Vazoes, 3).first(), "201.5");
}

// With May missing, its cell is "0" and June still shows 6.5, so flows are placed by their date,
// not by their position in the result.
TEST_F(BancoFixture, AMissingMonthShiftsNothing)
{
    Semear(Arquivo(), "U", QDate(2000, 1, 1), QDate(2000, 12, 1), {QDate(2000, 5, 1)});
    COstrelPs ps;
    CDados2Page* p = Pagina2(ps, "U", 1, 2000, 12, 2000);
    EXPECT_EQ(Linha(p->Vazoes, 1), (QStringList{"1.5", "2.5", "3.5", "4.5", "0", "6.5", "7.5", "8.5", "9.5",
                                                "10.5", "11.5", "12.5"}));
}

// Column order follows `GravarVazao`'s table (plant, date, flow). The date text here cannot be
// read, and page 2 must report it with a message starting "Erro: ".
TEST_F(BancoFixture, AnUnreadableDateIsReported)
{
    {
        TBancoUsinas banco(Arquivo());
        banco.GravarVazao("U", QDate(2000, 1, 1), 5);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "data");
        db.setDatabaseName(Arquivo());
        ASSERT_TRUE(db.open());
        {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("INSERT INTO Vazoes_Naturais VALUES ('U', '2000-02-3x', 7)"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("data");
    }
    COstrelPs ps;
    Pagina2(ps, "U", 1, 2000, 12, 2000);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("Erro: ")));
}

// `LerVazoes(plant, first year, last year)` returns (date, flow) pairs. December 2000 and January
// 2003 fall outside 2001–2002, while 31 December 2002 is inside. Year 9999 can still be read, and
// each stored flow is its own year.
TEST_F(BancoFixture, FlowsOfThePeriodYearsOnlyUpToYear9999)
{
    TBancoUsinas banco(Arquivo());
    for (QDate d : {QDate(2000, 12, 1), QDate(2001, 1, 1), QDate(2002, 12, 31), QDate(2003, 1, 1),
                    QDate(9999, 12, 1)})
        banco.GravarVazao("U", d, d.year());
    const auto v = banco.LerVazoes("U", 2001, 2002);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].first, QDate(2001, 1, 1));
    EXPECT_EQ(v[1].first, QDate(2002, 12, 31));
    const auto ultimo = banco.LerVazoes("U", 9999, 9999);
    ASSERT_EQ(ultimo.size(), 1u);
    EXPECT_EQ(ultimo[0].second, 9999);
    // A quoted name again matches literally and returns nothing.
    EXPECT_TRUE(banco.LerVazoes("U' OR 'a'='a", 1, 9999).empty());
}

// The tables exist but lack the expected columns. The import finds the row, so it gives no
// message, and its missing columns empty the volume field. The update fails with an error, and
// page 2 reports an error and leaves a grid of zeros.
TEST_F(BancoFixture, TablesWithoutTheirColumnsAreReportedNotTrusted)
{
    QDir().mkpath("bd");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "estranha");
        db.setDatabaseName(Arquivo());
        ASSERT_TRUE(db.open());
        {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("CREATE TABLE Dados_Usinas (Usina TEXT, Outra TEXT)"));
            ASSERT_TRUE(q.exec("INSERT INTO Dados_Usinas VALUES ('U', 'x')"));
            ASSERT_TRUE(q.exec("CREATE TABLE Vazoes_Naturais (Usina TEXT, Data TEXT)"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("estranha");
    }
    COstrelPs ps;
    CDados1Page* p1 = ps.Pagina1(0);
    p1->Nome->setText("U");
    p1->VolumeTotal->setText("7");
    p1->ImportarDados(Arquivo());  // the row exists; its missing columns read as empty
    EXPECT_TRUE(mensagens.isEmpty());
    EXPECT_EQ(p1->VolumeTotal->text(), QString());
    p1->VolumeTotal->setText("7");
    p1->SalvarDados(Arquivo());
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("Erro ao processar a atualização: ")));
    mensagens.clear();
    Pagina2(ps, "U", 1, 2000, 12, 2000);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("Erro: ")));
    EXPECT_EQ(Linha(ps.Pagina2(0)->Vazoes, 1), QStringList(12, "0"));
}

// The plant database is opened by SQLite through the watched open: a pipe
// there is refused naming the file and what it is, never waited on.
TEST(BancoUsinas, APipeNamedAsTheDatabaseIsRefusedByWhatItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("usinas.mdb");
    // Creates a named pipe with owner read and write permissions at the database path.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString mensagem;
    // The constructor must throw `EDatabaseError`. If it returns, the test fails with "opened".
    try {
        TBancoUsinas banco(fifo);
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        mensagem = e.Mensagem();
    }
    // The message names the path and says what kind of file it is.
    EXPECT_EQ(mensagem.toStdString(),
              QStringLiteral("Não foi possível abrir o banco de dados \"%1\": é um pipe nomeado (FIFO), não um arquivo "
                             "comum")
                  .arg(fifo)
                  .toStdString());
}
