// Drawing of vector symbols: scale, centring and rounding of the element
// rectangles, the outline of sectors, lines without extent, texts, colours
// and copies.
#include "sondrik/SimboloVetorial.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

// Google Test prints a value through a PrintTo overload visible for its type, so a failed
// comparison of rectangles shows (Left, Top, Right, Bottom) instead of raw bytes.
static void PrintTo(const TRect& r, std::ostream* os)
{
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}
// Points print as (X, Y) for the same reason.
static void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

// An element of a fixed area that records the rectangles it is drawn into.
class TElementoRegistro : public IElementoGrafico {
public:
    // The log is not owned. Each test declares its vector before the symbol, so the symbol and its
    // elements are destroyed first and never push into a freed vector.
    TElementoRegistro(const TRect& area, std::vector<TRect>* registro) : m_area(area), m_registro(registro) {}
    // A created element has an empty area but shares the same log, so anything it draws is
    // recorded with the rest.
    IElementoGrafico* Criar() const override { return new TElementoRegistro(TRect{}, m_registro); }
    // A clone copies both the area and the log pointer, so clones report into the same vector.
    IElementoGrafico* Clonar() const override { return new TElementoRegistro(*this); }
    TRect Area() const override { return m_area; }
    QString ObterXML() const override { return QString(); }
    // Only records the rectangle the symbol hands over. This is how the tests read the scale,
    // centring and rounding without looking at pixels.
    void Desenhar(QPainter&, const TRect& r) override { m_registro->push_back(r); }
    void AtribuirXML(const TNoXML&) override {}

private:
    TRect m_area;
    std::vector<TRect>* m_registro;
};

// A white ARGB canvas, which is the background PixelsDiferentes compares against by default.
QImage Tela(int w, int h)
{
    QImage imagem(w, h, QImage::Format_ARGB32);
    imagem.fill(Qt::white);
    return imagem;
}

// Counts every pixel that differs from fundo. On a canvas from Tela, 0 means nothing was painted.
int PixelsDiferentes(const QImage& imagem, QRgb fundo = qRgb(255, 255, 255))
{
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            n += imagem.pixel(x, y) != fundo;
    return n;
}

// One recording element is made per area, in order. esperados lists the rectangle each one must
// receive, in the same order.
struct CasoEscala {
    const char* nome;
    std::vector<TRect> areas;  // of the recording elements
    QRect destino;
    std::vector<TRect> esperados;
};

TEST(DesenhoVetorial, ScalesUniformlyCentresAndRoundsHalvesToEven)
{
    // In these expectations the room for the area is the rectangle's size less 3 (203 gives 200,
    // 403 gives 400), and its centre is left + (size − 1) / 2 (203 gives 101). Wide: s = min(400 /
    // 100, 100 / 50) = 2, so x runs from 201 − 100 = 101 to 301. Offset: the area's centre (10,
    // 35) lands on (10 + 101, 20 + 51) = (111, 71). Point: the union is (0, 0, 10, 10), the room
    // is 10 and s = 1, so (5, 0) lands on (6, 1) with no extent.
    const CasoEscala casos[] = {
        // s = min(200 / 100, 100 / 50) = 2; centre of the area (50, 25) goes
        // to the centre of the rectangle (101, 51).
        {"fits both ways", {Rect(0, 0, 100, 50)}, QRect(0, 0, 203, 103), {Rect(1, 1, 201, 101)}},
        {"wide rectangle", {Rect(0, 0, 100, 50)}, QRect(0, 0, 403, 103), {Rect(101, 1, 301, 101)}},
        {"tall rectangle", {Rect(0, 0, 100, 50)}, QRect(0, 0, 203, 403), {Rect(1, 151, 201, 251)}},
        {"offset rectangle and area", {Rect(-40, 10, 60, 60)}, QRect(10, 20, 203, 103),
         {Rect(11, 21, 211, 121)}},
        // s = 2 / 4 = 0.5: an edge at 3 maps to 2.5, which rounds to 2 (to
        // even), not to 3.
        {"half pixel", {Rect(0, 0, 4, 4), Rect(3, 3, 4, 4)}, QRect(0, 0, 5, 5),
         {Rect(1, 1, 3, 3), Rect(2, 2, 3, 3)}},
        // Elements with no extent of their own are placed as points.
        {"point element", {Rect(0, 0, 10, 10), Rect(5, 0, 5, 0)}, QRect(0, 0, 13, 13),
         {Rect(1, 1, 11, 11), Rect(6, 1, 6, 1)}},
    };
    for (const CasoEscala& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TRect> registro;
        TSimboloVetorial s;
        for (const TRect& a : c.areas)
            s.Elementos.Add(new TElementoRegistro(a, &registro));
        QImage imagem = Tela(500, 500);
        QPainter pintor(&imagem);
        s.Desenhar(pintor, c.destino);
        // Vector equality also checks the count and order of calls, so an element drawn twice or
        // skipped fails.
        EXPECT_EQ(registro, c.esperados);
        // Drawing also leaves Origem at the centre of the elements' union area, so the test reads
        // it after Desenhar.
        EXPECT_EQ(s.Origem, Centro(s.Elementos.ObterArea()));
    }
}

