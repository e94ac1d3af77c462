#pragma once
// Base of the map component: lists of positions, the abstract map object with
// its attributes, colour index and dependants, the owning object list with
// the process-wide registry of layer-file handlers, the abstract file
// handler, the layer, and the abstract world-to-screen projection with the
// hit tests every element uses.
//
// World coordinates are whole arc-seconds (TGISPosicao, latitude first);
// screen coordinates are pixels (TPoint, TRect) with y growing downwards.
#include "halvium/Cores.h"
#include "halvium/Informacoes.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <typeindex>
#include <vector>

class QIODevice;
class QPainter;
class TTabelaDeCores;
class TTabelaDeSimbolos;

class TGISObjeto;
class TGISObjetoList;
class TGISProjecao;
class TGISTratadorDeArquivo;

// A call that is not allowed in the current state (a handler type registered
// twice, an object made its own dependant).
class EInvalidOperation : public Exception {
    using Exception::Exception;
};

// ---------------------------------------------------------------------------
// Enumerations

// How far the user may act on a layer: background layers are drawn but never
// hit-tested.
enum TGISTipoCamada : uint8_t { gtcPanoDeFundo, gtcInterrogavel, gtcEditavel };

enum TGISEstado : uint8_t {
    geVisualizando,
    gePreMovimentacao,
    geMovendo,
    gePreAmpliacaoPonto,
    gePreReducaoPonto,
    gePreAmpliacaoRet,
    geAmpliandoPonto,
    geAmpliandoRet,
    geReduzindo,
    geArrastandoPontoEdicao,
    geInserindo
};

enum TGISModo : uint8_t { gmVisualizacao, gmEdicao };

// Shape of a point symbol.
enum TForma : uint8_t { gisCruz, gisCirculo, gisQuadrado, gisTriangulo, gisFonte, gisSimbolo };

// The whole world, the default of layer limits and of the projection's world.
inline constexpr TGISRet GIS_MUNDO{{-324000, -648000}, {324000, 648000}};

// ---------------------------------------------------------------------------
// Lists of positions

// The positions of one part of a line or polygon, kept contiguous so they
// go to the geometry routines as a span. Every access by index, and Extract
// or Remove of a position the list does not hold, throws EListError.
class TGISPosicaoList {
public:
    TGISPosicaoList() = default;
    explicit TGISPosicaoList(const QVector<TGISPosicao>& posicoes) : m_posicoes(posicoes) {}

    int Count() const { return int(m_posicoes.size()); }
    bool isEmpty() const { return m_posicoes.isEmpty(); }

    TGISPosicao ObterPosicao(int indice) const;
    void AtribuirPosicao(int indice, const TGISPosicao& posicao);
    TGISPosicao operator[](int indice) const { return ObterPosicao(indice); }

    int Add(const TGISPosicao& posicao);
    void Insert(int indice, const TGISPosicao& posicao);
    void Delete(int indice);
    TGISPosicao First() const;
    TGISPosicao Last() const;
    // First index holding an equal position, -1 when none.
    int IndexOf(const TGISPosicao& posicao) const;
    // Removes the first equal position and returns it.
    TGISPosicao Extract(const TGISPosicao& posicao);
    // Removes the first equal position and returns its former index.
    int Remove(const TGISPosicao& posicao);
    void Clear() { m_posicoes.clear(); }

    // The contiguous storage.
    const QVector<TGISPosicao>& Posicoes() const { return m_posicoes; }
    QVector<TGISPosicao>& Posicoes() { return m_posicoes; }
    std::span<const TGISPosicao> Span() const { return {m_posicoes.constData(), size_t(m_posicoes.size())}; }
    QVector<TGISPosicao>::const_iterator begin() const { return m_posicoes.cbegin(); }
    QVector<TGISPosicao>::const_iterator end() const { return m_posicoes.cend(); }

    friend bool operator==(const TGISPosicaoList&, const TGISPosicaoList&) = default;

private:
    void VerificarIndice(int indice) const;
    QVector<TGISPosicao> m_posicoes;
};

