// Trajectories: the frame of their points, tied points that stay put,
// ownership of replaced and refused points, limits, fitting to a rectangle,
// attribute names, hit test and drawing.
#include "telvarn/GISElementos.h"
#include "telvarn/GISProjecao.h"
#include "telvarn/GISTrajeto.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;

// A point that counts its destructions.
struct TPontoContado : TGISPontoTrajeto {
    // Holds the caller's counter by reference, so the int must outlive every point made with it;
    // each destruction adds one, including one done by the trajectory's list, which lets the tests
    // tell freed points from kept ones.
    explicit TPontoContado(int& destruidos, TGISPosicao deslocamento = {}) : m_destruidos(destruidos)
    {
        // The offset from the trajectory's anchor, before the anchor's orientation is applied; the
        // tests read the resulting world position through ObterGISPosicao.
        Deslocamento = deslocamento;
    }
    ~TPontoContado() override { ++m_destruidos; }
    int& m_destruidos;
};

// World (lat, long) -> screen (320 + long, 240 - lat).
void UmSegundoPorPixel(TGISProjecaoMercator& p)
{
    // The world area spans 480 in latitude and 640 in longitude, the same size as the 640 x 480
    // screen, so with the centre at the origin and zoom 1 one world unit falls on one pixel and
    // the mapping stated above holds.
    p.DoAtribuirAreaMundo(GISRet(0, 0, 480, 640));
    p.DoAtribuirAreaTela(Rect(0, 0, 640, 480));
    p.CentroMundo = GISPosicao(0, 0);
    p.DoAtribuirZoom(1.0);
}

// Inverse of the mapping above: screen (100, 100) gives world (140, -220), which the projection
// draws back at pixel (100, 100).
TGISPosicao Tela(int x, int y) { return GISPosicao(240 - y, x - 320); }

// A trajectory through world positions (anchor and orientation as given).
void Preencher(TGISTrajeto& t, std::initializer_list<TGISPosicao> posicoes)
{
    // Each position is inserted at the next index, so the points keep the order given; the limits
    // are computed last because the tests compare Limites right after filling.
    int i = 0;
    for (const TGISPosicao& p : posicoes)
        t.InserirPosicao(i++, p);
    t.CalcularLimites();
}

}  // namespace

// ---------------------------------------------------------------------------
// The frame of the points

