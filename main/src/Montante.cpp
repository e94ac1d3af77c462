#include "torvelin/Montante.h"

#include "halvium/CursorEspera.h"
#include "halvium/VisualizadorInformacoes.h"
#include "merrowin/Numeros.h"
#include "telvarn/GISBase.h"
#include "telvarn/GISElementos.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kCobacia = QStringLiteral("COBACIA");
const QString kCotrecho = QStringLiteral("COTRECHO");
const QString kAreaCont = QStringLiteral("NUAREACONT");
const QString kCompTrec = QStringLiteral("NUCOMPTREC");
const QString kTrechoRio = QStringLiteral("Trecho Rio");
constexpr TColor kBranco = 0xFFFFFF;
constexpr TColor kAmarelo = 0x00FFFF;
constexpr double kInfinito = std::numeric_limits<double>::infinity();

QString Atributo(const TGISObjeto* o, const QString& nome)
{
    return o->Informacoes.ObterValorCampoPorNome(nome);
}

bool TemAtributo(const TGISObjeto* o, const QString& nome)
{
    return o->Informacoes.ObterIndiceCampo(nome) >= 0;
}

// World positions of the first part of a line; empty for anything else.
QVector<TGISPosicao> PrimeiraParte(const TGISObjeto* o)
{
    QVector<TGISPosicao> r;
    const auto* linha = dynamic_cast<const TGISLinha*>(o);
    if (!linha || linha->Partes.isEmpty())
        return r;
    const int n = linha->Partes[0]->Count();
    r.reserve(n);
    for (int i = 0; i < n; ++i)
        r.append(linha->ObterPonto(0, i));
    return r;
}

// The box of the world positions of a line's first part; false when there
// is none (not a line, no part, an empty part).
bool CaixaPrimeiraParte(const TGISObjeto* o, TGISRet& caixa)
{
    const auto* linha = dynamic_cast<const TGISLinha*>(o);
    if (!linha || linha->Partes.isEmpty())
        return false;
    const int n = linha->Partes[0]->Count();
    if (n == 0)
        return false;
    const TGISPosicao p0 = linha->ObterPonto(0, 0);
    caixa = TGISRet{p0, p0};
    for (int i = 1; i < n; ++i) {
        const TGISPosicao p = linha->ObterPonto(0, i);
        caixa.Canto1.Lat = std::min(caixa.Canto1.Lat, p.Lat);
        caixa.Canto1.Long = std::min(caixa.Canto1.Long, p.Long);
        caixa.Canto2.Lat = std::max(caixa.Canto2.Lat, p.Lat);
        caixa.Canto2.Long = std::max(caixa.Canto2.Long, p.Long);
    }
    return true;
}

// Latitude in degrees as the distance routines take it (kept off the poles).
double LatitudeGraus(int segundos)
{
    const double lat = segundos / 3600.0;
    return lat >= 90 ? 89.99 : lat <= -90 ? -89.99 : lat;
}

// A lower bound (nautical miles) of Distancia from x to any position of the
// box, for the great circle and for middle-latitude sailing alike, without
// trigonometry. No distance is shorter than the difference of latitudes. Nor
// is it shorter than c * w * (1 - w^2 / 24) radians, w the difference of
// longitudes (the shorter way round, at most pi) and c a lower bound of the
// cosine of every latitude on the way (1 - phi^2 / 2): from the haversine
// formula sin(d/2) >= c sin(w/2) >= c (w/2)(1 - w^2/24), and the sailing
// distance is at least the departure c w. A margin covers rounding.
double DistanciaMinimaACaixa(const TGISPosicao& x, const TGISRet& caixa)
{
    const double latX = LatitudeGraus(x.Lat);
    const double lat1 = LatitudeGraus(caixa.Canto1.Lat), lat2 = LatitudeGraus(caixa.Canto2.Lat);
    const double dLat = std::max({0.0, lat1 - latX, latX - lat2});
    double dLong =
        std::max({0.0, (double(caixa.Canto1.Long) - x.Long) / 3600.0, (double(x.Long) - caixa.Canto2.Long) / 3600.0});
    dLong = std::min(dLong, 360.0 - std::min(dLong, 360.0));
    constexpr double grau = M_PI / 180.0;
    double limite = dLat * 60.0;
    if (dLong > 0.0) {
        const double phi = std::max({std::fabs(latX), std::fabs(lat1), std::fabs(lat2)}) * grau;
        const double cosMin = std::max(0.0, 1.0 - phi * phi / 2.0);
        const double w = dLong * grau;
        const double arco = cosMin * w * std::max(0.0, 1.0 - w * w / 24.0);
        limite = std::max(limite, arco / grau * 60.0);
    }
    return limite * 0.999 - 1e-9;
}