// An owning list of position lists: one per part of a multi-part line or
// polygon. Indexed access outside the list throws EListError; lookups of a
// list it does not hold return -1 or nullptr.
class TGISPosicaoListList {
public:
    TGISPosicaoListList() = default;
    TGISPosicaoListList(const TGISPosicaoListList& outra);  // deep copy
    TGISPosicaoListList& operator=(const TGISPosicaoListList& outra);
    TGISPosicaoListList(TGISPosicaoListList&&) noexcept = default;
    TGISPosicaoListList& operator=(TGISPosicaoListList&&) noexcept = default;
    ~TGISPosicaoListList() = default;

    int Count() const { return int(m_listas.size()); }
    bool isEmpty() const { return m_listas.empty(); }

    TGISPosicaoList* ObterGISPosicaoList(int indice) const
    {
        if (indice < 0 || size_t(indice) >= m_listas.size())
            ErroIndice(indice);
        return m_listas[size_t(indice)].get();
    }
    // Frees the list held at the index (unless it is the same) and takes `lista`.
    void AtribuirGISPosicaoList(int indice, TGISPosicaoList* lista);
    TGISPosicaoList* operator[](int indice) const { return ObterGISPosicaoList(indice); }

    // The list takes ownership.
    int Add(TGISPosicaoList* lista);
    void Insert(int indice, TGISPosicaoList* lista);
    // Frees the list at the index.
    void Delete(int indice);
    // Takes the list out without freeing it (the caller owns it); nullptr when absent.
    TGISPosicaoList* Extract(TGISPosicaoList* lista);
    // Frees the list; its former index, -1 when absent.
    int Remove(TGISPosicaoList* lista);
    int IndexOf(const TGISPosicaoList* lista) const;
    TGISPosicaoList* First() const;
    TGISPosicaoList* Last() const;
    void Clear() { m_listas.clear(); }
    // Room for `n` lists without moving the ones held (a reader that knows
    // the count of parts).
    void Reservar(int n)
    {
        if (n > 0)
            m_listas.reserve(size_t(n));
    }

    // Stage 1, 2 or 3 of TGISObjeto::Antecipar for the vertices of the lists.
    void Antecipar(int etapa) const;

private:
    void VerificarIndice(int indice) const;
    [[noreturn]] static void ErroIndice(int indice);
    std::vector<std::unique_ptr<TGISPosicaoList>> m_listas;
};

// ---------------------------------------------------------------------------
// Map objects

// The XML tree node bound to an object (any pointer-sized reference).
using TVinculo = uintptr_t;

class TGISObjeto;

// A colour laid over many objects at once and taken off them all at once
// (the upstream trace paints its reaches so). An object keeps its own colour
// and a stamp naming the highlight laid on it; while that highlight stands,
// ObterCor and what the object draws and saves give the highlight's colour.
// Taking a highlight off touches no object, so it costs the same for one
// object or a million; a stamp is never given twice, so objects stamped by a
// highlight that was taken off, or whose owner is gone, show their own
// colour again. AtribuirCor on an object takes the highlight off that object
// (the colour given wins). Only plain lines take highlights (their pen
// colour); Aplicar answers false for every other object.
// Start, end and lay highlights on the GUI thread; reading a colour is safe
// on any thread.
class TDestaque {
public:
    TDestaque() = default;
    ~TDestaque() { Encerrar(); }
    TDestaque(const TDestaque&) = delete;
    TDestaque& operator=(const TDestaque&) = delete;

    // Takes off the highlight this held and starts a new one in `cor`.
    // False (nothing stands) when too many highlights stand at once: the
    // caller then paints the objects itself.
    bool Iniciar(TColor cor);
    // Lays the highlight on the object; false when none stands or the object
    // takes none.
    bool Aplicar(TGISObjeto* objeto) const;
    // Takes the highlight off every object it was laid on.
    void Encerrar();
    bool Ativo() const { return m_marca != 0; }

