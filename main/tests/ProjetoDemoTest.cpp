// The demonstration project end to end: generated from the real Carinhanha
// reaches, opened as the program opens a project, traced upstream from the
// outlet and from inner reaches; each drainage area is checked against the
// data's own area upstream of the reach (nuareamont).
#include "torvelin/Demo.h"
#include "torvelin/Grafico1.h"
#include "torvelin/Sequencia.h"
#include "torvelin/Montante.h"
#include "torvelin/PontosInteresse.h"
#include "torvelin/Projeto.h"
#include "torvelin/ProjetoDialogos.h"
#include "torvelin/dtmPersistencia.h"

#include "halvium/Seta.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tuple>

namespace {

// Builds the path to the carinhanha reach data from the BASIN_TEST_DATA macro by climbing three
// folders above it; the demo is generated from this folder.
QString PastaCarinhanha()
{
    return QStringLiteral(BASIN_TEST_DATA "/../../../data/carinhanha");
}

// The demo project is generated once per suite into one temporary folder that every test reuses,
// while each test gets its own DAO, map, upstream tracer and project. Because projeto is declared
// last it is destroyed first, before the members it points to.
class ProjetoDemoTest : public ::testing::Test {
protected:
    // If the temporary folder is not valid the assertion returns before GerarDemo runs, so the
    // tests that follow find no demo files.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        GerarDemo(dir->path(), PastaCarinhanha());
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the generated demo folder. The pointer is reset so a
        // later suite setup starts from null.
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        // The locate test compares screen positions of the arrow, and those positions depend on
        // the map having a drawing area.
        mapa.resize(800, 600);
        // The project only keeps pointers to the fixture's DAO and tracer, so these are set before
        // the layers are connected to the map.
        projeto.DAO = &dao;
        projeto.PastaPrograma = dir->path();
        projeto.Montante = &montante;
        projeto.ConectarCamadas(&mapa);
    }
    static QTemporaryDir* dir;
    TdtmDAO dao;
    TGis mapa;
    TMontante montante;
    TProjeto projeto;
};
QTemporaryDir* ProjetoDemoTest::dir = nullptr;

// Reads a named attribute of a map object as text, trims it and converts it with StrToFloatPonto.
// The tests use it for the nuareamont and NUAREACONT fields of the reaches.
double Numero(const TGISObjeto* o, const char* campo)
{
    return double(StrToFloatPonto(o->Informacoes.ObterValorCampoPorNome(QString::fromLatin1(campo)).trimmed()));
}

