// The map's tool bar, insertion bar, overview map, manipulation bar and
// pop-up object list, driven through their buttons and the map's mouse.
#include "telvarn/GIS.h"
#include "telvarn/GISBarraDeFerramenta.h"
#include "telvarn/GISBarraDeInclusao.h"
#include "telvarn/GISBarraDeManipulacao.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISMiniatura.h"
#include "telvarn/GISPopUpListBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a synthetic mouse event and delivers it with sendEvent, which is synchronous, so every
// assertion after a call already sees its effect. A move event carries NoButton as its own button
// but still reports botao as held, which is how a drag reaches the widget; passing NoButton to a
// move models hovering.
void Mouse(QWidget* w, QEvent::Type tipo, QPoint p, Qt::MouseButton botao = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // A release reports no buttons held, because the button has just come up.
    Qt::MouseButtons botoes = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(botao);
    if (tipo == QEvent::MouseMove && botao == Qt::NoButton)
        botoes = Qt::NoButton;
    // The global position comes from mapToGlobal so that handlers reading either position get
    // matching coordinates.
    QMouseEvent e(tipo, QPointF(p), QPointF(w->mapToGlobal(p)),
                  tipo == QEvent::MouseMove ? Qt::NoButton : botao, botoes, mods);
    QApplication::sendEvent(w, &e);
}

// A drag is a press, a single move straight to the end point and a release, so the handlers see
// one jump and never any intermediate positions.
void Arrastar(QWidget* w, QPoint de, QPoint ate, Qt::MouseButton botao = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    Mouse(w, QEvent::MouseButtonPress, de, botao, mods);
    Mouse(w, QEvent::MouseMove, ate, botao, mods);
    Mouse(w, QEvent::MouseButtonRelease, ate, botao, mods);
}

// A 400 x 200 map of the world rectangle +-1000 lat, +-2000 long: 0.1 pixel
// per arc-second at zoom 1; zoom 4 shows long -500..500, lat -250..250.
void PrepararMapa(TGis& mapa, double zoom = 4.0)
{
    // Any error the map reports becomes a test failure instead of opening a dialog.
    mapa.MostrarErro = [](QWidget*, const QString& texto) { ADD_FAILURE() << texto.toStdString(); };
    mapa.resize(400, 200);
    mapa.Projecao()->DoAtribuirAreaMundo(GISRet(-1000, -2000, 1000, 2000));
    mapa.Projecao()->DoAtribuirAreaTela(Rect(0, 0, 400, 200));
    mapa.Projecao()->CentroMundo = GISPosicao(0, 0);
    // Worked: zoom 4 gives 0.4 pixel per arc-second, so the 400-pixel width spans 1000 arc-seconds
    // of longitude and the 200-pixel height spans 500 of latitude, which are the ranges given
    // above.
    mapa.Projecao()->DoAtribuirZoom(zoom);
}

// Builds a 9 x 9 square point whose "Nome" entry is the text the pop-up list shows; the caller
// owns it until it is added to a layer.
TGISPonto* Ponto(const TGISPosicao& p, const QString& nome)
{
    auto* ponto = new TGISPonto;
    ponto->AtribuirPosicao(p);
    ponto->TamanhoNaTela(Point(9, 9));
    ponto->Forma = gisQuadrado;
    ponto->Informacoes.Adicionar(QStringLiteral("Nome"), nome);
    return ponto;
}

