/*
 * Google Test cases for the arrow shapes, the pop-up list, the tool bar with its button list, and
 * the scrolling strip TCustomBarra, reached through a small concrete subclass. Each test builds
 * its widgets directly and drives them with QTest mouse and key events, synthetic events or plain
 * calls. The tests check geometry, selection, signals counted by QSignalSpy and the colours of
 * painted pixels. Most expected numbers follow from the sizes each test sets and the defaults its
 * assertions reveal, such as the strip's 16-pixel scroll bar and 5-pixel margin.
 */
#include "halvium/Barra.h"
#include "halvium/ListaBotoes.h"
#include "halvium/PopUpListBox.h"
#include "halvium/Seta.h"
#include "merrowin/Excecoes.h"

#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

// ------------------------------------------------------------------------ TSeta

TEST(Seta, DefaultOutlinePointsUpAndLeftFromTheOrigin)
{
    TSeta seta;
    EXPECT_EQ(seta.Centro(), Point(0, 0));
    // The tail lies half a radius behind the centre, the tip a radius ahead.
    EXPECT_EQ(seta.ObterPosicao(), Point(-36, -36));
    // Point 7 repeats point 0, so the outline is closed.
    EXPECT_EQ(seta.Pontos()[7], seta.Pontos()[0]);
    EXPECT_TRUE(seta.Pertence(Point(0, 0)));
    EXPECT_FALSE(seta.Pertence(Point(30, -30)));
}

TEST(Seta, GeometricChangesSignalOnlyWhenTheValueChanges)
{
    TSeta seta;
    QSignalSpy mudou(&seta, &TSeta::OnChange);
    // Assigning the values already held, 135 degrees and radius 100, emits nothing; a real change
    // emits once.
    seta.AtribuirAngulo(135);
    seta.AtribuirRaio(100);
    EXPECT_EQ(mudou.count(), 0);
    seta.AtribuirAngulo(90);
    EXPECT_EQ(mudou.count(), 1);
    seta.AtribuirPintar(true);  // style changes always signal
    EXPECT_EQ(mudou.count(), 2);

    // Moving to the current position emits nothing; the move to (40,60) and the change of X emit
    // one each, bringing the count to 4.
    seta.Mover(seta.ObterPosicao());
    EXPECT_EQ(mudou.count(), 2);
    seta.Mover(Point(40, 60));
    EXPECT_EQ(seta.ObterPosicao(), Point(40, 60));
    seta.AtribuirX(10);
    EXPECT_EQ(seta.ObterPosicao(), Point(10, 60));
    EXPECT_EQ(mudou.count(), 4);

    // Fitting to a rectangle and drawing a line leave the count at 4, so neither raises OnChange.
    seta.AjustarAoRetangulo(Rect(0, 0, 50, 50));
    QImage imagem(10, 10, QImage::Format_RGB32);
    QPainter p(&imagem);
    seta.DesenharLinha(p, Point(0, 0), Point(5, 5));
    EXPECT_EQ(mudou.count(), 4);
}

// One line from p1 to p2; PrintTo lets Google Test show a failing case as "(x,y)->(x,y)".
struct Linha {
    TPoint p1, p2;
};

void PrintTo(const Linha& l, std::ostream* os)
{
    *os << "(" << l.p1.X << "," << l.p1.Y << ")->(" << l.p2.X << "," << l.p2.Y << ")";
}

class SetaLinha : public ::testing::TestWithParam<Linha> {};