TEST_F(ProjetoDemoTest, OpensAndTracesAgainstTheDataOwnAreas)
{
    projeto.Abrir(dir->filePath("Dados/Demo.fxh"));
    EXPECT_TRUE(projeto.ErroLeitura.isEmpty()) << projeto.ErroLeitura.toStdString();
    TGISCamada* hidro = mapa.ObterCamada("Hidrografia");
    ASSERT_NE(hidro, nullptr);
    // The demo's hydrography holds 791 reaches; the sample indices and the count of traced reaches
    // below rely on that size.
    ASSERT_EQ(hidro->Objetos.Count(), 791);
    EXPECT_EQ(projeto.Cartas.size(), 1);
    // Background layer first, then the point layers.
    EXPECT_EQ(mapa.Camadas()[0], hidro);
    EXPECT_GT(projeto.Camada(cpClimatologicas)->Objetos.Count(), 0);
    EXPECT_GT(projeto.Camada(cpFluviometricas)->Objetos.Count(), 0);
    // Only the gas line features with codes 1, 2 and 5 reach the layer, so the count is three.
    EXPECT_EQ(projeto.Camada(cpGasoduto)->Objetos.Count(), 3);  // codes 1, 2, 5
    EXPECT_EQ(projeto.Camada(cpReservatorios)->Objetos.Count(), 1);
    EXPECT_GT(projeto.Camada(cpCaptacoes)->Objetos.Count(), 0);

    // The outlet: the reach with the largest area upstream; two inner reaches
    // of middling area.
    std::vector<TGISObjeto*> ordem(hidro->Objetos.begin(), hidro->Objetos.end());
    // Sorting by area upstream in descending order puts the outlet at ordem[0]. Positions 40 and
    // 200 then give inner reaches whose areas get smaller in that order.
    std::sort(ordem.begin(), ordem.end(),
              [](TGISObjeto* a, TGISObjeto* b) { return Numero(a, "nuareamont") > Numero(b, "nuareamont"); });
    const std::vector<TGISObjeto*> clicados = {ordem[0], ordem[40], ordem[200]};
    // Checks that the two inner picks really differ in area, so the test traces three distinct
    // cases and not one case twice.
    ASSERT_GT(Numero(ordem[40], "nuareamont"), Numero(ordem[200], "nuareamont"));
    for (TGISObjeto* r : clicados) {
        auto* linha = dynamic_cast<TGISLinha*>(r);
        ASSERT_NE(linha, nullptr);
        const double mont = Numero(r, "nuareamont");
        // The contributing area of the reach alone is divided by 1e6 to bring it onto the scale of
        // nuareamont.
        const double cont = Numero(r, "NUAREACONT") / 1e6;
        const int n = linha->Partes[0]->Count();
        // The start values lie outside any possible area, so the first reading replaces both of
        // them.
        double maior = -1, menor = 1e300;
        // Traces from the first, middle and last vertex of the reach's first part. With a single
        // vertex all three indices are 0.
        for (int i : {0, n / 2, n - 1}) {
            ASSERT_TRUE(montante.Executar(linha->ObterPonto(0, i), r, {hidro}));
            // A trace from inside a reach counts only part of that reach. For mont 100 and cont 5
            // the area must therefore fall between 94.99 and 100.01.
            EXPECT_GE(montante.AreaDrenagem, mont - cont - 0.01);
            EXPECT_LE(montante.AreaDrenagem, mont + 0.01);
            maior = std::max(maior, montante.AreaDrenagem);
            menor = std::min(menor, montante.AreaDrenagem);
        }
        // At the reach's mouth the whole reach counts (s = 1), at its head none of it.
        EXPECT_NEAR(maior, mont, 0.01) << r->Informacoes.ObterValorCampoPorNome("COBACIA").toStdString();
        // The smallest of the three readings comes from the reach's head, where only the area
        // above it (mont minus cont) drains.
        EXPECT_NEAR(menor, mont - cont, 0.01);
        EXPECT_GT(montante.CompRio, 0.0);
        EXPECT_GT(montante.DensidadeDrenagem, 0.0);
    }
    // Stations of the flow layer get a reach within 2 nautical miles after the outlet trace.
    ASSERT_TRUE(montante.Executar(dynamic_cast<TGISLinha*>(ordem[0])->ObterPonto(0, 0), ordem[0], {hidro}));
    // The outlet trace is repeated from vertex 0 so that Trechos holds nearly the whole network:
    // more than 700 of the 791 reaches.
    EXPECT_GT(montante.Trechos.size(), 700u);
    // The callback writes each station's assigned reach through the DAO. It must be set before
    // AssociarPontosTrechos runs, and the loop below then reads the "Trecho Rio" field back from
    // each object.
    montante.GravarTrechoRio = [&](TGISObjeto* o) { dao.AtribuirTrechoRio(*o); };
    montante.AssociarPontosTrechos(projeto.Camada(cpFluviometricas), 2.0);
    for (TGISObjeto* o : projeto.Camada(cpFluviometricas)->Objetos)
        EXPECT_FALSE(o->Informacoes.ObterValorCampoPorNome("Trecho Rio").isEmpty());

    // An arrangement saved and read back; the project file keeps everything.
    projeto.SalvarArranjo("Demo 1", &montante);
    // Saving must register the arrangement by name in the project.
    EXPECT_TRUE(projeto.ExisteArranjo("Demo 1"));
    // An arrangement name that climbs out of the data folder is refused with an exception.
    EXPECT_THROW(projeto.SalvarArranjo("../fora", &montante), Exception);
    // Copies of the charts and the database path are taken before the project is reopened, so the
    // comparison shows that the project file itself kept them.
    const QList<TCarta> cartas = projeto.Cartas;
    const QString banco = projeto.CaminhoBanco;
    projeto.Abrir(dir->filePath("Dados/Demo.fxh"));
    EXPECT_EQ(projeto.Cartas, cartas);
    EXPECT_EQ(projeto.CaminhoBanco, banco);
    EXPECT_EQ(projeto.Arranjos, QStringList{"Demo 1"});
    projeto.AbrirArranjo("Demo 1", &montante);
    // Opening the arrangement must not change the layer order: the hydrography layer stays first.
    EXPECT_EQ(mapa.ObterCamada("Hidrografia"), mapa.Camadas()[0]);
}