// One character per slot: '-' for a slot with no button, such as tool bar slot 2, '1' for a
// checked button and '0' for an unchecked one. For example, "10-0010000" means that buttons 0 and
// 5 are down.
QString Abaixados(const TListaBotoes& botoes)
{
    QString s;
    for (int i = 0; i < botoes.Count(); ++i) {
        const QToolButton* b = botoes.ObterBotao(i);
        s += !b ? QLatin1Char('-') : (b->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return s;
}

}  // namespace

// ------------------------------------------------------------------ tool bar

TEST(GISBarraDeFerramenta, ButtonsHintsGlyphsAndGroupsInListOrder)
{
    TGISBarraDeFerramenta barra;
    const TListaBotoes& b = barra.Botoes();
    // There are ten slots but only nine real buttons, so Hints has nine entries.
    ASSERT_EQ(b.Count(), 10);
    EXPECT_EQ(b.ObterBotao(2), nullptr);
    const QStringList hints{"Interrogar", "Editar", "Visualizar", "Ajustar a Janela", "Ampliar uma Área",
                            "Ampliar", "Reduzir", "Altera Cor de Fundo", "Alterar a Fonte"};
    EXPECT_EQ(barra.Hints(), hints);
    // The clicks below show what the groups do. Within group 1 or group 2, only one button stays
    // down at a time, and a group-0 button does not stay down after a click.
    const int grupos[] = {1, 1, 0, 2, 0, 2, 2, 2, 0, 0};
    for (int i = 0; i < 10; ++i) {
        // Slot 2 holds no button, so there is no group or icon to check for it.
        if (i == 2)
            continue;
        EXPECT_EQ(b.ObterGrupo(i), grupos[i]) << i;
        EXPECT_FALSE(b.ObterBotao(i)->icon().isNull()) << i;
    }
    barra.resize(400, 24);
    barra.show();
    QTest::mouseClick(b.ObterBotao(0), Qt::LeftButton);
    QTest::mouseClick(b.ObterBotao(5), Qt::LeftButton);
    QTest::mouseClick(b.ObterBotao(4), Qt::LeftButton);
    // Button 0 is down in group 1, button 5 is down in group 2, and button 4, which is in group 0,
    // has sprung back up.
    EXPECT_EQ(Abaixados(b), QStringLiteral("10-0010000"));
    QTest::mouseClick(b.ObterBotao(1), Qt::LeftButton);
    QTest::mouseClick(b.ObterBotao(7), Qt::LeftButton);
    // Clicking 1 released 0 in group 1, and clicking 7 released 5 in group 2.
    EXPECT_EQ(Abaixados(b), QStringLiteral("01-0000100"));
}

namespace {
// Overrides the font-choice hook so the test controls the answer and counts how often it is asked.
// Confirma false acts as a cancelled choice: the font is left unchanged and false is returned.
class TBarraFonte : public TGISBarraDeFerramenta {
public:
    QFont Resposta;
    bool Confirma = true;
    int Perguntas = 0;

protected:
    bool EscolherFonte(QFont& fonte) override
    {
        ++Perguntas;
        if (Confirma)
            fonte = Resposta;
        return Confirma;
    }
};
}  // namespace

TEST(GISBarraDeFerramenta, FontButtonSetsTheLabelFontAndEveryClickIsPassedOn)
{
    TGis mapa;
    PrepararMapa(mapa);
    TBarraFonte barra;
    QSignalSpy clicou(&barra, &TCustomBarraDeFerramentas::AoClicarBotao);
    // Button 9 is the font button; with no map assigned the hook is never asked.
    barra.Clicar(9);
    EXPECT_EQ(barra.Perguntas, 0);  // no map, no dialog
    barra.AtribuirGIS(&mapa);
    barra.Resposta = QFont(QStringLiteral("Serif"), 17);
    barra.Confirma = false;
    // A refused choice leaves the map's label font unchanged.
    barra.Clicar(9);
    EXPECT_NE(mapa.FonteRotulo.Fonte.pointSize(), 17);
    barra.Confirma = true;
    barra.Clicar(9);
    EXPECT_EQ(mapa.FonteRotulo.Fonte.pointSize(), 17);
    // Button 3 is not the font button, so it asks nothing; only the two font clicks made with a
    // map reached the hook.
    barra.Clicar(3);
    EXPECT_EQ(barra.Perguntas, 2);
    // All four Clicar calls emit AoClicarBotao, including the one made with no map, and argument 1
    // carries the button index.
    ASSERT_EQ(clicou.count(), 4);
    EXPECT_EQ(clicou.at(3).at(1).toInt(), 3);
    {
        // The bar is pointed at a map that is destroyed at the end of this block; afterwards the
        // bar reports no map, and a font click asks nothing.
        auto outro = std::make_unique<TGis>();
        barra.AtribuirGIS(outro.get());
    }
    EXPECT_EQ(barra.GIS(), nullptr);
    barra.Clicar(9);
    EXPECT_EQ(barra.Perguntas, 2);
}

// ------------------------------------------------------------- insertion bar

namespace {
// Puts the process-wide registry back as it was.
class GISBarraDeInclusaoTest : public ::testing::Test {
protected:
    // The registry is process-wide, so its entries are copied here and put back in TearDown, so
    // that tests that add or remove classes do not affect later tests.
    void SetUp() override { m_salvo = TGISBarraDeInclusao::Registros(); }
    void TearDown() override
    {
        // Removing by the front entry's class drains the list even when a class is registered
        // twice, because each removal takes the first exact match.
        while (!TGISBarraDeInclusao::Registros().empty())
            TGISBarraDeInclusao::RemoverRegistroBotao(TGISBarraDeInclusao::Registros().front().Classe);
        // Re-registering in saved order restores both the entries and the order in which bars
        // create their buttons.
        for (const auto& r : m_salvo)
            TGISBarraDeInclusao::RegistrarBotao(r.Classe, r.Hint, r.Bitmap);
    }
    // Empties the registry for tests that need a bar with no buttons; TearDown still restores the
    // saved entries afterwards.
    static void Esvaziar()
    {
        while (!TGISBarraDeInclusao::Registros().empty())
            TGISBarraDeInclusao::RemoverRegistroBotao(TGISBarraDeInclusao::Registros().front().Classe);
    }

private:
    std::vector<TGISBarraDeInclusao::TRegistro> m_salvo;
};

// Collects the widths of visible buttons only, so a hidden button drops out of the layout check.
std::vector<int> Larguras(const TGISBarraDeInclusao& barra)
{
    std::vector<int> r;
    for (const QToolButton* b : barra.Botoes())
        if (!b->isHidden())
            r.push_back(b->width());
    return r;
}
}  // namespace

TEST_F(GISBarraDeInclusaoTest, TheRegistryStartsWithFiveClassesInOrder)
{
    const auto& r = TGISBarraDeInclusao::Registros();
    // The default registry holds five classes, and a bar built from it makes one button for each,
    // in the same order.
    ASSERT_EQ(r.size(), 5u);
    const std::type_index classes[] = {typeid(TGISPonto), typeid(TGISLinha), typeid(TGISArea),
                                       typeid(TGISAreaCircular), typeid(TGISImagem)};
    const QStringList hints{"Incluir Ponto", "Incluir Linha", "Incluir Área", "Incluir Área Circular",
                            "Incluir Imagem"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r[i].Classe, classes[i]) << i;
        EXPECT_EQ(r[i].Hint, hints[int(i)]);
        EXPECT_FALSE(r[i].Bitmap.isNull()) << i;
    }
    TGISBarraDeInclusao barra;
    ASSERT_EQ(barra.Botoes().size(), 5u);
    EXPECT_EQ(barra.Hints(), hints);
    // The Tag property holds the button's index in registry order.
    EXPECT_EQ(barra.Botoes()[3]->property("Tag").toInt(), 3);
    EXPECT_EQ(barra.Botoes()[3]->toolTip(), hints[3]);
}