// Parameter (0..1) of the point of segment a-b nearest to x, on a local
// plane where a second of longitude is shortened by the cosine of the latitude.
double ParametroNoSegmento(const TGISPosicao& a, const TGISPosicao& b, const TGISPosicao& x)
{
    const double c = std::cos((double(a.Lat) + b.Lat) / 2.0 / 3600.0 * M_PI / 180.0);
    const double bx = (double(b.Long) - a.Long) * c, by = double(b.Lat) - a.Lat;
    const double xx = (double(x.Long) - a.Long) * c, xy = double(x.Lat) - a.Lat;
    const double q = bx * bx + by * by;
    if (q <= 0.0)
        return 0.0;
    return std::clamp((xx * bx + xy * by) / q, 0.0, 1.0);
}

QString Reagrupar(const QString& t)
{
    const QString grau = QString(QChar(0xBA)) + QLatin1Char(' ');
    if (t.size() == 7)
        return t.mid(0, 2) + grau + t.mid(2, 2) + QStringLiteral("' ") + t.mid(4, 2) + QStringLiteral("'' ") + t.mid(6, 1);
    if (t.size() == 8)
        return t.mid(0, 3) + grau + t.mid(3, 2) + QStringLiteral("' ") + t.mid(5, 2) + QStringLiteral("'' ") + t.mid(7, 1);
    return QString();
}

// Asks the memory, ahead of the trace's reads, for what it reads of each
// upstream object: the head of the object (its class, colour and attribute
// list), a line's parts, box and stamp, the first `linhasLidas` attribute
// lines (the measures look their fields up by name from the first line) and
// the first vertices of a line's parts. After a trace over a large network
// the next trace's reaches are out of the caches; each pass below only
// starts reads that do not wait on one another, so they overlap instead of
// following one another. Nothing changes but the time. A large trace would
// push out of the caches what it asked for before reading it: it asks for
// nothing.
void PedirObjetos(const std::vector<TGISObjeto*>& objetos, int linhasLidas)
{
    constexpr size_t kMaximo = 2048;
    if (objetos.size() > kMaximo)
        return;
    auto pedir = [](const void* inicio, const void* fim) {
        const char* c = static_cast<const char*>(inicio);
        const char* f = static_cast<const char*>(fim);
        for (; c < f; c += 64)
            __builtin_prefetch(c);
        __builtin_prefetch(f - 1);
    };
    for (const TGISObjeto* o : objetos)
        pedir(o, &o->Informacoes + 1);
    std::vector<const TGISLinha*> linhas;
    linhas.reserve(objetos.size());
    for (const TGISObjeto* o : objetos) {
        const QStringList& lista = o->Informacoes.Lista();
        const qsizetype n = std::min<qsizetype>(lista.size(), linhasLidas);
        if (n > 0)
            pedir(lista.constData(), lista.constData() + n);
        if (const auto* linha = dynamic_cast<const TGISLinha*>(o)) {
            pedir(&linha->Partes, &linha->Limites + 1);
            linhas.push_back(linha);
        }
    }
    // The lines' parts and vertices, one link of the chain a pass, as the
    // map's drawing asks for them.
    for (int etapa = 1; etapa <= 2; ++etapa)
        for (const TGISLinha* l : linhas)
            l->Antecipar(etapa);
    for (const TGISObjeto* o : objetos) {
        const QStringList& lista = o->Informacoes.Lista();
        const qsizetype n = std::min<qsizetype>(lista.size(), linhasLidas);
        for (qsizetype i = 0; i < n; ++i)
            __builtin_prefetch(lista[i].constData());
    }
    for (const TGISLinha* l : linhas)
        l->Antecipar(3);
}

