// The FiguraVet file of vector symbols, their reading and their records in a
// symbol-table file.
#include "sondrik/SimboloVetorial.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include "EntradasHostis.h"

#include <gtest/gtest.h>
#include <numbers>
#include <random>

namespace {

// One element of each kind, an ellipse, a text with markup characters and
// a non-ASCII letter, a system colour and negative coordinates.
void Preencher(TSimboloVetorial& s)
{
    // The five elements go in a fixed order: point, text, sector, ellipse, polygon. The read-back
    // test looks them up by index 0 to 4 in that order.
    auto* p = new TPonto;
    p->X = -10;
    p->Y = -20;
    p->Cor = static_cast<TColor>(0xFF000005);
    s.Elementos.Add(p);

    auto* t = new TTexto;
    t->X = 5;
    t->Y = -3;
    t->Fonte.Fonte.setFamily(QStringLiteral("DejaVu Sans"));
    t->Fonte.Fonte.setPointSize(10);
    t->Fonte.Cor = Cor::Vermelho;
    t->Texto = QStringLiteral("Á & \"x\" <y>");
    t->Orientacao = 900;
    t->AlinhamentoVertical = 0;
    t->AlinhamentoHorizontal = 1;
    s.Elementos.Add(t);

    auto* setor = new TSetor;
    setor->X = 1;
    setor->Y = 2;
    setor->Fechado = true;
    setor->RaioMaior = 10.5;
    setor->RaioMenor = 0;
    setor->AngI = 0.25;
    setor->AngF = 1.5;
    setor->EstiloLinha = 0;
    setor->EstiloFundo = 1;
    s.Elementos.Add(setor);

    auto* e = new TElipse;
    e->X = -5;
    e->Y = -6;
    e->RaioMaior = 3;
    e->RaioMenor = 1;
    // The ellipse sets no colours, styles or Fechado. kFiguraEsperada shows it written as a Setor
    // with Fechado "N", EstiloLinha 2 and EstiloFundo 0, the values it was created with.
    e->AngI = 0;
    e->AngF = 0;
    s.Elementos.Add(e);

    auto* poligono = new TPoligono;
    poligono->CorLinha = Cor::Lima;
    for (const TPoint& v : {Point(-1, -2), Point(3, 4), Point(5, -6)})
        poligono->Pontos.Add(v);
    s.Elementos.Add(poligono);
}

// Each element sits on one CRLF-ended line. Coordinates are bare integers, radii and angles have
// two decimals with a point, and Fechado is S or N. Markup characters in the text become entities,
// and polygon vertices are Ponto children on the polygon's line. Every FiguraVetArquivo parameter
// expects these same bytes, so neither the decimal separator nor the global units may change the
// output.
const QByteArray kFiguraEsperada(
    "<FiguraVet>\r\n"
    "<Ponto X=\"-10\" Y=\"-20\" Cor=\"FF000005\"/>\r\n"
    "<Texto X=\"5\" Y=\"-3\" Cor=\"0000FF\" Fonte=\"DejaVu Sans\" Tamanho=\"10\" "
    "Texto=\"\xC1 &amp; &quot;x&quot; &lt;y&gt;\" Orientacao=\"900\" AlinhamentoVertical=\"0\" "
    "AlinhamentoHorizontal=\"1\"/>\r\n"
    "<Setor X=\"1\" Y=\"2\" Fechado=\"S\" RaioMaior=\"10.50\" RaioMenor=\"0.00\" AngI=\"0.25\" "
    "AngF=\"1.50\" CorLinha=\"000000\" CorFundo=\"FFFFFF\" EstiloLinha=\"0\" EstiloFundo=\"1\"/>\r\n"
    "<Setor X=\"-5\" Y=\"-6\" Fechado=\"N\" RaioMaior=\"3.00\" RaioMenor=\"1.00\" AngI=\"0.00\" "
    "AngF=\"0.00\" CorLinha=\"000000\" CorFundo=\"FFFFFF\" EstiloLinha=\"2\" EstiloFundo=\"0\"/>\r\n"
    "<Poligono Fechado=\"N\" CorLinha=\"00FF00\" CorFundo=\"000000\" EstiloLinha=\"2\" EstiloFundo=\"0\">"
    "<Ponto X=\"-1\" Y=\"-2\"/><Ponto X=\"3\" Y=\"4\"/><Ponto X=\"5\" Y=\"-6\"/></Poligono>\r\n"
    "</FiguraVet>\r\n");

// Returns null when element i is not a T, which is why the tests assert non-null before
// dereferencing.
template <class T>
const T* Elemento(const TSimboloVetorial& s, int i)
{
    return dynamic_cast<const T*>(s.Elementos.ObterElementoGrafico(i));
}

// Unit settings that changed the old texts of radii and angles.
class TUnidadesTemporarias {
public:
    // Saves the global distance and angle units and sets new ones; the destructor puts the saved
    // ones back. This keeps a failed assertion from leaving changed units behind for later tests.
    TUnidadesTemporarias(TUnidadeDistancia d, TUnidadeAngulo a)
        : m_d(UNIDADE_DISTANCIA), m_a(UNIDADE_ANGULO)
    {
        UNIDADE_DISTANCIA = d;
        UNIDADE_ANGULO = a;
    }
    ~TUnidadesTemporarias()
    {
        UNIDADE_DISTANCIA = m_d;
        UNIDADE_ANGULO = m_a;
    }

private:
    TUnidadeDistancia m_d;
    TUnidadeAngulo m_a;
};

// One parameter set: the decimal separator and the global units in force while the file is written
// and read.
struct Configuracao {
    char separador;
    TUnidadeDistancia distancia;
    TUnidadeAngulo angulo;
};

class FiguraVetArquivo : public ::testing::TestWithParam<Configuracao> {
protected:
    QTemporaryDir dir;
};

TEST_P(FiguraVetArquivo, WritesTheExactBytesAndReadsThemBack)
{
    // Both guards last until the end of the test body, so they also cover the read back and the
    // second write.
    const TSeparadorDecimalTemporario sep{QLatin1Char(GetParam().separador)};
    const TUnidadesTemporarias unidades(GetParam().distancia, GetParam().angulo);
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath(QStringLiteral("figura.xml"));

    TSimboloVetorial s;
    Preencher(s);
    s.GravarArquivo(caminho);
    EXPECT_EQ(LerBytes(caminho), kFiguraEsperada);
    EXPECT_EQ(s.NomeArquivo, caminho);

    TSimboloVetorial lido;
    // Blanks around the path are trimmed on reading: NomeArquivo comes back as the bare path.
    lido.LerArquivo(QStringLiteral("  ") + caminho + QStringLiteral(" "));
    EXPECT_EQ(lido.NomeArquivo, caminho);
    ASSERT_EQ(lido.Elementos.Count(), 5);

    const auto* p = Elemento<TPonto>(lido, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Point(p->X, p->Y), Point(-10, -20));
    EXPECT_EQ(p->Cor, static_cast<TColor>(0xFF000005));

    const auto* t = Elemento<TTexto>(lido, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Texto, QStringLiteral("Á & \"x\" <y>"));
    EXPECT_EQ(t->Fonte.Fonte.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(t->Fonte.Fonte.pointSize(), 10);
    EXPECT_EQ(t->Fonte.Cor, Cor::Vermelho);
    EXPECT_EQ(t->Orientacao, 900);
    EXPECT_EQ(t->AlinhamentoVertical, 0);
    EXPECT_EQ(t->AlinhamentoHorizontal, 1);

    const auto* setor = Elemento<TSetor>(lido, 2);
    ASSERT_NE(setor, nullptr);
    EXPECT_TRUE(setor->Fechado);
    EXPECT_DOUBLE_EQ(setor->RaioMaior, 10.5);
    EXPECT_DOUBLE_EQ(setor->RaioMenor, 0);
    EXPECT_DOUBLE_EQ(setor->AngI, 0.25);
    EXPECT_DOUBLE_EQ(setor->AngF, 1.5);
    EXPECT_EQ(setor->CorFundo, Cor::Branco);
    EXPECT_EQ(setor->EstiloLinha, 0);
    EXPECT_EQ(setor->EstiloFundo, 1);

    // The ellipse is written as a sector and comes back as one.
    const IElementoGrafico* elipse = lido.Elementos.ObterElementoGrafico(3);
    // typeid compares exact dynamic types, so this passes only if the reader builds a TSetor
    // itself and not some other class.
    EXPECT_EQ(typeid(*elipse), typeid(TSetor));
    EXPECT_EQ(Elemento<TSetor>(lido, 3)->X, -5);
    EXPECT_DOUBLE_EQ(Elemento<TSetor>(lido, 3)->RaioMenor, 1.0);

    const auto* poligono = Elemento<TPoligono>(lido, 4);
    ASSERT_NE(poligono, nullptr);
    EXPECT_FALSE(poligono->Fechado);
    EXPECT_EQ(poligono->CorLinha, Cor::Lima);
    EXPECT_EQ(poligono->Pontos.Pontos(), (std::vector<TPoint>{Point(-1, -2), Point(3, 4), Point(5, -6)}));

    // Written again: the same bytes.
    lido.GravarArquivo(dir.filePath(QStringLiteral("de-novo.xml")));
    // Writing what was read must reproduce the first file byte for byte, so reading loses nothing
    // that writing emits.
    EXPECT_EQ(LerBytes(dir.filePath(QStringLiteral("de-novo.xml"))), kFiguraEsperada);
}

// The point and comma separators under miles and degrees, then the comma under metres and radians.
INSTANTIATE_TEST_SUITE_P(Configuracoes, FiguraVetArquivo,
                         ::testing::Values(Configuracao{'.', uMilhas, uDeGraus},
                                           Configuracao{',', uMilhas, uDeGraus},
                                           Configuracao{',', uMetros, uRadianos}));

TEST(FiguraVet, AnAngleInRadiansKeepsItsValueWhateverTheAngleUnit)
{
    // Under kilometres and radians the stored values are still written as they are. pi / 2 appears
    // as 1.57, pi as 3.14, and 12.345 is expected as 12.35 with two decimals.
    const TUnidadesTemporarias unidades(uKilometros, uRadianos);
    TSimboloVetorial s;
    auto* setor = new TSetor;
    setor->AngI = std::numbers::pi / 2;
    setor->AngF = std::numbers::pi;
    setor->RaioMaior = 12.345;
    s.Elementos.Add(setor);
    const QString xml = s.ObterTextoXML();
    EXPECT_TRUE(xml.contains(QStringLiteral("AngI=\"1.57\" AngF=\"3.14\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("RaioMaior=\"12.35\""))) << xml.toStdString();
}

TEST(FiguraVet, TabsAndLineEndsOfATextSurviveOnOneLine)
{
    TSimboloVetorial s;
    auto* t = new TTexto;
    t->Texto = QStringLiteral("um\tdois\r\ntr\u00eas \u20ac");
    s.Elementos.Add(t);
    const QString xml = s.ObterTextoXML();
    // Three CRLFs come from the root start, the one Texto line and the root end. So the tab and
    // CRLF inside the text must be written escaped, keeping the element on a single line.
    EXPECT_EQ(xml.count(QStringLiteral("\r\n")), 3);
    TSimboloVetorial lido;
    // Atualizar parses from a string. The text must come back equal, with its tab, line end and
    // non-ASCII letters intact.
    lido.Atualizar(xml);
    ASSERT_EQ(lido.Elementos.Count(), 1);
    EXPECT_EQ(Elemento<TTexto>(lido, 0)->Texto, t->Texto);

    // A control character that XML cannot hold is refused before writing.
    t->Texto = QStringLiteral("a\x01");
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("f.xml"));
    // The file is filled first so the test can see that a refused write leaves the old bytes in
    // place.
    GravarBytes(caminho, "anterior");
    EXPECT_THROW(s.GravarArquivo(caminho), EConvertError);
    EXPECT_EQ(LerBytes(caminho), QByteArray("anterior"));
}

// ---------------------------------------------------------------------------
// Reading

struct CasoFechado {
    const char* valor;
    bool fechado;
};

// Fechado is true only for exactly "S". Lower case, "N", a longer word or an empty value all give
// false, for both Setor and Poligono.
TEST(FiguraVetLeitura, OnlyAnUpperCaseSIsTrue)
{
    for (const CasoFechado& c : {CasoFechado{"S", true}, CasoFechado{"s", false}, CasoFechado{"N", false},
                                 CasoFechado{"Sim", false}, CasoFechado{"", false}}) {
        for (const char* elemento : {"Setor", "Poligono"}) {
            TSimboloVetorial s;
            s.Atualizar(QStringLiteral("<FiguraVet><%1 Fechado=\"%2\"/></FiguraVet>")
                            .arg(QLatin1String(elemento), QLatin1String(c.valor)));
            ASSERT_EQ(s.Elementos.Count(), 1);
            const IElementoGrafico* e = s.Elementos.First();
            // The element is either a sector or a polygon; whichever cast succeeds supplies
            // Fechado.
            const bool fechado = dynamic_cast<const TSetor*>(e) ? dynamic_cast<const TSetor*>(e)->Fechado
                                                                : dynamic_cast<const TPoligono*>(e)->Fechado;
            EXPECT_EQ(fechado, c.fechado) << elemento << " \"" << c.valor << "\"";
        }
    }
}

struct CasoLeitura {
    const char* nome;
    const char* xml;
    int elementos;  // -1: EConvertError, -2: EXMLInvalido
};

TEST(FiguraVetLeitura, RootsChildrenAndBadValues)
{
    // The root name is matched without regard to case, while child names must match exactly. Text
    // and comment nodes are skipped. Coordinates must be integers within 32 bits, and radii finite
    // numbers. Alignments of 3 and -1, an orientation of 65536 and a style of 256 are out of
    // range. Malformed XML, a document type declaration and empty input are refused as invalid
    // XML.
    const CasoLeitura casos[] = {
        {"root in another case", "<figuravet><Ponto X=\"1\"/></figuravet>", 1},
        {"root of another name", "<Figura><Ponto X=\"1\"/></Figura>", 0},
        {"unknown and lower-case children skipped", "<FiguraVet><Circulo/><ponto/><Ponto/>texto<!--c--></FiguraVet>", 1},
        {"colour not hexadecimal", "<FiguraVet><Ponto Cor=\"GG\"/></FiguraVet>", -1},
        {"coordinate not a number", "<FiguraVet><Ponto X=\"1.5\"/></FiguraVet>", -1},
        {"coordinate beyond 32 bits", "<FiguraVet><Setor X=\"2147483648\"/></FiguraVet>", -1},
        {"radius not a number", "<FiguraVet><Setor RaioMaior=\"dez\"/></FiguraVet>", -1},
        {"radius not finite", "<FiguraVet><Setor RaioMaior=\"1e999\"/></FiguraVet>", -1},
        {"horizontal alignment 3", "<FiguraVet><Texto AlinhamentoHorizontal=\"3\"/></FiguraVet>", -1},
        {"vertical alignment -1", "<FiguraVet><Texto AlinhamentoVertical=\"-1\"/></FiguraVet>", -1},
        {"orientation beyond 16 bits", "<FiguraVet><Texto Orientacao=\"65536\"/></FiguraVet>", -1},
        {"style beyond 8 bits", "<FiguraVet><Poligono EstiloFundo=\"256\"/></FiguraVet>", -1},
        {"vertex not a number", "<FiguraVet><Poligono><Ponto X=\"a\" Y=\"1\"/></Poligono></FiguraVet>", -1},
        {"malformed", "<FiguraVet><Ponto></FiguraVet>", -2},
        {"document type refused",
         "<!DOCTYPE FiguraVet [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><FiguraVet><Texto Texto=\"&e;\"/></FiguraVet>",
         -2},
        {"empty text", "", -2},
    };
    for (const CasoLeitura& c : casos) {
        SCOPED_TRACE(c.nome);
        TSimboloVetorial s;
        // After each throw the count must still be 1, so a failed Atualizar leaves the list as it
        // was.
        s.Elementos.Add(new TPonto);  // reading appends
        switch (c.elementos) {
        case -1:
            EXPECT_THROW(s.Atualizar(QString::fromUtf8(c.xml)), EConvertError);
            EXPECT_EQ(s.Elementos.Count(), 1);
            break;
        case -2:
            EXPECT_THROW(s.Atualizar(QString::fromUtf8(c.xml)), EXMLInvalido);
            EXPECT_EQ(s.Elementos.Count(), 1);
            break;
        default:
            s.Atualizar(QString::fromUtf8(c.xml));
            EXPECT_EQ(s.Elementos.Count(), 1 + c.elementos);
        }
    }
}

TEST(FiguraVetLeitura, ParserErrorsCarryLineAndColumn)
{
    TSimboloVetorial s;
    try {
        // The mismatched end tag is on the third line, so the reported line counts each CRLF as
        // one line break.
        s.Atualizar(QStringLiteral("<FiguraVet>\r\n<Ponto X=\"1\">\r\n</FiguraVet>\r\n"));
        ADD_FAILURE() << "no error";
    } catch (const EXMLInvalido& e) {
        EXPECT_EQ(e.Linha(), 3);
        EXPECT_GT(e.Coluna(), 0);
        EXPECT_FALSE(e.Motivo().isEmpty());
    }
}

// Attributes that are absent keep the values the elements were created with. RaioMaior and AngF
// stay -1, line style 2, both text alignments 2, sector fill white and polygon fill black.
TEST(FiguraVetLeitura, AttributesAbsentKeepTheCreationValues)
{
    TSimboloVetorial s;
    s.Atualizar(QStringLiteral("<FiguraVet><Setor X=\"7\"/><Texto/><Poligono/></FiguraVet>"));
    ASSERT_EQ(s.Elementos.Count(), 3);
    const auto* setor = Elemento<TSetor>(s, 0);
    EXPECT_EQ(setor->X, 7);
    EXPECT_EQ(setor->Y, 0);
    EXPECT_FALSE(setor->Fechado);
    EXPECT_DOUBLE_EQ(setor->RaioMaior, -1.0);
    EXPECT_DOUBLE_EQ(setor->AngF, -1.0);
    EXPECT_EQ(setor->CorLinha, Cor::Preto);
    EXPECT_EQ(setor->CorFundo, Cor::Branco);
    EXPECT_EQ(setor->EstiloLinha, 2);
    EXPECT_EQ(setor->EstiloFundo, 0);
    const auto* t = Elemento<TTexto>(s, 1);
    EXPECT_EQ(t->AlinhamentoHorizontal, 2);
    EXPECT_EQ(t->AlinhamentoVertical, 2);
    EXPECT_EQ(t->Fonte, TFonte());
    const auto* p = Elemento<TPoligono>(s, 2);
    EXPECT_EQ(p->CorFundo, Cor::Preto);
    EXPECT_EQ(p->Pontos.Count(), 0);
}

// A comma is accepted as the decimal separator, and blanks around a number are trimmed. Any
// polygon child counts as a vertex, whatever its name, but only if it has both X and Y; extra
// attributes such as Z are ignored. So (1, 2) and (-5, 6) are kept, and the X-only and Y-only
// children are dropped.
TEST(FiguraVetLeitura, DecimalCommaAndVerticesOfAnyName)
{
    TSimboloVetorial s;
    s.Atualizar(QStringLiteral("<FiguraVet><Setor RaioMaior=\"10,50\" RaioMenor=\" 2.25 \"/>"
                               "<Poligono><Vertice X=\"1\" Y=\"2\"/><Ponto X=\"3\"/><Ponto Y=\"4\"/>"
                               "<Ponto X=\"-5\" Y=\"6\" Z=\"9\"/></Poligono></FiguraVet>"));
    ASSERT_EQ(s.Elementos.Count(), 2);
    EXPECT_DOUBLE_EQ(Elemento<TSetor>(s, 0)->RaioMaior, 10.5);
    EXPECT_DOUBLE_EQ(Elemento<TSetor>(s, 0)->RaioMenor, 2.25);
    EXPECT_EQ(Elemento<TPoligono>(s, 1)->Pontos.Pontos(), (std::vector<TPoint>{Point(1, 2), Point(-5, 6)}));
}

TEST(FiguraVetLeitura, AMissingFileIsAnInputError)
{
    QTemporaryDir dir;
    TSimboloVetorial s;
    s.Elementos.Add(new TPonto);
    // Unlike a failed Atualizar, a failed LerArquivo leaves the list empty: the existing point is
    // gone.
    EXPECT_THROW(s.LerArquivo(dir.filePath(QStringLiteral("nao-existe.xml"))), EInOutError);
    EXPECT_EQ(s.Elementos.Count(), 0);
    // A folder and an empty name are refused with the same error as a missing file.
    EXPECT_THROW(s.LerArquivo(dir.path()), EInOutError);  // a folder
    EXPECT_THROW(s.LerArquivo(QString()), EInOutError);
}

// Each round applies one to four random edits to a valid file, drawn from an alphabet of markup
// characters, element-name letters and line ends. Every fifth round uses short random text
// instead. The fixed seed makes any failing round repeatable. Each attempt runs inside
// SoExcecoesNossas.
TEST(FiguraVetLeitura, HostileTextsRaiseOnlyOurErrors)
{
    TSimboloVetorial modelo;
    Preencher(modelo);
    const QString valido = modelo.ObterTextoXML();
    const QString alfabeto = QStringLiteral("<>/=\"' &;#xX-,.019SNPontoSetrPligTxFVé\r\n\t");
    std::mt19937 rng(20261214);
    QImage imagem(40, 40, QImage::Format_ARGB32);
    const int rodadas = RodadasDeVarredura(3000);
    for (int i = 0; i < rodadas; ++i) {
        QString texto = valido;
        // n = 1 + i % 4 cycles through 1, 2, 3, 4 edits.
        for (int m = 0, n = 1 + i % 4; m < n; ++m)
            texto = Mutar(rng, texto, alfabeto);
        if (i % 5 == 0)
            texto = TextoAleatorio(rng, 80, alfabeto);
        SoExcecoesNossas(texto, [&] {
            TSimboloVetorial s;
            s.Atualizar(texto);
            // Whatever was read can be drawn and written.
            QPainter pintor(&imagem);
            // Whatever Atualizar accepted must also draw on the 40 x 40 image and serialize
            // without error.
            s.Desenhar(pintor, QRect(0, 0, 40, 40));
            s.ObterTextoXML();
        });
    }
}

// ---------------------------------------------------------------------------
// Records of a symbol-table file

class VetorialNaTabela : public ::testing::Test {
protected:
    // dir is the table's folder, and fora is a second temporary folder outside it, used for a
    // symbol stored elsewhere.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Caminho(const QString& nome) const { return dir.filePath(nome); }
    QTemporaryDir dir;
    QTemporaryDir fora;
};

// Symbol files inside the table file's folder or its subfolders are recorded by relative name; a
// file elsewhere keeps its full path. Each record has the kind, the quoted label padded to a
// column, the name and a trailing blank, ending in CRLF, under a right-aligned five-character
// count.
TEST_F(VetorialNaTabela, StoresNamesInsideTheTableFolderRelative)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    auto* dentro = new TSimboloVetorial;
    Preencher(*dentro);
    dentro->GravarArquivo(Caminho(QStringLiteral("sub/dentro.xml")));
    auto* aoLado = new TSimboloVetorial;
    aoLado->Elementos.Add(new TPonto);
    aoLado->GravarArquivo(Caminho(QStringLiteral("lado.xml")));
    auto* distante = new TSimboloVetorial;
    distante->Elementos.Add(new TPonto);
    distante->GravarArquivo(fora.filePath(QStringLiteral("longe.xml")));