TEST_F(GISBarraDeInclusaoTest, RegisteringTwiceAddsAButtonToLaterBarsAndRemovalTakesTheFirstExactClass)
{
    TGISBarraDeInclusao antes;
    QImage glifo(8, 8, QImage::Format_ARGB32);
    glifo.fill(Qt::red);
    // Registering TGISPonto a second time adds a second entry instead of replacing the first one.
    TGISBarraDeInclusao::RegistrarBotao<TGISPonto>(QStringLiteral("Outro Ponto"), glifo);
    glifo.fill(Qt::blue);  // the registry holds its own copy
    EXPECT_EQ(TGISBarraDeInclusao::Registros().back().Bitmap.pixelColor(0, 0), QColor(Qt::red));
    TGISBarraDeInclusao depois;
    EXPECT_EQ(antes.Botoes().size(), 5u);
    EXPECT_EQ(depois.Botoes().size(), 6u);

    // The original TGISPonto entry at the front is removed, so TGISLinha becomes first and the
    // later "Outro Ponto" entry stays last.
    TGISBarraDeInclusao::RemoverRegistroBotao<TGISPonto>();
    const auto& r = TGISBarraDeInclusao::Registros();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r.front().Classe, std::type_index(typeid(TGISLinha)));
    EXPECT_EQ(r.back().Hint, QStringLiteral("Outro Ponto"));
    // Not registered, and a descendant of a registered class: nothing changes.
    TGISBarraDeInclusao::RemoverRegistroBotao<TGISTexto>();
    TGISBarraDeInclusao::RemoverRegistroBotao<TGISElipse>();
    EXPECT_EQ(TGISBarraDeInclusao::Registros().size(), 5u);
    EXPECT_EQ(depois.Botoes().size(), 6u);
}

TEST_F(GISBarraDeInclusaoTest, ButtonsShareTheWidthAndTheBarShrinksToWholeButtons)
{
    TGISBarraDeInclusao cinco;
    cinco.resize(100, 24);
    cinco.show();
    // Five buttons share the 100 pixels at 20 each, so button 4 starts at x 80.
    EXPECT_EQ(Larguras(cinco), std::vector<int>(5, 20));
    EXPECT_EQ(cinco.width(), 100);
    EXPECT_EQ(cinco.Botoes()[4]->x(), 80);
    cinco.Botoes()[2]->hide();
    // With button 2 hidden, the four visible buttons get 100 / 4 = 25 each and sit at 0, 25, 50
    // and 75, so button 3 moves to x 50.
    cinco.RedimensionarBotoes();
    EXPECT_EQ(Larguras(cinco), std::vector<int>(4, 25));
    EXPECT_EQ(cinco.Botoes()[3]->x(), 50);

    TGISBarraDeInclusao::RemoverRegistroBotao<TGISAreaCircular>();
    TGISBarraDeInclusao::RemoverRegistroBotao<TGISImagem>();
    TGISBarraDeInclusao tres;
    tres.resize(100, 24);
    tres.show();
    // With three buttons, 100 / 3 gives 33 with 1 pixel left over, so the bar shrinks to 99 pixels
    // and the last button sits at 66..99.
    EXPECT_EQ(Larguras(tres), std::vector<int>(3, 33));
    EXPECT_EQ(tres.width(), 99);
    EXPECT_EQ(tres.Botoes()[2]->geometry(), QRect(66, 0, 33, 24));
}

TEST_F(GISBarraDeInclusaoTest, FlatReadsTrueWithoutButtonsAndIsSetOnEveryButton)
{
    Esvaziar();
    TGISBarraDeInclusao vazia;
    vazia.resize(100, 24);
    EXPECT_TRUE(vazia.Botoes().empty());
    // With no buttons there is nothing to read the state from, and Flat reports true.
    EXPECT_TRUE(vazia.Flat());
    // Restores the five registrations in the middle of the test; the fixture's own TearDown
    // repeats this afterwards, which changes nothing because it drains the registry and registers
    // from the same saved copy.
    TearDown();
    TGISBarraDeInclusao barra;
    EXPECT_FALSE(barra.Flat());
    // AtribuirFlat sets autoRaise on each button.
    barra.AtribuirFlat(true);
    for (const QToolButton* b : barra.Botoes())
        EXPECT_TRUE(b->autoRaise());
}

TEST_F(GISBarraDeInclusaoTest, AClickStaysDownOnlyWithoutAMap)
{
    TGISBarraDeInclusao barra;
    barra.resize(100, 24);
    barra.show();
    QToolButton* b = barra.Botoes()[1];
    // With no map assigned, a click leaves the button checked until it is clicked again.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->isChecked());
    // Each button toggles by itself.
    QTest::mouseClick(barra.Botoes()[2], Qt::LeftButton);
    EXPECT_TRUE(b->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->isChecked());

    TGis mapa;
    barra.AtribuirGIS(&mapa);
    // Once a map is assigned, the same click leaves the button unchecked.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->isChecked());
}

