/*
 * Converts between symbol-table symbols and map objects in both directions. A font symbol becomes
 * a font point and a graphic symbol becomes an image. A vector symbol becomes one map object per
 * drawing element, placed by a TAjuste that scales the symbol's drawing plane into the caller's
 * world rectangle; several objects are wrapped in a TGISComposto. GisObjetoToSimbolo goes the
 * other way: images and font points return to their symbol kinds, and anything else becomes a
 * vector symbol whose elements take x from Long and y from -Lat. New objects stay in unique_ptr
 * until they are released into the raw-pointer lists.
 */
#include "telvarn/ConverteGisObjetoISimbolo.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "sondrik/SimboloVetorial.h"
#include "sondrik/TabelaDeSimbolos.h"
#include "telvarn/GISElementos.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr long double PI_L = 3.141592653589793238462643383279502884L;

long double GrausParaRadianos(long double graus) { return graus * PI_L / 180.0L; }
long double RadianosParaGraus(long double radianos) { return radianos * 180.0L / PI_L; }

using TObjetos = std::vector<std::unique_ptr<TGISObjeto>>;

// ---------------------------------------------------------------------------
// Symbol to map objects

// The fit of a symbol's drawing plane into a world rectangle: the drawing
// point (x, y) goes to Lat = Round(-(y - c.y) * s + G.Lat),
// Long = Round((x - c.x) * s + G.Long).
struct TAjuste {
    // World units per drawing unit, the same on both axes.
    long double Escala = 1.0L;
    TPoint CentroDesenho;    // c: centre of the elements' rectangle
    TGISPosicao CentroMundo; // G: centre of the world rectangle
    TGISRet Retangulo;       // the caller's rectangle, as given

    // The y axis is flipped because drawing y grows downwards. With c=(10,20), G=(1000,2000) and
    // s=5, the point (12,18) maps to Lat -(18-20)*5+1000=1010 and Long (12-10)*5+2000=2010.
    TGISPosicao Mapear(int64_t x, int64_t y) const
    {
        return TGISPosicao{RoundInt(-static_cast<long double>(y - CentroDesenho.Y) * Escala + CentroMundo.Lat),
                           RoundInt(static_cast<long double>(x - CentroDesenho.X) * Escala + CentroMundo.Long)};
    }
};

TAjuste CalcularAjuste(const TRect& area, const TGISRet& r)
{
    // In 64 bits: neither span may wrap.
    const int64_t w = int64_t(area.Right) - area.Left;
    const int64_t h = int64_t(area.Bottom) - area.Top;
    const int64_t vaoLong = int64_t(r.Canto2.Long) - r.Canto1.Long;
    const int64_t vaoLat = int64_t(r.Canto2.Lat) - r.Canto1.Lat;
    // An axis along which the elements have no extent takes the span itself.
    const long double fLong = w == 0 ? static_cast<long double>(vaoLong)
                                     : static_cast<long double>(vaoLong) / static_cast<long double>(w);
    const long double fLat = h == 0 ? static_cast<long double>(vaoLat)
                                    : static_cast<long double>(vaoLat) / static_cast<long double>(h);
    TAjuste a;
    // The smaller ratio keeps the symbol's proportions and fits it on both axes. Elements 100 wide
    // and 50 high in a 1000 by 1000 rectangle give fLong=10 and fLat=20, so Escala=10.
    a.Escala = std::min(fLong, fLat);
    a.CentroDesenho = Centro(area);
    a.CentroMundo = Centro(r);
    a.Retangulo = r;
    return a;
}

std::unique_ptr<TGISObjeto> PontoDoElemento(const TPonto& e, const TAjuste& a)
{
    auto o = std::make_unique<TGISPonto>();
    o->AtribuirCor(e.Cor);
    o->AtribuirPosicao(a.Mapear(e.X, e.Y));
    o->Forma = gisCruz;
    return o;
}

