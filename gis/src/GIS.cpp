#include "telvarn/GIS.h"

#include "halvium/Seta.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/util.h"
#include "telvarn/GISElementos.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// TGISCamadaList

TGISCamadaList::~TGISCamadaList()
{
    AntesDeLiberar = nullptr;
    Clear();
}

void TGISCamadaList::VerificarIndice(int indice) const
{
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

void TGISCamadaList::Liberar(TGISCamada* camada)
{
    if (!camada)
        return;
    if (AntesDeLiberar)
        AntesDeLiberar(camada);
    delete camada;
}

TGISCamada* TGISCamadaList::ObterGISCamada(int indice) const
{
    VerificarIndice(indice);
    return m_camadas[size_t(indice)];
}

void TGISCamadaList::AtribuirGISCamada(int indice, TGISCamada* camada)
{
    VerificarIndice(indice);
    TGISCamada* antiga = m_camadas[size_t(indice)];
    if (antiga == camada)
        return;
    m_camadas[size_t(indice)] = camada;
    Liberar(antiga);
}

int TGISCamadaList::Add(TGISCamada* camada)
{
    const int existente = IndexOf(camada);
    if (existente >= 0)
        return existente;
    m_camadas.push_back(camada);
    return Count() - 1;
}

void TGISCamadaList::Insert(int indice, TGISCamada* camada)
{
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    m_camadas.insert(m_camadas.begin() + indice, camada);
}

void TGISCamadaList::Delete(int indice)
{
    VerificarIndice(indice);
    TGISCamada* camada = m_camadas[size_t(indice)];
    m_camadas.erase(m_camadas.begin() + indice);
    Liberar(camada);
}

TGISCamada* TGISCamadaList::Extract(TGISCamada* camada)
{
    const int indice = IndexOf(camada);
    if (indice < 0)
        return nullptr;
    m_camadas.erase(m_camadas.begin() + indice);
    return camada;
}

int TGISCamadaList::Remove(TGISCamada* camada)
{
    const int indice = IndexOf(camada);
    if (indice >= 0)
        Delete(indice);
    return indice;
}

void TGISCamadaList::Exchange(int i, int j)
{
    VerificarIndice(i);
    VerificarIndice(j);
    std::swap(m_camadas[size_t(i)], m_camadas[size_t(j)]);
}

void TGISCamadaList::Clear()
{
    // Taken out first, so that a hook that looks at the list sees it empty.
    std::vector<TGISCamada*> camadas;
    camadas.swap(m_camadas);
    for (TGISCamada* camada : camadas)
        Liberar(camada);
}

TGISCamada* TGISCamadaList::First() const
{
    return ObterGISCamada(0);
}

TGISCamada* TGISCamadaList::Last() const
{
    return ObterGISCamada(Count() - 1);
}

int TGISCamadaList::IndexOf(const TGISCamada* camada) const
{
    const auto it = std::find(m_camadas.begin(), m_camadas.end(), camada);
    return it == m_camadas.end() ? -1 : int(it - m_camadas.begin());
}

int TGISCamadaList::IndexOf(const QString& nome) const
{
    const QString procurado = nome.toLower();
    for (int i = 0; i < Count(); ++i)
        if (m_camadas[size_t(i)]->Nome.toLower() == procurado)
            return i;
    return -1;
}

TGISCamada* TGISCamadaList::ObterCamadaPeloObjeto(const TGISObjeto* objeto) const
{
    for (TGISCamada* camada : m_camadas)
        if (camada->Objetos.IndexOf(objeto) >= 0)
            return camada;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Maps alive (GUI thread only): a selected object being freed looks for the
// maps that hold it.

namespace {

std::vector<TGis*>& MapasVivos()
{
    // Never destroyed: a map may outlive the static objects at exit.
    static auto* mapas = new std::vector<TGis*>;
    return *mapas;
}

}  // namespace

// ---------------------------------------------------------------------------
// A cheap first test in world units

namespace {

// A world rectangle, a little wider than a screen rectangle, outside of which
// an object's screen box cannot reach that screen rectangle. The exact
// screen tests still run for the objects it lets through; it only spares
// projecting those that are far away. Only the linear projection offers one.
class TFiltroMundo {
public:
    // Screen rectangle (l, t)-(r, b), both edges included, widened by
    // `margem` pixels.
    TFiltroMundo(const TGISProjecao& projecao, double l, double t, double r, double b, double margem)
    {
        const auto* linear = dynamic_cast<const TGISProjecaoMercator*>(&projecao);
        if (!linear)
            return;
        const double e = linear->Escala();
        if (!(e > 0) || !std::isfinite(e) || !std::isfinite(margem))
            return;
        // One pixel more for the rounding of each coordinate.
        const double folga = margem + 2.0;
        const TPoint c = linear->CentroTela();
        const TGISPosicao centro = linear->CentroMundo;
        m_longMin = centro.Long + (l - folga - c.X) / e;
        m_longMax = centro.Long + (r + folga - c.X) / e;
        m_latMin = centro.Lat + (c.Y - b - folga) / e;
        m_latMax = centro.Lat + (c.Y - t + folga) / e;
        // The widened screen rectangle narrowed by the same two pixels: a
        // box that reaches into it has a screen box that meets the widened
        // screen rectangle (a corner moves less than a pixel in the
        // rounding, and the projection keeps the order of coordinates).
        const double dentro = 2.0 - margem;
        m_longMinDentro = centro.Long + (l + dentro - c.X) / e;
        m_longMaxDentro = centro.Long + (r - dentro - c.X) / e;
        m_latMinDentro = centro.Lat + (c.Y - b + dentro) / e;
        m_latMaxDentro = centro.Lat + (c.Y - t - dentro) / e;
        m_ativo = true;
    }

    // True only when the object's screen box certainly meets the widened
    // screen rectangle (the exact test would say so too).
    bool CertamenteAlcanca(const TGISRet& area) const
    {
        if (!m_ativo)
            return false;
        const auto [long1, long2] = std::minmax(area.Canto1.Long, area.Canto2.Long);
        const auto [lat1, lat2] = std::minmax(area.Canto1.Lat, area.Canto2.Lat);
        return long2 >= m_longMinDentro && long1 <= m_longMaxDentro && lat2 >= m_latMinDentro
            && lat1 <= m_latMaxDentro;
    }

    bool PodeAlcancar(const TGISRet& area) const
    {
        if (!m_ativo)
            return true;
        const auto [long1, long2] = std::minmax(area.Canto1.Long, area.Canto2.Long);
        const auto [lat1, lat2] = std::minmax(area.Canto1.Lat, area.Canto2.Lat);
        return long2 >= m_longMin && long1 <= m_longMax && lat2 >= m_latMin && lat1 <= m_latMax;
    }

private:
    bool m_ativo = false;
    double m_longMin = 0, m_longMax = 0, m_latMin = 0, m_latMax = 0;
    double m_longMinDentro = 0, m_longMaxDentro = 0, m_latMinDentro = 0, m_latMaxDentro = 0;
};

// The world filter of a screen point for the hit test: the widest margin
// the box test may add.
TFiltroMundo FiltroDoPonto(const TGISProjecao& projecao, const TPoint& p)
{
    const double margem = std::max(projecao.ErroTelaPonto, projecao.ErroTelaPonto * projecao.Zoom() / 2);
    return TFiltroMundo(projecao, p.X, p.Y, p.X, p.Y, std::abs(margem));
}

}  // namespace

// ---------------------------------------------------------------------------
// TGis: creation

template <class F>
void TGis::Protegido(F&& f)
{
    // Errors of handlers stop here and are shown; they never reach the
    // event loop.
    try {
        f();
    } catch (const Exception& e) {
        MostrarExcecao(e.Mensagem());
    } catch (const std::exception& e) {
        MostrarExcecao(QString::fromLocal8Bit(e.what()));
    }
}


TGis::TGis(QWidget* parent)
    : QWidget(parent)
    , m_seta(new TSeta(this))
    , m_projecao(std::make_unique<TGISProjecaoMercator>())
{
    MapasVivos().push_back(this);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // No object is selected, so no arrow is shown.
    m_seta->AtribuirVisivel(false);
    MostrarErro = [](QWidget*, const QString& texto) { Mensagem(texto); };
    m_camadas.AntesDeLiberar = [this](TGISCamada* camada) {
        if (m_objetoSelecionado && camada->Objetos.IndexOf(m_objetoSelecionado) >= 0)
            EsquecerObjetoSelecionado(m_objetoSelecionado);
    };
}

TGis::~TGis()
{
    for (TOuvinte& ouvinte : m_ouvintes)
        disconnect(ouvinte.Conexao);
    m_ouvintes.clear();
    m_camadas.AntesDeLiberar = nullptr;
    Limpar();
    // Child widgets that listen to the map (the pop-up object list is one)
    // leave it in their destructors: free them while this is still a map,
    // before QWidget's destructor would, when only a QWidget is left.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    std::erase(MapasVivos(), this);
}

void TGis::AtribuirVisualizadorInformacoes(TVisualizadorInformacoes* visualizador)
{
    m_visualizador = visualizador;
}

void TGis::AtribuirTabelaDeSimbolos(TTabelaDeSimbolos* tabela)
{
    m_tabelaDeSimbolos = tabela;
}

void TGis::AtribuirTabelaDeCores(TTabelaDeCores* tabela)
{
    m_tabelaDeCores = tabela;
}

void TGis::AtribuirPopupMenu(QMenu* menu)
{
    m_popupMenu = menu;
}

// ---------------------------------------------------------------------------
// Drawing

void TGis::Desenhar()
{
    // Only a control disabled by itself stops drawing (not a disabled parent).
    if (testAttribute(Qt::WA_ForceDisabled))
        return;
    const int largura = width();
    const int altura = height();
    if (largura <= 0 || altura <= 0)
        return;
    m_projecao->DoAtribuirAreaTela(AreaCliente());
    if (m_buffer.width() != largura || m_buffer.height() != altura)
        m_buffer = QImage(largura, altura, QImage::Format_RGB32);
    m_buffer.fill(CorParaQColor(m_cor));
    TGISObjeto::AtribuirTabelaSimbolos(m_tabelaDeSimbolos.data());
    {
        QPainter canvas(&m_buffer);
        // A clip of the whole buffer changes no pixel, but with a rectangular
        // clip of its own Qt's raster engine writes the pixels of 1-pixel
        // pens straight into the image instead of collecting and blending
        // spans of them: most of the map's lines draw in far less time.
        canvas.setClipRect(m_buffer.rect());
        const double zoom = m_projecao->Zoom();
        for (TGISCamada* camada : m_camadas)
            if (camada->ZoomMinimo <= zoom && zoom <= camada->ZoomMaximo)
                DesenharCamada(camada, canvas, *m_projecao);
        DesenharSelecionado(canvas);
        if (m_pontoSeta)
            m_seta->Mover(m_projecao->MundoParaTela(*m_pontoSeta));
        if (m_seta->Visivel())
            m_seta->Desenhar(canvas);
    }
    // A listener that redraws from inside the painting gets the new map on
    // the next painting (a widget cannot repaint while it paints).
    if (m_canvas)
        update();
    else
        repaint();
}

void TGis::DesenharCamada(TGISCamada* camada, QPainter& canvas, const TGISProjecao& projecao)
{
    const QPen pen = ParaQPen(Pen);
    const QBrush brush = ParaQBrush(Brush);
    canvas.setFont(font());
    canvas.setBrush(brush);
    canvas.setPen(pen);
    if (!camada || !camada->Visivel)
        return;

    struct TRotulo {
        QString Texto;
        TRect Caixa;
    };
    std::vector<TRotulo> rotulos;
    const QFont fonteRotulo = FonteRotulo.Fonte;
    const TRect areaTela = projecao.AreaTela();
    const TFiltroMundo filtro(projecao, areaTela.Left, areaTela.Top, areaTela.Right, areaTela.Bottom, 0.0);
    TTabelaDeCores* tabela = m_tabelaDeCores.data();
    bool fonteNoCanvas = false;
    bool fonteConferida = false;  // the label font is on the canvas

    // A layer of many objects waits mostly on memory: the objects lie all
    // over the heap and each is a chain of links to its vertices. So while
    // one object is drawn, the next ones are fetched: the object itself
    // ANTECIPACAO * 4 objects ahead, then the stages of Antecipar, one link
    // at a time, each ANTECIPACAO objects later (only for objects the world
    // filter lets through). Only the cache sees this; what is drawn and in
    // which order does not change.
    constexpr std::ptrdiff_t ANTECIPACAO = 2;
    constexpr std::ptrdiff_t ANEL = 8;  // > 3 * ANTECIPACAO
    bool alcancavel[ANEL] = {};
    const auto objetos = camada->Objetos.begin();
    const std::ptrdiff_t total = camada->Objetos.end() - objetos;
    for (std::ptrdiff_t i = -4 * ANTECIPACAO; i < total; ++i) {
        if (const std::ptrdiff_t j = i + 4 * ANTECIPACAO; j >= 0 && j < total) {
            const char* p = reinterpret_cast<const char*>(objetos[j]);
            for (int linha = 0; linha < 4; ++linha)
                __builtin_prefetch(p + 64 * linha);
        }
        if (const std::ptrdiff_t j = i + 3 * ANTECIPACAO; j >= 0 && j < total) {
            alcancavel[j % ANEL] = filtro.PodeAlcancar(objetos[j]->Area());
            if (alcancavel[j % ANEL])
                objetos[j]->Antecipar(1);
        }
        if (const std::ptrdiff_t j = i + 2 * ANTECIPACAO; j >= 0 && j < total && alcancavel[j % ANEL])
            objetos[j]->Antecipar(2);
        if (const std::ptrdiff_t j = i + ANTECIPACAO; j >= 0 && j < total && alcancavel[j % ANEL])
            objetos[j]->Antecipar(3);
        if (i < 0)
            continue;
        TGISObjeto* objeto = objetos[i];
        const TGISRet area = objeto->Area();
        if (!filtro.PodeAlcancar(area))
            continue;
        if (!filtro.CertamenteAlcanca(area) && !Intersecao(projecao.MundoParaTelaRet(area), areaTela))
            continue;
        // Changing the painter's pen or brush is not free either: the
        // layer's are set only for an object that draws with them.
        if (!objeto->DefineCanetaEPincel()) {
            canvas.setBrush(brush);
            canvas.setPen(pen);
        }
        // Setting a font is not free, nor is comparing two: the font is
        // looked at again only after an object that may have changed it.
        if (!fonteConferida) {
            if (!fonteNoCanvas || canvas.font() != fonteRotulo) {
                canvas.setFont(fonteRotulo);
                fonteNoCanvas = true;
            }
            fonteConferida = true;
        }
        if (tabela && objeto->IndiceCor >= 0 && objeto->IndiceCor < tabela->Cores().Count())
            objeto->AtualizarCores(*tabela);
        objeto->Desenhar(canvas, projecao, false);
        if (objeto->AlteraFonte())
            fonteConferida = false;
        if (objeto->RotuloVisivel && objeto->Informacoes.ObterTotal() > 0) {
            TRect caixa;
            if (const auto* ponto = dynamic_cast<const TGISPonto*>(objeto))
                caixa = ponto->ObterAreaDesenho(projecao);
            else
                caixa = ConcertaRect(projecao.MundoParaTelaRet(objeto->Area()));
            const QString texto = ObterRotulo(objeto);
            if (texto.isEmpty())
                continue;
            const int larguraTexto = QFontMetrics(canvas.font()).horizontalAdvance(texto);
            const TPoint centro = Centro(caixa);
            rotulos.push_back({texto, TRect{centro.X - larguraTexto / 2, caixa.Bottom, 0, 0}});
        }
    }
    if (rotulos.empty())
        return;
    // Written at their top-left corners: the base line lies one ascent below.
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(CorDaFonte(FonteRotulo));
    const int ascendente = QFontMetrics(canvas.font()).ascent();
    for (const TRotulo& rotulo : rotulos)
        canvas.drawText(QPoint(rotulo.Caixa.Left, rotulo.Caixa.Top + ascendente), rotulo.Texto);
}

void TGis::DesenharSelecionado(QPainter& canvas)
{
    if (!m_objetoSelecionado)
        return;
    m_seta->Mover(m_projecao->MundoParaTela(m_objetoSelecionado->Posicao()));
    const TColor corSelecao = QColorParaCor(m_seta->Brush().color());
    canvas.setPen(ParaQPen(TCaneta{corSelecao, 2, 0}));
    // Ordinal 5: backward diagonal hatching.
    canvas.setBrush(ParaQBrush(TPincel{corSelecao, 5}));
    m_objetoSelecionado->Desenhar(canvas, *m_projecao, true);
}

void TGis::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    if (m_buffer.isNull() || m_buffer.width() < width() || m_buffer.height() < height())
        pintor.fillRect(rect(), CorParaQColor(m_cor));
    if (!m_buffer.isNull())
        pintor.drawImage(0, 0, m_buffer);
    QPainter* anterior = m_canvas;
    m_canvas = &pintor;
    Protegido([this] {
        if (OnPaint)
            OnPaint(this);
        Despachar([](IGISMouseEvent* ouvinte) { ouvinte->GISPaint(); });
    });
    m_canvas = anterior;
}

void TGis::resizeEvent(QResizeEvent* evento)
{
    QWidget::resizeEvent(evento);
    m_projecao->DoAtribuirAreaTela(AreaCliente());
    Protegido([this] { Desenhar(); });
}

// ---------------------------------------------------------------------------
// Hit test

namespace {

bool NaFaixaDeZoom(const TGISCamada* camada, double zoom)
{
    return camada->ZoomMinimo <= zoom && zoom <= camada->ZoomMaximo;
}

}  // namespace

void TGis::ObterListaDeObjetos(const TPoint& ponto, TListaDeObjetos& lista)
{
    lista.clear();
    const double zoom = m_projecao->Zoom();
    const TFiltroMundo filtro = FiltroDoPonto(*m_projecao, ponto);
    for (int i = m_camadas.Count() - 1; i >= 0; --i) {
        TGISCamada* camada = m_camadas[i];
        if (!camada->Visivel || camada->Tipo < gtcInterrogavel || !NaFaixaDeZoom(camada, zoom))
            continue;
        for (int j = camada->Objetos.Count() - 1; j >= 0; --j) {
            TGISObjeto* objeto = camada->Objetos[j];
            const TGISRet area = objeto->Area();
            if (!filtro.PodeAlcancar(area) || !m_projecao->PertenceCaixaTela(area, ponto))
                continue;
            if (!objeto->Pertence(*m_projecao, ponto))
                continue;
            QString rotulo = ObterRotulo(objeto);
            if (rotulo.isEmpty())
                continue;
            lista.push_back({std::move(rotulo), objeto});
        }
    }
}

TGISObjeto* TGis::ObterObjeto(const TPoint& ponto)
{
    // The first entry ObterListaDeObjetos would give: the search stops there.
    const double zoom = m_projecao->Zoom();
    const TFiltroMundo filtro = FiltroDoPonto(*m_projecao, ponto);
    for (int i = m_camadas.Count() - 1; i >= 0; --i) {
        TGISCamada* camada = m_camadas[i];
        if (!camada->Visivel || camada->Tipo < gtcInterrogavel || !NaFaixaDeZoom(camada, zoom))
            continue;
        for (int j = camada->Objetos.Count() - 1; j >= 0; --j) {
            TGISObjeto* objeto = camada->Objetos[j];
            const TGISRet area = objeto->Area();
            if (filtro.PodeAlcancar(area) && m_projecao->PertenceCaixaTela(area, ponto) &&
                objeto->Pertence(*m_projecao, ponto) &&
                !ObterRotulo(objeto).isEmpty())
                return objeto;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Selection

void TGis::SelecionarObjeto(TGISObjeto* objeto)
{
    if (objeto == m_objetoSelecionado)
        return;
    if (DoMudaObjetoSelecionado(objeto))
        TrocarSelecionado(objeto);
    if (TVisualizadorInformacoes* visualizador = m_visualizador.data()) {
        if (m_objetoSelecionado)
            visualizador->AtribuirInformacoes(m_objetoSelecionado->Informacoes);
        else
            visualizador->Limpar();
    }
    Desenhar();
    AvisarSelecao(objeto);
}

bool TGis::DoMudaObjetoSelecionado(TGISObjeto* novoObjeto)
{
    m_seta->AtribuirVisivel(novoObjeto != nullptr);
    bool podeMudar = true;
    if (OnMudaObjetoSelecionado)
        OnMudaObjetoSelecionado(this, novoObjeto, podeMudar);
    return podeMudar;
}

void TGis::AvisarSelecao(TGISObjeto* objeto)
{
    Despachar([objeto](IGISMouseEvent* ouvinte) { ouvinte->GISSelecionou(objeto); });
}

void TGis::EsquecerObjetoSelecionado(const TGISObjeto* objeto)
{
    if (!objeto || objeto != m_objetoSelecionado)
        return;
    TrocarSelecionado(nullptr);
    m_seta->AtribuirVisivel(false);
    if (TVisualizadorInformacoes* visualizador = m_visualizador.data())
        visualizador->Limpar();
    AvisarSelecao(nullptr);
}

void TGis::Zerado()
{
    AtualizarRotulos();
    SelecionarObjeto(nullptr);
}

void TGis::TrocarSelecionado(TGISObjeto* objeto)
{
    if (objeto == m_objetoSelecionado)
        return;
    m_pontoSeta.reset();
    if (m_objetoSelecionado)
        --m_objetoSelecionado->m_mapasQueSelecionam;
    m_objetoSelecionado = objeto;
    if (objeto)
        ++objeto->m_mapasQueSelecionam;
}

void TGis::EsquecerObjetoLiberado(const TGISObjeto* objeto)
{
    // A listener told of the change may make or free maps: work on a copy
    // and pass over the maps gone meanwhile.
    const std::vector<TGis*> mapas = MapasVivos();
    for (TGis* mapa : mapas) {
        const auto& vivos = MapasVivos();
        if (std::find(vivos.begin(), vivos.end(), mapa) != vivos.end() && mapa->m_objetoSelecionado == objeto)
            mapa->EsquecerObjetoSelecionado(objeto);
    }
}

void TGis::Limpar()
{
    TrocarSelecionado(nullptr);
    m_camadas.Clear();
}

void TGis::VisualizarObjeto(TGISObjeto* objeto, bool centro, int porcentagem)
{
    if (!objeto)
        return;
    TGISProjecaoMercator& projecao = *m_projecao;
    if (porcentagem != 0) {
        const TGISPosicao centroAntes = projecao.CentroMundo;
        projecao.FitToRect(Escalonar(objeto->Area(), porcentagem / 100.0));
        projecao.CentroMundo = centroAntes;
    }
    const TGISRet visao = projecao.TelaParaMundoRet(projecao.AreaTela());
    const TGISRet area = ConcertaRect(objeto->Area());
    if (centro || Contem(area, visao)) {
        projecao.CentroMundo = Centro(objeto->Area());
    } else {
        // The box is normalised before it is widened (widening the raw
        // screen rectangle, whose top lies below its bottom, would shrink it).
        TRect caixa;
        if (const auto* ponto = dynamic_cast<const TGISPonto*>(objeto))
            caixa = ponto->ObterAreaDesenho(projecao);
        else
            caixa = projecao.MundoParaTelaRet(area);
        caixa = Inflar(ConcertaRect(caixa), m_seta->Raio());
        const TGISRet b = projecao.TelaParaMundoRet(caixa);
        auto deslocamento = [](int bMin, int bMax, int vMin, int vMax) -> int64_t {
            if (bMin < vMin)
                return int64_t(bMin) - vMin;
            if (bMax > vMax)
                return int64_t(bMax) - vMax;
            return 0;
        };
        const int64_t dLat = deslocamento(b.Canto1.Lat, b.Canto2.Lat, visao.Canto1.Lat, visao.Canto2.Lat);
        const int64_t dLong = deslocamento(b.Canto1.Long, b.Canto2.Long, visao.Canto1.Long, visao.Canto2.Long);
        projecao.CentroMundo = TGISPosicao{int(projecao.CentroMundo.Lat + dLat), int(projecao.CentroMundo.Long + dLong)};
    }
    if (objeto == m_objetoSelecionado)
        Desenhar();  // selecting it again would not redraw the new view
    else
        SelecionarObjeto(objeto);
}

// ---------------------------------------------------------------------------
// Labels

QString TGis::ObterRotulo(const TGISObjeto* objeto) const
{
    QString rotulo;
    if (!objeto)
        return rotulo;
    for (const QString& nome : Rotulos) {
        const int indice = objeto->Informacoes.ObterIndiceCampo(nome);
        if (indice < 0)
            continue;
        const QString valor = objeto->Informacoes.ObterValorCampo(indice).trimmed();
        if (valor.isEmpty() || rotulo.contains(valor))
            continue;
        if (!rotulo.isEmpty())
            rotulo += QStringLiteral(", ");
        rotulo += valor;
    }
    return rotulo;
}

void TGis::AtualizarRotulos()
{
    const QString nome = QStringLiteral("Nome");
    if (!Rotulos.contains(nome, Qt::CaseInsensitive))
        Rotulos.append(nome);
    for (TGISCamada* camada : m_camadas) {
        if (camada->Objetos.isEmpty())
            continue;
        const TInformacoes& informacoes = camada->Objetos.First()->Informacoes;
        if (informacoes.ObterTotal() < 1)
            continue;
        const QString campo = informacoes.ObterNomeCampo(0);
        if (!Rotulos.contains(campo, Qt::CaseInsensitive))
            Rotulos.append(campo);
    }
    Desenhar();
}

void TGis::ObterRotulos(QStringList& lista) const
{
    lista.clear();
    for (const TGISCamada* camada : m_camadas)
        for (const TGISObjeto* objeto : camada->Objetos)
            for (int i = 0; i < objeto->Informacoes.ObterTotal(); ++i) {
                QString nome = objeto->Informacoes.ObterNomeCampo(i).toLower();
                if (nome.isEmpty())
                    continue;
                nome[0] = nome[0].toUpper();
                if (!lista.contains(nome))
                    lista.append(nome);
            }
}

// ---------------------------------------------------------------------------
// Navigation

void TGis::FitToWindow()
{
    TGISRet r{};
    for (const TGISCamada* camada : m_camadas) {
        if (!camada->Visivel)
            continue;
        for (const TGISObjeto* objeto : camada->Objetos) {
            try {
                const TGISRet area = objeto->Area();
                if (r.Canto1.Lat == 0 && r.Canto2.Lat == 0)
                    r = area;
                r = Uniao(r, area);
            } catch (const std::exception&) {
                // An object whose extent cannot be taken is left out.
            }
        }
    }
    m_projecao->DoAtribuirAreaTela(AreaCliente());
    m_projecao->FitToRect(r);
    Desenhar();
}

void TGis::FitToCamada(const QString& nome)
{
    TGISCamada* camada = ObterCamada(nome);
    if (!camada)
        return;
    const TGISRet& limites = camada->Objetos.Limites;
    if (limites.Canto1.Lat == limites.Canto2.Lat || limites.Canto1.Long == limites.Canto2.Long)
        camada->Objetos.CalcularLimites();
    m_projecao->FitToRect(Escalonar(camada->Objetos.Limites, 10.0));
}

void TGis::ZoomArea(const QString& nome, int indice)
{
    TGISCamada* camada = ObterCamada(nome);
    if (!camada)
        return;
    const TGISRet a = camada->Objetos.ObterGISObjeto(indice)->Area();
    m_projecao->FitToRect(TGISRet{{a.Canto1.Lat - 10, a.Canto1.Long - 10}, {a.Canto2.Lat + 10, a.Canto2.Long + 10}});
}

void TGis::Visao(const TGISPosicao& posicao, double zoom)
{
    m_projecao->CentroMundo = posicao;
    if (!std::isnan(zoom))
        m_projecao->DoAtribuirZoom(zoom);
    Desenhar();
}

void TGis::CalcularZoomInteligente()
{
    TGISProjecaoMercator& projecao = *m_projecao;
    const TRect areaTela = projecao.AreaTela();
    const TGISRet mundo = projecao.AreaMundo();
    const double spanMundoLong = double(int64_t(mundo.Canto2.Long) - mundo.Canto1.Long);
    const double spanMundoLat = double(int64_t(mundo.Canto2.Lat) - mundo.Canto1.Lat);
    for (TGISCamada* camada : m_camadas) {
        camada->Objetos.CalcularLimites();
        const TPoint a = projecao.MundoParaTela(camada->Objetos.Limites.Canto1);
        const TPoint b = projecao.MundoParaTela(camada->Objetos.Limites.Canto2);
        const int64_t w = std::abs(int64_t(a.X) - b.X);
        const int64_t h = std::abs(int64_t(a.Y) - b.Y);
        if (w > 0 && h > 0)
            camada->ZoomMinimo =
                std::max(double(areaTela.Width()) / double(w), double(areaTela.Height()) / double(h)) *
                projecao.Zoom();
        for (TGISObjeto* objeto : camada->Objetos) {
            auto* imagem = dynamic_cast<TGISImagem*>(objeto);
            if (!imagem)
                continue;
            const TGISRet area = imagem->Area();
            const int64_t spanLong = int64_t(area.Canto2.Long) - area.Canto1.Long;
            const int64_t spanLat = int64_t(area.Canto2.Lat) - area.Canto1.Lat;
            // A picture without extent on an axis keeps its range.
            if (spanLong == 0 || spanLat == 0)
                continue;
            imagem->ZoomMinimo = std::min(spanMundoLong / double(spanLong), spanMundoLat / double(spanLat));
        }
    }
}

int TGis::ObterLatitude() const
{
    return ObterPosicaoCursor().Lat;
}

int TGis::ObterLongitude() const
{
    return ObterPosicaoCursor().Long;
}

TGISPosicao TGis::ObterPosicaoCursor() const
{
    return m_projecao->TelaParaMundo(DeQPoint(mapFromGlobal(QCursor::pos())));
}

// ---------------------------------------------------------------------------
// Layers

TGISCamada* TGis::ObterCamada(const QString& nome) const
{
    const int indice = m_camadas.IndexOf(nome);
    return indice < 0 ? nullptr : m_camadas[indice];
}

void TGis::ObterNomesCamadas(QStringList& lista) const
{
    lista.clear();
    for (const TGISCamada* camada : m_camadas)
        lista.append(camada->Nome);
}

void TGis::TrazerParaFrente(const QString& nome)
{
    const int indice = m_camadas.IndexOf(nome);
    if (indice < 0)
        return;
    TGISCamada* camada = m_camadas.Extract(m_camadas[indice]);
    m_camadas.Add(camada);
}

void TGis::EnviarParaTras(const QString& nome)
{
    const int indice = m_camadas.IndexOf(nome);
    if (indice < 0)
        return;
    TGISCamada* camada = m_camadas.Extract(m_camadas[indice]);
    m_camadas.Insert(0, camada);
}

void TGis::MoverParaFrente(const QString& nome)
{
    const int indice = m_camadas.IndexOf(nome);
    if (indice < 0)
        return;
    m_camadas.Exchange(indice, indice + 1);
}

void TGis::MoverParaTras(const QString& nome)
{
    const int indice = m_camadas.IndexOf(nome);
    if (indice < 0)
        return;
    m_camadas.Exchange(indice, indice - 1);
}

// ---------------------------------------------------------------------------
// Listeners

void TGis::RegistrarMouseEvent(IGISMouseEvent* ouvinte)
{
    if (!ouvinte || MouseEventRegistrado(ouvinte))
        return;
    TOuvinte entrada;
    entrada.Ouvinte = ouvinte;
    entrada.Id = m_proximoId++;
    if (QObject* objeto = dynamic_cast<QObject*>(ouvinte)) {
        const uint64_t id = entrada.Id;
        entrada.Conexao = connect(objeto, &QObject::destroyed, this, [this, id] {
            for (size_t i = 0; i < m_ouvintes.size(); ++i)
                if (m_ouvintes[i].Id == id) {
                    RemoverOuvinteNa(i);
                    return;
                }
        });
    }
    m_ouvintes.push_back(std::move(entrada));
}

void TGis::RemoverRegistroMouseEvent(IGISMouseEvent* ouvinte)
{
    for (size_t i = 0; i < m_ouvintes.size(); ++i)
        if (m_ouvintes[i].Ouvinte == ouvinte) {
            RemoverOuvinteNa(i);
            return;
        }
}

void TGis::RemoverOuvinteNa(size_t indice)
{
    disconnect(m_ouvintes[indice].Conexao);
    m_ouvintes.erase(m_ouvintes.begin() + std::ptrdiff_t(indice));
}

bool TGis::MouseEventRegistrado(const IGISMouseEvent* ouvinte) const
{
    return std::any_of(m_ouvintes.begin(), m_ouvintes.end(),
                       [ouvinte](const TOuvinte& o) { return o.Ouvinte == ouvinte; });
}

bool TGis::AindaRegistrado(uint64_t id) const
{
    return std::any_of(m_ouvintes.begin(), m_ouvintes.end(), [id](const TOuvinte& o) { return o.Id == id; });
}

void TGis::Despachar(const std::function<void(IGISMouseEvent*)>& f)
{
    if (m_ouvintes.empty())
        return;
    // A listener may register or leave (or be destroyed) while another is
    // called: the call goes over the listeners of the moment it starts, and
    // one that left before its turn is skipped.
    std::vector<std::pair<IGISMouseEvent*, uint64_t>> copia;
    copia.reserve(m_ouvintes.size());
    for (const TOuvinte& o : m_ouvintes)
        copia.emplace_back(o.Ouvinte, o.Id);
    for (const auto& [ouvinte, id] : copia)
        if (AindaRegistrado(id))
            f(ouvinte);
}

// ---------------------------------------------------------------------------
// Mouse

void TGis::MostrarExcecao(const QString& texto)
{
    if (MostrarErro)
        MostrarErro(this, texto);
}

void TGis::mousePressEvent(QMouseEvent* evento)
{
    const QPoint p = evento->position().toPoint();
    const Qt::MouseButton botao = evento->button();
    const Qt::KeyboardModifiers shift = evento->modifiers();
    if (botao == Qt::LeftButton)
        m_pressionadoEsquerdo = true;
    Protegido([&] {
        if (OnMouseDown)
            OnMouseDown(this, botao, shift, p.x(), p.y());
        const TPoint ponto = DeQPoint(p);
        Despachar([&](IGISMouseEvent* ouvinte) { ouvinte->GISMouseDown(ponto, botao, shift); });
    });
}

void TGis::mouseReleaseEvent(QMouseEvent* evento)
{
    const QPoint p = evento->position().toPoint();
    const Qt::MouseButton botao = evento->button();
    const Qt::KeyboardModifiers shift = evento->modifiers();
    // A click is a left press and release inside the control; it comes
    // before the release itself, as it always has.
    const bool clique = botao == Qt::LeftButton && m_pressionadoEsquerdo && rect().contains(p);
    if (botao == Qt::LeftButton)
        m_pressionadoEsquerdo = false;
    const TPoint ponto = DeQPoint(p);
    if (clique)
        Protegido([&] {
            m_pontoClique = ponto;
            m_cliqueInterrompido = false;
            if (OnClick)
                OnClick(this);
            if (!m_cliqueInterrompido)
                Despachar([&](IGISMouseEvent* ouvinte) { ouvinte->GISMouseClick(ponto); });
        });
    Protegido([&] {
        if (OnMouseUp)
            OnMouseUp(this, botao, shift, p.x(), p.y());
        Despachar([&](IGISMouseEvent* ouvinte) { ouvinte->GISMouseUp(ponto, botao, shift); });
    });
}

void TGis::mouseDoubleClickEvent(QMouseEvent* evento)
{
    if (evento->button() != Qt::LeftButton) {
        mousePressEvent(evento);
        return;
    }
    // The second press of a double click is no click of its own.
    m_pressionadoEsquerdo = false;
    const QPoint p = evento->position().toPoint();
    const TPoint ponto = DeQPoint(p);
    const Qt::KeyboardModifiers shift = evento->modifiers();
    Protegido([&] {
        if (OnDblClick)
            OnDblClick(this);
        Despachar([&](IGISMouseEvent* ouvinte) { ouvinte->GISMouseDblClick(ponto); });
    });
    Protegido([&] {
        if (OnMouseDown)
            OnMouseDown(this, Qt::LeftButton, shift, p.x(), p.y());
        Despachar([&](IGISMouseEvent* ouvinte) { ouvinte->GISMouseDown(ponto, Qt::LeftButton, shift); });
    });
}

void TGis::mouseMoveEvent(QMouseEvent* evento)
{
    const QPoint p = evento->position().toPoint();
    const Qt::KeyboardModifiers shift = evento->modifiers();
    Protegido([&] {
        if (OnMouseMove)
            OnMouseMove(this, shift, p.x(), p.y());
        const TPoint ponto = DeQPoint(p);
        Despachar([&](IGISMouseEvent* ouvinte) { ouvinte->GISMouseMove(ponto); });
    });
}

void TGis::leaveEvent(QEvent* evento)
{
    QWidget::leaveEvent(evento);
    Protegido([&] { Despachar([](IGISMouseEvent* ouvinte) { ouvinte->GisMouseLeave(); }); });
}

void TGis::contextMenuEvent(QContextMenuEvent* evento)
{
    if (QMenu* menu = m_popupMenu.data()) {
        menu->popup(evento->globalPos());
        evento->accept();
    } else {
        QWidget::contextMenuEvent(evento);
    }
}