    TTabelaDeSimbolos t;
    t.Simbolos().Add(dentro);
    t.Simbolos().Add(aoLado);
    t.Simbolos().Add(distante);
    t.AtribuirRotulos({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    t.Exportar(Caminho(QStringLiteral("tabela.sim")));

    const QByteArray esperado = "    3\r\n"
                                "Vetorial   \"a\"                  sub/dentro.xml \r\n"
                                "Vetorial   \"b\"                  lado.xml \r\n"
                                "Vetorial   \"c\"                  "
                                + fora.filePath(QStringLiteral("longe.xml")).toLatin1() + " \r\n";
    EXPECT_EQ(LerBytes(Caminho(QStringLiteral("tabela.sim"))), esperado);

    // Read back from another current folder, which stays as it was.
    const QString atual = QDir::currentPath();
    TTabelaDeSimbolos lida;
    lida.Importar(Caminho(QStringLiteral("tabela.sim")));
    // Importar resolves relative names against the table's folder without changing the process's
    // current folder.
    EXPECT_EQ(QDir::currentPath(), atual);
    ASSERT_EQ(lida.Simbolos().Count(), 3);
    const auto* v = dynamic_cast<const TSimboloVetorial*>(lida.Simbolos()[0]);
    ASSERT_NE(v, nullptr);
    // The relative name is kept as it appears in the table, not made absolute.
    EXPECT_EQ(v->NomeArquivo, QStringLiteral("sub/dentro.xml"));
    EXPECT_EQ(v->ObterTextoXML(), dentro->ObterTextoXML());
    EXPECT_EQ(dynamic_cast<const TSimboloVetorial*>(lida.Simbolos()[2])->Elementos.Count(), 1);

    // Written again from the table read: the same file.
    lida.Exportar(Caminho(QStringLiteral("de-novo.sim")));
    // Exporting the imported table gives the same bytes, so relative names stay relative and
    // absolute ones absolute.
    EXPECT_EQ(LerBytes(Caminho(QStringLiteral("de-novo.sim"))), esperado);
}

TEST_F(VetorialNaTabela, ReadsNamesWithCommentsBackslashesAndOtherCase)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Sub")));
    TSimboloVetorial s;
    s.Elementos.Add(new TPonto);
    s.GravarArquivo(Caminho(QStringLiteral("Sub/Figura.xml")));
    // The first record uses a backslash, a case that differs from the file on disk and a trailing
    // // comment. The second uses a lower-case kind and an unquoted label. Both must still find
    // Sub/Figura.xml.
    GravarBytes(Caminho(QStringLiteral("t.sim")), "    2\r\n"
                                                    "Vetorial   \"x\"  sub\\FIGURA.XML   // a comment\r\n"
                                                    "vetorial   y Sub/Figura.xml\r\n");
    TTabelaDeSimbolos t;
    t.Importar(Caminho(QStringLiteral("t.sim")));
    ASSERT_EQ(t.Simbolos().Count(), 2);
    EXPECT_EQ(t.Rotulos(), QStringList({QStringLiteral("x"), QStringLiteral("y")}));
    const auto* v = dynamic_cast<const TSimboloVetorial*>(t.Simbolos()[0]);
    ASSERT_NE(v, nullptr);
    // The name is stored as written, backslash and case unchanged.
    EXPECT_EQ(v->NomeArquivo, QStringLiteral("sub\\FIGURA.XML"));
    EXPECT_EQ(v->Elementos.Count(), 1);
}

TEST_F(VetorialNaTabela, AMissingVectorFileStopsTheImportAndASymbolWithoutFileIsNotWritten)
{
    GravarBytes(Caminho(QStringLiteral("t.sim")), "    1\r\nVetorial   \"x\" falta.xml\r\n");
    TTabelaDeSimbolos t;
    EXPECT_THROW(t.Importar(Caminho(QStringLiteral("t.sim"))), EInOutError);
    // Even when the import stops partway, the symbol and label lists stay the same length.
    EXPECT_EQ(t.Simbolos().Count(), t.Rotulos().size());

    GravarBytes(Caminho(QStringLiteral("anterior.sim")), "    0\r\n");
    TTabelaDeSimbolos semArquivo;
    semArquivo.Simbolos().Add(new TSimboloVetorial);
    semArquivo.AtribuirRotulos({QStringLiteral("x")});
    // A symbol with no file name cannot be exported, and the existing table file keeps its bytes.
    EXPECT_THROW(semArquivo.Exportar(Caminho(QStringLiteral("anterior.sim"))), EInOutError);
    EXPECT_EQ(LerBytes(Caminho(QStringLiteral("anterior.sim"))), QByteArray("    0\r\n"));
}

// The reader looks at the kind columns of each record without copying the
// file: blank records still tell a short file from a record without a kind.
TEST_F(VetorialNaTabela, RecordsWithoutAKindAndShortFiles)
{
    struct Caso {
        const char* conteudo;
        const char* mensagem;
    };
    // A file that ends before the announced count is a format error, whether or not blank lines
    // follow. A blank line between records, a record that starts with blanks, or one that starts
    // with a control character all reach the handler lookup with an empty kind.
    const Caso casos[] = {
        {"    2\r\nFonte      \"a\" 65 1 1.0 Serif\r\n\r\n   \t \r\n", "Arquivo em formato inválido!"},
        {"    2\r\nFonte      \"a\" 65 1 1.0 Serif\r\n", "Arquivo em formato inválido!"},
        {"    2\r\nFonte      \"a\" 65 1 1.0 Serif\r\n\r\nFonte      \"b\" 66 1 1.0 Serif\r\n",
         "O Tratador de Símbolo para o tipo <> não foi registrado!"},
        {"    1\r\n          x\r\n", "O Tratador de Símbolo para o tipo <> não foi registrado!"},
        {"    1\r\n\x01\r\n", "O Tratador de Símbolo para o tipo <> não foi registrado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conteudo);
        GravarBytes(Caminho(QStringLiteral("t.sim")), c.conteudo);
        TTabelaDeSimbolos t;
        try {
            t.Importar(Caminho(QStringLiteral("t.sim")));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.mensagem));
        }
        // After each failure the symbols and labels must still pair one to one.
        EXPECT_EQ(t.Simbolos().Count(), t.Rotulos().size());
    }
}

// The registered kinds begin with Fonte, Grafico and Composto, followed by Vetorial. Looking up
// TSimboloVetorial by typeid returns the name Vetorial and fills in the factory.
TEST(RegistroVetorial, RegisteredAfterTheThreeKindsOfTheTable)
{
    const QStringList tipos = TListaSimbolo::TiposRegistrados();
    ASSERT_GE(tipos.size(), 4);
    EXPECT_EQ(tipos.mid(0, 4), QStringList({QStringLiteral("Fonte"), QStringLiteral("Grafico"),
                                             QStringLiteral("Composto"), QStringLiteral("Vetorial")}));
    QString nome;
    TFabricaTratador tratador;
    ASSERT_TRUE(TListaSimbolo::ObterTratadorDeSimbolo(typeid(TSimboloVetorial), nome, tratador));
    EXPECT_EQ(nome, QStringLiteral("Vetorial"));
    // An ellipse element does not make a symbol kind: the class test is exact.
    EXPECT_FALSE(TListaSimbolo::ObterTratadorDeSimbolo(typeid(TElipse), nome, tratador));
}

}  // namespace
