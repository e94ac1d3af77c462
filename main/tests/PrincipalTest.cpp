// The main window: start-up on the demonstration basin, the upstream query
// by a click, the position labels, the layer bar and the dispatch of every
// menu item and command button.
#include "torvelin/Principal.h"
#include "torvelin/ArquivoProjeto.h"
#include "torvelin/DialogosProjeto.h"
#include "torvelin/CFGEstimativas.h"
#include "torvelin/EvaporacaoLiquida.h"
#include "torvelin/Exportar.h"
#include "torvelin/Grafico1.h"
#include "torvelin/Normais.h"
#include "torvelin/Sincronizacao.h"
#include "torvelin/ProjetoDialogos.h"
#include "halvium/Cores.h"

#include "EntradasHostis.h"

#include "halvium/VisualizadorInformacoesXML.h"
#include <QLabel>
#include "merrowin/Numeros.h"
#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"
#include "torvelin/Demo.h"
#include "torvelin/Dialogos.h"
#include "torvelin/Montante.h"
#include "torvelin/PontosInteresse.h"
#include "torvelin/Projeto.h"
#include "torvelin/dtmPersistencia.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QApplication>
#include <QScreen>
#include <cstdlib>
#include <QDialog>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QComboBox>

#include <QMenu>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QtCharts/QChartView>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QLineSeries>
#include "torvelin/Sequencia.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The forms of the program on a demonstration basin written into a
// temporary folder, started as the program starts them.
class Programa {
public:
    // `maximizada`: shown as the program shows it, on the whole screen.
    explicit Programa(bool maximizada = false)
    {
        TTelaSplash::IntervaloMs = maximizada ? 4000 : 100;
        GerarDemo(dir.path(), QStringLiteral(BASIN_TEST_DATA "/../../../data/carinhanha"));
        anterior = QDir::currentPath();
        QDir::setCurrent(dir.path());
        form = CriarFormularios();
        form->PastaDados = dir.filePath("Dados");
        form->Projeto()->PastaPrograma = dir.path();
        // No companion program is ever started by a test: their folder is empty.
        QDir(dir.path()).mkpath("programas");
        form->Projeto()->PastaExecutaveis = dir.filePath("programas");
        form->MostrarErro = [this](const QString& t) { erros << t; };
        form->AbrirExterno = [this](const QString& p, const QString& a) { aberturas << p + a; };
        if (maximizada) {
            form->MostrarMaximizada();
        } else {
            form->resize(1000, 700);
            form->show();
        }
    }
    ~Programa()
    {
        // A splash window shown by "Sobre" has no owner: it goes with the test.
        delete TelaSplash.data();
        DestruirFormularios();
        QDir::setCurrent(anterior);
        TTelaSplash::IntervaloMs = 4000;
    }
    // Waits for the first splash window to go (the project opens then).
    bool EsperarProjeto()
    {
        if (!TelaSplash)
            return true;
        QSignalSpy fim(TelaSplash.data(), &QObject::destroyed);
        return fim.wait(int(LimiteSemTravar(10000)));
    }

    QTemporaryDir dir;
    QString anterior;
    TForm1* form = nullptr;
    QStringList erros, aberturas;
};

// Counts the clicks the map passes on to its listeners.
struct TContadorCliques : IGISMouseEvent {
    int Cliques = 0;
    void GISMouseClick(const TPoint&) override { ++Cliques; }
    void GISMouseDblClick(const TPoint&) override {}
    void GISMouseMove(const TPoint&) override {}
    void GISMouseUp(const TPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override {}
    void GISMouseDown(const TPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override {}
    void GISPaint() override {}
    void GISSelecionou(TGISObjeto*) override {}
    void GisMouseLeave() override {}
};

// Where an object of a layer is drawn on the map (the layer made visible).
std::pair<TGISObjeto*, QPoint> ObjetoNaTela(TForm1* form, TGISCamada* camada, const QString& id = QString())
{
    camada->Visivel = true;
    form->Gis1->Desenhar();
    for (int y = 0; y < form->Gis1->height(); y += 2)
        for (int x = 0; x < form->Gis1->width(); x += 2) {
            TGISObjeto* o = form->Gis1->ObterObjeto(TPoint{x, y});
            if (o && camada->Objetos.IndexOf(o) >= 0
                && (id.isEmpty() || o->Informacoes.ObterValorCampoPorNome("ID").trimmed() == id))
                return {o, QPoint(x, y)};
        }
    return {nullptr, QPoint()};
}

int PixelsColoridos(const QImage& img, const QColor& fundo)
{
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            n += img.pixelColor(x, y) != fundo;
    return n;
}

}  // namespace

TEST(Principal, PositionLabels)
{
    TSeparadorDecimalTemporario sep(QChar(','));
    const int lat = -(22 * 3600 + 45 * 60 + 30);
    const int lon = -(44 * 3600 + 5 * 60 + 6);
    EXPECT_EQ(TextoPosicaoGraus(lat, lon), "22 º 45 ' 30 '' S : 044 º 05 ' 06 '' W  ");
    EXPECT_EQ(TextoPosicaoDecimal(lat, lon), "-22,76:-44,09 ");
}

// The layer bar wider than the window: its "»" button lists the layer
// buttons that do not fit, and choosing one acts as its button.
TEST(Principal, LayerButtonsThatDoNotFitAreReachedThroughTheBarsMoreButton)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    p.form->resize(700, 600);
    QApplication::processEvents();
    auto* mais = p.form->ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(mais, nullptr);
    ASSERT_TRUE(mais->isVisible());
    QStringList foraDaBarra;
    QToolButton* escondido = nullptr;
    for (QToolButton* b : p.form->BotoesCamadas())
        if (b->defaultAction()->isVisible() && b->isHidden()) {
            foraDaBarra << b->text();
            escondido = escondido ? escondido : b;
        }
    ASSERT_FALSE(foraDaBarra.isEmpty());
    TGISCamada* camada = p.form->Gis1->Camadas()[escondido->property("Tag").toInt()];
    const bool visivel = camada->Visivel;

    // The list pops up while the click runs: it is read and answered then.
    QStringList entradas;
    bool marcada = !escondido->isChecked();
    QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* primeira = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                entradas << a->text();
                primeira = primeira ? primeira : a;
            }
        if (primeira) {
            marcada = primeira->isChecked();
            menu->setActiveAction(primeira);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activePopupWidget())
            w->close();
    });
    guarda.start(int(LimiteSemTravar(5000)));
    mais->click();
    QApplication::processEvents();
    EXPECT_EQ(entradas, foraDaBarra);
    EXPECT_EQ(marcada, visivel);
    EXPECT_NE(camada->Visivel, visivel);
    EXPECT_EQ(escondido->isChecked(), camada->Visivel);
}