// Hints with fewer lines than buttons: the buttons past the end keep theirs.
TEST_F(GISBarraDeInclusaoTest, ShortHintsLeaveTheRemainingButtonsTheirOwn)
{
    TGISBarraDeInclusao barra;
    barra.resize(100, 24);
    // Only two hints are given for five buttons.
    barra.AtribuirHints({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(barra.Botoes().size(), 5u);
    EXPECT_EQ(barra.Botoes()[0]->toolTip(), QStringLiteral("a"));
    EXPECT_EQ(barra.Botoes()[1]->toolTip(), QStringLiteral("b"));
    EXPECT_EQ(barra.Botoes()[2]->toolTip(), QStringLiteral("Incluir Área"));
    EXPECT_EQ(barra.Botoes()[4]->toolTip(), QStringLiteral("Incluir Imagem"));
}

// ------------------------------------------------------------- overview map

namespace {
// Bundles a prepared map with a 200 x 100 overview attached to it. Mapa is declared first, so it
// is destroyed after Miniatura.
struct TMiniaturaComMapa {
    TGis Mapa;
    TGISMiniatura Miniatura;
    TMiniaturaComMapa()
    {
        PrepararMapa(Mapa);
        Miniatura.resize(200, 100);
        Miniatura.AtribuirGIS(&Mapa);
        Miniatura.grab();  // a paint computes the frame
    }
};
}  // namespace

TEST(GISMiniatura, FrameMarksTheMapsViewAtTheOverviewsScale)
{
    TMiniaturaComMapa m;
    // 0.05 pixel per arc-second centred on (0, 0): long -500..500 -> x 75..125.
    const TRect q = m.Miniatura.Quadro();
    EXPECT_EQ(q.Left, 75);
    EXPECT_EQ(q.Right, 125);
    // Top and Bottom are compared within one pixel because the exact values are 37.5 and 62.5.
    EXPECT_NEAR(q.Top, 37.5, 1);
    EXPECT_NEAR(q.Bottom, 62.5, 1);
    EXPECT_TRUE(m.Mapa.MouseEventRegistrado(&m.Miniatura));

    // Outside the frame the image shows the background, inside it the background with each channel
    // inverted, and the frame edges themselves are red.
    const QImage img = m.Miniatura.grab().toImage();
    const QColor fundo = m.Miniatura.palette().color(QPalette::Window);
    const QColor invertido(255 - fundo.red(), 255 - fundo.green(), 255 - fundo.blue());
    EXPECT_EQ(img.pixelColor(20, 50), fundo);
    EXPECT_EQ(img.pixelColor(100, 50), invertido);
    EXPECT_EQ(img.pixelColor(q.Left, 50), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(100, q.Top), QColor(255, 0, 0));
}

// Each edge code depends only on the coordinate across that edge, with one pixel of slack on
// either side. Corners are codes 1, 3, 5 and 7, starting top-left and going clockwise, edges are
// the even codes 2 to 8, 0 is anywhere more than one pixel inside, and -1 is anywhere else.
TEST(GISMiniatura, PositionCodesLookAtOneCoordinatePerEdge)
{
    TMiniaturaComMapa m;
    const TRect q = m.Miniatura.Quadro();
    const int cx = (q.Left + q.Right) / 2, cy = (q.Top + q.Bottom) / 2;
    const struct {
        TPoint P;
        int Codigo;
    } casos[] = {
        {{q.Left + 1, 99}, 8},         // 1 pixel right of the left edge, far below
        {{q.Left + 2, q.Top + 2}, 0},  // 2 pixels inside every edge
        {{q.Right - 2, q.Bottom - 2}, 0},
        {{q.Left, q.Top}, 1},
        {{cx, q.Top - 1}, 2},
        {{q.Right + 1, q.Top}, 3},
        {{q.Right, cy}, 4},
        {{q.Right, q.Bottom + 1}, 5},
        {{cx, q.Bottom}, 6},
        {{q.Left - 1, q.Bottom - 1}, 7},
        {{q.Left - 2, cy}, -1},
        {{cx, q.Bottom + 2}, -1},
        {{190, 5}, -1},
    };
    for (const auto& c : casos)
        EXPECT_EQ(m.Miniatura.PosicaoMouse(c.P), c.Codigo) << c.P.X << "," << c.P.Y;
}

// A press inside the frame starts drag mode 0 (moving the whole frame), and release sets the mode
// back to -1.
TEST(GISMiniatura, DraggingInsideTheFramePansByTheWorldDistanceCovered)
{
    TMiniaturaComMapa m;
    QWidget* w = &m.Miniatura;
    Mouse(w, QEvent::MouseButtonPress, QPoint(100, 50));
    EXPECT_EQ(m.Miniatura.ModoArraste(), 0);
    Mouse(w, QEvent::MouseMove, QPoint(110, 55));
    // 10 pixels right and 5 down at 0.05 pixel per arc-second.
    EXPECT_EQ(m.Mapa.Projecao()->CentroMundo, GISPosicao(-100, 200));
    Mouse(w, QEvent::MouseMove, QPoint(112, 55));
    // Two more pixels east make 12 in all since the press, which is 12 / 0.05 = 240 arc-seconds;
    // the zoom is never touched.
    EXPECT_EQ(m.Mapa.Projecao()->CentroMundo, GISPosicao(-100, 240));
    Mouse(w, QEvent::MouseButtonRelease, QPoint(112, 55));
    EXPECT_EQ(m.Miniatura.ModoArraste(), -1);
    const double zoom = m.Mapa.Projecao()->Zoom();
    EXPECT_DOUBLE_EQ(zoom, 4.0);
}

TEST(GISMiniatura, DraggingAnEdgeFitsThatAxisAndKeepsTheOtherCentre)
{
    {
        TMiniaturaComMapa m;
        const TRect q = m.Miniatura.Quadro();
        // The press is far below the frame, but only x decides the right edge, so mode 4 starts.
        Mouse(&m.Miniatura, QEvent::MouseButtonPress, QPoint(q.Right, 95));
        EXPECT_EQ(m.Miniatura.ModoArraste(), 4);
        // x 150 corresponds to longitude (150 - 100) / 0.05 = 1000. The west edge stays at -500,
        // so the view spans -500..1000 while the latitude centre stays at 0.
        Mouse(&m.Miniatura, QEvent::MouseMove, QPoint(150, 95));
        // Longitudes from the west edge (-500) to the mouse (+1000).
        const TGISRet vista = m.Mapa.Projecao()->TelaParaMundoRet(Rect(0, 0, 400, 200));
        EXPECT_NEAR(vista.Canto1.Long, -500, 4);
        EXPECT_NEAR(vista.Canto2.Long, 1000, 4);
        EXPECT_EQ(m.Mapa.Projecao()->CentroMundo.Lat, 0);
    }
    {
        TMiniaturaComMapa m;
        const TRect q = m.Miniatura.Quadro();
        // The frame's edges in the world, as the overview sees them.
        const TGISRet v = ConcertaRect(m.Miniatura.ProjecaoPropria()->TelaParaMundoRet(q));
        Mouse(&m.Miniatura, QEvent::MouseButtonPress, QPoint(100, q.Top));
        EXPECT_EQ(m.Miniatura.ModoArraste(), 2);
        Mouse(&m.Miniatura, QEvent::MouseMove, QPoint(100, 20));
        // Latitudes from the south edge to the mouse (50 - 20 pixels = 600").
        const TGISPosicao c = m.Mapa.Projecao()->CentroMundo;
        EXPECT_EQ(c.Long, 0);
        // The new centre is halfway between the unchanged south edge and the mouse, and the
        // longitude centre is kept.
        EXPECT_NEAR(c.Lat, (v.Canto1.Lat + 600) / 2.0, 1);
        const TGISRet vista = m.Mapa.Projecao()->TelaParaMundoRet(Rect(0, 0, 400, 200));
        EXPECT_NEAR(vista.Canto2.Lat, 600, 3);
    }
    {
        TMiniaturaComMapa m;
        const TRect q = m.Miniatura.Quadro();
        const TGISRet v = ConcertaRect(m.Miniatura.ProjecaoPropria()->TelaParaMundoRet(q));
        Mouse(&m.Miniatura, QEvent::MouseButtonPress, QPoint(100, q.Bottom));
        EXPECT_EQ(m.Miniatura.ModoArraste(), 6);
        // y 90 corresponds to latitude -(90 - 50) / 0.05 = -800, so the centre becomes the
        // midpoint of that and the unchanged north edge.
        Mouse(&m.Miniatura, QEvent::MouseMove, QPoint(100, 90));
        // From the mouse (-800") to the north edge.
        EXPECT_NEAR(m.Mapa.Projecao()->CentroMundo.Lat, (v.Canto2.Lat - 800) / 2.0, 1);
        EXPECT_EQ(m.Mapa.Projecao()->CentroMundo.Long, 0);
    }
    {
        // A corner changes nothing.
        TMiniaturaComMapa m;
        const TRect q = m.Miniatura.Quadro();
        Mouse(&m.Miniatura, QEvent::MouseButtonPress, QPoint(q.Left, q.Top));
        EXPECT_EQ(m.Miniatura.ModoArraste(), 1);
        // Dragging from a corner in mode 1 leaves both the centre and the zoom as they were.
        Mouse(&m.Miniatura, QEvent::MouseMove, QPoint(10, 10));
        EXPECT_EQ(m.Mapa.Projecao()->CentroMundo, GISPosicao(0, 0));
        EXPECT_DOUBLE_EQ(m.Mapa.Projecao()->Zoom(), 4.0);
    }
}

// Without a map, or with no area on either side: background only, no drag.
TEST(GISMiniatura, WithoutAMapOrAnAreaOnlyTheBackgroundIsDrawnAndNothingDrags)
{
    TGISMiniatura sozinha;
    sozinha.resize(120, 80);
    const QImage img = sozinha.grab().toImage();
    const QColor fundo = sozinha.palette().color(QPalette::Window);
    EXPECT_EQ(img.pixelColor(60, 40), fundo);
    EXPECT_EQ(img.pixelColor(0, 0), fundo);
    // With no map, a press starts no drag, and the move and release that follow find no drag under
    // way.
    Mouse(&sozinha, QEvent::MouseButtonPress, QPoint(0, 0));
    EXPECT_EQ(sozinha.ModoArraste(), -1);
    Mouse(&sozinha, QEvent::MouseMove, QPoint(10, 10));
    Mouse(&sozinha, QEvent::MouseButtonRelease, QPoint(10, 10));

    TMiniaturaComMapa m;
    // A map with no screen area leaves the overview showing only its background where the frame
    // used to be, and presses start no drag.
    m.Mapa.resize(0, 0);
    const QImage semArea = m.Miniatura.grab().toImage();
    EXPECT_EQ(semArea.pixelColor(100, 50), fundo);
    Mouse(&m.Miniatura, QEvent::MouseButtonPress, QPoint(0, 0));
    EXPECT_EQ(m.Miniatura.ModoArraste(), -1);

    TMiniaturaComMapa n;
    n.Miniatura.show();
    // A zero-size overview has no buffer and starts no drag.
    n.Miniatura.resize(0, 0);
    Mouse(&n.Miniatura, QEvent::MouseButtonPress, QPoint(0, 0));
    EXPECT_EQ(n.Miniatura.ModoArraste(), -1);
    EXPECT_TRUE(n.Miniatura.Buffer().isNull());
}

TEST(GISMiniatura, DrawsTheLayersIntoItsBufferAndLeavesMapsItIsNotOn)
{
    TMiniaturaComMapa m;
    auto* camada = new TGISCamada(QStringLiteral("P"));
    // Longitude 1200 lies at x 100 + 60 = 160 in the overview, outside the frame at 75..125, so
    // the point shows up in the buffer beyond the map's view.
    camada->Objetos.Add(Ponto(GISPosicao(0, 1200), QStringLiteral("a")));
    m.Mapa.Camadas().Add(camada);
    m.Mapa.Desenhar();
    m.Mapa.grab();  // the map's paint tells the overview
    // 1200" east at 0.05 pixel per arc-second: x = 160, outside the frame.
    const QColor fundo = m.Miniatura.palette().color(QPalette::Window);
    EXPECT_NE(m.Miniatura.Buffer().pixelColor(160, 50), fundo);

    TGis outro;
    // Re-attaching moves the listener registration from the old map to the new one.
    m.Miniatura.AtribuirGIS(&outro);
    EXPECT_FALSE(m.Mapa.MouseEventRegistrado(&m.Miniatura));
    EXPECT_TRUE(outro.MouseEventRegistrado(&m.Miniatura));
    {
        auto efemera = std::make_unique<TGISMiniatura>();
        efemera->AtribuirGIS(&outro);
        // A second overview on the same map makes two listeners, and destroying it leaves one, so
        // destruction unregisters.
        EXPECT_EQ(outro.TotalMouseEvents(), 2);
    }
    EXPECT_EQ(outro.TotalMouseEvents(), 1);
    auto mapa = std::make_unique<TGis>();
    m.Miniatura.AtribuirGIS(mapa.get());
    // When the attached map is destroyed, the overview reports no map, and it can still be
    // attached to another one.
    mapa.reset();
    EXPECT_EQ(m.Miniatura.GIS(), nullptr);
    m.Miniatura.AtribuirGIS(&outro);
    EXPECT_TRUE(outro.MouseEventRegistrado(&m.Miniatura));
}

// --------------------------------------------------------- manipulation bar

namespace {
// Lets a test choose which buttons read as held, since these tests call GISMouseDown directly and
// no real mouse state exists.
class TBarraManipulacaoTeste : public TGISBarraDeManipulacao {
public:
    Qt::MouseButtons Botoes = Qt::NoButton;

protected:
    Qt::MouseButtons BotoesDoMouse() const override { return Botoes; }
};
}  // namespace

TEST(GISBarraDeManipulacao, ButtonsAndStatesFollowEachOther)
{
    TGis mapa;
    PrepararMapa(mapa);
    auto* camada = new TGISCamada(QStringLiteral("P"));
    camada->Objetos.Add(Ponto(GISPosicao(100, 100), QStringLiteral("a")));
    camada->Objetos.Add(Ponto(GISPosicao(300, 700), QStringLiteral("b")));
    mapa.Camadas().Add(camada);
    TGISBarraDeManipulacao barra;
    barra.AtribuirGis(&mapa);
    barra.resize(150, 24);
    barra.show();
    EXPECT_EQ(barra.Hints(), QStringList({"Ajustar a Janela", "Mover", "Ampliar uma Área", "Ampliar", "Reduzir"}));
    // All five buttons share group 1.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(barra.Botoes().ObterGrupo(i), 1);

    // Each step below runs an action and then checks the state and the pressed buttons. An armed
    // state such as mePreMover and its active form meMover show the same button down, and fitting
    // the window (button 0) leaves the current tool selected.
    const auto clicar = [&](int i) { QTest::mouseClick(barra.Botoes().ObterBotao(i), Qt::LeftButton); };
    const struct {
        std::function<void()> Acao;
        TBarraManipulacaoEstado Estado;
        const char* Abaixados;
    } passos[] = {
        {[&] { clicar(1); }, mePreMover, "01000"},
        {[&] { clicar(1); }, meSemAcao, "00000"},  // the pressed button released
        {[&] { clicar(2); }, mePreZoomRet, "00100"},
        {[&] { clicar(3); }, meAmpliar, "00010"},
        {[&] { clicar(0); }, meAmpliar, "00010"},  // fitting keeps the tool
        {[&] { clicar(4); }, meReduzir, "00001"},
        {[&] { barra.AtribuirEstado(meMover); }, meMover, "01000"},
        {[&] { barra.AtribuirEstado(meZoomRet); }, meZoomRet, "00100"},
        {[&] { barra.AtribuirEstado(meSemAcao); }, meSemAcao, "00000"},
        {[&] { clicar(0); }, meSemAcao, "00000"},
    };
    int n = 0;
    for (const auto& p : passos) {
        p.Acao();
        EXPECT_EQ(barra.Estado(), p.Estado) << "step " << n;
        EXPECT_EQ(Abaixados(barra.Botoes()), QString::fromLatin1(p.Abaixados)) << "step " << n;
        ++n;
    }
    // Fitting fitted the map to its objects.
    EXPECT_NE(mapa.Projecao()->CentroMundo, GISPosicao(0, 0));
}

TEST(GISBarraDeManipulacao, MousePressesStartBoxesAndPansOnlyFromIdleOrArmedStates)
{
    const struct {
        TBarraManipulacaoEstado Antes;
        Qt::MouseButton Botao;
        Qt::KeyboardModifiers Mods;
        Qt::MouseButtons Segurados;
        TBarraManipulacaoEstado Durante;
    } casos[] = {
        {meSemAcao, Qt::LeftButton, Qt::NoModifier, Qt::LeftButton, meSemAcao},
        {meSemAcao, Qt::LeftButton, Qt::ControlModifier, Qt::LeftButton, meZoomRet},
        {meSemAcao, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, Qt::LeftButton, meSemAcao},
        {meSemAcao, Qt::MiddleButton, Qt::NoModifier, Qt::MiddleButton, meZoomRet},
        {meSemAcao, Qt::RightButton, Qt::NoModifier, Qt::RightButton, meMover},
        {meSemAcao, Qt::RightButton, Qt::NoModifier, Qt::LeftButton | Qt::RightButton, meZoomRet},
        {mePreZoomRet, Qt::LeftButton, Qt::NoModifier, Qt::LeftButton, meZoomRet},
        {mePreMover, Qt::LeftButton, Qt::NoModifier, Qt::LeftButton, meMover},
        {mePreMover, Qt::MiddleButton, Qt::NoModifier, Qt::MiddleButton, meZoomRet},
        {meAmpliar, Qt::LeftButton, Qt::ControlModifier, Qt::LeftButton, meAmpliar},
        {meAmpliar, Qt::MiddleButton, Qt::NoModifier, Qt::MiddleButton, meAmpliar},
        {meAmpliar, Qt::RightButton, Qt::NoModifier, Qt::RightButton, meMover},
        {meReduzir, Qt::RightButton, Qt::ControlModifier, Qt::RightButton, meMover},
    };
    int n = 0;
    for (const auto& c : casos) {
        // Each case uses a fresh bar with no map and returns to its starting state on release.
        // From idle, only Ctrl+left without Shift, a middle press, or a right press with left also
        // held starts a box, and a right press alone starts a pan. An armed state turns a left
        // press into its own gesture, while the zoom tools start only a pan, and only from the
        // right button.
        TBarraManipulacaoTeste barra;
        barra.AtribuirEstado(c.Antes);
        barra.Botoes = c.Segurados;
        barra.GISMouseDown(Point(50, 50), c.Botao, c.Mods);
        EXPECT_EQ(barra.Estado(), c.Durante) << "case " << n;
        barra.GISMouseUp(Point(50, 50), c.Botao, c.Mods);
        EXPECT_EQ(barra.Estado(), c.Antes) << "case " << n;
        ++n;
    }
    // A press while a gesture is under way is ignored: the gesture still
    // returns to where it started.
    TBarraManipulacaoTeste barra;
    // The middle press starts a box; the right press during it changes nothing, and a release of
    // the other button still ends the gesture and returns to idle.
    barra.GISMouseDown(Point(5, 5), Qt::MiddleButton, Qt::NoModifier);
    barra.GISMouseDown(Point(6, 6), Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(barra.Estado(), meZoomRet);
    barra.GISMouseUp(Point(6, 6), Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(barra.Estado(), meSemAcao);
}

TEST(GISBarraDeManipulacao, ABoxOfTenPixelsIsIgnoredAndElevenIsApplied)
{
    const struct {
        int Dx, Dy;
        bool Aplica;
    } casos[] = {{10, 10, false}, {11, 10, false}, {10, 11, false}, {11, 11, true}, {-11, -11, true}};
    for (const auto& c : casos) {
        TGis mapa;
        PrepararMapa(mapa);
        mapa.show();
        TGISBarraDeManipulacao barra;
        barra.AtribuirGis(&mapa);
        barra.AtribuirEstado(mePreZoomRet);
        const QPoint a(200, 100), b(200 + c.Dx, 100 + c.Dy);
        // The events go to the map widget; the bar sees them as the map's registered mouse
        // listener.
        Mouse(&mapa, QEvent::MouseButtonPress, a);
        Mouse(&mapa, QEvent::MouseMove, b, Qt::LeftButton);
        ASSERT_NE(barra.Caixa(), nullptr);
        EXPECT_TRUE(barra.Caixa()->isVisible());
        // The box geometry is normalised: its corner is the smaller coordinate on each axis and
        // its size is the absolute distance.
        EXPECT_EQ(barra.Caixa()->geometry(),
                  QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSize(std::abs(c.Dx), std::abs(c.Dy))));
        Mouse(&mapa, QEvent::MouseButtonRelease, b);
        EXPECT_FALSE(barra.Caixa()->isVisible());
        // After release the armed state remains, so the next drag draws another box.
        EXPECT_EQ(barra.Estado(), mePreZoomRet);
        if (c.Aplica) {
            EXPECT_GT(mapa.Projecao()->Zoom(), 40.0) << c.Dx << "," << c.Dy;
            const TGISPosicao centro = mapa.Projecao()->CentroMundo;
            // The box centre is half the drag away from screen centre (200, 100). At 0.4 pixel per
            // arc-second, an 11-pixel drag gives 5.5 / 0.4 = 13.75 arc-seconds, which is Dx x
            // 1.25; screen y grows southward, hence the minus sign on latitude.
            EXPECT_NEAR(centro.Long, c.Dx * 1.25, 2);
            EXPECT_NEAR(centro.Lat, -c.Dy * 1.25, 2);
        } else {
            EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 4.0) << c.Dx << "," << c.Dy;
            EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(0, 0));
        }
    }
}

TEST(GISBarraDeManipulacao, RightDragPansWithTheCursorAndClicksZoomAtThePoint)
{
    TGis mapa;
    PrepararMapa(mapa);
    mapa.show();
    TGISBarraDeManipulacao barra;
    barra.AtribuirGis(&mapa);
    barra.AtribuirEstado(meAmpliar);
    // 0.4 pixel per arc-second: 20 pixels right and 10 up.
    Arrastar(&mapa, QPoint(100, 100), QPoint(120, 90), Qt::RightButton);
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(-25, -50));
    EXPECT_EQ(barra.Estado(), meAmpliar);

    mapa.Projecao()->CentroMundo = GISPosicao(0, 0);
    // The point (300, 50) is at long (300 - 200) / 0.4 = 250 and lat (100 - 50) / 0.4 = 125, so it
    // becomes the centre, and the zoom goes from 4 to 4.8.
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
    EXPECT_EQ(mapa.Projecao()->CentroMundo, GISPosicao(125, 250));
    EXPECT_DOUBLE_EQ(mapa.Projecao()->Zoom(), 4.8);
    barra.AtribuirEstado(meReduzir);
    // Reducing takes the zoom from 4.8 to 3.84, and a click made while idle leaves it there.
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_NEAR(mapa.Projecao()->Zoom(), 3.84, 1e-12);
    barra.AtribuirEstado(meSemAcao);
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_NEAR(mapa.Projecao()->Zoom(), 3.84, 1e-12);
}