    // The highlight's colour for an object stamped `marca`, or `propria`
    // when that highlight no longer stands.
    static TColor CorDaMarca(uint32_t marca, TColor propria);

private:
    uint32_t m_marca = 0;
};

// An object of a map. Descendants implement colour, default configuration at
// a clicked point, drawing through a projection, hit test and the world
// rectangle they cover. Objects are neither copied nor moved; Criar makes a
// fresh object of the same class.
class TGISObjeto {
public:
    TGISObjeto();
    // Unlinks every dependant and every parent (both directions); linked
    // objects survive. A map that holds the object selected forgets it.
    virtual ~TGISObjeto();
    TGISObjeto(const TGISObjeto&) = delete;
    TGISObjeto& operator=(const TGISObjeto&) = delete;

    // A new object of the same class with its defaults (the virtual constructor).
    virtual TGISObjeto* Criar() const = 0;

    // Stores the position, then moves every dependant to it.
    virtual void AtribuirPosicao(const TGISPosicao& posicao);
    virtual void AtribuirOrientacao(double orientacao);
    // True when Area() is a valid rectangle.
    virtual bool ObterValido() const;
    virtual void AtribuirCor(TColor cor) = 0;
    virtual TColor ObterCor() const = 0;
    // Whether a TDestaque can be laid on the object (plain lines only).
    virtual bool AceitaDestaque() const { return false; }
    // The pen colour as drawn and saved: a standing highlight's colour over Pen.Cor.
    TColor CorDaCaneta() const
    {
        return m_marcaDestaque == 0 ? Pen.Cor : TDestaque::CorDaMarca(m_marcaDestaque, Pen.Cor);
    }
    // The table's colour at IndiceCor when 0 <= IndiceCor < count, else the
    // table's default colour, handed to AtribuirCor.
    virtual void AtualizarCores(const TTabelaDeCores& tabela);
    // Gives a new object its default shape around a clicked point; false
    // when the user gives it up.
    virtual bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) = 0;
    // Draws the object; `selecionado` when it is the selected object.
    virtual void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) = 0;
    // True when Desenhar, for an object not selected, sets both the pen and
    // the brush before it draws anything: the map then does not set its
    // layer's pen and brush for it first.
    virtual bool DefineCanetaEPincel() const { return false; }
    // False when Desenhar never changes the painter's font: the map then
    // knows the font it set is still there.
    virtual bool AlteraFonte() const { return true; }
    // Hit test against a screen point.
    virtual bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const = 0;
    // World rectangle covered by the object.
    virtual TGISRet Area() const = 0;
    // Drawing a large layer waits mostly on memory. The map brings in the
    // object itself ahead of drawing it, then calls this in stages 1, 2 and
    // 3 before it calls Desenhar; stage n may read what stage n - 1 asked
    // for, so that each stage asks the cache for the next link of what
    // Desenhar will read. It changes nothing; by default it asks for nothing.
    virtual void Antecipar(int etapa) const {}

    const TGISPosicao& Posicao() const { return m_posicao; }
    double Orientacao() const { return m_orientacao; }
    bool Valido() const { return ObterValido(); }

    // Dependants follow this object's position. Including an object that is
    // this one or one of its ancestors throws EInvalidOperation and changes
    // nothing.
    void IncluirDependente(TGISObjeto* dependente);
    void RemoverDependente(TGISObjeto* dependente);
    void LimparDependentes();
    void LimparPais();
    void AtualizarDependentes();
    const std::vector<TGISObjeto*>& Dependentes() const { return m_dependentes; }
    const std::vector<TGISObjeto*>& Pais() const { return m_pais; }

    // The symbol table every map object draws its symbols from (not owned).
    static TTabelaDeSimbolos* ObterTabelaSimbolos();
    static void AtribuirTabelaSimbolos(TTabelaDeSimbolos* tabela);

    TCaneta Pen;
    int IndiceCor = -1;
    TInformacoes Informacoes;
    TVinculo Vinculo = 0;
    bool Visivel = true;
    bool RotuloVisivel = false;