QString Fixo2(double v)
{
    return FloatToStrF(v, TFloatFormat::ffFixed, 10, 2);
}

} // namespace

TMontante::TMontante() : m_marcador(std::make_unique<TGISPonto>())
{
    m_marcador->Forma = gisCirculo;
    m_marcador->TamanhoNaTela(TPoint{8, 8});
}

TMontante::~TMontante()
{
    Limpar();
}

double TMontante::ConverterNumero(const QString& texto)
{
    return double(StrToFloatLivre(texto.trimmed()));
}

void TMontante::InvalidarIndice()
{
    m_indice.Limpar();
    m_camadaIndexada = nullptr;
    m_versaoIndexada = 0;
}

void TMontante::Limpar()
{
    if (m_marcadorNaCamada && Camada) {
        // Taking back the marker the trace put in front leaves the list the
        // index was built on.
        const bool emDia = IndiceEmDia(Camada) && !Camada->Objetos.isEmpty()
                           && Camada->Objetos.First() == m_marcador.get();
        Camada->Objetos.Extract(m_marcador.get());
        if (emDia)
            m_versaoIndexada = Camada->Objetos.Versao();
    }
    m_marcadorNaCamada = false;
    // Upstream reaches show their own colour again (the layer's, or their
    // category's): the highlight comes off all of them at once, and the few
    // objects painted one by one get back the colour each had.
    m_destaque.Encerrar();
    for (auto it = m_coresOriginais.rbegin(); it != m_coresOriginais.rend(); ++it)
        it->first->AtribuirCor(it->second);
    for (TGISObjeto* b : Bacias)
        b->AtribuirCor(kBranco);
    Trechos.clear();
    Bacias.clear();
    m_coresOriginais.clear();
    m_cursoPrincipal.clear();
    Camada = nullptr;
    Trecho = nullptr;
    m_codigoClicado.clear();
    AreaDrenagem = 0.0;
    CompRio = 0.0;
    DensidadeDrenagem = 0.0;
    Parcela = 1.0;
    m_grade = TGrade{};
}

bool TMontante::Executar(const TGISPosicao& posicao, TGISObjeto* objeto, const QList<TGISCamada*>& camadas)
{
    if (!objeto || camadas.isEmpty() || !camadas[0] || !dynamic_cast<TGISLinha*>(objeto))
        return false;
    // A line without an Otto code (a pipeline, a canal) is no reach: there
    // is nothing to trace, and the trace that stands is left as it is.
    if (Atributo(objeto, kCobacia).trimmed().isEmpty())
        return false;
    // The wait cursor is restored however the trace ends; no window message
    // runs inside it, so a click cannot start a second trace over this one.
    TCursorEspera cursor;
    Limpar();
    SelecionarTrechosMontante(objeto, camadas[0]);
    if (camadas.size() > 1 && camadas[1])
        SelecionarBaciasMontante(objeto, camadas[1]);
    PosicionarMarcador(posicao);
    ColorirTrechos(CorDestaque);
    if (TemAtributo(objeto, kAreaCont) && TemAtributo(objeto, kCompTrec))
        CalcularAreaDrenagem();
    MostrarInformacoes(objeto, posicao);
    return true;
}

bool TMontante::IndiceEmDia(const TGISCamada* camada) const
{
    return camada && camada == m_camadaIndexada && camada->Objetos.Versao() == m_versaoIndexada;
}

void TMontante::AtualizarIndice(TGISCamada* camada)
{
    // The list's version changes with any object added, taken out or moved,
    // so an unchanged version is the same objects in the same order.
    if (IndiceEmDia(camada))
        return;
    const TGISObjetoList& lista = camada->Objetos;
    m_indice.Limpar();
    m_indice.Reservar(lista.Count());
    int i = 0;
    for (const TGISObjeto* o : lista)
        m_indice.Adicionar(Atributo(o, kCobacia), i++);
    m_indice.Ordenar();
    m_camadaIndexada = camada;
    m_versaoIndexada = lista.Versao();
}