std::unique_ptr<TGISObjeto> TextoDoElemento(const TTexto& e, const TAjuste& a)
{
    auto o = std::make_unique<TGISTexto>();
    o->AtribuirPosicao(a.Mapear(e.X, e.Y));
    o->Fonte = e.Fonte;
    o->Texto = e.Texto;
    o->AlinhamentoHorizontal = e.AlinhamentoHorizontal;
    o->AlinhamentoVertical = e.AlinhamentoVertical;
    // Tenths of a degree to whole degrees.
    o->Angulo = RoundInt(static_cast<long double>(e.Orientacao) / 10.0L);
    return o;
}

std::unique_ptr<TGISObjeto> AreaDoSetor(const TSetor& e, const TAjuste& a)
{
    // TElipse derives from TSetor: an ellipse element becomes a TGISElipse and any other sector a
    // TGISAreaCircular, and the ellipse's semi-axes are copied at the end.
    const auto* elipse = dynamic_cast<const TElipse*>(&e);
    std::unique_ptr<TGISAreaCircular> o;
    if (elipse)
        o = std::make_unique<TGISElipse>();
    else
        o = std::make_unique<TGISAreaCircular>();

    // North, as at creation.
    o->AtribuirOrientacao(double(GrausParaRadianos(MarinhaToGrau(0.0))));
    // The north-south extent of the rectangle on the earth, in nautical miles.
    const TGISRet& r = a.Retangulo;
    const double d = Distancia(TGISPosicao{r.Canto1.Lat, a.CentroMundo.Long},
                               TGISPosicao{r.Canto2.Lat, a.CentroMundo.Long});
    o->AtribuirPosicao(a.Mapear(e.X, e.Y));
    // The element's counter-clockwise end angle is the clockwise start bearing.
    o->AtribuirAzimuteInicial(GrauToMarinha(double(RadianosParaGraus(e.AngF))));
    o->AtribuirAzimuteFinal(GrauToMarinha(double(RadianosParaGraus(e.AngI))));
    // The outer radius is half the north-south extent; the inner one keeps
    // its ratio to it. A sector without an outer radius (or one so small
    // that the factor overflows) has no ratio: it becomes a disc of that
    // radius.
    const double k = e.RaioMaior == 0.0 ? 0.0 : d / 2.0 / e.RaioMaior;
    if (e.RaioMaior == 0.0 || !std::isfinite(k)) {
        o->RaioExterno = d / 2.0;
        o->RaioInterno = 0.0;
    } else {
        o->RaioExterno = e.RaioMaior * k;
        o->RaioInterno = e.RaioMenor * k;
    }
    o->Brush.Estilo = int(e.EstiloFundo);
    o->Brush.Cor = e.CorFundo;
    o->Pen.Estilo = int(e.EstiloLinha);
    o->Pen.Cor = e.CorLinha;
    if (elipse) {
        auto* oe = static_cast<TGISElipse*>(o.get());
        // The semi-axes take the element's raw radii, not scaled by k.
        oe->SemiEixoLatitudeExterno = e.RaioMaior;
        oe->SemiEixoLatitudeInterno = e.RaioMenor;
    }
    return o;
}