protected:
    // The object's own colour was given: a highlight laid on it comes off.
    void RetirarDestaque() { m_marcaDestaque = 0; }

    TGISPosicao m_posicao;
    double m_orientacao = 0.0;

private:
    friend class TGis;
    friend class TDestaque;
    bool EhAncestralOuEuMesmo(const TGISObjeto* objeto) const;
    std::vector<TGISObjeto*> m_dependentes;
    std::vector<TGISObjeto*> m_pais;
    // How many maps hold this object selected (kept by the maps, on the GUI
    // thread).
    int m_mapasQueSelecionam = 0;
    // The stamp of the highlight laid on the object (0: none); it fills
    // what was padding, so objects are no larger.
    uint32_t m_marcaDestaque = 0;
};

// ---------------------------------------------------------------------------
// File handlers

// Reads a layer file into a list of objects or writes the list to a file.
// One handler is made by TGISObjetoList for one read or write.
class TGISTratadorDeArquivo {
public:
    explicit TGISTratadorDeArquivo(TGISObjetoList* lista) : Lista(lista) {}
    virtual ~TGISTratadorDeArquivo() = default;
    TGISTratadorDeArquivo(const TGISTratadorDeArquivo&) = delete;
    TGISTratadorDeArquivo& operator=(const TGISTratadorDeArquivo&) = delete;

    // Failures throw Exception (or a kind of it).
    virtual void Ler(const QString& arquivo) = 0;
    virtual void Gravar(const QString& arquivo) = 0;
    // Whether the device holds this handler's format.
    virtual bool Reconhece(QIODevice& dispositivo) = 0;

    const QStringList& ObterFiltroLeitura() const { return m_filtroLeitura; }
    void AtribuirFiltroLeitura(const QStringList& filtro) { m_filtroLeitura = filtro; }
    const QStringList& ObterFiltroGravacao() const { return m_filtroGravacao; }
    void AtribuirFiltroGravacao(const QStringList& filtro) { m_filtroGravacao = filtro; }

    TGISObjetoList* Lista;  // not owned

private:
    QStringList m_filtroLeitura;
    QStringList m_filtroGravacao;
};

// ---------------------------------------------------------------------------
// Object lists

// An owning list of map objects: Remove, Delete, Clear and replacing an item
// free the object, Extract does not. Indexed access outside the list throws
// EListError. Putting an object at the front or taking it from there (a
// tracer's marker on a layer of a million reaches) does not move the others.
class TGISObjetoList {
public:
    using TFabrica = std::function<TGISTratadorDeArquivo*(TGISObjetoList*)>;

    // An entry of the handler registry.
    struct TRegistro {
        QString Tipo;            // type name as registered
        std::type_index Classe;  // the handler class
        TFabrica Criar;          // makes a handler for a list
        QString FiltroLeitura;   // "Desc (*.ext)|*.ext", empty when it cannot read
        QString FiltroGravacao;  // the same for writing
    };

    TGISObjetoList();
    ~TGISObjetoList();
    TGISObjetoList(const TGISObjetoList&) = delete;
    TGISObjetoList& operator=(const TGISObjetoList&) = delete;

    int Count() const { return int(m_objetos.size() - m_inicio); }
    bool isEmpty() const { return m_objetos.size() == m_inicio; }
    TGISObjeto* ObterGISObjeto(int indice) const;
    void AtribuirGISObjeto(int indice, TGISObjeto* objeto);
    TGISObjeto* operator[](int indice) const { return ObterGISObjeto(indice); }