void TMontante::SelecionarTrechosMontante(TGISObjeto* trecho, TGISCamada* camada)
{
    const QString k = Atributo(trecho, kCobacia).trimmed();
    if (k.isEmpty()) {
        // A line without a code (a pipeline, a canal): nothing upstream.
        Limites = ConcertaRect(trecho->Area());
        return;
    }
    Camada = camada;
    Trecho = trecho;
    m_codigoClicado = k;
    Trechos.push_back(trecho);
    m_cursoPrincipal.push_back(true);
    Limites = ConcertaRect(trecho->Area());
    AtualizarIndice(camada);
    std::vector<int> posicoes;
    std::vector<bool> principal;
    m_indice.Montante(k, posicoes, principal);
    Trechos.reserve(posicoes.size() + 1);
    m_cursoPrincipal.reserve(posicoes.size() + 1);
    const auto objetos = camada->Objetos.begin();
    for (size_t j = 0; j < posicoes.size(); ++j) {
        TGISObjeto* o = objetos[posicoes[j]];
        if (o == trecho)
            continue;
        Trechos.push_back(o);
        m_cursoPrincipal.push_back(principal[j]);
    }
    // The measures read the upstream reaches' fields when the clicked reach
    // has both; the reaches of one layer mostly keep its fields in one order.
    const int campoArea = trecho->Informacoes.ObterIndiceCampo(kAreaCont);
    const int campoComp = trecho->Informacoes.ObterIndiceCampo(kCompTrec);
    const int linhasLidas = campoArea >= 0 && campoComp >= 0 ? 1 + std::max(campoArea, campoComp) : 0;
    PedirObjetos(Trechos, linhasLidas);
    for (size_t i = 1; i < Trechos.size(); ++i)
        Limites = Uniao(Limites, ConcertaRect(Trechos[i]->Area()));
    // Scaling by 1.1 turns the box inside out; normalised, it is the box
    // widened by a tenth of its extent on each side.
    Limites = ConcertaRect(Escalonar(Limites, 1.1));
}

void TMontante::SelecionarBaciasMontante(TGISObjeto* trecho, TGISCamada* camada)
{
    Bacias.clear();
    const QString k = Atributo(trecho, kCobacia).trimmed();
    if (k.isEmpty())
        return;
    for (TGISObjeto* o : camada->Objetos) {
        if (o == trecho)
            continue;
        const QString c = Atributo(o, kCobacia).trimmed();
        if (c.isEmpty())
            continue;
        if (CodigoEstaAMontante(c, k)) {
            o->Visivel = true;
            o->AtribuirCor(kAmarelo);
            Bacias.push_back(o);
            Limites = Uniao(ConcertaRect(Limites), ConcertaRect(o->Area()));
        } else {
            o->AtribuirCor(kBranco);
            o->Visivel = false;
        }
    }
    Limites = ConcertaRect(Escalonar(Limites, 1.1));
}

void TMontante::PosicionarMarcador(const TGISPosicao& posicao)
{
    if (!Trecho || Trechos.empty() || !Camada)
        return;
    const QVector<TGISPosicao> p = PrimeiraParte(Trecho);
    IndiceSegmento = 0;
    double melhor = kInfinito;
    for (int j = 0; j + 1 < p.size(); ++j) {
        const double d = DistanciaAReta(p[j], p[j + 1], posicao);
        if (d < melhor) {
            melhor = d;
            IndiceSegmento = j;
        }
    }
    m_marcador->AtribuirPosicao(posicao);
    m_marcador->AtribuirCor(CorMarcador);
    m_marcador->Informacoes.Assign(Trecho->Informacoes);
    const bool emDia = IndiceEmDia(Camada);
    Camada->Objetos.Insert(0, m_marcador.get());
    m_marcadorNaCamada = true;
    // The marker in front is taken back by Limpar before the index is read again.
    if (emDia)
        m_versaoIndexada = Camada->Objetos.Versao();
}

void TMontante::ColorirTrechos(TColor cor)
{
    if (Trechos.empty())
        return;
    m_destaque.Iniciar(cor);
    for (TGISObjeto* o : Trechos) {
        if (m_destaque.Aplicar(o))
            continue;
        m_coresOriginais.emplace_back(o, o->ObterCor());
        o->AtribuirCor(cor);
    }
}

bool TMontante::BaciaEstaAMontante(const TGISObjeto* objeto) const
{
    return CodigoNoCursoPrincipal(Atributo(objeto, kCobacia), m_codigoClicado);
}