// On a 1024 x 768 screen the window fits: the command strip wraps instead of
// widening the window, and every command and the position read-out lie
// inside it, none over another.
TEST(Principal, FitsA1024By768ScreenWithEveryCommandAndThePositionInSight)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    const QSize minimo = p.form->minimumSizeHint().expandedTo(p.form->minimumSize());
    EXPECT_LE(minimo.width(), 1024);
    EXPECT_LE(minimo.height(), 700);
    for (const QSize tamanho : {QSize(1024, 700), QSize(800, 600)}) {
        SCOPED_TRACE(testing::Message() << tamanho.width() << " x " << tamanho.height());
        p.form->resize(tamanho);
        QApplication::processEvents();
        EXPECT_EQ(p.form->width(), tamanho.width());
        QList<QWidget*> faixa;
        for (QWidget* w : p.form->Panel2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden())
                faixa << w;
        faixa << p.form->lblPosicao << p.form->lblPosicaoReal;
        ASSERT_GE(faixa.size(), 12);
        for (QWidget* w : faixa) {
            SCOPED_TRACE(w->objectName().toStdString());
            const QRect r(w->mapTo(p.form, QPoint(0, 0)), w->size());
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(p.form->rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
            for (QWidget* outro : faixa) {
                if (outro != w && w->parentWidget() == outro->parentWidget()) {
                    EXPECT_FALSE(w->geometry().intersects(outro->geometry())) << outro->objectName().toStdString();
                }
            }
        }
        // The map keeps its room under the strip.
        EXPECT_GT(p.form->Gis1->height(), tamanho.height() / 2);
    }
}

TEST(Principal, StartUpOpensTheDemoWhenTheSplashDies)
{
    Programa p;
    ASSERT_TRUE(p.form->isVisible());
    EXPECT_EQ(p.form->windowTitle(), "Quelvo");
    ASSERT_TRUE(p.EsperarProjeto());
    TProjeto* projeto = p.form->Projeto();
    ASSERT_NE(p.form->Gis1->ObterCamada("Hidrografia"), nullptr) << p.erros.join("\n").toStdString() << p.form->Projeto()->Avisos.join("\n").toStdString() << p.form->Projeto()->ErroLeitura.toStdString();
    EXPECT_GT(p.form->Gis1->ObterCamada("Hidrografia")->Objetos.Count(), 100);
    int pontos = 0;
    for (int c = 0; c < cpTotal; ++c)
        if (projeto->Camada(TCamadaPonto(c)))
            pontos += projeto->Camada(TCamadaPonto(c))->Objetos.Count();
    EXPECT_GT(pontos, 0);
    EXPECT_TRUE(p.form->ToolBar1->isVisible());
    EXPECT_TRUE(p.form->BarradeCamadas1->isChecked());
    EXPECT_TRUE(p.form->Gis1->Rotulos.contains("COBACIA"));
    EXPECT_FALSE(p.form->Gis1->Rotulos.contains("COTRECHO"));
    EXPECT_TRUE(p.form->Panel5->isVisible());
    const QImage mapa = p.form->Gis1->grab().toImage();
    EXPECT_GT(PixelsColoridos(mapa, Qt::black), 200);
    EXPECT_TRUE(p.erros.isEmpty()) << p.erros.join("\n").toStdString() << p.form->Projeto()->Avisos.join("\n").toStdString() << p.form->Projeto()->ErroLeitura.toStdString();

    // A click in query mode on a reach traces it upstream.
    p.form->btnInterrogar->click();
    ASSERT_TRUE(p.form->ModoConsulta());
    TGISCamada* hidro = p.form->Gis1->ObterCamada("Hidrografia");
    QPoint alvo;
    for (int y = 0; y < p.form->Gis1->height() && alvo.isNull(); y += 3)
        for (int x = 0; x < p.form->Gis1->width() && alvo.isNull(); x += 3) {
            TGISObjeto* o = p.form->Gis1->ObterObjeto(TPoint{x, y});
            if (o && p.form->Gis1->Camadas().ObterCamadaPeloObjeto(o) == hidro)
                alvo = QPoint(x, y);
        }
    ASSERT_FALSE(alvo.isNull());
    // Holding the mouse still over a reach selects it. The pointer comes from
    // elsewhere, so a move reaches the map even when it already rested there.
    QTest::mouseMove(p.form->Gis1, QPoint(0, 0));
    QTest::mouseMove(p.form->Gis1, alvo);
    // The hover timer selects it a moment later; the bound only guards a hang.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form->Gis1->ObjetoSelecionado() != nullptr; }, 30000));
    EXPECT_EQ(p.form->Gis1->Camadas().ObterCamadaPeloObjeto(p.form->Gis1->ObjetoSelecionado()), hidro);
    EXPECT_NE(p.form->lblPosicao->text(), "0:0");
    p.form->Gis1->SelecionarObjeto(nullptr);
    // The panel holds the trace's measures while the area's message or the
    // equations window is open; once it closes, the clicked reach is
    // selected and the panel shows its attributes alone (as the guide says).
    QStringList painelDuranteVerificacao;
    auto* painel = p.form->VisualizadorInformacoesXML1;
    frmEquacoes->Mostrar = [&] { return painelDuranteVerificacao = painel->Informacoes(), 0; };
    frmEquacoes->Mensagem = [&](TMsgDlgType, const QString&) { painelDuranteVerificacao = painel->Informacoes(); };
    TContadorCliques contador;
    p.form->Gis1->RegistrarMouseEvent(&contador);
    QTest::mouseClick(p.form->Gis1, Qt::LeftButton, {}, alvo);
    p.form->Gis1->RemoverRegistroMouseEvent(&contador);
    EXPECT_EQ(contador.Cliques, 0);  // the query click goes no further
    EXPECT_GE(p.form->Montante()->Trechos.size(), 1u);
    ASSERT_NE(p.form->Gis1->ObjetoSelecionado(), nullptr);
    ASSERT_GE(painelDuranteVerificacao.size(), 3);
    EXPECT_TRUE(painelDuranteVerificacao[0].startsWith("AreaDrenagem="));
    EXPECT_TRUE(painelDuranteVerificacao[2].startsWith("DensidadeDrenagem="));
    EXPECT_EQ(p.form->Gis1->ObjetoSelecionado(), p.form->Montante()->Trecho);
    EXPECT_EQ(painel->Informacoes(), p.form->Gis1->ObjetoSelecionado()->Informacoes.Lista());
    EXPECT_TRUE(p.erros.isEmpty()) << p.erros.join("\n").toStdString() << p.form->Projeto()->Avisos.join("\n").toStdString() << p.form->Projeto()->ErroLeitura.toStdString();

    // "Limpar Seleção" clears the trace.
    p.form->btnLimpar->click();
    EXPECT_TRUE(p.form->Montante()->Trechos.empty());
}