    int Add(TGISObjeto* objeto);
    void Insert(int indice, TGISObjeto* objeto);
    void Delete(int indice);
    TGISObjeto* Extract(TGISObjeto* objeto);  // nullptr when absent
    int Remove(TGISObjeto* objeto);           // -1 when absent
    int IndexOf(const TGISObjeto* objeto) const;
    TGISObjeto* First() const;
    TGISObjeto* Last() const;
    void Exchange(int i, int j);
    void Clear();
    std::vector<TGISObjeto*>::const_iterator begin() const { return m_objetos.cbegin() + std::ptrdiff_t(m_inicio); }
    std::vector<TGISObjeto*>::const_iterator end() const { return m_objetos.cend(); }

    // Changes whenever an object is added, inserted, taken out, replaced or
    // moved; never the same for two lists of one process. Equal versions
    // mean the same objects in the same order.
    uint64_t Versao() const { return m_versao; }

    // Limites becomes the union of every object's Area; an empty list keeps it.
    void CalcularLimites();
    // The first object whose attribute `campo` holds exactly `valor`.
    TGISObjeto* ObterObjeto(const QString& campo, const QString& valor) const;

    // Reads the file into the list (the list is not cleared first), or
    // writes the list to it, through the handler registered for the type;
    // then Arquivo becomes the file name. False, with nothing changed, when
    // the type is not registered; handler errors reach the caller and leave
    // Arquivo as it was.
    bool Ler(const QString& arquivo, const QString& tipo);
    bool Gravar(const QString& arquivo, const QString& tipo);

    // Registry of handlers (one per process, kept in registration order;
    // type names without case). A handler unit registers its class when it
    // is initialised (Tratador needs a constructor taking the list) and
    // removes it when it is finalised.
    // Throws EInvalidOperation "O tratador para o tipo <tipo> ja foi registrado!!".
    static void RegistrarTratadorDeArquivo(const QString& tipo, std::type_index classe, TFabrica fabrica,
                                           const QString& filtroLeitura, const QString& filtroGravacao);
    template <class Tratador>
    static void RegistrarTratadorDeArquivo(const QString& tipo, const QString& filtroLeitura,
                                           const QString& filtroGravacao)
    {
        RegistrarTratadorDeArquivo(
            tipo, std::type_index(typeid(Tratador)),
            [](TGISObjetoList* lista) -> TGISTratadorDeArquivo* { return new Tratador(lista); },
            filtroLeitura, filtroGravacao);
    }
    // Removes every entry of that handler class.
    static void RemoverRegistroTratadorDeArquivo(std::type_index classe);
    template <class Tratador>
    static void RemoverRegistroTratadorDeArquivo()
    {
        RemoverRegistroTratadorDeArquivo(std::type_index(typeid(Tratador)));
    }
    static void LimparRegistro();
    // Copies the entry of the type into `registro` when it is registered.
    static bool ObterRefClassPeloTipo(const QString& tipo, TRegistro* registro = nullptr);
    // The entries in registration order.
    static std::vector<TRegistro> ObterRegistros();
    // "Arquivos Compatíveis (P)|P|E...Todos os Arquivos (*.*)|*.*".
    static QString ObterFiltroCompletoDeLeitura();
    static QString ObterFiltroCompletoDeEscrita();
    // Type of the first entry whose filter equals `filtro` exactly; "" when none.
    static QString ObterTipoPeloFiltro(const QString& filtro, bool leitura);
    // Type of the first entry whose lower-cased filter contains the
    // lower-cased extension (a "." put in front when it has none); "" when none.
    static QString ObterTipoPelaExtencao(const QString& extensao, bool leitura);

    TGISRet Limites = GIS_MUNDO;
    QString Arquivo;

private:
    void VerificarIndice(int indice) const;
    void Mudou();
    TGISObjeto*& Item(int indice) { return m_objetos[m_inicio + size_t(indice)]; }
    TGISObjeto* Item(int indice) const { return m_objetos[m_inicio + size_t(indice)]; }
    // The objects are m_objetos[m_inicio..]: the slots before them are free,
    // so that the front takes and gives objects without moving the rest.
    std::vector<TGISObjeto*> m_objetos;
    size_t m_inicio = 0;
    uint64_t m_versao = 0;
};