TEST(GISBarraDeManipulacao, ListenersLeaveTheMapTheyAreNotOnAndForgetADestroyedMap)
{
    TGis um, dois;
    auto barra = std::make_unique<TGISBarraDeManipulacao>();
    barra->AtribuirGis(&um);
    EXPECT_TRUE(um.MouseEventRegistrado(barra.get()));
    barra->AtribuirGis(&dois);
    EXPECT_FALSE(um.MouseEventRegistrado(barra.get()));
    EXPECT_TRUE(dois.MouseEventRegistrado(barra.get()));
    // Destroying the bar removes its registration from the map.
    barra.reset();
    EXPECT_EQ(dois.TotalMouseEvents(), 0);

    TGISBarraDeManipulacao outra;
    {
        // This map is destroyed in the middle of a box drag. The bar then reports no map, still
        // accepts a move, a release and a click, and can take another map afterwards.
        TGis efemero;
        outra.AtribuirGis(&efemero);
        outra.AtribuirEstado(mePreZoomRet);
        outra.GISMouseDown(Point(1, 1), Qt::LeftButton, Qt::NoModifier);
        outra.GISMouseMove(Point(30, 30));
    }
    EXPECT_EQ(outra.GIS(), nullptr);
    outra.GISMouseMove(Point(40, 40));
    outra.GISMouseUp(Point(40, 40), Qt::LeftButton, Qt::NoModifier);
    outra.Clicar(0);
    outra.AtribuirGis(&um);
    EXPECT_TRUE(um.MouseEventRegistrado(&outra));
}