// No case may reach an element's Desenhar or change a pixel. An empty or flat union gives no
// scale. Under the 3-pixel margin seen above, a width of 3 or a height of 2 leaves no room.
TEST(DesenhoVetorial, NothingWithoutAreaOrWithoutRoom)
{
    struct Caso {
        const char* nome;
        std::vector<TRect> areas;
        QRect destino;
    };
    const Caso casos[] = {
        {"no elements", {}, QRect(0, 0, 50, 50)},
        {"zero width", {Rect(5, 0, 5, 10)}, QRect(0, 0, 50, 50)},
        {"zero height", {Rect(0, 5, 10, 5), Rect(3, 5, 8, 5)}, QRect(0, 0, 50, 50)},
        {"three pixels wide", {Rect(0, 0, 10, 10)}, QRect(0, 0, 3, 50)},
        {"two pixels high", {Rect(0, 0, 10, 10)}, QRect(0, 0, 50, 2)},
        {"empty rectangle", {Rect(0, 0, 10, 10)}, QRect()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TRect> registro;
        TSimboloVetorial s;
        for (const TRect& a : c.areas)
            s.Elementos.Add(new TElementoRegistro(a, &registro));
        QImage imagem = Tela(60, 60);
        QPainter pintor(&imagem);
        s.Desenhar(pintor, c.destino);
        // The painter is ended before the pixels are read, so the check sees the finished image.
        pintor.end();
        EXPECT_TRUE(registro.empty());
        EXPECT_EQ(PixelsDiferentes(imagem), 0);
    }
}

TEST(DesenhoVetorial, APlusOfTwoLinesIsDrawn)
{
    // Each line has no extent across itself: its scale comes from its length.
    TSimboloVetorial s;
    // The two lines together span (0, 0, 10, 10), so the union has area even though each line
    // alone is flat.
    for (const auto& [a, b] : {std::pair{Point(0, 5), Point(10, 5)}, std::pair{Point(5, 0), Point(5, 10)}}) {
        auto* linha = new TPoligono;
        linha->CorLinha = Cor::Vermelho;
        linha->EstiloLinha = 0;
        linha->Pontos.Add(a);
        linha->Pontos.Add(b);
        s.Elementos.Add(linha);
    }
    QImage imagem = Tela(23, 23);
    QPainter pintor(&imagem);
    s.Desenhar(pintor, QRect(0, 0, 23, 23));
    pintor.end();
    // s = 2: the lines run from 1 to 21 through the centre (11, 11).
    const QRgb vermelho = qRgb(255, 0, 0);
    // With room 20 and s = 2, row 11 runs from x = 11 + (0 − 5) · 2 = 1 to 11 + (10 − 5) · 2 = 21.
    // Every sample falls in that span on both lines, and (5, 5) lies off both.
    for (int i : {1, 5, 10, 15, 20}) {
        EXPECT_EQ(imagem.pixel(i, 11), vermelho) << "horizontal at " << i;
        EXPECT_EQ(imagem.pixel(11, i), vermelho) << "vertical at " << i;
    }
    EXPECT_EQ(imagem.pixel(5, 5), qRgb(255, 255, 255));
}

TEST(DesenhoVetorial, DegenerateElementsDrawWithoutErrors)
{
    // A one-vertex polygon and a sector of radius 0 beside a point: no
    // division by a zero extent, no rounding error.
    TSimboloVetorial s;
    auto* um = new TPoligono;
    um->Fechado = true;
    um->Pontos.Add(Point(3, 3));
    s.Elementos.Add(um);
    auto* setor = new TSetor;
    setor->RaioMaior = 0;
    setor->AngI = setor->AngF = 0;
    setor->X = 8;
    setor->Y = 8;
    s.Elementos.Add(setor);
    s.Elementos.Add(new TPoligono);  // no vertices: neither measured nor drawn
    auto* p = new TPonto;
    p->Cor = Cor::Azul;
    s.Elementos.Add(p);
    // The expected union takes −2 from the dot's 4 x 4 box and 8 from the radius-0 sector at (8,
    // 8). The lone vertex (3, 3) lies inside that box, and the polygon with no vertices adds
    // nothing.
    EXPECT_EQ(s.Elementos.ObterArea(), Rect(-2, -2, 8, 8));
    QImage imagem = Tela(40, 40);
    QPainter pintor(&imagem);
    EXPECT_NO_THROW(s.Desenhar(pintor, QRect(0, 0, 40, 40)));
    pintor.end();
    // Some pixel must change, so the degenerate elements do not stop the drawing altogether.
    EXPECT_GT(PixelsDiferentes(imagem), 0);

    // Coordinates that no canvas holds are not drawn, and raise nothing.
    auto* enorme = new TSetor;
    enorme->RaioMaior = 1e15;
    s.Elementos.Add(enorme);
    EXPECT_THROW(enorme->Area(), EMathError);
    // A second painter on the same image; the first one has already been ended.
    QPainter outro(&imagem);
    // The list now holds an element whose Area() throws, yet drawing the symbol must still raise
    // nothing.
    EXPECT_NO_THROW(s.Desenhar(outro, QRect(0, 0, 40, 40)));
}

TEST(DesenhoVetorial, APointIsAFixedDot)
{
    TSimboloVetorial s;
    auto* p = new TPonto;
    p->Cor = Cor::Vermelho;
    p->X = 100;
    p->Y = -7;
    s.Elementos.Add(p);
    // The dot's area is a fixed 2-pixel margin around its position: (100, −7) gives (98, −9, 102,
    // −5).
    EXPECT_EQ(p->Area(), Rect(98, -9, 102, -5));
    QImage imagem = Tela(60, 60);
    QPainter pintor(&imagem);
    s.Desenhar(pintor, QRect(0, 0, 60, 60));
    pintor.end();
    // Whatever the scale, a dot around the centre (30, 30) of at most 4 x 4.
    EXPECT_EQ(imagem.pixel(30, 30), qRgb(255, 0, 0));
    // Between 5 and 16 pixels change. A 4 x 4 area scaled up to fill the 60-pixel canvas would
    // cover far more, so the dot keeps its size.
    EXPECT_GT(PixelsDiferentes(imagem), 4);
    EXPECT_LE(PixelsDiferentes(imagem), 16);
    // Points four pixels left of and three below the centre stay background, which bounds the dot.
    EXPECT_EQ(imagem.pixel(26, 30), qRgb(255, 255, 255));
    EXPECT_EQ(imagem.pixel(30, 33), qRgb(255, 255, 255));
}

// ---------------------------------------------------------------------------
// Sector outlines

TEST(ContornoSetor, ClosedSectorStartsAtTheCentre)
{
    TSetor s;
    s.Fechado = true;
    s.RaioMaior = 10;
    s.RaioMenor = 0;
    s.AngI = 0;
    s.AngF = std::numbers::pi / 2;
    const TPoint c = Point(100, 200);
    // The second argument scales the radii, so RaioMaior 10 at 2.0 gives a radius of 20. Closed,
    // the first point is the centre and the other 49 run along the arc from AngF back to AngI.
    // Screen y grows downward, so pi/2 is straight up at (100, 180).
    const QVector<TPoint> p = s.ObterPontos(c, 2.0);
    ASSERT_EQ(p.size(), PONTOS_SETOR);
    EXPECT_EQ(p[0], c);
    EXPECT_EQ(p[1], Point(100, 180));   // AngF, straight up, radius 20
    EXPECT_EQ(p[49], Point(120, 200));  // back to AngI
    // Arc points are rounded to whole coordinates, hence the 0.75 tolerance on their distance from
    // the centre.
    for (int i = 1; i < p.size(); ++i)
        EXPECT_NEAR(std::hypot(p[i].X - c.X, p[i].Y - c.Y), 20.0, 0.75) << i;

    // Open, the sector runs on an inner circle of radius 0 first.
    s.Fechado = false;
    // Open, the 50 points split in two halves. The first 25 sit on the inner circle, all at the
    // centre since RaioMenor is 0. The last 25 run along the outer arc, again from AngF to AngI.
    const QVector<TPoint> aberto = s.ObterPontos(c, 2.0);
    ASSERT_EQ(aberto.size(), PONTOS_SETOR);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(aberto[i], c) << i;
    EXPECT_EQ(aberto[25], Point(100, 180));
    EXPECT_EQ(aberto[49], Point(120, 200));
}

TEST(ContornoSetor, RingAndDisc)
{
    TSetor anel;
    anel.AngI = anel.AngF = 0;
    anel.RaioMaior = 10;
    anel.RaioMenor = 5;
    const TPoint c = Point(0, 0);
    // AngI equal to AngF gives a full turn. Points 0 to 24 step forward along the inner circle,
    // 360 / 24 = 15 degrees apiece, so index 6 is at 90 degrees. Points 25 to 49 step backward
    // along the outer circle, so index 31 is 90 degrees clockwise.
    const QVector<TPoint> p = anel.ObterPontos(c, 1.0);
    ASSERT_EQ(p.size(), PONTOS_SETOR);
    EXPECT_EQ(p[0], Point(5, 0));    // inner circle forward from AngI
    EXPECT_EQ(p[6], Point(0, -5));   // a quarter turn counter-clockwise: up
    EXPECT_EQ(p[12], Point(-5, 0));
    EXPECT_EQ(p[24], Point(5, 0));   // a full turn
    EXPECT_EQ(p[25], Point(10, 0));  // outer circle backward from AngF
    EXPECT_EQ(p[31], Point(0, 10));  // a quarter turn clockwise: down
    EXPECT_EQ(p[49], Point(10, 0));

    // A RaioMenor of 0 or below gives a disc. All 50 points lie on the outer circle, starting and
    // ending at (10, 0), with none at the centre.
    for (double menor : {0.0, -1.0}) {
        TSetor disco = anel;
        disco.RaioMenor = menor;
        const QVector<TPoint> d = disco.ObterPontos(c, 1.0);
        ASSERT_EQ(d.size(), PONTOS_SETOR);
        EXPECT_EQ(d[0], Point(10, 0));
        EXPECT_EQ(d[49], Point(10, 0));
        for (const TPoint& q : d)
            EXPECT_NEAR(std::hypot(q.X, q.Y), 10.0, 0.75);
    }
}

TEST(ContornoSetor, AreaRoundsTheRadiusHalvesToEven)
{
    TSetor s;
    s.X = 10;
    s.Y = -10;
    // Y follows the same rule: −10 ± 2.5 gives −12.5, which rounds to −12, and −7.5, which rounds
    // to −8.
    s.RaioMaior = 2.5;
    EXPECT_EQ(s.Area(), Rect(8, -12, 12, -8));  // 7.5 -> 8, 12.5 -> 12
}

// ---------------------------------------------------------------------------
// Texts

TEST(TextoVetorial, AreaFollowsTheAlignments)
{
    TTexto t;
    t.X = 100;
    t.Y = 50;
    t.Texto = QStringLiteral("Medida");
    t.AlinhamentoHorizontal = 0;
    t.AlinhamentoVertical = 0;
    // Alignment 0 puts (X, Y) at the top-left of the text's box. The test takes w and h from this
    // box, so the other cases need no font metrics.
    const TRect a = t.Area();
    const int w = a.Width(), h = a.Height();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(a, Rect(100, 50, 100 + w, 50 + h));
    t.AlinhamentoHorizontal = 1;
    t.AlinhamentoVertical = 1;
    // Alignment 1 puts (X, Y) at the bottom-right of the box.
    EXPECT_EQ(t.Area(), Rect(100 - w, 50 - h, 100, 50));
    t.AlinhamentoHorizontal = 2;
    t.AlinhamentoVertical = 2;
    // Alignment 2 centres the box, halving with integer division: w = 41 would start at 100 − 20 =
    // 80.
    EXPECT_EQ(t.Area(), Rect(100 - w / 2, 50 - h / 2, 100 - w / 2 + w, 50 - h / 2 + h));
}

TEST(TextoVetorial, IsDrawnInsideTheSymbolWhereverItsPlaneCoordinatesLie)
{
    for (int alinhamento : {0, 1, 2}) {
        SCOPED_TRACE(alinhamento);
        TSimboloVetorial s;
        auto* t = new TTexto;
        // The plane coordinates lie far from the destination. The text must still be placed
        // relative to the symbol's own area, not at (5000, −4000) on the canvas.
        t->X = 5000;
        t->Y = -4000;
        t->Texto = QStringLiteral("MMMM");
        t->Fonte.Cor = Cor::Vermelho;
        t->AlinhamentoHorizontal = uint8_t(alinhamento);
        t->AlinhamentoVertical = uint8_t(alinhamento);
        s.Elementos.Add(t);
        QImage imagem = Tela(300, 200);
        QPainter pintor(&imagem);
        const QRect destino(50, 40, 200, 120);
        s.Desenhar(pintor, destino);
        pintor.end();
        int dentro = 0, fora = 0;
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x)
                if (imagem.pixel(x, y) != qRgb(255, 255, 255))
                    (destino.adjusted(-2, -2, 2, 2).contains(x, y) ? dentro : fora)++;
        EXPECT_GT(dentro, 10);
        EXPECT_EQ(fora, 0);
    }
}