TEST_F(ProjetoDemoTest, StationSeriesOnlyForGaugesAndBadStoredDatesAreReported)
{
    projeto.Abrir(dir->filePath("Dados/Demo.fxh"));
    TForm2 janela(nullptr, &dao);
    projeto.JanelaSeries = &janela;
    QStringList erros;
    projeto.MostrarErro = [&](const QString& t) { erros << t; };
    // Returns null for an empty layer, so the ASSERT_NE below fails instead of dereferencing a
    // missing object.
    auto primeiro = [this](TCamadaPonto c) {
        return projeto.Camada(c)->Objetos.Count() ? projeto.Camada(c)->Objetos[0] : nullptr;
    };

    // Which clicked objects have series: flow stations and rain gauges only.
    const struct {
        // Each case pairs a point layer with whether a click on its first object should load
        // series and show the window.
        TCamadaPonto camada;
        bool series;
    } casos[] = {{cpFluviometricas, true}, {cpPluviometricas, true}, {cpClimatologicas, false},
                 {cpReservatorios, false}, {cpAmostraAgua, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(TProjeto::NomeCamada(c.camada).toStdString());
        TGISObjeto* o = primeiro(c.camada);
        ASSERT_NE(o, nullptr);
        TSeqList lista;
        EXPECT_EQ(projeto.CarregarSeriesEstacao(o, lista), c.series);
        EXPECT_EQ(lista.Count() > 1, c.series);
        if (c.series)
            EXPECT_EQ(lista.ObterItem(0)->Nome, o->Informacoes.ObterValorCampoPorNome("ID").trimmed());
        projeto.MostrarSeriesEstacao(o);
        // The window opens only for layers that have series. It is closed after each case so the
        // next case starts hidden.
        EXPECT_EQ(janela.isVisible(), c.series);
        janela.close();
    }
    TSeqList lista;
    // A null object loads nothing and reports false rather than an error; the check that follows
    // confirms that no message was raised by any case.
    EXPECT_FALSE(projeto.CarregarSeriesEstacao(nullptr, lista));
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();

    // A stored date that cannot be read: a message, no window, nothing lost.
    TGISObjeto* estacao = primeiro(cpFluviometricas);
    const QString codigo = estacao->Informacoes.ObterValorCampoPorNome("ID").trimmed();
    const qint64 antes = LerInteiro(dao.Conexao().ValorUnico("SELECT count(*) FROM Vazoes"));
    // Inserts a flow record with month 13 and day 45 under an ID of 999999, bound to the station's
    // numeric code, so that loading this station's series hits a date that cannot be parsed.
    dao.Conexao().ExecutarComando("INSERT INTO Vazoes (RegistroID, EstacaoCodigo, Data, Media, Removido)"
                                  " VALUES (999999, ?, '1990-13-45', 1.0, 0)",
                                  {codigo.toLongLong()});
    projeto.MostrarSeriesEstacao(estacao);
    // The bad date yields exactly one message through MostrarErro, and the series window stays
    // hidden.
    EXPECT_EQ(erros.size(), 1);
    EXPECT_FALSE(janela.isVisible());
    // The row is removed and the count checked because the demo database is shared by every test
    // in the suite.
    dao.Conexao().ExecutarComando("DELETE FROM Vazoes WHERE RegistroID = 999999");
    EXPECT_EQ(LerInteiro(dao.Conexao().ValorUnico("SELECT count(*) FROM Vazoes")), antes);
    projeto.Fechar();
    // Closing the project must detach the series window from its sequences.
    EXPECT_EQ(janela.Sequencias, nullptr);
}

TEST_F(ProjetoDemoTest, LocateOnAReachPutsTheArrowOnThePoint)
{
    projeto.Abrir(dir->filePath("Dados/Demo.fxh"));
    TGISCamada* hidro = mapa.ObterCamada("Hidrografia");
    ASSERT_NE(hidro, nullptr);
    // Labelling and drawing the map first gives it a projection and labels before the dialog looks
    // up reaches.
    mapa.Rotulos.append("COBACIA");  // as the main window labels the reaches
    mapa.FitToWindow();
    mapa.Desenhar();
    TLocalizarTrecho dlg;
    // Any message raised by the dialog, such as a point not found, fails the test.
    dlg.Mensagem = [](TMsgDlgType, const QString& m) { ADD_FAILURE() << m.toStdString(); };
    dlg.AtribuirGis(&mapa);
    // Sets a comma as the decimal separator while sep lives, matching the comma-typed coordinates
    // below.
    TSeparadorDecimalTemporario sep(QChar(','));
    // Points along three reaches read from the shapefile (their Posicao is
    // (0, 0)), typed in decimal degrees with a comma.
    for (int k : {0, 150, 400}) {
        auto* linha = dynamic_cast<TGISLinha*>(hidro->Objetos[k]);
        ASSERT_NE(linha, nullptr);
        const TGISPosicao p = linha->ObterPonto(0, linha->Partes[0]->Count() / 2);
        // Dividing by 3600 turns the stored coordinate into decimal degrees. For example, -48600
        // becomes "-13,500000" once the dot is replaced by a comma.
        dlg.edLat->setText(QString::number(p.Lat / 3600.0, 'f', 6).replace('.', ','));
        dlg.EdLong->setText(QString::number(p.Long / 3600.0, 'f', 6).replace('.', ','));
        ASSERT_TRUE(dlg.btnOkClick());
        // The expected arrow position is the same vertex converted to screen coordinates by the
        // map's projection.
        const TPoint tela = mapa.Projecao()->MundoParaTela(p);
        EXPECT_NE(mapa.ObjetoSelecionado(), nullptr) << k;
        EXPECT_TRUE(mapa.Seta()->Visivel()) << k;
        EXPECT_EQ(mapa.Seta()->ObterPosicao(), tela) << k;
        // It stays there when the map is drawn again.
        mapa.Desenhar();
        EXPECT_EQ(mapa.Seta()->ObterPosicao(), tela) << k;
    }
    // Another selection gives the arrow back to the selected object.
    auto* ponto = projeto.Camada(cpFluviometricas)->Objetos[0];
    // Selecting a station moves the arrow from the located reach point onto the station's own
    // position.
    mapa.SelecionarObjeto(ponto);
    EXPECT_EQ(mapa.Seta()->ObterPosicao(), mapa.Projecao()->MundoParaTela(ponto->Posicao()));
    // Closing the dialog hides the arrow.
    dlg.FormClose();
    EXPECT_FALSE(mapa.Seta()->Visivel());
}

// A project file that cannot be read: the opening ends as for a missing file
// (the point layers on the map, no background layer) and the caller gets an
// error naming the file and the reason. A layer whose file does not exist,
// or a file without the project's root, opens without an error.
TEST_F(ProjetoDemoTest, UnreadableProjectFileReachesTheCallerWithItsNameAndReason)
{
    // Bad project files are written to a separate temporary folder so that the shared demo folder
    // is left untouched.
    QTemporaryDir outro;
    ASSERT_TRUE(outro.isValid());
    // The shared start of the valid files: a Latin-1 XML declaration and the Quelvo root, with
    // CRLF line ends.
    const QByteArray inicio = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Quelvo>\r\n";
    // Each case gives a file name, its bytes and a piece of the expected error reason.
    const struct {
        const char* nome;
        QByteArray texto;
        const char* motivo;  // a part of the reason; empty: it opens
    } casos[] = {
        {"tags.fxh", inicio + "<Camada Nome=\"Hidrografia\" Arquivo=\".\\Dados\\Hidrografia.shp\">\r\n</Quelvo>\r\n",
         "linha 4"},
        {"lixo.fxh", QByteArray("\x00\x01PK\x03\x04 binario", 14), "XML inválido"},
        {"doctype.fxh", "<?xml version=\"1.0\"?>\r\n<!DOCTYPE Quelvo [<!ENTITY x \"y\">]>\r\n<Quelvo />\r\n", "DOCTYPE"},
        {"semcamada.fxh", inicio + "<Camada Nome=\"Rios\" Arquivo=\".\\Dados\\NaoExiste.shp\" Cor=\"$FF0000\" "
                                   "Visivel=\"True\" />\r\n</Quelvo>\r\n", ""},
        {"outraraiz.fxh", "<?xml version=\"1.0\"?>\r\n<Projeto><Camada /></Projeto>\r\n", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The demo is reopened first so that the hydrography layer is present, which lets the
        // assertions after the bad open show that the layer was removed.
        projeto.Abrir(dir->filePath("Dados/Demo.fxh"));
        ASSERT_NE(mapa.ObterCamada("Hidrografia"), nullptr);
        const QString arquivo = outro.filePath(QString::fromLatin1(c.nome));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.texto);
        f.close();
        QString erro;
        try {
            // Errors reach the test only as Exception. A file that opens leaves erro empty.
            projeto.Abrir(arquivo);
        } catch (const Exception& e) {
            erro = e.Mensagem();
        }
        if (*c.motivo) {
            EXPECT_TRUE(erro.contains(QStringLiteral("\"%1\"").arg(arquivo))) << erro.toStdString();
            EXPECT_TRUE(erro.contains(QString::fromUtf8(c.motivo))) << erro.toStdString();
        } else {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        }
        EXPECT_TRUE(projeto.Cartas.isEmpty());
        EXPECT_EQ(mapa.ObterCamada("Hidrografia"), nullptr);
        // Only the point layers remain on the map, one for each value before cpTotal.
        EXPECT_EQ(mapa.Camadas().Count(), int(cpTotal));
        // The failed path is still recorded as the project file.
        EXPECT_EQ(projeto.ArquivoProjeto, arquivo);
    }
}

// A project path that names no plain file (a folder, a pipe, a link to
// nothing) or a file past the bounds of a project file opens as a missing
// project does, and the caller gets an error that names it and says why; no
// arrangement is saved over it. An arrangement file that is a folder or a
// pipe is refused by name as well; a pipe is never waited on.
TEST_F(ProjetoDemoTest, PathsThatAreNoProjectFileAreRefusedByName)
{
    QTemporaryDir outro;
    ASSERT_TRUE(outro.isValid());
    // Creates a folder, a named pipe and a link whose target is never created, each named like a
    // project file.
    ASSERT_TRUE(QDir(outro.path()).mkdir("pasta.fxh"));
    ASSERT_EQ(mkfifo(QFile::encodeName(outro.filePath("fifo.fxh")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(outro.filePath("sumiu.fxh"), outro.filePath("link.fxh")));
    {
        // One Camada element gets 100000 attributes, far beyond the 32 the error text names.
        QByteArray muitos = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Quelvo>\r\n<Camada";
        for (int i = 0; i < 100000; ++i)
            muitos += " a" + QByteArray::number(i) + "=\"1\"";
        QFile f(outro.filePath("atributos.fxh"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(muitos + " />\r\n</Quelvo>\r\n");
    }
    const struct {
        const char* nome;
        const char* motivo;
    } casos[] = {
        {"pasta.fxh", "é uma pasta"},
        {"fifo.fxh", "é um pipe nomeado (FIFO)"},
        {"link.fxh", "é um link simbólico"},
        {"atributos.fxh", "mais de 32 atributos"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        projeto.Abrir(dir->filePath("Dados/Demo.fxh"));
        ASSERT_NE(mapa.ObterCamada("Hidrografia"), nullptr);
        const QString arquivo = outro.filePath(QString::fromLatin1(c.nome));
        QString erro;
        try {
            projeto.Abrir(arquivo);
        } catch (const Exception& e) {
            erro = e.Mensagem();
        }
        // Every refusal uses the same opening phrase with the quoted path, followed by the reason
        // for that kind of path.
        EXPECT_TRUE(erro.contains(QStringLiteral("O projeto \"%1\" não pôde ser aberto").arg(arquivo)))
            << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.motivo))) << erro.toStdString();
        EXPECT_TRUE(projeto.Cartas.isEmpty());
        EXPECT_EQ(mapa.ObterCamada("Hidrografia"), nullptr);
        EXPECT_EQ(mapa.Camadas().Count(), int(cpTotal));
        // With no project open, saving an arrangement throws, and no Sobre ele.mnt file appears in
        // the demo's data folder.
        EXPECT_THROW(projeto.SalvarArranjo("Sobre ele", &montante), Exception);
        EXPECT_FALSE(QFileInfo::exists(dir->filePath("Dados/Sobre ele.mnt")));
    }
    // The refused paths are left as they were: the folder is still a folder, the pipe is still not
    // a regular file, and the link still exists.
    EXPECT_TRUE(QFileInfo(outro.filePath("pasta.fxh")).isDir());
    EXPECT_FALSE(QFileInfo(outro.filePath("fifo.fxh")).isFile());
    EXPECT_TRUE(QFileInfo(outro.filePath("link.fxh")).isSymLink());

    projeto.Abrir(dir->filePath("Dados/Demo.fxh"));
    // The arrangement named Pasta is looked up as Dados/Pasta.mnt, and Fifo as Dados/Fifo.mnt;
    // here these paths are a folder and a pipe.
    const QString pasta = dir->filePath("Dados/Pasta.mnt"), fifo = dir->filePath("Dados/Fifo.mnt");
    ASSERT_TRUE(QDir().mkdir(pasta));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Each tuple holds the arrangement name, the path it maps to and the reason expected in the
    // error.
    for (const auto& [nome, arquivo, motivo] : {std::tuple{"Pasta", pasta, "é uma pasta"},
                                                std::tuple{"Fifo", fifo, "é um pipe nomeado (FIFO)"}}) {
        SCOPED_TRACE(nome);
        QString erro;
        try {
            projeto.AbrirArranjo(QString::fromLatin1(nome), &montante);
        } catch (const Exception& e) {
            erro = e.Mensagem();
        }
        EXPECT_TRUE(erro.contains(QStringLiteral("\"%1\"").arg(arquivo))) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(motivo))) << erro.toStdString();
    }
    // Removes both entries so the shared demo folder keeps only what generation produced.
    QDir().rmdir(pasta);
    QFile::remove(fifo);
}

TEST_F(ProjetoDemoTest, SelectionDialogListsTheDemo)
{
    // The dialog lists the projects under the program folder, and picking Demo returns the full
    // path of its .fxh file.
    TfrmSelecaoProjeto f(nullptr, dir->path());
    ASSERT_GE(f.cbxProjetos->count(), 1);
    EXPECT_EQ(f.cbxProjetos->itemText(0), "Demo");
    f.cbxProjetos->setCurrentIndex(0);
    EXPECT_EQ(f.Selecionar(), QDir(dir->path()).filePath("Dados/Demo.fxh"));
}

TEST_F(ProjetoDemoTest, CompanionStartFailureIsShown)
{
    QTemporaryDir semProgramas;
    // An empty folder for executables means that no companion program can be found, so starting
    // Vimbrel reports one message that names it.
    projeto.PastaExecutaveis = semProgramas.path();
    QStringList mensagens;
    projeto.MostrarErro = [&](const QString& m) { mensagens << m; };
    projeto.CaminhoBancoVimbrel = dir->filePath("db/vimbrel.mdb");
    projeto.ExecutarVimbrel();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].contains("Vimbrel")) << mensagens[0].toStdString();
}