// A closed polygon becomes a TGISArea with the fill; an open one becomes a plain TGISLinha. Each
// has a single part whose vertices are offsets from the object's position, scaled by Escala, with
// no world centre added. With p=(50,50) and Escala 2, the vertex (60,40) is stored as Lat 20, Long
// 20.
std::unique_ptr<TGISObjeto> LinhaDoPoligono(const TPoligono& e, const TAjuste& a)
{
    std::unique_ptr<TGISLinha> o;
    if (e.Fechado) {
        auto area = std::make_unique<TGISArea>();
        area->Brush.Cor = e.CorFundo;
        area->Brush.Estilo = int(e.EstiloFundo);
        o = std::move(area);
    } else {
        o = std::make_unique<TGISLinha>();
    }
    o->Pen.Estilo = int(e.EstiloLinha);
    o->Pen.Cor = e.CorLinha;

    auto* parte = new TGISPosicaoList;
    // The part joins the object first and is filled in the loop below.
    o->Partes.Add(parte);

    const TListaPosicoes& pontos = e.ObterListaPosicao();
    // A polygon without vertices has no rectangle of its own: it sits at the
    // centre of the symbol, with its empty part.
    const TPoint p = pontos.Count() == 0 ? a.CentroDesenho : Centro(e.Area());
    o->AtribuirPosicao(a.Mapear(p.X, p.Y));
    for (int i = 0; i < pontos.Count(); ++i) {
        const TPoint v = pontos.ObterPosicao(i);
        parte->Add(TGISPosicao{RoundInt(-static_cast<long double>(int64_t(v.Y) - p.Y) * a.Escala),
                               RoundInt(static_cast<long double>(int64_t(v.X) - p.X) * a.Escala)});
    }
    o->CalcularLimites();
    return o;
}

// TPonto, TTexto, TSetor (including TElipse) and TPoligono are tested in turn; any other element
// yields null, which ObjetosDosElementos drops.
std::unique_ptr<TGISObjeto> ObjetoDoElemento(const IElementoGrafico& e, const TAjuste& a)
{
    if (const auto* ponto = dynamic_cast<const TPonto*>(&e))
        return PontoDoElemento(*ponto, a);
    if (const auto* texto = dynamic_cast<const TTexto*>(&e))
        return TextoDoElemento(*texto, a);
    if (const auto* setor = dynamic_cast<const TSetor*>(&e))
        return AreaDoSetor(*setor, a);
    if (const auto* poligono = dynamic_cast<const TPoligono*>(&e))
        return LinhaDoPoligono(*poligono, a);
    return nullptr;
}

// One object per element, in element order; none without elements.
TObjetos ObjetosDosElementos(const TSimboloVetorial& v, const TGISRet& r)
{
    TObjetos objetos;
    const TListaElementosGraficos& elementos = v.Elementos;
    if (elementos.Count() == 0)
        return objetos;
    // A single fit from the rectangle of all the elements, so every element shares one scale and
    // centre.
    const TAjuste a = CalcularAjuste(elementos.ObterArea(), r);
    for (int i = 0; i < elementos.Count(); ++i)
        if (auto o = ObjetoDoElemento(*elementos.ObterElementoGrafico(i), a))
            objetos.push_back(std::move(o));
    return objetos;
}

std::unique_ptr<TGISObjeto> PontoDaFonte(const TSimboloFonte& s)
{
    auto o = std::make_unique<TGISPonto>();
    o->Fonte.Fonte = s.Fonte;
    // The byte goes through Latin-1, so 0xE9 becomes U+00E9; CaractereDaLetra reverses this.
    o->Letra = QChar(QLatin1Char(char(s.Caractere)));
    o->Forma = gisFonte;
    return o;
}

std::unique_ptr<TGISObjeto> ImagemDoGrafico(const TSimboloGrafico& s)
{
    auto o = std::make_unique<TGISImagem>();
    // A relative name read from a symbol table belongs to the table's folder.
    QString nome = s.NomeArquivo;
    // LocalizarArquivo is asked only when both the table folder and the name are non-empty and the
    // normalised name is relative; an absolute name is used as it stands.
    if (!s.Pasta.isEmpty() && !nome.isEmpty() && QDir::isRelativePath(NormalizarCaminho(nome)))
        nome = LocalizarArquivo(s.Pasta, nome);
    o->LerArquivo(nome);
    return o;
}

// ---------------------------------------------------------------------------
// Map objects to symbols