namespace {

// Client points on the drawn lines of a layer, one a pixel along each segment.
std::vector<QPoint> PontosDasLinhas(TGis* gis, TGISCamada* camada)
{
    std::vector<QPoint> pontos;
    for (const TGISObjeto* o : camada->Objetos) {
        const auto* linha = dynamic_cast<const TGISLinha*>(o);
        if (!linha)
            continue;
        for (int parte = 0; parte < linha->Partes.Count(); ++parte)
            for (int i = 0; i + 1 < linha->Partes[parte]->Count(); ++i) {
                const TPoint a = gis->Projecao()->MundoParaTela(linha->ObterPonto(parte, i));
                const TPoint b = gis->Projecao()->MundoParaTela(linha->ObterPonto(parte, i + 1));
                const int n = std::max({std::abs(b.X - a.X), std::abs(b.Y - a.Y), 1});
                for (int k = 0; k <= n; ++k)
                    pontos.emplace_back(a.X + (b.X - a.X) * k / n, a.Y + (b.Y - a.Y) * k / n);
            }
    }
    return pontos;
}

}  // namespace

// In query mode a click on a pipeline drawn over a river traces the river's
// reach under the point; a click on the pipeline away from every reach traces
// nothing, says so and shows no area.
TEST(Principal, QueryClickTakesTheReachUnderAPipelineAndSaysWhenThereIsNone)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    TGis* gis = p.form->Gis1;
    TGISCamada* hidro = gis->ObterCamada("Hidrografia");
    TGISCamada* gasoduto = p.form->Projeto()->Camada(cpGasoduto);
    ASSERT_NE(hidro, nullptr);
    ASSERT_NE(gasoduto, nullptr);
    ASSERT_GT(gasoduto->Objetos.Count(), 0);
    gasoduto->Visivel = true;
    gis->Desenhar();

    // Points where the pipeline is the object on top: one with a reach
    // within the hit distance under it, one with none.
    QPoint comRio, semRio;
    TGISObjeto* rio = nullptr;
    for (const QPoint& q : PontosDasLinhas(gis, gasoduto)) {
        if (!gis->rect().adjusted(2, 2, -2, -2).contains(q))
            continue;
        TGISObjeto* topo = gis->ObterObjeto(TPoint{q.x(), q.y()});
        if (!topo || gasoduto->Objetos.IndexOf(topo) < 0)
            continue;
        TListaDeObjetos lista;
        gis->ObterListaDeObjetos(TPoint{q.x(), q.y()}, lista);
        const auto r = std::find_if(lista.begin(), lista.end(),
                                    [&](const TItemObjeto& i) { return hidro->Objetos.IndexOf(i.Objeto) >= 0; });
        if (r != lista.end() && !rio) {
            rio = r->Objeto;
            comRio = q;
        } else if (r == lista.end() && semRio.isNull()) {
            semRio = q;
        }
    }
    ASSERT_NE(rio, nullptr) << "no reach under the pipeline";
    ASSERT_FALSE(semRio.isNull()) << "the pipeline is everywhere over a reach";

    QStringList mensagens;
    int janelas = 0;
    frmEquacoes->Mensagem = [&](TMsgDlgType, const QString& m) { mensagens << m; };
    frmEquacoes->Mostrar = [&] { return ++janelas, 0; };
    p.form->btnInterrogar->click();
    ASSERT_TRUE(p.form->ModoConsulta());
    TMontante* montante = p.form->Montante();

    QTest::mouseClick(gis, Qt::LeftButton, {}, comRio);
    EXPECT_EQ(montante->Trecho, rio);
    ASSERT_FALSE(montante->Trechos.empty());
    EXPECT_EQ(montante->Trechos.front(), rio);
    EXPECT_GT(montante->AreaDrenagem, 0.0);
    EXPECT_FALSE(mensagens.contains("Ponto localizado fora da hidrografia"));
    EXPECT_EQ(gis->ObjetoSelecionado(), rio);

    // An arrangement saved with that trace replays it on the same reach,
    // not on the pipeline drawn above it.
    TProjeto* projeto = p.form->Projeto();
    projeto->SalvarArranjo("Sobre o gasoduto", montante);
    montante->Limpar();
    ASSERT_TRUE(montante->Trechos.empty());
    projeto->AbrirArranjo("Sobre o gasoduto", montante);
    EXPECT_EQ(montante->Trecho, rio);
    ASSERT_FALSE(montante->Trechos.empty());
    EXPECT_EQ(montante->Trechos.front(), rio);

    mensagens.clear();
    janelas = 0;
    QTest::mouseClick(gis, Qt::LeftButton, {}, semRio);
    EXPECT_TRUE(montante->Trechos.empty());
    EXPECT_EQ(montante->Trecho, nullptr);
    EXPECT_EQ(montante->AreaDrenagem, 0.0);
    EXPECT_EQ(mensagens, QStringList{"Ponto localizado fora da hidrografia"});
    EXPECT_EQ(janelas, 0);
    for (const QString& l : p.form->VisualizadorInformacoesXML1->Informacoes())
        EXPECT_FALSE(l.startsWith("AreaDrenagem")) << l.toStdString();
    EXPECT_TRUE(p.erros.isEmpty()) << p.erros.join("\n").toStdString();
}

namespace {

// The screen rectangle of every object of the visible layers (points at
// their positions).
QRect ExtensaoNaTela(TGis* gis, int& objetos)
{
    const TGISProjecao& proj = *gis->Projecao();
    QRect extensao;
    for (const TGISCamada* camada : gis->Camadas()) {
        if (!camada->Visivel)
            continue;
        for (const TGISObjeto* o : camada->Objetos) {
            QPoint a, b;
            if (dynamic_cast<const TGISPonto*>(o)) {
                const TPoint t = proj.MundoParaTela(o->Posicao());
                a = b = QPoint(t.X, t.Y);
            } else {
                const TGISRet r = o->Area();
                const TPoint t1 = proj.MundoParaTela(r.Canto1), t2 = proj.MundoParaTela(r.Canto2);
                a = QPoint(t1.X, t1.Y);
                b = QPoint(t2.X, t2.Y);
            }
            extensao |= QRect(a, b).normalized();
            ++objetos;
        }
    }
    return extensao;
}

}  // namespace