double TMontante::DistanciaPontoLinha(const TGISObjeto* trecho, const TGISPosicao& posicao)
{
    const QVector<TGISPosicao> p = PrimeiraParte(trecho);
    if (p.isEmpty())
        return kInfinito;
    if (p.size() == 1)
        return Distancia(p[0], posicao);
    double melhor = kInfinito;
    for (int j = 0; j + 1 < p.size(); ++j)
        melhor = std::min(melhor, DistanciaAReta(p[j], p[j + 1], posicao));
    return melhor;
}

std::pair<double, double> TMontante::MenoresDistancias(const TGISPosicao& a, const TGISPosicao& b) const
{
    // The smallest DistanciaPontoLinha from a and from b over the upstream
    // reaches. A reach whose box lies farther than the best distance found
    // cannot hold a nearer segment, so only reaches whose box is near enough
    // get the spherical distance; the best distances are the same.
    const size_t n = Trechos.size();
    std::vector<double> limiteA(n, kInfinito), limiteB(n, kInfinito);
    size_t melhorA = 0, melhorB = 0;
    for (size_t i = 1; i < n; ++i) {
        TGISRet caixa;
        if (!CaixaPrimeiraParte(Trechos[i], caixa))
            continue;  // no position: an infinite distance
        limiteA[i] = DistanciaMinimaACaixa(a, caixa);
        limiteB[i] = DistanciaMinimaACaixa(b, caixa);
        if (melhorA == 0 || limiteA[i] < limiteA[melhorA])
            melhorA = i;
        if (melhorB == 0 || limiteB[i] < limiteB[melhorB])
            melhorB = i;
    }
    double dA = melhorA > 0 ? DistanciaPontoLinha(Trechos[melhorA], a) : kInfinito;
    double dB = melhorB > 0 ? DistanciaPontoLinha(Trechos[melhorB], b) : kInfinito;
    for (size_t i = 1; i < n; ++i) {
        if (i != melhorA && limiteA[i] <= dA)
            dA = std::min(dA, DistanciaPontoLinha(Trechos[i], a));
        if (i != melhorB && limiteB[i] <= dB)
            dB = std::min(dB, DistanciaPontoLinha(Trechos[i], b));
    }
    return {dA, dB};
}

double TMontante::CalcularParcela() const
{
    const QVector<TGISPosicao> p = PrimeiraParte(Trecho);
    const int n = int(p.size());
    if (n < 2)
        return 1.0;
    std::vector<double> trechos(size_t(n - 1));
    double total = 0.0;
    for (int j = 0; j + 1 < n; ++j) {
        trechos[size_t(j)] = Distancia(p[j], p[j + 1]);
        total += trechos[size_t(j)];
    }
    if (!(total > 0.0))
        return 1.0;
    // The upstream end is the end nearer to another upstream reach (the
    // tributaries meet there); a reach with none upstream is taken as drawn
    // from its source.
    const auto [d0, dn] = MenoresDistancias(p.first(), p.last());
    const bool inicioAMontante = !(dn < d0);
    const int k = std::clamp(IndiceSegmento, 0, n - 2);
    double ate = 0.0;
    for (int j = 0; j < k; ++j)
        ate += trechos[size_t(j)];
    ate += ParametroNoSegmento(p[k], p[k + 1], m_marcador->Posicao()) * trechos[size_t(k)];
    const double s = (inicioAMontante ? ate : total - ate) / total;
    return std::clamp(s, 0.0, 1.0);
}

void TMontante::CalcularAreaDrenagem()
{
    if (!Trecho || Trechos.empty()) {
        AreaDrenagem = 0.0;
        return;
    }
    double a = 0.0, lm = 0.0, lt = 0.0;
    for (size_t i = 1; i < Trechos.size(); ++i) {
        const TGISObjeto* o = Trechos[i];
        const QString comp = Atributo(o, kCompTrec);
        if (comp.trimmed().isEmpty() || o->ObterCor() != CorDestaque)
            continue;
        const double c = ConverterNumero(comp);
        a += ConverterNumero(Atributo(o, kAreaCont));
        lt += c;
        // The index answered the main-stem test with the code it traced by.
        if (m_cursoPrincipal[i])
            lm += c;
    }
    const double a0 = ConverterNumero(Atributo(Trecho, kAreaCont));
    const double c0 = ConverterNumero(Atributo(Trecho, kCompTrec));
    Parcela = CalcularParcela();
    AreaDrenagem = (a + a0 * Parcela) / 1000000.0;
    CompRio = lm + c0 * Parcela;
    DensidadeDrenagem = AreaDrenagem > 0.0 ? ((lt + c0 * Parcela) / 1000.0) / AreaDrenagem : 0.0;
}