// The tip lands on the second point whatever the direction: the head is
// drawn there and not at the first point.
TEST_P(SetaLinha, TipOnTheSecondPoint)
{
    const Linha l = GetParam();
    TSeta seta;
    // A 20 by 20 head on a 4-wide body, black on white, so one pixel's colour tells head from
    // body.
    seta.AtribuirLarguraPonta(20);
    seta.AtribuirAlturaPonta(20);
    seta.AtribuirLarguraCorpo(4);
    seta.AtribuirPen(QPen(Qt::black));
    seta.AtribuirBrush(QBrush(Qt::black));

    QImage imagem(120, 120, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    {
        QPainter p(&imagem);
        seta.DesenharLinha(p, l.p1, l.p2);
    }
    // Within 1.5 pixels of p2, allowing for rounding on oblique lines.
    EXPECT_LE(Distancia(seta.ObterPosicao(), l.p2), 1.5);

    const double dx = l.p2.X - l.p1.X, dy = l.p2.Y - l.p1.Y;
    const double d = std::hypot(dx, dy);
    // u is the unit direction from p1 to p2 and n is u turned a quarter turn. For (10,60) to
    // (110,60), u = (1,0) and n = (0,1): pixel(p2, 1) samples (95,65) inside the head, and
    // pixel(p1, -1) samples (25,65) beside the thin body.
    const double ux = dx / d, uy = dy / d, nx = -uy, ny = ux;
    // 15 pixels back from an end and 5 to the side: inside the head (20
    // wide), outside the body (4 wide).
    const auto pixel = [&](TPoint ponta, double sentido) {
        const int x = int(std::lround(ponta.X - sentido * 15 * ux + 5 * nx));
        const int y = int(std::lround(ponta.Y - sentido * 15 * uy + 5 * ny));
        return QColor(imagem.pixel(x, y));
    };
    EXPECT_EQ(pixel(l.p2, 1), QColor(Qt::black));
    EXPECT_EQ(pixel(l.p1, -1), QColor(Qt::white));
}

// Both horizontal and both vertical directions, the two diagonals, and one oblique line.
INSTANTIATE_TEST_SUITE_P(Direcoes, SetaLinha,
                         ::testing::Values(Linha{{10, 60}, {110, 60}}, Linha{{110, 60}, {10, 60}},
                                           Linha{{60, 10}, {60, 110}}, Linha{{60, 110}, {60, 10}},
                                           Linha{{10, 10}, {110, 110}}, Linha{{110, 10}, {10, 110}},
                                           Linha{{10, 100}, {100, 40}}));

TEST(Seta, FitsTheLargestArrowCentredInARectangle)
{
    TSeta seta;
    const TRect r = Rect(0, 0, 200, 100);
    seta.AjustarAoRetangulo(r);
    const TRect caixa = seta.ObterRetangulo();
    EXPECT_TRUE(Contem(r, caixa));
    EXPECT_LE(std::abs(Centro(caixa).X - 100), 1);
    EXPECT_LE(std::abs(Centro(caixa).Y - 50), 1);

    // An arrow one radius larger no longer fits in width or height, so the fitted radius is the
    // largest possible.
    TSeta maior;
    maior.AtribuirRaio(seta.Raio() + 1);
    const TRect outra = maior.ObterRetangulo();
    EXPECT_TRUE(outra.Width() > r.Width() || outra.Height() > r.Height());
}

// Even when no head fits, the radius stops at 1 rather than reaching zero or below.
TEST(Seta, ARectangleSmallerThanTheHeadStopsAtRadiusOne)
{
    TSeta seta;
    seta.AjustarAoRetangulo(Rect(0, 0, 4, 4));
    EXPECT_EQ(seta.Raio(), 1);
}

TEST(ShapeSeta, KeepsItsArrowFittedIntoTheClientArea)
{
    TShapeSeta forma;
    forma.resize(200, 100);
    forma.show();
    const TRect r = Rect(0, 0, 200, 100);
    EXPECT_TRUE(Contem(r, forma.Seta()->ObterRetangulo()));
    const int raio = forma.Seta()->Raio();
    // At angle 0 the arrow lies along the 200-pixel side; the larger radius shows the shape refits
    // it when the angle changes.
    forma.Seta()->AtribuirAngulo(0);  // horizontal: longer along the width
    EXPECT_TRUE(Contem(r, forma.Seta()->ObterRetangulo()));
    EXPECT_GT(forma.Seta()->Raio(), raio);
}

// ---------------------------------------------------------------- TPopUpListBox

namespace {
// A 400 by 400 parent owning a pop-up list of items "Item 0", "Item 1" and so on; the parent
// deletes the list. Pairar sends a button-less mouse move to the centre of a row, in viewport
// coordinates, as hovering does.
struct Janela {
    QWidget pai;
    TPopUpListBox* lista;
    explicit Janela(int itens) : lista(new TPopUpListBox(&pai))
    {
        pai.resize(400, 400);
        for (int i = 0; i < itens; ++i)
            lista->addItem(QStringLiteral("Item %1").arg(i));
        pai.show();
    }
    void Pairar(int linha)
    {
        const QPoint p = lista->visualItemRect(lista->item(linha)).center();
        QMouseEvent e(QEvent::MouseMove, p, lista->viewport()->mapToGlobal(p), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(lista->viewport(), &e);
    }
};
}  // namespace

// With one item, Executar chooses it without showing the list; with none, it cancels at once.
TEST(PopUpListBox, OneItemIsChosenWithoutShowingAndNoneCancels)
{
    Janela um(1);
    QSignalSpy escolheu(um.lista, &TPopUpListBox::OnEscolher);
    um.lista->Executar(QPoint(10, 10));
    EXPECT_EQ(escolheu.count(), 1);
    EXPECT_TRUE(um.lista->isHidden());
    EXPECT_EQ(um.lista->currentRow(), 0);
    EXPECT_TRUE(um.lista->Confirmado());

    Janela nenhum(0);
    QSignalSpy cancelou(nenhum.lista, &TPopUpListBox::OnCancelar);
    nenhum.lista->Executar(QPoint(10, 10));
    EXPECT_EQ(cancelou.count(), 1);
    EXPECT_TRUE(nenhum.lista->isHidden());
}

// Hovering from the opening row 3 down to 5 and pressing Escape restores 3. After reopening from 3
// and hovering up to 1, Escape keeps 1. Each Escape hides the list and cancels.
TEST(PopUpListBox, EscapeRestoresTheOpeningItemOnlyWhenTheHoverWentDown)
{
    Janela j(8);
    QSignalSpy cancelou(j.lista, &TPopUpListBox::OnCancelar);
    j.lista->setCurrentRow(3);
    j.lista->Executar(QPoint(10, 10));
    ASSERT_TRUE(j.lista->isVisible());
    j.Pairar(5);
    EXPECT_EQ(j.lista->currentRow(), 5);
    QTest::keyClick(j.lista, Qt::Key_Escape);
    EXPECT_EQ(j.lista->currentRow(), 3);
    EXPECT_TRUE(j.lista->isHidden());
    EXPECT_EQ(cancelou.count(), 1);

    j.lista->Executar(QPoint(10, 10));
    j.Pairar(1);
    QTest::keyClick(j.lista, Qt::Key_Escape);
    EXPECT_EQ(j.lista->currentRow(), 1);
    EXPECT_EQ(cancelou.count(), 2);
}

TEST(PopUpListBox, EnterConfirmsAndTheListStaysInsideItsParent)
{
    Janela j(3);
    QSignalSpy escolheu(j.lista, &TPopUpListBox::OnEscolher);
    // The long text pushes the automatic width to its limit, expected as 100 + 30 plus the frame
    // on both sides.
    j.lista->item(1)->setText(QStringLiteral("Um texto bem comprido que passa do limite de largura"));
    j.lista->Executar(QPoint(10, 20));
    const int moldura = 2 * j.lista->frameWidth();
    EXPECT_EQ(j.lista->width(), 100 + 30 + moldura);
    j.lista->Cancelar();
    // Opened again near the right edge, it moves left by its width.
    j.lista->Executar(QPoint(390, 20));
    EXPECT_EQ(j.lista->x(), 390 - j.lista->width());
    j.Pairar(2);
    QTest::keyClick(j.lista, Qt::Key_Return);
    EXPECT_EQ(escolheu.count(), 1);
    EXPECT_EQ(j.lista->currentRow(), 2);
    EXPECT_TRUE(j.lista->isHidden());
}

// A list whose far edge would reach the parent's edge opens to the left or above by its own size:
// 300 + 100 = 400 gives x 200, while 299 + 100 = 399 stays. Negative points are first raised to 0,
// but a flip that goes negative is kept, as in 30 − 380 = −350.
TEST(PopUpListBox, OpensBeforeThePointNearTheFarEdgesOfItsParent)
{
    struct Caso {
        QPoint p;
        QSize tamanho;
        QPoint esperado;
    };
    // The parent is 400 x 400; the size before opening decides the place.
    const Caso casos[] = {
        {{10, 20}, {100, 80}, {10, 20}},     {{-5, -7}, {100, 80}, {0, 0}},
        {{300, 20}, {100, 80}, {200, 20}},   {{299, 20}, {100, 80}, {299, 20}},
        {{10, 320}, {100, 80}, {10, 240}},   {{-5, 390}, {100, 80}, {0, 310}},
        {{30, 20}, {380, 80}, {-350, 20}},  // wider than the room left: no clamping
    };
    Janela j(3);
    for (const Caso& c : casos) {
        // Cancelar hides the list between cases, so every Executar starts closed at the case's
        // size.
        j.lista->Cancelar();
        j.lista->resize(c.tamanho);
        j.lista->Executar(c.p);
        EXPECT_EQ(j.lista->pos(), c.esperado) << c.p.x() << "," << c.p.y();
    }
}

// By default the list shows 7 lines capped at 150 pixels; with 16-pixel lines that is 112.
// AtribuirAlturaEmItems changes the line count and AtribuirMaxAltura caps the height, here 100
// lines capped at 60 pixels. The frame is added on top, and the width stays 90 with automatic
// width off.
TEST(PopUpListBox, HeightIsLinesOfTextUpToTheMaximum)
{
    Janela j(3);
    const int moldura = 2 * j.lista->frameWidth();
    const int linha = j.lista->fontMetrics().height();
    j.lista->AtribuirLarguraAutomatica(false);
    j.lista->resize(90, 40);
    j.lista->AjustarTamanho();
    EXPECT_EQ(j.lista->size(), QSize(90, qMin(150, 7 * linha) + moldura));
    j.lista->AtribuirAlturaEmItems(2);
    j.lista->AjustarTamanho();
    EXPECT_EQ(j.lista->height(), 2 * linha + moldura);
    j.lista->AtribuirAlturaEmItems(100);
    j.lista->AtribuirMaxAltura(60);
    j.lista->AjustarTamanho();
    EXPECT_EQ(j.lista->height(), 60 + moldura);
}

TEST(PopUpListBox, MouseUpConfirmsAndLosingTheFocusCancels)
{
    Janela j(4);
    QSignalSpy escolheu(j.lista, &TPopUpListBox::OnEscolher);
    QSignalSpy cancelou(j.lista, &TPopUpListBox::OnCancelar);
    j.lista->Executar(QPoint(10, 10));
    QTest::mouseClick(j.lista->viewport(), Qt::LeftButton, Qt::NoModifier,
                      j.lista->visualItemRect(j.lista->item(2)).center());
    EXPECT_EQ(escolheu.count(), 1);
    EXPECT_EQ(j.lista->currentRow(), 2);
    EXPECT_TRUE(j.lista->isHidden());

    j.lista->Executar(QPoint(10, 10));
    ASSERT_TRUE(j.lista->isVisible());
    // Losing focus cancels, leaves Confirmado false and emits no further choice.
    QFocusEvent saida(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(j.lista, &saida);
    EXPECT_EQ(cancelou.count(), 1);
    EXPECT_FALSE(j.lista->Confirmado());
    EXPECT_TRUE(j.lista->isHidden());
    EXPECT_EQ(escolheu.count(), 1);
}

// ------------------------------------------------ TListaBotoes and the tool bar

TEST(BarraDeFerramentas, LaysOutEquallyWideButtonsAndSeparators)
{
    // Add(nullptr) adds a separator. In 300 pixels a 10-pixel separator leaves two buttons of (300
    // − 10) / 2 = 145, so B starts at 145 + 10 = 155.
    TCustomBarraDeFerramentas barra;
    barra.Botoes().Add(QStringLiteral("A"), QPixmap());
    barra.Botoes().Add(nullptr);
    barra.Botoes().Add(QStringLiteral("B"), QString());
    barra.resize(300, 30);
    barra.RedimensionarBotoes();
    QToolButton* a = barra.Botoes().ObterBotao(0);
    QToolButton* b = barra.Botoes().ObterBotao(2);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 145, 30));
    EXPECT_EQ(b->geometry(), QRect(155, 0, 145, 30));
    EXPECT_EQ(barra.width(), 300);

    // The visibility flags cover the two buttons only; with A hidden the separator comes first,
    // and B fills 300 − 10 = 290 from x 10.
    barra.AtribuirBotoesVisiveis({false, true});
    EXPECT_EQ(b->geometry(), QRect(10, 0, 290, 30));
    EXPECT_EQ(barra.width(), 300);
}

TEST(BarraDeFerramentas, ClicksReportTheListIndexAndOneButtonAtMostStaysDown)
{
    TCustomBarraDeFerramentas barra;
    barra.Botoes().Add(QStringLiteral("A"), QPixmap());
    barra.Botoes().Add(nullptr);
    barra.Botoes().Add(QStringLiteral("B"), QPixmap());
    barra.resize(300, 30);
    barra.show();
    QSignalSpy clicou(&barra, &TCustomBarraDeFerramentas::AoClicarBotao);

    QTest::mouseClick(barra.Botoes().ObterBotao(0), Qt::LeftButton);
    QTest::mouseClick(barra.Botoes().ObterBotao(2), Qt::LeftButton);
    ASSERT_EQ(clicou.count(), 2);
    // The signal's second argument is the list index, which counts the separator, so B is 2.
    EXPECT_EQ(clicou.at(1).at(1).toInt(), 2);
    EXPECT_EQ(barra.Botoes().BotaoPressionado(), 2);
    EXPECT_FALSE(barra.Botoes().ObterBotao(0)->isChecked());
    // Pressing B released A; pressing B again raises it, leaving no button down (-1).
    QTest::mouseClick(barra.Botoes().ObterBotao(2), Qt::LeftButton);
    EXPECT_EQ(barra.Botoes().BotaoPressionado(), -1);

    // Indices past either end emit nothing, while index 1, the separator, still emits.
    barra.Clicar(3);
    barra.Clicar(-1);
    EXPECT_EQ(clicou.count(), 3);
    barra.Clicar(1);
    EXPECT_EQ(clicou.count(), 4);

    barra.Botoes().ObterBotao(0)->setChecked(true);
    barra.LevantarBotoes();
    EXPECT_EQ(barra.Botoes().BotaoPressionado(), -1);
}

// Group 0 is a push button; within any other group at most one is down.
TEST(BarraDeFerramentas, GroupIndicesKeepOneButtonDownPerGroupAndPushButtonsNeverStayDown)
{
    TCustomBarraDeFerramentas barra;
    for (const char* hint : {"A", "B", "C", "D", "E"})
        barra.Botoes().Add(QString::fromLatin1(hint), QPixmap());
    barra.resize(250, 30);
    barra.show();
    TListaBotoes& botoes = barra.Botoes();
    // New buttons start in GRUPO_PADRAO. Buttons 0 and 1 go to group 1, 2 and 3 stay in the
    // default group, and 4 becomes a push button.
    EXPECT_EQ(botoes.ObterGrupo(0), TListaBotoes::GRUPO_PADRAO);
    botoes.AtribuirGrupo(0, 1);
    botoes.AtribuirGrupo(1, 1);
    botoes.AtribuirGrupo(4, 0);
    const auto abaixados = [&] {
        QString s;
        for (int i = 0; i < botoes.Count(); ++i)
            s += botoes.ObterBotao(i)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    QTest::mouseClick(botoes.ObterBotao(0), Qt::LeftButton);
    QTest::mouseClick(botoes.ObterBotao(2), Qt::LeftButton);
    EXPECT_EQ(abaixados(), QStringLiteral("10100"));
    // Clicking 1 releases 0 and clicking 3 releases 2, one down per group; clicking 4 emits its
    // click without staying down.
    QTest::mouseClick(botoes.ObterBotao(1), Qt::LeftButton);
    QTest::mouseClick(botoes.ObterBotao(3), Qt::LeftButton);
    EXPECT_EQ(abaixados(), QStringLiteral("01010"));
    QSignalSpy clicou(&barra, &TCustomBarraDeFerramentas::AoClicarBotao);
    QTest::mouseClick(botoes.ObterBotao(4), Qt::LeftButton);
    EXPECT_EQ(abaixados(), QStringLiteral("01010"));
    ASSERT_EQ(clicou.count(), 1);
    EXPECT_EQ(clicou.at(0).at(1).toInt(), 4);
    // All may be up.
    QTest::mouseClick(botoes.ObterBotao(1), Qt::LeftButton);
    EXPECT_EQ(abaixados(), QStringLiteral("00010"));
    // A pressed button put into group 0 is released.
    botoes.AtribuirGrupo(3, 0);
    EXPECT_EQ(abaixados(), QStringLiteral("00000"));
    EXPECT_FALSE(botoes.ObterBotao(3)->isCheckable());
}

TEST(BarraDeFerramentas, SeparatorsAndTheRestShowTheBackground)
{
    TCustomBarraDeFerramentas barra;
    barra.Botoes().Add(QStringLiteral("A"), QPixmap());
    barra.Botoes().Add(nullptr);
    barra.Botoes().Add(QStringLiteral("B"), QPixmap());
    barra.resize(100, 30);
    // Grabbed without being shown; with buttons (100 − 10) / 2 = 45 wide, the middle and the top
    // of the separator both show the palette's background.
    const QImage img = barra.grab().toImage();
    const QColor fundo = barra.palette().color(barra.backgroundRole());
    // Buttons 45 wide; the separator lies at 45..54.
    EXPECT_EQ(img.pixelColor(49, 15), fundo);
    EXPECT_EQ(img.pixelColor(50, 2), fundo);
}

// The callback logs each list operation. Extract takes a button out without deleting it, Remove
// deletes it (the QPointer becomes null), and AtribuirBotao deletes the button it replaces.
TEST(BarraDeFerramentas, ListChangesAreReportedAndExtractLeavesTheButtonAlive)
{
    QWidget dono;
    TListaBotoes lista(&dono);
    std::vector<TOperacao> ops;
    lista.AoMudar = [&](TListaBotoes*, TOperacao op, QToolButton*) { ops.push_back(op); };
    lista.Add(QStringLiteral("A"), QPixmap());
    QPointer<QToolButton> b = new QToolButton(&dono);
    lista.Insert(0, b, QStringLiteral("B"));
    // Insert puts its text in the button's tool tip.
    EXPECT_EQ(b->toolTip(), QStringLiteral("B"));
    EXPECT_EQ(lista.Extract(b), b.data());
    EXPECT_FALSE(b.isNull());
    lista.Add(b);
    lista.Remove(b);
    EXPECT_TRUE(b.isNull());
    QPointer<QToolButton> antigo = lista.First();
    lista.AtribuirBotao(0, new QToolButton(&dono));
    EXPECT_TRUE(antigo.isNull());
    EXPECT_EQ(ops, (std::vector<TOperacao>{opInserindo, opInserindo, opRemovendo, opInserindo,
                                           opRemovendo, opAlterando}));
    // Only one button is left, so index 1 throws EListError.
    EXPECT_THROW(lista.ObterBotao(1), EListError);
}

TEST(BarraDeFerramentas, HintsFlatAndTheStoredVisibleButtons)
{
    TCustomBarraDeFerramentas barra;
    EXPECT_FALSE(barra.Flat());
    barra.Botoes().Add(QStringLiteral("A"), QPixmap());
    barra.Botoes().Add(nullptr);
    barra.Botoes().Add(QStringLiteral("B"), QPixmap());
    barra.Botoes().Add(QStringLiteral("C"), QPixmap());
    barra.AtribuirFlat(true);
    EXPECT_TRUE(barra.Flat());
    // Rotulos lists the hints of buttons only, skipping the separator; LerRotulos assigns them in
    // order and leaves buttons past its list unchanged.
    EXPECT_EQ(barra.Rotulos(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    barra.LerRotulos({QStringLiteral("X"), QStringLiteral("Y")});
    EXPECT_EQ(barra.Hints(), (QStringList{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("C")}));

    // Visibility is read by hint: only "Y" names a button (B, renamed above) and "Z" matches none,
    // so B alone is visible.
    barra.LerBotoesVisiveis({QStringLiteral("Y"), QStringLiteral("Z")});
    EXPECT_EQ(barra.BotoesVisiveis(), (QVector<bool>{false, true, false}));
    EXPECT_EQ(barra.RotulosVisiveis(), QStringList{QStringLiteral("Y")});
}

// ------------------------------------------------------------------ TCustomBarra

namespace {
// A minimal strip: n items, each filled red 3 pixels inside its cell and labelled " Item i ".
class TBarraTeste : public TCustomBarra {
public:
    int n = 0;
    using TCustomBarra::TCustomBarra;

protected:
    void DesenharItem(QPainter& canvas, int, const TRect& r) override
    {
        canvas.fillRect(ParaQRect(Inflar(r, -3)), Qt::red);
    }
    int ObterQuantidade() const override { return n; }
    QString ObterRotuloItem(int i) const override { return QStringLiteral(" Item %1 ").arg(i); }
};
}  // namespace

TEST(Barra, AutomaticScrollBarShowsOnlyWhenItemsDoNotFit)
{
    TBarraTeste barra;
    barra.resize(200, 60);
    barra.AtribuirScrollBarAutomatica(true);
    barra.n = 3;
    barra.Atualizar();
    // Items of 60 - 16 - 2*5 = 34 pixels; (200 - 10) div 39 = 4 of them fit.
    EXPECT_EQ(barra.TamanhoItem(), 34);
    EXPECT_EQ(barra.ItensVisiveis(), 4);
    EXPECT_TRUE(barra.BarraDeRolagem()->isHidden());
    barra.n = 10;
    barra.Atualizar();
    EXPECT_FALSE(barra.BarraDeRolagem()->isHidden());
    // With 10 items and 4 visible, the first visible item can go from 0 to 10 − 4 = 6.
    EXPECT_EQ(barra.BarraDeRolagem()->maximum(), 6);
}

TEST(Barra, ItemUnderAPointSkipsMarginsAndGaps)
{
    TBarraTeste barra;
    barra.n = 10;
    barra.resize(200, 60);
    barra.Atualizar();
    // Items of 34 pixels sit 5 apart after a margin of 5: item 0 spans x 5..38 and item 1 spans
    // 44..77, both on y 5..38. So x 41 is a gap, x 3 and y 2 fall in the margin, and y 43 lies
    // below the items. After scrolling by 2, the second cell holds item 3.
    struct Caso {
        TPoint p;
        int esperado;
    };
    for (const Caso& c : {Caso{{20, 20}, 0}, Caso{{50, 20}, 1}, Caso{{41, 20}, -1},
                          Caso{{3, 20}, -1}, Caso{{20, 2}, -1}, Caso{{20, 43}, -1}}) {
        EXPECT_EQ(barra.ObterIndice(c.p), c.esperado) << c.p.X << "," << c.p.Y;
    }
    barra.AtribuirPrimeiroItemVisivel(2);
    EXPECT_EQ(barra.ObterIndice(Point(50, 20)), 3);
}

TEST(Barra, VerticalStyleRunsDownWithTheScrollBarAtTheRight)
{
    TBarraTeste barra;
    barra.n = 10;
    barra.resize(60, 200);
    barra.AtribuirEstilo(Qt::Vertical);
    // Items of 60 - 16 - 2*5 = 34 pixels; (200 - 10) div 39 = 4 of them fit.
    EXPECT_EQ(barra.TamanhoItem(), 34);
    EXPECT_EQ(barra.ItensVisiveis(), 4);
    // The scroll bar takes the last 16 pixels of the 60-pixel width, x 44..59.
    EXPECT_EQ(barra.BarraDeRolagem()->geometry(), QRect(44, 0, 16, 200));
    EXPECT_EQ(barra.BarraDeRolagem()->maximum(), 6);
    // Cells run down the strip, so y now picks the item: y 50 is item 1, y 41 is a gap, and x 43
    // lies right of the items.
    EXPECT_EQ(barra.ObterIndice(Point(20, 50)), 1);
    EXPECT_EQ(barra.ObterIndice(Point(20, 41)), -1);
    EXPECT_EQ(barra.ObterIndice(Point(43, 50)), -1);
}

TEST(Barra, AStripWithNoRoomForItemsStillWorks)
{
    TBarraTeste barra;
    barra.n = 5;
    barra.AtribuirMargem(0);
    barra.resize(200, 16);
    barra.Atualizar();
    // 16 − 16 − 0 leaves no room, and the item size stops at 1.
    EXPECT_EQ(barra.TamanhoItem(), 1);
    // With no margin every point falls on an item's edge: no item is hit.
    EXPECT_EQ(barra.ObterIndice(Point(10, 0)), -1);
    EXPECT_EQ(barra.ObterIndice(Point(3, 1)), -1);
    // It paints (without dividing by zero) a picture of the whole strip.
    const QImage imagem = barra.grab().toImage();
    EXPECT_FALSE(imagem.isNull());
    EXPECT_EQ(imagem.size(), QSize(200, 16));
}

TEST(Barra, SelectionMovesByKeysAndCanBeRefused)
{
    TBarraTeste barra;
    barra.n = 10;
    barra.resize(200, 60);
    barra.Atualizar();
    bool recusar = false;
    QObject::connect(&barra, &TCustomBarra::AoSelecionar,
                     [&](QObject*, int novo, bool& aceita) { aceita = !(recusar && novo == 2); });

    // Indices below 0 or past the last item leave nothing selected (-1).
    barra.AtribuirItemIndex(-2);
    barra.AtribuirItemIndex(10);
    EXPECT_EQ(barra.ItemIndex(), -1);
    barra.AtribuirItemIndex(7);
    EXPECT_EQ(barra.ItemIndex(), 7);
    // Selecting 7 scrolls so it is the last of four visible items: 7 − 4 + 1 = 4.
    EXPECT_EQ(barra.PrimeiroItemVisivel(), 4);

    QTest::keyClick(&barra, Qt::Key_End);
    EXPECT_EQ(barra.ItemIndex(), 9);
    QTest::keyClick(&barra, Qt::Key_Right);
    EXPECT_EQ(barra.ItemIndex(), 9);
    QTest::keyClick(&barra, Qt::Key_Home);
    EXPECT_EQ(barra.ItemIndex(), 0);
    EXPECT_EQ(barra.PrimeiroItemVisivel(), 0);
    // PageDown moves by the four visible items, from 0 to 4.
    QTest::keyClick(&barra, Qt::Key_PageDown);
    EXPECT_EQ(barra.ItemIndex(), 4);

    // The AoSelecionar handler refuses item 2 through its bool reference, so the selection stays
    // at 4.
    recusar = true;
    barra.AtribuirItemIndex(2);
    EXPECT_EQ(barra.ItemIndex(), 4);

    // With multiple selection, Space toggles the current item and InverterSelecao flips every
    // item; turning multiple selection off leaves item 0, selected by the inversion, unselected.
    barra.AtribuirSelecaoMultipla(true);
    QTest::keyClick(&barra, Qt::Key_Space);
    EXPECT_TRUE(barra.ObterSelecionado(4));
    barra.InverterSelecao();
    EXPECT_FALSE(barra.ObterSelecionado(4));
    EXPECT_TRUE(barra.ObterSelecionado(0));
    barra.AtribuirSelecaoMultipla(false);
    EXPECT_FALSE(barra.ObterSelecionado(0));
}

TEST(Barra, ClickSelectsAndPaintsTheCurrentItemInBlue)
{
    TBarraTeste barra;
    barra.n = 3;
    barra.resize(200, 60);
    barra.AtribuirColor(Cor::Branco);
    barra.AtribuirSelecaoMultipla(true);
    barra.show();
    // x 50 falls in item 1, which the click both makes current and selects.
    QTest::mouseClick(&barra, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    EXPECT_EQ(barra.ItemIndex(), 1);
    EXPECT_TRUE(barra.ObterSelecionado(1));

    const QImage imagem = barra.grab().toImage();
    // Item 1 occupies x 44..77, y 5..38: a blue frame, red inside, the
    // bar's colour below it.
    EXPECT_EQ(QColor(imagem.pixel(44, 20)), QColor(Qt::blue));
    EXPECT_EQ(QColor(imagem.pixel(60, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(imagem.pixel(60, 41)), QColor(Qt::white));
}

TEST(Barra, ObservesASubject)
{
    TSubject tabela;
    TBarraTeste barra;
    barra.resize(200, 60);
    tabela.AdicionarObserver(&barra);
    barra.n = 12;
    tabela.AvisarObservers();
    // Notifying the subject refreshes the strip: 12 items with 4 visible give a maximum of 12 − 4
    // = 8.
    EXPECT_EQ(barra.BarraDeRolagem()->maximum(), 8);
    barra.SelecionarTodos(true);
    EXPECT_TRUE(barra.ObterSelecionado(11));
    tabela.RemoverObserver(&barra);
}