// The first view shows the whole basin in the map as it stands once the
// window has settled, also when the window is given its size late (a window
// manager fitting it to a 1024 x 768 screen after the project opened).
TEST(Principal, FirstViewShowsTheWholeBasinInTheSettledMap)
{
    const struct {
        QSize inicial, final;
    } casos[] = {
        {{1024, 768}, {1024, 768}},
        {{1920, 800}, {1920, 800}},
        {{1550, 1000}, {1550, 770}},
        {{1024, 900}, {1024, 700}},
        {{800, 600}, {1280, 1024}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.inicial.width() << " x " << caso.inicial.height() << " -> "
                                        << caso.final.width() << " x " << caso.final.height());
        Programa p;
        p.form->resize(caso.inicial);
        ASSERT_TRUE(p.EsperarProjeto());
        QApplication::processEvents();
        p.form->resize(caso.final);
        QApplication::processEvents();
        QApplication::processEvents();
        TGis* gis = p.form->Gis1;
        ASSERT_GT(gis->width(), 400);
        int objetos = 0;
        const QRect extensao = ExtensaoNaTela(gis, objetos);
        ASSERT_GT(objetos, 100);
        EXPECT_TRUE(gis->rect().contains(extensao))
            << "basin " << extensao.x() << "," << extensao.y() << " " << extensao.width() << "x" << extensao.height()
            << " map " << gis->width() << "x" << gis->height();
        // The basin fills the map in one direction at least.
        EXPECT_TRUE(extensao.width() > gis->width() * 2 / 3 || extensao.height() > gis->height() * 2 / 3)
            << extensao.width() << "x" << extensao.height();
    }
    // A view the user has moved stays as it is when the window changes size.
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    QApplication::processEvents();
    p.form->Gis1->Projecao()->DoAtribuirZoom(p.form->Gis1->Projecao()->Zoom() * 4);
    const double zoom = p.form->Gis1->Projecao()->Zoom();
    p.form->resize(1200, 900);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(p.form->Gis1->Projecao()->Zoom(), zoom);
}

// Every form the program makes opens within a 1024 x 768 screen.
TEST(Principal, EveryFormFitsA1024By768Screen)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    const QSize area(1024, 768);
    int formularios = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QDialog*>(w) || w->objectName().isEmpty())
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        ++formularios;
        EXPECT_LE(w->width(), area.width()) << w->height();
        EXPECT_LE(w->height(), area.height()) << w->width();
    }
    EXPECT_GT(formularios, 5);
}

TEST(Principal, LayerBarMakesButtonsAsNeededAndHidesTheRest)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    const int camadas = p.form->BotoesCamadasVisiveis();  // grouped layers share a button
    ASSERT_GT(camadas, 0);
    // 30 layers without a group: a button each.
    for (int i = 0; i < 30; ++i)
        p.form->Gis1->Camadas().Add(new TGISCamada(QString("Extra %1").arg(i)));
    p.form->MontarBarraCamadas();
    EXPECT_EQ(p.form->BotoesCamadasVisiveis(), camadas + 30);
    for (int i = 0; i < 30; ++i)
        p.form->Gis1->Camadas().Remove(p.form->Gis1->ObterCamada(QString("Extra %1").arg(i)));
    p.form->MontarBarraCamadas();
    EXPECT_EQ(p.form->BotoesCamadasVisiveis(), camadas);
    EXPECT_EQ(p.form->BotoesCamadas().size(), size_t(camadas + 30));
    // A click hides the layer and releases the button.
    QToolButton* primeiro = p.form->BotoesCamadas().front();
    TGISCamada* c = p.form->Gis1->Camadas()[primeiro->property("Tag").toInt()];
    const bool antes = c->Visivel;
    primeiro->click();
    EXPECT_EQ(c->Visivel, !antes);
    EXPECT_EQ(primeiro->isChecked(), c->Visivel);
}

TEST(Principal, EveryCommandRunsAndEveryModalFormCloses)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    QStringList modais;
    QTimer fechador;
    fechador.setInterval(20);
    QObject::connect(&fechador, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            modais << (w->windowTitle().isEmpty() ? w->metaObject()->className() : w->windowTitle());
            w->close();
        }
    });
    fechador.start();
    // Print to a PDF file, never to a printer.
    QString pdf = p.dir.filePath("mapa.pdf");
    p.form->ConfigurarImpressora = [&](QPrinter& impressora) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        return true;
    };
    p.form->PedirTexto = [](const QString&, const QString&, QString&) { return false; };
    p.form->EscolherArranjo = [](const QStringList&, QString&) { return false; };
    frmAtualizarPostos->Mensagem = [](TMsgDlgType, const QString&) {};
    frmUsos->Mensagem = [](TMsgDlgType, const QString&) {};

    struct Caso {
        QObject* emissor;
        bool modal;
    };
    const Caso casos[] = {
        {p.form->mnImportar, true},        {p.form->mnItemCartas, true},     {p.form->mnItemDados, true},
        {p.form->mnItemAreaDrenagem, true}, {p.form->btnAreaDrenagem, true}, {p.form->btnLocalizar, true},
        {p.form->mnEquacoes, true},         {p.form->btnUsos, true},
        {p.form->mnItemEstimativas, true},  {p.form->btnPreenchimento, true},
        {p.form->mnNormaisClimatolgicas, true}, {p.form->btnNormais, true},
    };
    for (const Caso& c : casos) {
        const int antes = modais.size();
        if (auto* a = qobject_cast<QAction*>(c.emissor))
            a->trigger();
        else if (auto* b = qobject_cast<QToolButton*>(c.emissor))
            b->click();
        EXPECT_EQ(modais.size(), antes + (c.modal ? 1 : 0)) << c.emissor->objectName().toStdString();
    }
    EXPECT_TRUE(modais.contains("Atualizar via web services"));
    EXPECT_TRUE(modais.contains("Camadas"));
    EXPECT_TRUE(modais.contains("Banco de Dados"));
    EXPECT_TRUE(modais.contains("Pontos de Interesse"));
    EXPECT_TRUE(modais.contains("Localizar Ponto de Interesse"));
    EXPECT_TRUE(modais.contains("Cadastro de Equações de Regionalização"));
    EXPECT_TRUE(modais.contains("Usos Consuntivos"));
    EXPECT_TRUE(modais.contains("Variáveis Climatológicas"));
    EXPECT_TRUE(modais.contains("Normais Climatológicas"));

    // The mode buttons: at most one down; a navigation button releases them.
    p.form->btnInterrogar->click();
    p.form->btnGrafico->click();
    EXPECT_FALSE(p.form->btnInterrogar->isChecked());
    EXPECT_TRUE(p.form->btnGrafico->isChecked());
    p.form->btnNavegar->click();  // hidden, clicked all the same
    EXPECT_FALSE(p.form->btnGrafico->isChecked());

    // Non-modal and hidden commands.
    p.form->mnLegenda->trigger();
    EXPECT_TRUE(formLegenda->isVisible());
    formLegenda->close();
    // The guide: missing, the message names the document; present (the one
    // built beside the programs), it is opened.
    p.form->mnTopicos->trigger();
    EXPECT_TRUE(p.aberturas.isEmpty());
    ASSERT_FALSE(p.erros.isEmpty());
    EXPECT_TRUE(p.erros.last().contains(QDir::toNativeSeparators(p.dir.filePath("hlp/quelvo.pdf"))))
        << p.erros.last().toStdString();
    EXPECT_FALSE(p.erros.last().contains(QStringLiteral("programa"))) << p.erros.last().toStdString();
    const qsizetype errosAntes = p.erros.size();
    const QString guia = QCoreApplication::applicationDirPath() + QStringLiteral("/hlp/quelvo.pdf");
    QFile pdfGuia(guia);
    ASSERT_TRUE(pdfGuia.open(QIODevice::ReadOnly)) << guia.toStdString();
    EXPECT_TRUE(pdfGuia.read(5) == "%PDF-");
    EXPECT_GT(pdfGuia.size(), 20000);
    ASSERT_TRUE(QDir(p.dir.path()).mkpath(QStringLiteral("hlp")));
    ASSERT_TRUE(QFile::copy(guia, p.dir.filePath("hlp/quelvo.pdf")));
    p.form->mnTopicos->trigger();
    EXPECT_EQ(p.aberturas, QStringList{"./hlp/quelvo.pdf"});
    EXPECT_EQ(p.erros.size(), errosAntes);
    // No program to show it: the message still speaks of the document.
    p.form->AbrirExterno = [](const QString& pasta, const QString& arquivo) {
        throw Exception(QStringLiteral("Não foi possível executar o programa ") + pasta + arquivo);
    };
    p.form->mnTopicos->trigger();
    ASSERT_EQ(p.erros.size(), errosAntes + 1);
    EXPECT_TRUE(p.erros.last().contains(QDir::toNativeSeparators(p.dir.filePath("hlp/quelvo.pdf"))))
        << p.erros.last().toStdString();
    EXPECT_FALSE(p.erros.last().contains(QStringLiteral("programa"))) << p.erros.last().toStdString();
    p.form->mnSobre->trigger();
    EXPECT_FALSE(TelaSplash.isNull());
    p.form->mnImprimir->trigger();
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_TRUE(QFileInfo(p.form->ArquivoImagemImpressao()).absolutePath() == QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_FALSE(QFile::exists(p.dir.filePath("c:\\teste.bmp")));
    const int camadaAntes = p.form->Projeto()->Camada(cpPluviometricas)->Objetos.Count();
    p.form->mnItemPostosPlu->trigger();  // checked now: loaded again
    EXPECT_EQ(p.form->Projeto()->Camada(cpPluviometricas)->Objetos.Count(), camadaAntes);
    p.form->mnItemPostosPlu->trigger();  // unchecked: emptied
    EXPECT_EQ(p.form->Projeto()->Camada(cpPluviometricas)->Objetos.Count(), 0);
    for (QAction* a : {p.form->mnItemPostosFlu, p.form->mnItemPostosClima, p.form->mnItemUsinas, p.form->mnItemNiveis,
                       p.form->mnItemAbrirProjeto})
        a->trigger();
    for (QToolButton* b : {p.form->btnFarnel, p.form->btnRetirar, p.form->BtnSalvar, p.form->btnAbrir,
                           p.form->btnLimpar, p.form->btnVimbrel})
        b->click();
    QObject desconhecido;
    p.form->menuClique(&desconhecido);
    p.form->menuClique(nullptr);
    fechador.stop();
}