// ---------------------------------------------------------------------------
// Colours and copies

TEST(SimboloVetorialCor, FirstElementGivesTheColourAndEveryElementTakesIt)
{
    TSimboloVetorial s;
    EXPECT_EQ(s.ObterCor(), 0);
    auto* p = new TPonto;
    p->Cor = Cor::Verde;
    s.Elementos.Add(p);
    auto* t1 = new TTexto;
    auto* t2 = new TTexto;
    auto* setor = new TSetor;
    auto* poligono = new TPoligono;
    s.Elementos.Add(t1);
    s.Elementos.Add(setor);
    s.Elementos.Add(t2);
    s.Elementos.Add(poligono);
    // ObterCor reads the first element only, here the point's Cor.
    EXPECT_EQ(s.ObterCor(), Cor::Verde);

    // AtribuirCor sets the point's colour, each text's font colour and the fill of the sector and
    // the polygon. The sector's line colour stays Preto.
    s.AtribuirCor(Cor::Azul);
    EXPECT_EQ(p->Cor, Cor::Azul);
    EXPECT_EQ(t1->Fonte.Cor, Cor::Azul);
    EXPECT_EQ(t2->Fonte.Cor, Cor::Azul);
    EXPECT_EQ(setor->CorFundo, Cor::Azul);
    EXPECT_EQ(setor->CorLinha, Cor::Preto);
    EXPECT_EQ(poligono->CorFundo, Cor::Azul);

    // Delete(0) drops the point, so the first element is now t1 and the colour is read from its
    // font.
    s.Elementos.Delete(0);
    EXPECT_EQ(s.ObterCor(), Cor::Azul);  // now a text's font colour
    t1->Fonte.Cor = Cor::Amarelo;
    EXPECT_EQ(s.ObterCor(), Cor::Amarelo);
}