// ------------------------------------------------------------ pop-up list

TEST(GISPopUpListBox, AClickOpensNothingOnEmptyMapAndSelectsASingleObjectAtOnce)
{
    QWidget janela;
    janela.resize(400, 200);
    TGis mapa(&janela);
    PrepararMapa(mapa);
    auto* camada = new TGISCamada(QStringLiteral("P"));
    // Screen (200 + long x 0.4, 100 - lat x 0.4).
    camada->Objetos.Add(Ponto(GISPosicao(0, 0), QStringLiteral("centro")));
    camada->Objetos.Add(Ponto(GISPosicao(0, 250), QStringLiteral("leste 1")));
    camada->Objetos.Add(Ponto(GISPosicao(0, 252), QStringLiteral("leste 2")));
    mapa.Camadas().Add(camada);
    mapa.AtualizarRotulos();
    janela.show();
    TGisPopUpListBox lista(&janela);
    lista.AtribuirGis(&mapa);
    QSignalSpy escolheu(&lista, &TGisPopUpListBox::OnClickObjeto);

    // A click on empty map fills no list, shows nothing and emits nothing.
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(lista.count(), 0);
    EXPECT_FALSE(lista.isVisible());
    EXPECT_EQ(escolheu.count(), 0);

    // When only one object is under the click, it is selected at once and emitted as argument 1 of
    // OnClickObjeto, with no list shown.
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_FALSE(lista.isVisible());
    ASSERT_EQ(escolheu.count(), 1);
    EXPECT_EQ(mapa.ObjetoSelecionado(), camada->Objetos[0]);
    EXPECT_EQ(escolheu.at(0).at(1).value<TGISObjeto*>(), camada->Objetos[0]);

    // Two objects under the click open the list; "leste 2", the later one in the layer, comes
    // first.
    QTest::mouseClick(&mapa, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    ASSERT_EQ(lista.count(), 2);
    EXPECT_TRUE(lista.isVisible());
    EXPECT_EQ(lista.item(0)->text(), QStringLiteral("leste 2"));
    // Row 1 is "leste 1"; confirming it selects that object and emits a second time.
    lista.setCurrentRow(1);
    lista.Confirmar();
    EXPECT_EQ(mapa.ObjetoSelecionado(), camada->Objetos[1]);
    EXPECT_EQ(escolheu.count(), 2);
}