TEST(Principal, ArrangementNamesAreCheckedAndCancelStops)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    int perguntas = 0;
    p.form->PedirTexto = [&](const QString&, const QString&, QString&) { return ++perguntas, false; };
    p.form->SalvarArranjo();
    EXPECT_EQ(perguntas, 1);
    for (const char* ruim : {"../x", "a/b", "a\\b", "a\x01"})
        EXPECT_FALSE(NomeArranjoValido(ruim)) << ruim;
    EXPECT_TRUE(NomeArranjoValido("Arranjo 1"));
}

// A project file that sorts first and is not XML: the window is made whole
// (layer bar, legend) over an empty map, and one error names the file and
// the reason.
TEST(Principal, StartUpShowsWhyTheFirstProjectCannotBeOpened)
{
    Programa p;
    const QString arquivo = QDir(p.dir.filePath("Dados")).filePath("Aaa.fxh");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Quelvo>\r\n<Camada Nome=\"Hidrografia\"\r\n");
    f.close();
    ASSERT_TRUE(p.EsperarProjeto());
    EXPECT_EQ(p.form->Projeto()->ArquivoProjeto, arquivo);
    ASSERT_EQ(p.erros.size(), 1) << p.erros.join("\n").toStdString();
    EXPECT_TRUE(p.erros[0].contains("Aaa.fxh")) << p.erros[0].toStdString();
    EXPECT_TRUE(p.erros[0].contains("XML inválido (linha")) << p.erros[0].toStdString();
    EXPECT_EQ(p.form->Gis1->ObterCamada("Hidrografia"), nullptr);
    EXPECT_TRUE(p.form->ToolBar1->isVisible());
    EXPECT_TRUE(p.form->Panel5->isVisible());
}

// While the area's message (or the equations window) is open over the map,
// the panel keeps the trace's area, river length and density: neither a
// rest of the pointer begun before the message opened (the click came at
// once) nor one over another reach while it is open takes their place.
TEST(Principal, TheTraceFiguresStayInThePanelWhileTheMessageIsOpen)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    p.form->btnInterrogar->click();
    TGISCamada* hidro = p.form->Gis1->ObterCamada("Hidrografia");
    ASSERT_NE(hidro, nullptr);
    const auto [trecho, alvo] = ObjetoNaTela(p.form, hidro);
    ASSERT_NE(trecho, nullptr);
    QPoint outro;
    for (int y = 0; y < p.form->Gis1->height() && outro.isNull(); y += 2)
        for (int x = 0; x < p.form->Gis1->width() && outro.isNull(); x += 2) {
            TGISObjeto* o = p.form->Gis1->ObterObjeto(TPoint{x, y});
            if (o && o != trecho && hidro->Objetos.IndexOf(o) >= 0)
                outro = QPoint(x, y);
        }
    ASSERT_FALSE(outro.isNull());

    auto* painel = p.form->VisualizadorInformacoesXML1;
    QStringList painelNaMensagem;
    int mensagens = 0;
    // A modal window, as the program's message is; the pointer rests on the
    // clicked point, then on another reach, each for several hover pauses.
    auto mensagem = [&] {
        ++mensagens;
        QDialog caixa(p.form);
        QTimer::singleShot(0, &caixa, [&] {
            QTest::qWait(300);
            QTest::mouseMove(p.form->Gis1, outro);
            QTest::qWait(300);
            painelNaMensagem = painel->Informacoes();
            caixa.accept();
        });
        caixa.exec();
    };
    frmEquacoes->Mensagem = [&](TMsgDlgType, const QString&) { mensagem(); };
    frmEquacoes->Mostrar = [&] { return mensagem(), 0; };
    QTest::mouseMove(p.form->Gis1, QPoint(0, 0));
    QTest::mouseMove(p.form->Gis1, alvo);
    QTest::mouseClick(p.form->Gis1, Qt::LeftButton, {}, alvo);
    ASSERT_EQ(mensagens, 1);
    ASSERT_GE(painelNaMensagem.size(), 3) << painelNaMensagem.join("\n").toStdString();
    EXPECT_TRUE(painelNaMensagem[0].startsWith("AreaDrenagem=")) << painelNaMensagem.join("\n").toStdString();
    EXPECT_TRUE(painelNaMensagem[1].startsWith("CompRio="));
    EXPECT_TRUE(painelNaMensagem[2].startsWith("DensidadeDrenagem="));
    EXPECT_EQ(p.form->Gis1->ObjetoSelecionado(), trecho);
}