TEST(SimboloVetorialCopia, AssignCopiesDeeplyAndKeepsTheSource)
{
    TSimboloVetorial origem;
    origem.NomeArquivo = QStringLiteral("a.xml");
    origem.Origem = Point(3, 4);
    auto* poligono = new TPoligono;
    poligono->Pontos.Add(Point(1, 1));
    origem.Elementos.Add(poligono);
    origem.Elementos.Add(new TElipse);

    TSimboloVetorial copia;
    copia.Elementos.Add(new TPonto);
    // Assign replaces what the copy held: its point is gone and the count is 2, not 3. It takes
    // NomeArquivo and Origem and copies each element in order.
    copia.Assign(origem);
    EXPECT_EQ(origem.Elementos.Count(), 2);
    ASSERT_EQ(copia.Elementos.Count(), 2);
    EXPECT_EQ(copia.NomeArquivo, QStringLiteral("a.xml"));
    EXPECT_EQ(copia.Origem, Point(3, 4));
    EXPECT_EQ(typeid(*copia.Elementos[1]), typeid(TElipse));
    auto* copiado = dynamic_cast<TPoligono*>(copia.Elementos[0]);
    ASSERT_NE(copiado, nullptr);
    // The copy is a distinct object. Adding a vertex to it leaves the source polygon with one.
    EXPECT_NE(copiado, poligono);
    copiado->Pontos.Add(Point(2, 2));
    EXPECT_EQ(poligono->Pontos.Count(), 1);
    // Assigning from a font symbol, a different kind of symbol, throws Exception.
    EXPECT_THROW(copia.Assign(TSimboloFonte()), Exception);

    // Copying a composite or a symbol list keeps the vector symbols of the
    // original.
    TSimboloComposto composto;
    auto* v = new TSimboloVetorial;
    v->Assign(origem);
    composto.Simbolos.Add(v);
    TListaSimbolo lista;
    // After the composite's list is added to lista, v still holds both elements. The entry in
    // lista is also a vector symbol with both.
    lista.Add(composto.Simbolos);
    EXPECT_EQ(v->Elementos.Count(), 2);
    EXPECT_EQ(dynamic_cast<TSimboloVetorial*>(lista[0])->Elementos.Count(), 2);
}