// A filter in the registry's form ("Desc (*.a)|*.a|Other|*.b;*.c") as the
// name filters of QFileDialog ("Desc (*.a);;Other (*.b *.c)").
QString FiltroParaQFileDialog(const QString& filtro);
// The registry's filter entry ("Desc (*.a)|*.a") of a name filter QFileDialog
// returned, looked up in `filtro` (the registry form the dialog was given);
// "" when none matches.
QString FiltroDoQFileDialog(const QString& filtro, const QString& selecionado);

// ---------------------------------------------------------------------------
// Layers

class TGISCamada {
public:
    explicit TGISCamada(const QString& nome);
    virtual ~TGISCamada() = default;
    TGISCamada(const TGISCamada&) = delete;
    TGISCamada& operator=(const TGISCamada&) = delete;

    // Forces a colour on every object; -1 forces none (objects keep theirs).
    void AtribuirCor(TColor cor);
    TColor Cor() const { return m_cor; }
    bool TemCor() const { return m_temCor; }
    // prefix + 001, 002, ...: the first that no object has as "Nome".
    QString ObterProximoNome(const QString& prefixo) const;
    // Sets Visivel and RotuloVisivel of every object (not of the layer).
    void Visibilidade(bool visivel, bool rotuloVisivel);
    int ObterIndiceObjeto(const QString& campo, const QString& valor) const;
    int ObterIndiceObjeto(TVinculo vinculo) const;
    int ObterIndiceObjeto(const TGISObjeto* objeto) const;
    // Reverses the drawing order; no object is freed or copied.
    void InverterOrdem();

    TGISTipoCamada Tipo = gtcInterrogavel;
    QString Nome;
    TCaneta Pen;
    TPincel Brush;
    TGISObjetoList Objetos;
    bool Visivel = true;
    double ZoomMinimo = 0.0;
    double ZoomMaximo = 50000.0;

private:
    TColor m_cor = -1;
    bool m_temCor = false;
};

// ---------------------------------------------------------------------------
// Projection

// World-to-screen transform of a map. Concrete projections implement
// FitToRect, MundoParaTela and TelaParaMundo and recompute their
// coefficients after every change of zoom or of either area.
class TGISProjecao {
public:
    // Screen coordinates are held within +-LIMITE_TELA: positions far outside
    // the view saturate instead of overflowing.
    static constexpr int LIMITE_TELA = 1 << 30;
    static constexpr double ZOOM_MINIMO = 0.1;
    static constexpr double ZOOM_MAXIMO = 50000.0;

    TGISProjecao() = default;
    virtual ~TGISProjecao() = default;

    // A new projection of the same class with its defaults.
    virtual TGISProjecao* Criar() const = 0;
    // Stores the zoom clamped to 0.1 .. 50000 (NaN is ignored).
    virtual void DoAtribuirZoom(double zoom);
    virtual void DoAtribuirAreaTela(const TRect& area);
    virtual void DoAtribuirAreaMundo(const TGISRet& area);
    // Copies the four tolerances, AreaTela, AreaMundo and Zoom (not CentroMundo).
    virtual void Copiar(const TGISProjecao& outra);
    virtual void FitToRect(const TGISRet& r) = 0;
    virtual TPoint MundoParaTela(const TGISPosicao& p) const = 0;
    // Throws EMathError when the scale is 0 (an empty drawing area).
    virtual TGISPosicao TelaParaMundo(const TPoint& t) const = 0;
    virtual bool Visivel(const TGISRet& r) const;

    // Fast form for drawing: pontos[i] = MundoParaTela(posicoes[i] + deslocamento)
    // (deslocamento added in 64 bits). `pontos` holds at least as many points.
    void MundoParaTelaPontos(std::span<const TGISPosicao> posicoes, TPoint* pontos,
                             const TGISPosicao& deslocamento = {}) const
    {
        DoMundoParaTelaPontos(posicoes, pontos, deslocamento);
    }