// A pipe (FIFO) as the first project file: the start-up neither waits on it
// nor opens an empty project in silence; one error names the file.
TEST(Principal, StartUpRefusesAPipeAsTheFirstProjectByName)
{
    Programa p;
    const QString arquivo = QDir(p.dir.filePath("Dados")).filePath("Aaa.fxh");
    ASSERT_EQ(mkfifo(QFile::encodeName(arquivo).constData(), 0600), 0);
    ASSERT_TRUE(p.EsperarProjeto());
    EXPECT_EQ(p.form->Projeto()->ArquivoProjeto, arquivo);
    ASSERT_EQ(p.erros.size(), 1) << p.erros.join("\n").toStdString();
    EXPECT_TRUE(p.erros[0].contains("\"" + arquivo + "\"")) << p.erros[0].toStdString();
    EXPECT_TRUE(p.erros[0].contains("FIFO")) << p.erros[0].toStdString();
    EXPECT_EQ(p.form->Gis1->ObterCamada("Hidrografia"), nullptr);
    EXPECT_TRUE(p.form->ToolBar1->isVisible());
}

TEST(Principal, FormsAreMadeInTheProgramOrderAndTheFirstProjectOpens)
{
    Programa p;
    // A second project that sorts first (case aside) is the one opened.
    const QString dados = p.dir.filePath("Dados");
    const QStringList fxh = QDir(dados).entryList({"*.fxh"}, QDir::Files);
    ASSERT_FALSE(fxh.isEmpty());
    ASSERT_TRUE(QFile::copy(QDir(dados).filePath(fxh.first()), QDir(dados).filePath("aaa.fxh")));
    ASSERT_TRUE(p.EsperarProjeto());
    EXPECT_EQ(QFileInfo(p.form->Projeto()->ArquivoProjeto).fileName(), "aaa.fxh");

    ASSERT_NE(frmSelecaoProjeto, nullptr);
    EXPECT_EQ(frmSelecaoProjeto->parent(), p.form);
    EXPECT_FALSE(frmSelecaoProjeto->isVisible());
    // The forms the main window owns, in the order they were made.
    const QList<QObject*> ordem = {Form2, frmCFGEstimativas, formAreaDrenagem, TelaCartas, TelaBancoDeDados,
                                   TelaEstacoesFluviometricas, Normais, NovoPontoInteresse, Form3,
                                   frmSelecaoProjeto, frmSelEstacoes, Form4, LocalizarTrecho, formLegenda, frmUsos,
                                   frmAtualizarPostos, frmImportarVazoes, frmEquacoes, frmCadastroEquacoes};
    QList<QObject*> vistos;
    for (QObject* filho : p.form->children())
        if (ordem.contains(filho))
            vistos << filho;
    EXPECT_EQ(vistos, ordem);
    EXPECT_NE(dtmDAO, nullptr);
    EXPECT_NE(Exportar, nullptr);
}

TEST(Principal, ChartModeClickOpensTheDetailsOfADamAxisAndSairEnds)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    TGISCamada* barragens = p.form->Projeto()->Camada(cpReservatorios);
    ASSERT_NE(barragens, nullptr);
    ASSERT_GT(barragens->Objetos.Count(), 0);
    const auto [barragem, alvo] = ObjetoNaTela(p.form, barragens);
    ASSERT_NE(barragem, nullptr);

    QStringList modais;
    QTimer fechador;
    fechador.setInterval(20);
    QObject::connect(&fechador, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            modais << w->windowTitle();
            w->close();
        }
    });
    fechador.start();
    p.form->btnGrafico->click();
    ASSERT_TRUE(p.form->ModoGrafico());
    QTest::mouseClick(p.form->Gis1, Qt::LeftButton, {}, alvo);
    fechador.stop();
    ASSERT_EQ(modais.size(), 1);
    EXPECT_TRUE(modais[0].endsWith(" - Vazões Médias Mensais")) << modais[0].toStdString();
    EXPECT_EQ(p.form->Gis1->ObjetoSelecionado(), barragem);
    EXPECT_TRUE(p.form->Montante()->Trechos.empty());  // no upstream trace in chart mode

    // An object of another layer opens nothing; no mode, nothing at all.
    modais.clear();
    fechador.start();
    p.form->Projeto()->MostrarQualidadeAgua(barragem);
    p.form->Projeto()->MostrarVazoesBarragem(nullptr);
    p.form->btnGrafico->click();  // released: no mode
    QTest::mouseClick(p.form->Gis1, Qt::LeftButton, {}, alvo);
    fechador.stop();
    EXPECT_TRUE(modais.isEmpty());

    int fim = 0;
    p.form->Encerrar = [&] { ++fim; };
    p.form->mnItemSair->trigger();
    EXPECT_EQ(fim, 1);
}