namespace {
// An executable shell script that writes `marca` into its working folder.
void Script(const QString& arquivo, const QString& marca)
{
    // The marker path is absolute and quoted in single quotes inside the script, and the
    // owner-only permissions make the file runnable.
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\necho x > '" + marca + "'\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
}  // namespace

TEST(ProjetoProgramasTest, CompanionProgramsStartOnlyFromTheProgramFolder)
{
    // A project folder whose database folders carry executables named as the
    // companion programs; the program folder holds the real ones.
    QTemporaryDir d;
    // Copies with the exact companion names are placed in projeto/db and projeto, and they write
    // to plantados. The program folder holds lowercase-named copies that write to reais, so the
    // markers show which copy ran.
    ASSERT_TRUE(QDir(d.path()).mkpath("projeto/db"));
    ASSERT_TRUE(QDir(d.path()).mkpath("programa"));
    const QString plantados = d.filePath("plantados");
    const QString reais = d.filePath("reais");
    ASSERT_TRUE(QDir(d.path()).mkpath("plantados"));
    ASSERT_TRUE(QDir(d.path()).mkpath("reais"));
    for (const char* nome : {"Vimbrel", "Kestwin", "Dolmir"}) {
        const QString n = QString::fromLatin1(nome);
        Script(d.filePath("projeto/db/" + n), plantados + "/" + n);
        Script(d.filePath("projeto/" + n), plantados + "/" + n);
        Script(d.filePath("programa/" + n.toLower()), reais + "/" + n);
    }
    TProjeto projeto;
    projeto.PastaExecutaveis = d.filePath("programa");
    QStringList mensagens;
    projeto.MostrarErro = [&](const QString& m) { mensagens << m; };
    projeto.CaminhoBancoVimbrel = d.filePath("projeto/db/vimbrel.mdb");
    // The Kestwin database path is joined with a backslash, as a Windows-style project would store
    // it.
    projeto.CaminhoBancoKestwin = d.filePath("projeto/db") + "\\kestwin.mdb";
    projeto.CaminhoBancoDolmir = d.filePath("projeto/db/dolmir.mdb");
    projeto.ExecutarVimbrel();
    projeto.ExecutarKestwin();
    projeto.ExecutarDolmir();
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join("; ").toStdString();
    QElapsedTimer relogio;
    relogio.start();
    // The programs start without the caller waiting, so the test polls every 20 ms for up to 60
    // seconds until all three markers appear.
    while (QDir(reais).entryList(QDir::Files).size() < 3 && relogio.elapsed() < 60000)
        QThread::msleep(20);
    EXPECT_EQ(QDir(reais).entryList(QDir::Files), (QStringList{"Dolmir", "Kestwin", "Vimbrel"}));
    // The extra wait gives any copy from the project folders time to write its marker before the
    // test checks that none did.
    QThread::msleep(200);
    EXPECT_TRUE(QDir(plantados).entryList(QDir::Files).isEmpty());
}

TEST(ProjetoCategoriasTest, OrderAndColours)
{
    TGISCamada c("X");
    for (const char* v : {"3", "10", "2", "-1", "", "3", "alto", " baixo "}) {
        auto* p = new TGISPonto;
        // The object with an empty value first gets "x" and then a second, empty classe field.
        p->Informacoes.Adicionar("classe", QString::fromLatin1(v).isEmpty() ? QString("x") : QString::fromLatin1(v));
        if (QString::fromLatin1(v).isEmpty())
            p->Informacoes.Adicionar("classe", "");
        c.Objetos.Add(p);
    }
    QStringList l;
    TProjeto::ListarCategorias(c, "classe", l);
    // Numeric values come first in numeric order, then words; the duplicate 3 appears once, "
    // baixo " is trimmed, and "-1" and the blank entry are absent.
    EXPECT_EQ(l, (QStringList{"2", "3", "10", "alto", "baixo"}));
    TCarta carta;
    // The colour packs red 200, green 100 and blue 50 into the low, middle and high bytes.
    carta.Cor = 200 | (100 << 8) | (50 << 16);
    const QStringList tres{"2", "3", "10"};
    const QVector<TColor> cores = TProjeto::CalcularCoresDegrade(carta, tres);
    ASSERT_EQ(cores.size(), 3);
    EXPECT_EQ(cores[2], 200 | (100 << 8) | (50 << 16));
    // Each step down the gradient subtracts 66 from every channel, with zero as the floor:
    // 200→134→68, 100→34→0, and blue falls to 0 at the first step.
    EXPECT_EQ(cores[1], 134 | (34 << 8));
    EXPECT_EQ(cores[0], 68);
    carta.Nome = QStringLiteral("Reservatórios");
    // A chart named Reservatórios gets the system button colour instead of the gradient.
    EXPECT_EQ(TProjeto::CalcularCoresDegrade(carta, tres)[2], Cor::BotaoSistema);
    QStringList muitas;
    for (int i = 0; i < 150; ++i)
        muitas << QString::number(i);
    // With 150 categories there is still one colour per category.
    EXPECT_EQ(TProjeto::CalcularCoresDegrade(carta, muitas).size(), 150);
}

TEST(ProjetoProgramasTest, FolderAndNameWithoutCase)
{
    QTemporaryDir d;
    ASSERT_TRUE(QDir(d.path()).mkpath("sim/db"));
    QFile f(d.filePath("sim/KESTWIN"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The working folder is taken from the database path up to its last backslash, and the suffix
    // is appended after a slash.
    EXPECT_EQ(TProjeto::PastaTrabalho(d.filePath("sim/db") + "\\kestwin.mdb", "../"), d.filePath("sim/db") + "/../");
    // The program name matches a file name in any letter case, but only in the folder given; the
    // db subfolder and an empty folder give nothing.
    EXPECT_EQ(TProjeto::LocalizarPrograma(d.filePath("sim"), "Kestwin"), d.filePath("sim/KESTWIN"));
    EXPECT_TRUE(TProjeto::LocalizarPrograma(d.filePath("sim/db"), "Kestwin").isEmpty());
    EXPECT_TRUE(TProjeto::LocalizarPrograma(QString(), "Kestwin").isEmpty());
    // A bare database name has no working folder of its own.
    EXPECT_TRUE(TProjeto::PastaTrabalho("vimbrel.mdb", "").isEmpty());
}

} // namespace