    // Fast form for drawing a line: the points MundoParaTelaPontos gives for
    // posicoes + deslocamento, thinned as DesenharOtimizado thins them (the
    // first, then each point 2 pixels or more away on either axis from the
    // last one kept), written to `saida` (room for every position) as
    // floating-point points of whole values; returns how many were kept.
    int MundoParaTelaDesbastado(std::span<const TGISPosicao> posicoes, QPointF* saida,
                                const TGISPosicao& deslocamento = {}) const
    {
        return DoMundoParaTelaDesbastado(posicoes, saida, deslocamento);
    }

    double Zoom() const { return m_zoom; }
    void AtribuirZoom(double zoom) { DoAtribuirZoom(zoom); }
    const TRect& AreaTela() const { return m_areaTela; }
    void AtribuirAreaTela(const TRect& area) { DoAtribuirAreaTela(area); }
    const TGISRet& AreaMundo() const { return m_areaMundo; }
    void AtribuirAreaMundo(const TGISRet& area) { DoAtribuirAreaMundo(area); }

    TPoint ObterCentroTela() const;
    // Not normalised: the top is below the bottom.
    TRect MundoParaTelaRet(const TGISRet& r) const;
    // Normalised.
    TGISRet TelaParaMundoRet(const TRect& t) const;
    void MundoParaTelaPontos(const TGISPosicaoList& lista, QVector<TPoint>& pontos) const;
    // Clears the list, then appends the world position of every point.
    void TelaParaMundoPontos(std::span<const TPoint> pontos, TGISPosicaoList& lista) const;

    // Hit tests. A line is hit strictly closer than the line tolerance; an
    // area by the even-odd rule; two points are the same strictly within
    // the point tolerance on both axes.
    bool PertenceALinha(const TGISPosicaoList& lista, const TGISPosicao& p) const;
    bool PertenceALinha(std::span<const TPoint> pontos, const TPoint& p) const;
    bool PertenceAArea(const TGISPosicaoList& lista, const TGISPosicao& p) const;
    bool PertenceAArea(std::span<const TPoint> pontos, const TPoint& p) const;
    bool Equivalentes(const TGISPosicao& a, const TGISPosicao& b) const;
    bool Equivalentes(const TPoint& a, const TPoint& b) const;
    // Box test of the map's hit test: the object's world rectangle on the
    // screen, normalised, must overlap AreaTela; widened on every side by
    // Round(ErroTelaPonto x Zoom / 2) pixels when it has no width, else by
    // Round(ErroTelaPonto), it must overlap (0, 0, width, height) of AreaTela
    // and hold the point.
    bool PertenceCaixaTela(const TGISRet& area, const TPoint& p) const;

    // World units per pixel; throw EMathError for an empty drawing area.
    double ProporcaoMundoTelaHorizontal() const;
    double ProporcaoMundoTelaVertical() const;
    double ProporcaoMundoTela() const;

    double ErroMundoLinha = 5.0;
    double ErroMundoPonto = 5.0;
    double ErroTelaLinha = 5.0;
    double ErroTelaPonto = 5.0;
    TGISPosicao CentroMundo;

protected:
    virtual void DoMundoParaTelaPontos(std::span<const TGISPosicao> posicoes, TPoint* pontos,
                                       const TGISPosicao& deslocamento) const;
    // DoMundoParaTelaPontos, then the thinning.
    virtual int DoMundoParaTelaDesbastado(std::span<const TGISPosicao> posicoes, QPointF* saida,
                                          const TGISPosicao& deslocamento) const;
    // Clamps a screen coordinate computed in 64 bits.
    static int Saturar(int64_t v)
    {
        return v > LIMITE_TELA ? LIMITE_TELA : (v < -LIMITE_TELA ? -LIMITE_TELA : int(v));
    }

    TRect m_areaTela{0, 0, 640, 480};
    TGISRet m_areaMundo = GIS_MUNDO;
    double m_zoom = 1.0;
};