TEST(Principal, ChartModeClickOnAStationFillsAGapByRegressionAndStoresItAsEstimated)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    ASSERT_NE(Form2, nullptr);
    ASSERT_NE(frmCFGEstimativas, nullptr);
    TSeparadorDecimalTemporario virgula{','};
    QStringList mensagens;
    Form2->Mensagem = [&](const QString& t) { mensagens << t; };
    p.form->btnGrafico->click();
    ASSERT_TRUE(p.form->ModoGrafico());

    // A rain gauge shows its rainfall, a flow station its flows: the clicked
    // station first, the other stations of its kind after it, all checked.
    struct Caso {
        TCamadaPonto camada;
        const char* tabela;
        const char* eixo;  // title of the chart's value axis
    };
    for (const Caso& c : {Caso{cpPluviometricas, "tb_estacao WHERE ptf_Altitude IS NULL", "Precipitação (mm)"},
                          Caso{cpFluviometricas, "Estacao", "Vazão Média (m3/s)"}}) {
        SCOPED_TRACE(TProjeto::NomeCamada(c.camada).toStdString());
        const auto [estacao, ponto] = ObjetoNaTela(p.form, p.form->Projeto()->Camada(c.camada));
        ASSERT_NE(estacao, nullptr);
        QTest::mouseClick(p.form->Gis1, Qt::LeftButton, {}, ponto);
        ASSERT_TRUE(Form2->isVisible());
        ASSERT_NE(Form2->Sequencias, nullptr);
        const QString codigo = estacao->Informacoes.ObterValorCampoPorNome("ID").trimmed();
        EXPECT_EQ(Form2->Sequencias->ObterItem(0)->Nome, codigo);
        const qint64 estacoes =
            LerInteiro(dtmDAO->Conexao().ValorUnico(QString("SELECT count(*) FROM %1").arg(c.tabela)));
        EXPECT_EQ(Form2->Sequencias->Count(), estacoes);
        EXPECT_EQ(Form2->CheckListBox1->count(), estacoes);
        for (int i = 0; i < Form2->CheckListBox1->count(); ++i)
            EXPECT_EQ(Form2->CheckListBox1->item(i)->checkState(), Qt::Checked);
        EXPECT_TRUE(Form2->btnPersistir->isVisible());
        EXPECT_TRUE(Form2->btnEstimar->isVisible());
        // The values are the station's stored ones.
        const TSequencia* s = Form2->Sequencias->ObterItem(0);
        const double soma = LerReal(dtmDAO->Conexao().ValorUnico(
            QString("SELECT sum(Media) FROM Vazoes WHERE EstacaoCodigo = %1").arg(codigo)));
        double somaSerie = 0.0;
        for (int k = 0; k < s->Quantidade(); ++k)
            if (s->ObterOrigem(k) != ocAusente)
                somaSerie += s->ObterValor(k);
        EXPECT_NEAR(somaSerie, soma, 1e-6);
        // The chart tab draws the checked series, the clicked one first.
        Form2->TabControl1->setCurrentIndex(1);
        EXPECT_TRUE(Form2->Chart1->isVisible());
        EXPECT_EQ(Form2->Series1->name(), codigo);
        EXPECT_GT(Form2->Series1->count(), 300);
        EXPECT_EQ(Form2->Series2->name(), Form2->Sequencias->ObterItem(1)->Nome);
        EXPECT_EQ(Form2->Chart1->chart()->axes(Qt::Vertical).value(0)->titleText(), QString::fromUtf8(c.eixo));
        Form2->TabControl1->setCurrentIndex(0);
    }

    // The flow station's first gap inside its record, and another station
    // observed then.
    TSequencia* alvo = Form2->Sequencias->ObterItem(0);
    int lacuna = 0;
    while (lacuna < alvo->Quantidade() && alvo->ObterOrigem(lacuna) == ocAusente)
        ++lacuna;
    while (lacuna < alvo->Quantidade() && alvo->ObterOrigem(lacuna) != ocAusente)
        ++lacuna;
    ASSERT_LT(lacuna, alvo->Quantidade());
    QString base;
    for (int i = 1; i < Form2->Sequencias->Count() && base.isEmpty(); ++i)
        if (Form2->Sequencias->ObterItem(i)->ObterOrigem(lacuna) == ocObservado)
            base = Form2->Sequencias->ObterItem(i)->Nome;
    ASSERT_FALSE(base.isEmpty());
    const QDate mes = SerialToDate(alvo->DataInicial).addMonths(lacuna);
    // The window opens on the twelve months from the station's first gap.
    EXPECT_EQ(Form2->ComboBox1->currentText(), QString::number(mes.year()));
    EXPECT_EQ(Form2->ComboBox2->currentIndex(), mes.month() - 1);
    EXPECT_EQ(SerialToDate(Form2->DataInicial), mes);
    QTableWidgetItem* celula = Form2->StringGrid1->item(1, 1);
    ASSERT_NE(celula, nullptr);
    EXPECT_EQ(celula->text(), "");

    // "Preencher": a regression on the correlated station fills the gap.
    const QString codigoAlvo = alvo->Nome;
    QString log, resultado;
    frmCFGEstimativas->Mensagem = [&](const QString&, const QString& t) { resultado = t; };
    frmCFGEstimativas->Mostrar = [&] {
        frmCFGEstimativas->RadioButton1->setChecked(true);
        frmCFGEstimativas->cbxRioY->setCurrentText(codigoAlvo);
        frmCFGEstimativas->cbxRioX->setCurrentText(base);
        log = frmCFGEstimativas->fLog->toPlainText();
        frmCFGEstimativas->BitBtn1->click();
        return int(QDialog::Rejected);
    };
    Form2->btnEstimar->click();
    EXPECT_TRUE(log.contains("Coeficiente de Correlação (R): 0,9")) << log.toStdString();
    EXPECT_TRUE(resultado.contains(" Valores preenchidos e/ou estendidos")) << resultado.toStdString();
    ASSERT_EQ(alvo->ObterOrigem(lacuna), ocEstimado);
    const double estimado = alvo->ObterValor(lacuna);
    EXPECT_GT(estimado, 0.0);
    celula = Form2->StringGrid1->item(1, 1);
    EXPECT_EQ(celula->text(), FloatToStrF(estimado, TFloatFormat::ffFixed, 15, 2));
    EXPECT_EQ(celula->foreground().color(), CorParaQColor(CorDaOrigem(ocEstimado)));

    // "Confirmar" stores the estimate under its own month, coded estimated.
    Form2->btnPersistir->click();
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
    QSqlQuery linha = dtmDAO->Conexao().Executar(
        "SELECT Media, OrigemInformacao FROM Vazoes WHERE EstacaoCodigo = ? AND Data = ?",
        {codigoAlvo.toLongLong(), dtmDAO->Conexao().ParametroData(mes)});
    ASSERT_TRUE(linha.next());
    EXPECT_NEAR(LerReal(linha.value(0)), estimado, 0.005);
    EXPECT_EQ(LerInteiro(linha.value(1)), 1);
    linha.finish();

    // Closed and opened again by another click: the estimate is green.
    Form2->close();
    const auto [estacao, ponto] = ObjetoNaTela(p.form, p.form->Projeto()->Camada(cpFluviometricas), codigoAlvo);
    ASSERT_NE(estacao, nullptr);
    QTest::mouseClick(p.form->Gis1, Qt::LeftButton, {}, ponto);
    ASSERT_TRUE(Form2->isVisible());
    ASSERT_EQ(Form2->Sequencias->ObterItem(0)->Nome, codigoAlvo);
    EXPECT_EQ(Form2->Sequencias->ObterItem(0)->ObterOrigem(lacuna), ocEstimado);
    EXPECT_EQ(Form2->ComboBox1->currentText(), QString::number(mes.year()));
    EXPECT_EQ(SerialToDate(Form2->DataInicial), mes);
    EXPECT_NEAR(Form2->Sequencias->ObterItem(0)->ObterValor(lacuna), estimado, 0.005);
    celula = Form2->StringGrid1->item(1, 1);
    EXPECT_EQ(celula->text(), FloatToStrF(estimado, TFloatFormat::ffFixed, 15, 2));
    EXPECT_EQ(celula->foreground().color(), CorParaQColor(CorDaOrigem(ocEstimado)));
    EXPECT_TRUE(celula->font().bold());
    Form2->close();
}