// A font symbol holds an 8-bit (Latin-1) character.
unsigned char CaractereDaLetra(QChar letra)
{
    // U+00E9 passes. U+20AC throws EConvertError, whose message shows the code point as "U+20AC"
    // (hex upper case, padded to four digits).
    if (letra.unicode() > 0xFF)
        throw EConvertError(QStringLiteral("O caractere \"%1\" (U+%2) não pode ser o caractere de um símbolo de fonte.")
                                .arg(letra)
                                .arg(QString::number(letra.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    return static_cast<unsigned char>(letra.unicode());
}

// The drawing coordinate of a world one: y = -Lat.
int Negar(int v)
{
    // INT_MIN has no positive int counterpart, so negating it would overflow; every y that the
    // reverse conversion writes passes through here.
    if (v == std::numeric_limits<int>::min())
        throw EMathError(QStringLiteral("Coordenada fora do intervalo dos inteiros: %1").arg(v));
    return -v;
}

// The inverse of AreaDoSetor: the orientation as a bearing, plus the start azimuth, gives AngF,
// and plus the end azimuth gives AngI, both turned back into radians. An ellipse's semi-axes then
// replace the radii.
void AdicionarSetor(TListaElementosGraficos& elementos, const TGISAreaCircular& o)
{
    const auto* elipse = dynamic_cast<const TGISElipse*>(&o);
    auto s = elipse ? std::unique_ptr<TSetor>(new TElipse) : std::make_unique<TSetor>();
    // The object's orientation as a bearing.
    const double marcacao = GrauToMarinha(double(RadianosParaGraus(o.Orientacao())));
    s->AngF = double(GrausParaRadianos(MarinhaToGrau(marcacao + o.AzimuteInicial)));
    s->AngI = double(GrausParaRadianos(MarinhaToGrau(marcacao + o.AzimuteFinal)));
    s->RaioMaior = o.RaioExterno;
    s->RaioMenor = o.RaioInterno;
    s->EstiloLinha = o.Pen.Estilo;
    s->CorLinha = o.Pen.Cor;
    s->EstiloFundo = o.Brush.Estilo;
    s->CorFundo = o.Brush.Cor;
    s->X = o.Posicao().Long;
    s->Y = Negar(o.Posicao().Lat);
    if (elipse) {
        s->RaioMaior = elipse->SemiEixoLatitudeExterno;
        s->RaioMenor = elipse->SemiEixoLatitudeInterno;
    }
    elementos.Add(s.release());
}

// One polygon per part, each with the same pen and, for an area, the same fill; a line without
// parts adds no element.
void AdicionarPoligonos(TListaElementosGraficos& elementos, const TGISLinha& o)
{
    const auto* area = dynamic_cast<const TGISArea*>(&o);
    for (int k = 0; k < o.Partes.Count(); ++k) {
        auto p = std::make_unique<TPoligono>();
        p->CorLinha = o.CorDaCaneta();
        p->EstiloLinha = o.Pen.Estilo;
        if (area) {
            p->CorFundo = area->Brush.Cor;
            p->EstiloFundo = area->Brush.Estilo;
            p->Fechado = true;
        } else {
            p->Fechado = false;
        }
        const int n = o.Partes.ObterGISPosicaoList(k)->Count();
        TListaPosicoes& pontos = p->ObterListaPosicao();
        for (int i = 0; i < n; ++i) {
            const TGISPosicao w = o.ObterPonto(k, i);
            pontos.Add(TPoint{w.Long, Negar(w.Lat)});
        }
        elementos.Add(p.release());
    }
}

void AdicionarElementos(TListaElementosGraficos& elementos, const TGISObjeto& o)
{
    // Only these four shapes become point elements; other shapes, gisFonte among them, go on to
    // the tests below.
    if (const auto* ponto = dynamic_cast<const TGISPonto*>(&o)) {
        switch (ponto->Forma) {
        case gisCruz:
        case gisCirculo:
        case gisQuadrado:
        case gisTriangulo: {
            auto e = std::make_unique<TPonto>();
            e->Cor = ponto->ObterCor();
            e->X = ponto->Posicao().Long;
            e->Y = Negar(ponto->Posicao().Lat);
            elementos.Add(e.release());
            return;
        }
        default:
            break;
        }
    }
    if (const auto* texto = dynamic_cast<const TGISTexto*>(&o)) {
        auto e = std::make_unique<TTexto>();
        e->Fonte = texto->Fonte;
        e->Texto = texto->Texto;
        e->AlinhamentoHorizontal = texto->AlinhamentoHorizontal;
        e->AlinhamentoVertical = texto->AlinhamentoVertical;
        // Whole degrees to tenths, within one turn.
        const int graus = ((texto->Angulo % 360) + 360) % 360;
        e->Orientacao = uint16_t(graus * 10);
        e->X = texto->Posicao().Long;
        e->Y = Negar(texto->Posicao().Lat);
        elementos.Add(e.release());
        return;
    }
    if (const auto* circular = dynamic_cast<const TGISAreaCircular*>(&o)) {
        AdicionarSetor(elementos, *circular);
        return;
    }
    // An object that matches none of these types adds no element.
    if (const auto* linha = dynamic_cast<const TGISLinha*>(&o)) {
        AdicionarPoligonos(elementos, *linha);
        return;
    }
}

}  // namespace

// Returns null for a null symbol, an unknown kind, or a vector symbol whose elements all convert
// to nothing. A single object is returned bare; several go into a composite in element order.
std::unique_ptr<TGISObjeto> SimboloToGisObjeto(const ISimbolo* simbolo, const TGISRet& retangulo)
{
    if (const auto* fonte = dynamic_cast<const TSimboloFonte*>(simbolo))
        return PontoDaFonte(*fonte);
    if (const auto* grafico = dynamic_cast<const TSimboloGrafico*>(simbolo))
        return ImagemDoGrafico(*grafico);
    if (const auto* vetorial = dynamic_cast<const TSimboloVetorial*>(simbolo)) {
        TObjetos objetos = ObjetosDosElementos(*vetorial, retangulo);
        if (objetos.empty())
            return nullptr;
        if (objetos.size() == 1)
            return std::move(objetos.front());
        auto composto = std::make_unique<TGISComposto>();
        for (auto& o : objetos)
            composto->Objetos.Add(o.release());
        return composto;
    }
    return nullptr;
}

// A vector symbol replaces the list's content, while font and graphic symbols are appended without
// clearing; any other kind leaves the list as it is.
void SimboloToGisObjetoList(const ISimbolo* simbolo, TGISObjetoList& lista, const TGISRet& retangulo)
{
    if (const auto* vetorial = dynamic_cast<const TSimboloVetorial*>(simbolo)) {
        // Converted first, so that a failure leaves the list as it was.
        TObjetos objetos = ObjetosDosElementos(*vetorial, retangulo);
        lista.Clear();
        for (auto& o : objetos)
            lista.Add(o.release());
        return;
    }
    if (dynamic_cast<const TSimboloFonte*>(simbolo) || dynamic_cast<const TSimboloGrafico*>(simbolo))
        lista.Add(SimboloToGisObjeto(simbolo, retangulo).release());
}

// A font point whose letter lies beyond Latin-1 throws EConvertError. A null object, or one that
// AdicionarElementos does not handle, yields an empty vector symbol.
std::unique_ptr<ISimbolo> GisObjetoToSimbolo(const TGISObjeto* objeto)
{
    if (const auto* imagem = dynamic_cast<const TGISImagem*>(objeto)) {
        auto s = std::make_unique<TSimboloGrafico>();
        s->LerArquivo(imagem->Arquivo);
        return s;
    }
    if (const auto* ponto = dynamic_cast<const TGISPonto*>(objeto); ponto && ponto->Forma == gisFonte) {
        auto s = std::make_unique<TSimboloFonte>();
        s->Fonte = ponto->Fonte.Fonte;
        s->Caractere = CaractereDaLetra(ponto->Letra);
        return s;
    }
    auto s = std::make_unique<TSimboloVetorial>();
    if (objeto)
        AdicionarElementos(s->Elementos, *objeto);
    return s;
}