TEST(ListasVetoriais, AddOfAListMovesAndIndexErrorsAreListErrors)
{
    TListaElementosGraficos a, b;
    a.Add(new TPonto);
    b.Add(new TSetor);
    b.Add(new TTexto);
    IElementoGrafico* setor = b.First();
    // Adding a whole list moves its elements to the end in order and leaves the source empty, so
    // the sector lands at index 1.
    a.Add(b);
    EXPECT_EQ(b.Count(), 0);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[1], setor);
    // An index past the end, a negative index, and First on an empty list all raise EListError.
    EXPECT_THROW(a.ObterElementoGrafico(3), EListError);
    EXPECT_THROW(a.Delete(-1), EListError);
    EXPECT_THROW(b.First(), EListError);
    // Remove returns the index the element had.
    EXPECT_EQ(a.Remove(setor), 1);
    EXPECT_EQ(a.IndexOf(setor), -1);
    // An empty list measures as TRect{}.
    EXPECT_EQ(TListaElementosGraficos().ObterArea(), TRect{});

    int avisos = 0;
    a.OnChange = [&] { ++avisos; };
    a.DoChange();
    EXPECT_EQ(avisos, 1);

    TListaPosicoes p, q;
    p.Add(Point(1, 2));
    p.Add(Point(3, 4));
    p.Add(Point(1, 2));
    // IndexOf returns the first match among duplicates.
    EXPECT_EQ(p.IndexOf(Point(1, 2)), 0);
    EXPECT_EQ(p.IndexOf(Point(2, 1)), -1);
    q.Add(Point(9, 9));
    // As with elements, adding a position list moves its points and keeps duplicates and order.
    q.Add(p);
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(q.Pontos(), (std::vector<TPoint>{Point(9, 9), Point(1, 2), Point(3, 4), Point(1, 2)}));
    // Extract removes only the first match and returns it, so the other (1, 2) is then found at
    // index 2. An absent point gives nullopt.
    EXPECT_EQ(q.Extract(Point(1, 2)), std::optional<TPoint>(Point(1, 2)));
    EXPECT_EQ(q.IndexOf(Point(1, 2)), 2);
    EXPECT_EQ(q.Extract(Point(7, 7)), std::nullopt);
    // With three positions left, index 3 is out of range for reading and 4 is out of range for
    // inserting.
    EXPECT_THROW(q.ObterPosicao(3), EListError);
    EXPECT_THROW(q.Insert(4, TPoint{}), EListError);
}

}  // namespace