TEST(Principal, LegendColoursOnePerCategoryAndTheLegendSurvivesItsDescriptor)
{
    // More categories than the old fixed table of 101 colours.
    TCarta carta;
    carta.Nome = "Uso do Solo";
    carta.Cor = 0xC08040;
    QStringList categorias;
    for (int i = 0; i < 150; ++i)
        categorias << QString::number(i);
    const QVector<TColor> cores = TProjeto::CalcularCoresDegrade(carta, categorias);
    ASSERT_EQ(cores.size(), 150);
    EXPECT_EQ(cores.last(), 0xC08040);
    QTableWidget grade;
    TLegendaCategorias legenda;
    legenda.Categorias = categorias;
    legenda.Cores = cores;
    legenda.Preencher(&grade);
    ASSERT_EQ(grade.rowCount(), 151);
    EXPECT_EQ(grade.item(150, 0)->background().color(), CorParaQColor(cores.last()));

    // The legend panel shows a descriptor; the layers dialog removes it; a
    // click on the legend afterwards finds nothing and does nothing.
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    if (p.form->ComboBox1->count() == 0)
        GTEST_SKIP() << "the demonstration basin has no layer with categories";
    const QString nome = p.form->ComboBox1->currentText();
    EXPECT_GT(p.form->DrawGrid1->rowCount(), 1);
    TelaCartas->AtribuirProjeto(p.form->Projeto());
    TelaCartas->AtribuirGis(p.form->Gis1);
    TelaCartas->GISConfigurarCamadas1RemoverCamada(nome);
    bool ainda = false;
    for (const TCarta& c : p.form->Projeto()->Cartas)
        ainda |= c.Nome == nome;
    EXPECT_FALSE(ainda);
    p.form->DrawGrid1SelectCell(1);
    EXPECT_TRUE(p.erros.isEmpty()) << p.erros.join("\n").toStdString();
}

TEST(Principal, DatabaseDialogHandsOverEveryPathAndReportsTheFailuresTogether)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    TProjeto* projeto = p.form->Projeto();
    // The main path is not a database; the other three are new files.
    const QString ruim = p.dir.filePath("ruim.mdb");
    {
        QFile f(ruim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    TelaBancoDeDados->AtribuirProjeto(projeto);
    TelaBancoDeDados->Label3->setText(ruim);
    TelaBancoDeDados->LabelVimbrel->setText(p.dir.filePath("vimbrel.mdb"));
    TelaBancoDeDados->LabelKestwin->setText(p.dir.filePath("kestwin.mdb"));
    TelaBancoDeDados->LabelDolmir->setText(p.dir.filePath("dolmir.mdb"));
    QStringList erros;
    TelaBancoDeDados->MostrarErro = [&](const QString& t) { erros << t; };
    EXPECT_FALSE(TelaBancoDeDados->BitBtn1Click());
    ASSERT_EQ(erros.size(), 1);
    EXPECT_NE(projeto->CaminhoBanco, ruim);
    EXPECT_EQ(projeto->CaminhoBancoVimbrel, p.dir.filePath("vimbrel.mdb"));
    EXPECT_EQ(projeto->CaminhoBancoKestwin, p.dir.filePath("kestwin.mdb"));
    EXPECT_EQ(projeto->CaminhoBancoDolmir, p.dir.filePath("dolmir.mdb"));
}

// Under a real X server (xvfb-run, QT_QPA_PLATFORM=xcb), as a user sees it:
// the splash window over the main window first, then the map.
namespace {

// The share of pixels of `parte` (a widget's own picture) that the screen
// shows at `onde`.
double Semelhanca(const QImage& tela, const QImage& parte, const QPoint& onde)
{
    int iguais = 0, total = 0;
    for (int y = 0; y < parte.height(); y += 3)
        for (int x = 0; x < parte.width(); x += 3) {
            const QPoint t = onde + QPoint(x, y);
            if (!tela.rect().contains(t))
                continue;
            ++total;
            const QColor a = tela.pixelColor(t), b = parte.pixelColor(x, y);
            iguais += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
        }
    return total ? double(iguais) / total : 0.0;
}

QImage Tela()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(ArranqueXcb, SplashOnTopThenTheMap)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb";
    // The program's own four seconds.
    Programa p(true);
    ASSERT_FALSE(TelaSplash.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.form));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(TelaSplash.data()));
    // The X server shows the painted splash a moment later; waiting longer
    // than the splash stays would only lose it.
    QTest::qWaitFor(
        [&] {
            return TelaSplash.isNull()
                || Semelhanca(Tela(), TelaSplash->grab().toImage().convertToFormat(QImage::Format_RGB32),
                              TelaSplash->mapToGlobal(QPoint(0, 0))) > 0.9;
        },
        3500);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(p.form->width(), area.width() * 9 / 10);
    EXPECT_GE(p.form->height(), area.height() * 8 / 10);

    // The splash window is on top, centred on the main window.
    ASSERT_FALSE(TelaSplash.isNull()) << "the splash window went too early";
    const QImage splash = TelaSplash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint ondeSplash = TelaSplash->mapToGlobal(QPoint(0, 0));
    EXPECT_GT(Semelhanca(Tela(), splash, ondeSplash), 0.9);
    EXPECT_LT((TelaSplash->frameGeometry().center() - p.form->frameGeometry().center()).manhattanLength(), 40);

    // When it goes the project opens and the screen shows the map.
    ASSERT_TRUE(p.EsperarProjeto());
    // The map is drawn and shown a moment later; the bound only guards a hang.
    QTest::qWaitFor(
        [&] {
            const QImage m = p.form->Gis1->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return PixelsColoridos(m, Qt::black) > 200
                && Semelhanca(Tela(), m, p.form->Gis1->mapToGlobal(QPoint(0, 0))) > 0.9;
        },
        30000);
    const QImage mapa = p.form->Gis1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(PixelsColoridos(mapa, Qt::black), 200);
    const QImage tela = Tela();
    EXPECT_GT(Semelhanca(tela, mapa, p.form->Gis1->mapToGlobal(QPoint(0, 0))), 0.9);
    EXPECT_LT(Semelhanca(tela, splash, ondeSplash), 0.9);
    EXPECT_TRUE(p.erros.isEmpty()) << p.erros.join("\n").toStdString();
    if (const char* destino = std::getenv("BASIN_GRAVAR_TELA"))
        tela.save(QString::fromLocal8Bit(destino));
}

TEST(Principal, LegendKeepsItsColourColumnInSightWhenACategoryIsClicked)
{
    Programa p;
    ASSERT_TRUE(p.EsperarProjeto());
    ASSERT_GT(p.form->ComboBox1->count(), 0);
    QTableWidget* g = p.form->DrawGrid1;
    ASSERT_GT(g->rowCount(), 3);
    QApplication::processEvents();
    // The two columns are wider than the left column of the window.
    ASSERT_GT(g->columnWidth(0) + g->columnWidth(1), g->viewport()->width());
    const QRect celula = g->visualItemRect(g->item(3, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(celula.left() + 20, celula.center().y()));
    // A view brings a clicked cell into sight a moment after the click.
    QTest::qWait(QApplication::doubleClickInterval() + 300);
    // The colours stay beside their categories.
    EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(g->columnViewportPosition(0), 0);
    EXPECT_TRUE(p.erros.isEmpty()) << p.erros.join("\n").toStdString();
}