TEST(GISTrajeto, PointsFollowTheAnchorAndTheOrientation)
{
    struct TCaso {
        const char* nome;
        TGISPosicao posicao;
        double orientacao;
        TGISPosicao deslocamento;
        TGISPosicao mundo;
    };
    // Worked from the table: orientation t turns an offset (lat, long) into (lat cos t + long sin
    // t, long cos t - lat sin t) before the anchor is added; for the eighth turn (0, 100) gives
    // 70.7 on both axes, which lands as 71, and for -PI/2 (0, 30) gives (-30, 0).
    const TCaso casos[] = {
        {"unturned at the origin", {0, 0}, 0.0, {10, 20}, {10, 20}},
        {"unturned, moved", {1000, 2000}, 0.0, {-5, 7}, {995, 2007}},
        {"quarter turn: east becomes north", {1000, 2000}, PI / 2, {0, 100}, {1100, 2000}},
        {"quarter turn: north becomes west", {1000, 2000}, PI / 2, {100, 0}, {1000, 1900}},
        {"half turn", {1000, 2000}, PI, {0, 100}, {1000, 1900}},
        {"eighth turn", {1000, 2000}, PI / 4, {0, 100}, {1071, 2071}},
        {"negative coordinates", {-81000, -155500}, -PI / 2, {0, 30}, {-81030, -155500}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TGISTrajeto t;
        t.AtribuirPosicao(c.posicao);
        t.AtribuirOrientacao(c.orientacao);
        // The list takes the point and frees it with the trajectory, as the ownership tests below
        // show.
        t.Pontos.Add(new TGISPontoTrajeto);
        t.ObterPonto(0)->Deslocamento = c.deslocamento;
        EXPECT_EQ(t.ObterGISPosicao(0), c.mundo);

        // Setting the world position stores the offset that gives it back.
        t.ObterPonto(0)->Deslocamento = GISPosicao(0, 0);
        // The offset was cleared first, so this check passes only if AtribuirGISPosicao derives
        // the offset from the anchor and orientation instead of keeping the old one.
        t.AtribuirGISPosicao(0, c.mundo);
        EXPECT_EQ(t.ObterGISPosicao(0), c.mundo);

        // A new point at that position lands there too.
        t.InserirPosicao(1, c.mundo);
        // Index 1 equals the count here, so the position was appended; a point made this way
        // starts untied.
        EXPECT_EQ(t.ObterGISPosicao(1), c.mundo);
        EXPECT_FALSE(t.ObterPonto(1)->Acompanhando);
    }
}

// A tied point ignores a new world position without throwing, while its untied neighbour takes
// one.
TEST(GISTrajeto, TiedPointsAreNotMoved)
{
    TGISTrajeto t;
    Preencher(t, {GISPosicao(10, 10), GISPosicao(20, 20)});
    t.ObterPonto(1)->Acompanhando = true;
    t.AtribuirGISPosicao(1, GISPosicao(500, 500));
    EXPECT_EQ(t.ObterGISPosicao(1), GISPosicao(20, 20));
    t.AtribuirGISPosicao(0, GISPosicao(500, 500));
    EXPECT_EQ(t.ObterGISPosicao(0), GISPosicao(500, 500));
}

// Reads, writes and deletes must name an existing index, and insertion may go at most one past the
// end; a refused delete leaves the count as it was.
TEST(GISTrajeto, IndicesOutsideTheListAreListErrors)
{
    TGISTrajeto t;
    Preencher(t, {GISPosicao(1, 1)});
    EXPECT_THROW(t.ObterGISPosicao(1), EListError);
    EXPECT_THROW(t.ObterGISPosicao(-1), EListError);
    EXPECT_THROW(t.AtribuirGISPosicao(1, GISPosicao(0, 0)), EListError);
    EXPECT_THROW(t.InserirPosicao(2, GISPosicao(0, 0)), EListError);
    EXPECT_THROW(t.Pontos.Delete(1), EListError);
    EXPECT_EQ(t.Pontos.Count(), 1);
    TGISPontosTrajeto vazia;
    EXPECT_THROW(vazia.First(), EListError);
    EXPECT_THROW(vazia.Last(), EListError);
}

// 2000000000 from the anchor plus 2000000000 from the offset passes the largest 32-bit int,
// 2147483647, so the sum must raise EMathError instead of wrapping.
TEST(GISTrajeto, PositionsOutsideTheIntegersAreMathErrors)
{
    TGISTrajeto t;
    t.AtribuirPosicao(GISPosicao(2000000000, 0));
    t.Pontos.Add(new TGISPontoTrajeto);
    t.ObterPonto(0)->Deslocamento = GISPosicao(2000000000, 0);
    EXPECT_THROW(t.ObterGISPosicao(0), EMathError);
    // Turned by 0.5 rad the latitude part is still about 2000000000 x cos 0.5 = 1.755e9 plus the
    // anchor, so the rotated path overflows and throws too.
    t.AtribuirOrientacao(0.5);
    EXPECT_THROW(t.ObterGISPosicao(0), EMathError);
}

// ---------------------------------------------------------------------------
// Ownership of points

TEST(GISTrajeto, ReplacingAPointFreesTheOldOneAndATiedPointRefusesTheNewOne)
{
    int destruidos = 0;
    TGISTrajeto t;
    auto* livre = new TPontoContado(destruidos, GISPosicao(1, 1));
    auto* preso = new TPontoContado(destruidos, GISPosicao(2, 2));
    preso->Acompanhando = true;
    t.Pontos.Add(livre);
    t.Pontos.Add(preso);

    // The same object again: nothing happens.
    EXPECT_TRUE(t.AtribuirPonto(0, livre));
    // Assigning a point to the slot that already holds it returns true and frees nothing, for free
    // and tied points alike.
    EXPECT_TRUE(t.AtribuirPonto(1, preso));
    EXPECT_EQ(destruidos, 0);
    EXPECT_EQ(t.ObterPonto(0), livre);
    EXPECT_EQ(t.ObterPonto(1), preso);

    // A free point is replaced and freed.
    auto* novo = new TPontoContado(destruidos, GISPosicao(3, 3));
    // Replacing a free point deletes the old one, so the counter reaches 1.
    EXPECT_TRUE(t.AtribuirPonto(0, novo));
    EXPECT_EQ(destruidos, 1);
    EXPECT_EQ(t.ObterPonto(0), novo);

    // A tied point stays; the refused point is freed, not leaked.
    auto* recusado = new TPontoContado(destruidos, GISPosicao(4, 4));
    // A tied slot refuses the new point and returns false, but the refused point is still deleted,
    // so the counter reaches 2 and the caller must not touch it again.
    EXPECT_FALSE(t.AtribuirPonto(1, recusado));
    EXPECT_EQ(destruidos, 2);
    EXPECT_EQ(t.ObterPonto(1), preso);
    EXPECT_EQ(t.ObterGISPosicao(1), GISPosicao(2, 2));

    // A point the trajectory holds elsewhere is neither taken twice nor freed.
    EXPECT_THROW(t.AtribuirPonto(0, preso), EInvalidOperation);
    // A point already held at another index, or a null one, raises EInvalidOperation through every
    // entry point tried here, and none of them frees anything or changes the count.
    EXPECT_THROW(t.AtribuirPonto(1, novo), EInvalidOperation);
    EXPECT_THROW(t.Pontos.Add(novo), EInvalidOperation);
    EXPECT_THROW(t.Pontos.AtribuirPonto(1, novo), EInvalidOperation);
    EXPECT_THROW(t.AtribuirPonto(0, nullptr), EInvalidOperation);
    EXPECT_THROW(t.Pontos.Add(nullptr), EInvalidOperation);
    EXPECT_EQ(destruidos, 2);
    EXPECT_EQ(t.Pontos.Count(), 2);

    // Outside the list: the caller keeps its point.
    TPontoContado fora(destruidos);
    // A stack object: the index check must fail before the trajectory takes ownership, or it would
    // delete memory it never allocated.
    EXPECT_THROW(t.AtribuirPonto(2, &fora), EListError);
    EXPECT_EQ(destruidos, 2);
}

TEST(GISTrajeto, TheListOwnsItsPointsExceptExtractedOnes)
{
    int destruidos = 0;
    TGISPontoTrajeto* extraido = nullptr;
    {
        TGISTrajeto t;
        auto* a = new TPontoContado(destruidos);
        auto* b = new TPontoContado(destruidos);
        auto* c = new TPontoContado(destruidos);
        auto* d = new TPontoContado(destruidos);
        t.Pontos.Add(a);
        t.Pontos.Insert(0, b);  // b a
        t.Pontos.Add(c);        // b a c
        t.Pontos.Add(d);        // b a c d
        EXPECT_EQ(t.Pontos.First(), b);
        EXPECT_EQ(t.Pontos.Last(), d);
        EXPECT_EQ(t.Pontos.IndexOf(c), 2);

        // Extract hands the point back without freeing it; a second Extract of the same pointer
        // finds nothing and returns nullptr.
        EXPECT_EQ(t.Pontos.Extract(a), a);
        extraido = a;
        EXPECT_EQ(t.Pontos.Extract(a), nullptr);
        EXPECT_EQ(destruidos, 0);
        // Remove frees the point and returns the index it had: after a was extracted the list is b
        // c d, so c was at 1; a point no longer held gives -1.
        EXPECT_EQ(t.Pontos.Remove(c), 1);
        EXPECT_EQ(t.Pontos.Remove(c), -1);
        EXPECT_EQ(destruidos, 1);
        t.Pontos.Delete(0);  // b
        EXPECT_EQ(destruidos, 2);
        EXPECT_EQ(t.Pontos.Count(), 1);
    }
    // The trajectory freed d; the extracted point is ours.
    EXPECT_EQ(destruidos, 3);
    // The extracted point is the caller's to delete; the trajectory's destructor already freed d,
    // the only point it still held.
    delete extraido;
    EXPECT_EQ(destruidos, 4);
}

// ---------------------------------------------------------------------------
// Limits, moving and fitting

TEST(GISTrajeto, LimitsCoverEveryPointAndFollowTheAnchor)
{
    TGISTrajeto t;
    // With no points the area is the default rectangle.
    t.CalcularLimites();
    EXPECT_EQ(t.Area(), TGISRet{});
    Preencher(t, {GISPosicao(10, -20), GISPosicao(-30, 40), GISPosicao(5, 5)});
    // Limits are (lat min, long min, lat max, long max) over every point: latitudes 10, -30, 5 and
    // longitudes -20, 40, 5.
    EXPECT_EQ(t.Limites, GISRet(-30, -20, 10, 40));
    EXPECT_EQ(t.Area(), t.Limites);
    EXPECT_TRUE(t.Valido());

    // Moving the anchor by (100, 200) shifts every point and the limits with it, without a call to
    // CalcularLimites: (10, -20) goes to (110, 180).
    t.AtribuirPosicao(GISPosicao(100, 200));
    EXPECT_EQ(t.ObterGISPosicao(0), GISPosicao(110, 180));
    EXPECT_EQ(t.Limites, GISRet(70, 180, 110, 240));

    // A quarter turn about the anchor.
    t.AtribuirOrientacao(PI / 2);
    // With the formula above, offset (-30, 40) becomes (40, 30) and lands at (140, 230), and (10,
    // -20) becomes (-20, -10), which sets the lower corner (80, 190).
    t.CalcularLimites();
    EXPECT_EQ(t.ObterGISPosicao(1), GISPosicao(140, 230));
    EXPECT_EQ(t.Limites, GISRet(80, 190, 140, 230));
}

TEST(GISTrajeto, FittingToARectangleScalesFreePointsAndKeepsTiedOnes)
{
    struct TCaso {
        const char* nome;
        std::vector<TGISPosicao> pontos;
        TGISRet r;
        std::vector<TGISPosicao> esperado;
    };
    // Each axis is scaled from the old limits onto r: limits (0, 0, 100, 200) onto (1000, 1000,
    // 1200, 1400) scale both axes by 2, so (50, 100) goes to (1100, 1200).
    const TCaso casos[] = {
        {"both axes", {{0, 0}, {100, 200}, {50, 100}}, GISRet(1000, 1000, 1200, 1400),
         {{1000, 1000}, {1200, 1400}, {1100, 1200}}},
        // A figure without height or width goes to the middle of r on that
        // axis instead of dividing by its zero span.
        {"flat in latitude", {{0, 0}, {0, 200}}, GISRet(1000, 1000, 1200, 1400), {{1100, 1000}, {1100, 1400}}},
        {"flat in longitude", {{0, 0}, {100, 0}}, GISRet(1000, 1000, 1200, 1400), {{1000, 1200}, {1200, 1200}}},
        {"a single point", {{7, 7}}, GISRet(1000, 1000, 1200, 1400), {{1100, 1200}}},
        // A rectangle without span changes nothing.
        {"flat rectangle", {{0, 0}, {100, 200}}, GISRet(1000, 1000, 1000, 1400), {{0, 0}, {100, 200}}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TGISTrajeto t;
        for (size_t i = 0; i < c.pontos.size(); ++i)
            t.InserirPosicao(int(i), c.pontos[i]);
        t.CalcularLimites();
        const TGISRet limites = t.Limites;
        ASSERT_NO_THROW(t.AjustarAoRetangulo(c.r));
        // AjustarAoRetangulo moves the points but leaves Limites as they were; a caller that needs
        // the new bounds must call CalcularLimites again.
        EXPECT_EQ(t.Limites, limites);
        for (size_t i = 0; i < c.pontos.size(); ++i)
            EXPECT_EQ(t.ObterGISPosicao(int(i)), c.esperado[i]) << i;
    }

    TGISTrajeto t;
    Preencher(t, {GISPosicao(0, 0), GISPosicao(100, 200), GISPosicao(50, 100)});
    // The tied middle point keeps (50, 100) while the free ones are still fitted to the rectangle.
    t.ObterPonto(2)->Acompanhando = true;
    t.AjustarAoRetangulo(GISRet(1000, 1000, 1200, 1400));
    EXPECT_EQ(t.ObterGISPosicao(0), GISPosicao(1000, 1000));
    EXPECT_EQ(t.ObterGISPosicao(2), GISPosicao(50, 100));
}

TEST(GISTrajeto, CentringMovesTheAnchorWithoutMovingThePoints)
{
    TGISTrajeto t;
    Preencher(t, {GISPosicao(100, 100), GISPosicao(300, 500)});
    t.ObterPonto(1)->Acompanhando = true;
    // The anchor moves to the centre of the limits, (200, 300), and every offset, tied or not, is
    // rewritten so world positions stay put: (100, 100) now has offset (-100, -200).
    t.AjustarCentro();
    EXPECT_EQ(t.Posicao(), GISPosicao(200, 300));
    EXPECT_EQ(t.ObterGISPosicao(0), GISPosicao(100, 100));
    EXPECT_EQ(t.ObterGISPosicao(1), GISPosicao(300, 500));
    EXPECT_EQ(t.ObterPonto(0)->Deslocamento, GISPosicao(-100, -200));
    EXPECT_EQ(t.Limites, GISRet(100, 100, 300, 500));

    // Without span nothing moves.
    TGISTrajeto u;
    // Zero span in latitude alone is enough to leave the anchor at the origin.
    Preencher(u, {GISPosicao(100, 100), GISPosicao(100, 500)});
    u.AjustarCentro();
    EXPECT_EQ(u.Posicao(), GISPosicao(0, 0));
}

// ---------------------------------------------------------------------------
// Attribute names

TEST(GISTrajeto, FieldNamesOfAllPointsAreAddedOnceAfterWhatTheListHeld)
{
    TGISPontosTrajeto pontos;
    auto* a = new TGISPontoTrajeto;
    a->Informacoes.Adicionar(QStringLiteral("A"), QStringLiteral("1"));
    a->Informacoes.Adicionar(QStringLiteral("B"), QStringLiteral("2"));
    auto* b = new TGISPontoTrajeto;
    b->Informacoes.Adicionar(QStringLiteral("A"), QStringLiteral("3"));
    b->Informacoes.Adicionar(QStringLiteral("C"), QStringLiteral("4"));
    b->Informacoes.Adicionar(QStringLiteral("x"), QStringLiteral("5"));
    pontos.Add(a);
    pontos.Add(b);
    pontos.Add(new TGISPontoTrajeto);

    QStringList campos{QStringLiteral("X")};
    // Names are appended in the order first met across all points, after those already in the
    // list; 'x' is skipped because 'X' is there, so the match ignores case, and a point without
    // information adds nothing.
    pontos.ObterCampos(campos);
    EXPECT_EQ(campos, (QStringList{"X", "A", "B", "C"}));
    // A second call finds every name present and adds none.
    pontos.ObterCampos(campos);
    EXPECT_EQ(campos.size(), 4);
}

// ---------------------------------------------------------------------------
// Hit test, drawing and default shape

namespace {

// Each test draws onto a fresh white image through the one-unit-per-pixel projection, so any
// non-white pixel is ink from the object.
class TrajetoPixels : public ::testing::Test {
protected:
    TrajetoPixels() : imagem(640, 480, QImage::Format_RGB32)
    {
        imagem.fill(Qt::white);
        UmSegundoPorPixel(projecao);
    }

    void Desenhar(TGISObjeto& o, bool selecionado = false)
    {
        QPainter p(&imagem);
        // The painter starts with a blue pen so tests can tell whether the object set its own
        // colour; it ends when the method returns, before any pixel is read.
        p.setPen(QPen(Qt::blue));
        o.Desenhar(p, projecao, selecionado);
    }

    // Non-white pixels in the screen rectangle [x0, x1) x [y0, y1).
    int Tinta(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (imagem.pixelColor(x, y) != QColor(Qt::white))
                    ++n;
        return n;
    }

    QImage imagem;
    TGISProjecaoMercator projecao;
};

}  // namespace

TEST_F(TrajetoPixels, HitTestAndLineFollowTheWorldPoints)
{
    TGISTrajeto t;
    t.AtribuirPosicao(Tela(300, 200));
    Preencher(t, {Tela(100, 100), Tela(200, 100), Tela(200, 200)});
    t.AtribuirCor(Cor::Vermelho);
    EXPECT_EQ(t.ObterCor(), Cor::Vermelho);
    // The first segment lies on row 100: a point 3 pixels off hits and 6 off misses, (198, 150) is
    // 2 from the vertical segment at x = 200, and the inside of the corner is no hit because the
    // line is open.
    EXPECT_TRUE(t.Pertence(projecao, Point(150, 103)));
    EXPECT_TRUE(t.Pertence(projecao, Point(198, 150)));
    EXPECT_FALSE(t.Pertence(projecao, Point(150, 106)));
    EXPECT_FALSE(t.Pertence(projecao, Point(150, 150)));

    Desenhar(t);
    EXPECT_EQ(imagem.pixelColor(150, 100), QColor(Qt::red));
    EXPECT_EQ(imagem.pixelColor(200, 150), QColor(Qt::red));
    // Two 100-pixel segments meet at (200, 100) and the final end pixel is not drawn, so exactly
    // 200 pixels are painted.
    EXPECT_EQ(Tinta(0, 0, 640, 480), 200);  // an open line, its last pixel left out
}

TEST_F(TrajetoPixels, NamesOfTiedPointsAreWrittenUnderThem)
{
    TGISTrajeto t;
    Preencher(t, {Tela(100, 100), Tela(300, 100), Tela(500, 100)});
    // Only a tied point with a name gets a label: the name on point 0 is ignored, and point 2 is
    // tied with nothing to write.
    t.ObterPonto(0)->ObjetoAcompanhado = QStringLiteral("Sem marca");  // not tied
    t.ObterPonto(1)->Acompanhando = true;
    t.ObterPonto(1)->ObjetoAcompanhado = QStringLiteral("Ponto Fixo");
    t.ObterPonto(2)->Acompanhando = true;  // tied, without a name
    Desenhar(t);

    EXPECT_EQ(Tinta(0, 90, 640, 100), 0);  // nothing above the line
    EXPECT_EQ(Tinta(60, 101, 140, 140), 0);
    EXPECT_EQ(Tinta(460, 101, 540, 140), 0);
    // Centred under the tied point, starting at its height.
    const int esquerda = Tinta(240, 101, 300, 140), direita = Tinta(300, 101, 360, 140);
    // Text appears only below the middle point at x = 300, spread on both sides of it, and nothing
    // lies above the line or under the other points.
    EXPECT_GT(esquerda, 10);
    EXPECT_GT(direita, 10);
    EXPECT_EQ(Tinta(0, 101, 240, 140) + Tinta(360, 101, 640, 140), 0);
}

TEST_F(TrajetoPixels, ASelectedTrajectoryKeepsThePainterPen)
{
    TGISTrajeto t;
    Preencher(t, {Tela(100, 100), Tela(200, 100)});
    t.AtribuirCor(Cor::Vermelho);
    Desenhar(t, true);
    // When selected the trajectory draws with the painter's pen instead of its own red.
    EXPECT_EQ(imagem.pixelColor(150, 100), QColor(Qt::blue));
}

TEST_F(TrajetoPixels, DefaultShapeIsTheWaveOfALine)
{
    std::deque<QString> respostas{QStringLiteral("abc"), QStringLiteral("1"), QStringLiteral("201"),
                                  QStringLiteral("7")};
    // The prompt hands out queued answers in order, '0' once they run out and the default for a
    // null answer; the previous prompt is kept so it can be restored at the end.
    const TCaixaDeEntrada anterior = AtribuirCaixaDeEntrada([&](const QString&, const QString&, const QString& d) {
        if (respostas.empty())
            return QStringLiteral("0");
        const QString r = respostas.front();
        respostas.pop_front();
        return r.isNull() ? d : r;
    });
    TGISLinha linha;
    respostas = {QStringLiteral("7")};
    // A line configured with the single answer '7' gives the reference shape the trajectory must
    // match.
    ASSERT_TRUE(linha.ConfiguracaoPadrao(projecao, Point(300, 200)));

    TGISTrajeto t;
    Preencher(t, {GISPosicao(1, 1)});
    respostas = {QStringLiteral("abc"), QStringLiteral("1"), QStringLiteral("201"), QStringLiteral("7")};
    // The first three answers do not settle the prompt and '7' does; all four are used, the
    // earlier point is replaced, and the seven points match the line's first part and its limits.
    EXPECT_TRUE(t.ConfiguracaoPadrao(projecao, Point(300, 200)));
    EXPECT_TRUE(respostas.empty());
    ASSERT_EQ(t.Pontos.Count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(t.ObterGISPosicao(i), linha.ObterPonto(0, i)) << i;
    EXPECT_EQ(t.Limites, linha.Limites);

    respostas = {QStringLiteral("0")};
    // Answering '0' returns false and leaves the seven points in place.
    EXPECT_FALSE(t.ConfiguracaoPadrao(projecao, Point(10, 10)));
    EXPECT_EQ(t.Pontos.Count(), 7);
    AtribuirCaixaDeEntrada(anterior);
}