void TMontante::MostrarInformacoes(const TGISObjeto* clicado, const TGISPosicao& posicao)
{
    if (!Visualizador)
        return;
    QStringList linhas;
    linhas << QStringLiteral("AreaDrenagem=") + Fixo2(AreaDrenagem)
           << QStringLiteral("CompRio=") + Fixo2(CompRio)
           << QStringLiteral("DensidadeDrenagem=") + Fixo2(DensidadeDrenagem)
           << QStringLiteral("Latitude=") + Reagrupar(IntToGrau(posicao.Lat, true))
           << QStringLiteral("Longitude=") + Reagrupar(IntToGrau(posicao.Long, false));
    for (const QString& l : clicado->Informacoes.Lista())
        linhas << TInformacoes::NomeDaLinha(l).trimmed() + QLatin1Char('=') + TInformacoes::ValorDaLinha(l).trimmed();
    Visualizador->Limpar();
    Visualizador->AtribuirInformacoes(linhas);
}

// ---------------------------------------------------------------------------
// Stations

int TMontante::LocalizarTrechoProximo(const TGISPosicao& posicao, double distanciaMaxima, double& distancia) const
{
    double melhor = distanciaMaxima + 1.0;
    int indice = -1;
    for (size_t i = 0; i < Trechos.size() && melhor > distanciaMaxima; ++i) {
        const double d = DistanciaPontoLinha(Trechos[i], posicao);
        if (indice < 0 || d < melhor) {
            melhor = d;
            indice = int(i);
        }
    }
    distancia = indice < 0 ? kInfinito : melhor;
    return indice;
}

void TMontante::ConstruirGrade()
{
    m_grade = TGrade{};
    const int n = int(Trechos.size());
    if (n == 0)
        return;
    m_grade.Caixas.reserve(size_t(n));
    TGISRet total{};
    for (int i = 0; i < n; ++i) {
        const TGISRet c = ConcertaRect(Trechos[size_t(i)]->Area());
        m_grade.Caixas.push_back(c);
        total = i == 0 ? c : Uniao(total, c);
    }
    const int lado = std::clamp(int(std::ceil(std::sqrt(double(n)))), 1, 1024);
    m_grade.Caixa = total;
    m_grade.Linhas = m_grade.Colunas = lado;
    m_grade.AlturaCelula = std::max(1.0, (double(total.Canto2.Lat) - total.Canto1.Lat + 1) / lado);
    m_grade.LarguraCelula = std::max(1.0, (double(total.Canto2.Long) - total.Canto1.Long + 1) / lado);
    m_grade.Celulas.assign(size_t(lado) * size_t(lado), {});
    auto linha = [&](double lat) { return std::clamp(int((lat - total.Canto1.Lat) / m_grade.AlturaCelula), 0, lado - 1); };
    auto coluna = [&](double lon) { return std::clamp(int((lon - total.Canto1.Long) / m_grade.LarguraCelula), 0, lado - 1); };
    for (int i = 0; i < n; ++i) {
        const TGISRet& c = m_grade.Caixas[size_t(i)];
        for (int l = linha(c.Canto1.Lat); l <= linha(c.Canto2.Lat); ++l)
            for (int k = coluna(c.Canto1.Long); k <= coluna(c.Canto2.Long); ++k)
                m_grade.Celulas[size_t(l) * size_t(lado) + size_t(k)].push_back(i);
    }
    m_grade.Valida = true;
}

int TMontante::LocalizarTrechoProximoGrade(const TGISPosicao& posicao, double distanciaMaxima, double& distancia)
{
    distancia = kInfinito;
    if (!m_grade.Valida)
        ConstruirGrade();
    if (!m_grade.Valida || !(distanciaMaxima >= 0.0))
        return -1;
    // A nautical mile is close to one minute of latitude; the box around the
    // station is taken a little wider so no reach within the distance is missed.
    const double margemLat = distanciaMaxima * 60.0 * 1.05 + 2.0;
    const double cosLat = std::cos(posicao.Lat / 3600.0 * M_PI / 180.0);
    const double margemLong = margemLat / std::max(cosLat, 0.01);
    const double lat1 = posicao.Lat - margemLat, lat2 = posicao.Lat + margemLat;
    const double lon1 = posicao.Long - margemLong, lon2 = posicao.Long + margemLong;
    const TGISRet& t = m_grade.Caixa;
    if (lat2 < t.Canto1.Lat || lat1 > t.Canto2.Lat || lon2 < t.Canto1.Long || lon1 > t.Canto2.Long)
        return -1;
    const int lado = m_grade.Linhas;
    auto linha = [&](double lat) { return std::clamp(int((lat - t.Canto1.Lat) / m_grade.AlturaCelula), 0, lado - 1); };
    auto coluna = [&](double lon) { return std::clamp(int((lon - t.Canto1.Long) / m_grade.LarguraCelula), 0, lado - 1); };
    int melhor = -1;
    double dMelhor = kInfinito;
    for (int l = linha(lat1); l <= linha(lat2); ++l)
        for (int k = coluna(lon1); k <= coluna(lon2); ++k)
            for (int i : m_grade.Celulas[size_t(l) * size_t(lado) + size_t(k)]) {
                if (melhor >= 0 && i >= melhor)
                    break;  // each cell lists its reaches in trace order
                const TGISRet& c = m_grade.Caixas[size_t(i)];
                if (c.Canto2.Lat < lat1 || c.Canto1.Lat > lat2 || c.Canto2.Long < lon1 || c.Canto1.Long > lon2)
                    continue;
                const double d = DistanciaPontoLinha(Trechos[size_t(i)], posicao);
                if (d <= distanciaMaxima) {
                    melhor = i;
                    dMelhor = d;
                    break;
                }
            }
    distancia = dMelhor;
    return melhor;
}

void TMontante::AssociarPontosTrechos(TGISCamada* camada, double distanciaMaxima)
{
    if (!camada)
        return;
    TCursorEspera cursor;
    QSet<QString> codigos;
    for (const TGISObjeto* t : Trechos)
        codigos.insert(Atributo(t, kCotrecho).trimmed());
    auto pintarDaCamada = [&](TGISObjeto* o) {
        if (camada->TemCor())
            o->AtribuirCor(camada->Cor());
    };
    auto destacar = [&](TGISPonto* p) {
        p->AtribuirCor(CorDestaque);
        p->Visivel = true;
        if (p->Simbolo == 0 || p->Simbolo == 2 || p->Simbolo == 5)
            ++p->Simbolo;
    };
    auto rebaixar = [&](TGISPonto* p) {
        pintarDaCamada(p);
        p->Visivel = camada->Visivel;
        if (p->Simbolo == 1 || p->Simbolo == 3 || p->Simbolo == 6)
            --p->Simbolo;
    };
    for (TGISObjeto* o : camada->Objetos) {
        if (o == m_marcador.get())
            continue;
        if (!PertenceRect(Limites, o->Posicao())) {
            pintarDaCamada(o);
            continue;
        }
        auto* p = dynamic_cast<TGISPonto*>(o);
        if (!p)
            continue;
        const QString trecho = Atributo(p, kTrechoRio).trimmed();
        if (!trecho.isEmpty()) {
            if (codigos.contains(trecho))
                destacar(p);
            else
                rebaixar(p);
            continue;
        }
        double d = kInfinito;
        const int i = LocalizarTrechoProximoGrade(p->Posicao(), distanciaMaxima, d);
        const QString cotrecho = i >= 0 ? Atributo(Trechos[size_t(i)], kCotrecho).trimmed() : QString();
        if (i >= 0 && d <= distanciaMaxima && !cotrecho.isEmpty()) {
            p->Informacoes.Adicionar(kTrechoRio, cotrecho);
            if (GravarTrechoRio)
                GravarTrechoRio(p);
            destacar(p);
        } else {
            rebaixar(p);
        }
    }
}
