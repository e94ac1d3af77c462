#pragma once
// The concrete map objects that layers hold: composites, georeferenced
// pictures, point symbols, texts, circular areas and ellipses (discs,
// sectors, rings and ring sectors), multi-part lines, polygons and corridors.
//
// Lines, polygons and corridors keep their vertices relative to the object's
// Posicao and Orientacao (radians, counter-clockwise, longitude as x); points,
// texts, pictures and circles keep world values.
//
// Drawing: Desenhar(canvas, projection, false) first gives the painter the
// object's own pen and brush; with `selecionado` true it keeps what the map
// control set (the selection pen and hatch).
#include "telvarn/GISBase.h"

#include <QImage>
#include <QString>
#include <QVector>
#include <functional>
#include <span>

class QPainter;

// ---------------------------------------------------------------------------
// Unit routines

// Draws the points as an open polyline (`aberto`) or a closed polygon
// (even-odd fill), keeping the first point and then every point that is 2
// pixels or more away from the last kept point on either axis.
void DesenharOtimizado(QPainter& canvas, std::span<const TPoint> pontos, bool aberto);

// A pair of numbers.
struct TLimite {
    double A = 0.0;
    double B = 0.0;
    friend bool operator==(const TLimite&, const TLimite&) = default;
};
TLimite Limite(double a, double b);

// The world position of a vertex stored relative to `posicao` and turned by
// `orientacao` (radians): Round(sin(orientacao + theta) x r + posicao.Lat),
// Round(cos(orientacao + theta) x r + posicao.Long) in extended precision.
// Throws EMathError when the result leaves the integers.
TGISPosicao GirarVertice(const TGISPosicao& armazenado, const TGISPosicao& posicao, double orientacao);
// The inverse: the stored vertex of a world position.
TGISPosicao DesgirarVertice(const TGISPosicao& mundo, const TGISPosicao& posicao, double orientacao);

// The outline of a corridor around the screen points of one part (at least
// two): the left side from the first point to the last, then the right side
// back, the widths in pixels. Empty for fewer than two points.
void ContornoCorredor(std::span<const TPoint> pontos, double larguraEsquerda, double larguraDireita,
                      QVector<TPoint>& contorno);

// The questions the elements ask while being configured, replaceable so that
// tests can script them. An input box returns the typed text, or `padrao`
// when the user cancels. The picture dialog gets a filter in the registry's
// form ("Desc (*.a;*.b)|*.a;*.b|...") and returns the chosen file, or "".
// Setting an empty function restores the default dialog; the previous
// function is returned.
using TCaixaDeEntrada =
    std::function<QString(const QString& titulo, const QString& texto, const QString& padrao)>;
using TDialogoAbrirImagem = std::function<QString(const QString& filtro)>;
TCaixaDeEntrada AtribuirCaixaDeEntrada(TCaixaDeEntrada caixa);
TDialogoAbrirImagem AtribuirDialogoAbrirImagem(TDialogoAbrirImagem dialogo);
// The filter the picture dialog offers: every readable picture format, the
// first entry "Formatos Compatíveis (...)".
QString FiltroDeImagens();

// ---------------------------------------------------------------------------
// Composite: moves, turns, colours and draws its parts together.

class TGISComposto : public TGISObjeto {
public:
    TGISComposto() = default;
    TGISObjeto* Criar() const override { return new TGISComposto; }

    // Every part moves by the same offset; then the base behaviour.
    void AtribuirPosicao(const TGISPosicao& posicao) override;
    // Turns every part's position about this Posicao by the change of
    // orientation; the parts' own orientations do not change.
    void AtribuirOrientacao(double orientacao) override;
    void AtribuirCor(TColor cor) override;
    TColor ObterCor() const override { return Cor; }
    bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) override;
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const override;
    // (0, 0, 0, 0) without parts, else the union of the parts' areas.
    TGISRet Area() const override;

    TGISObjetoList Objetos;  // owned parts
    TColor Cor = 0;          // colour last given to all parts
};

// ---------------------------------------------------------------------------
// Picture stretched over a world rectangle.

class TGISImagem : public TGISObjeto {
public:
    TGISImagem();
    TGISObjeto* Criar() const override { return new TGISImagem; }

    // Both corners of the area move with the position.
    void AtribuirPosicao(const TGISPosicao& posicao) override;
    // The picture's transparent colour (stored only: the picture is drawn opaque).
    void AtribuirCor(TColor cor) override;
    TColor ObterCor() const override;
    // The area becomes the world square of 40 pixels around the point; a
    // picture is then asked for. False when none was picked.
    bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) override;
    // Only unselected and within ZoomMinimo..ZoomMaximo: the picture is
    // copied (not blended) over the screen rectangle of the area.
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    // Strictly inside the screen rectangle of the area.
    bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const override;
    TGISRet Area() const override { return m_area; }

    // Area = r and Posicao = its centre (dependants are not moved).
    void AtribuirArea(const TGISRet& r);
    // Arquivo = nome; loads the picture (8 bits per pixel, opaque) and, when
    // the ".geo" file of the same name exists, the area from it. Returns
    // whether the picture loaded; otherwise Bitmap keeps what it held. A
    // ".geo" file without four integers on its first line throws EInOutError
    // and leaves the area unchanged. When the open of the picture refused it
    // (no plain file, not found), `recusa` gets the refusal, naming the file
    // and what it is.
    bool LerArquivo(const QString& nome, QString* recusa = nullptr);
    // Writes the ".geo" file of the picture `nome`: one line with the four
    // integers of the area (minimum latitude, minimum longitude, maximum
    // latitude, maximum longitude) and CR LF. Throws EInOutError.
    void GravarArquivoGEO(const QString& nome) const;
    // The ".geo" file name of a picture.
    static QString NomeArquivoGEO(const QString& nome);
    // The four integers on the first line of the ".geo" file `geo`, opened
    // as every named file is; throws EInOutError naming the file.
    static TGISRet LerArquivoGEO(const QString& geo);

    QImage Bitmap;  // 100 x 100 white at creation
    double ZoomMinimo = 0.0;
    double ZoomMaximo = 50000.0;
    QString Arquivo;

private:
    TGISRet m_area{{-1000, -1000}, {1000, 1000}};
    TColor m_corTransparente = 0;
    bool m_temCorTransparente = false;
};

// ---------------------------------------------------------------------------
// Point symbol: a box on the screen that follows the zoom between a smallest
// and a largest size.

class TGISPonto : public TGISObjeto {
public:
    TGISPonto() = default;
    TGISObjeto* Criar() const override { return new TGISPonto; }

    // The last drawn box moves with the point, so that the map, which skips
    // objects whose Area lies outside the view, still finds a point moved
    // into it before it is drawn again.
    void AtribuirPosicao(const TGISPosicao& posicao) override;
    bool ObterValido() const override;
    // The colour is the font's.
    void AtribuirCor(TColor cor) override { Fonte.Cor = cor; }
    TColor ObterCor() const override { return Fonte.Cor; }
    bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) override;
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    // Inside the symbol box, bounds included.
    bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const override;
    // AreaDesenhada when it has extent, else the TamanhoNoMundo rectangle.
    TGISRet Area() const override;

    // TamanhoMaximo = TamanhoMinimo = tamanho: the box has that size at
    // every zoom.
    void TamanhoNaTela(const TPoint& tamanho);
    // The symbol box on the screen; AreaDesenhada becomes its world rectangle.
    TRect ObterAreaDesenho(const TGISProjecao& projecao) const;

    TFonte Fonte;
    QChar Letra;       // drawn by gisFonte
    int Simbolo = -1;  // index into the shared symbol table (gisSimbolo)
    TForma Forma = gisCruz;
    TPoint TamanhoMaximo{150, 150};               // pixels
    TPoint TamanhoMinimo{15, 15};                 // pixels
    TGISPosicao TamanhoNoMundo{10000, 10000};     // arc-seconds (latitude, longitude)
    mutable TGISRet AreaDesenhada{};              // as last computed for the screen
};

// ---------------------------------------------------------------------------
// Text written at a world position.

class TGISTexto : public TGISObjeto {
public:
    TGISTexto() = default;
    TGISObjeto* Criar() const override { return new TGISTexto; }

    bool ObterValido() const override;
    void AtribuirCor(TColor cor) override { Fonte.Cor = cor; }
    TColor ObterCor() const override { return Fonte.Cor; }
    bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) override;
    // The text turned by Orientacao + Angulo, its base line through the
    // anchor: centred when either alignment is 2, ending at the anchor when
    // the horizontal one is 1, else starting there. A selected text is not
    // written (the control's arrow marks it). The painter keeps the font.
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const override;
    // The text's size in pixels, taken as arc-seconds around Posicao by the
    // alignments (12 pixels a character, 12 high, without an application).
    TGISRet Area() const override;

    TFonte Fonte;
    QString Texto;
    uint8_t AlinhamentoHorizontal = 2;  // 0 starts at the position, 1 ends at it, 2 centred
    uint8_t AlinhamentoVertical = 2;    // the same along the latitude
    int Angulo = 0;                     // degrees added to Orientacao
};

// ---------------------------------------------------------------------------
// Circular area: disc, pie sector, ring or ring sector (radii in nautical
// miles, bearings in nautical degrees).

class TGISAreaCircular : public TGISObjeto {
public:
    TGISAreaCircular();
    TGISObjeto* Criar() const override { return new TGISAreaCircular; }

    // Brush and pen colour; ObterCor is the brush colour.
    void AtribuirCor(TColor cor) override;
    TColor ObterCor() const override { return Brush.Cor; }
    // Pen from IndiceCor, brush from IndiceCorPreenchimento (the table's
    // default colour for an index outside it); styles unchanged.
    void AtualizarCores(const TTabelaDeCores& tabela) override;
    bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) override;
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const override;
    // Bounding rectangle of the outline.
    TGISRet Area() const override;

    void AtribuirAzimuteInicial(double azimute) { AzimuteInicial = azimute; }
    void AtribuirAzimuteFinal(double azimute) { AzimuteFinal = azimute; }
    // Clears the list and appends the outline (50 points in every case).
    virtual void ObterPontos(TGISPosicaoList& lista) const;

    TPincel Brush;
    double RaioInterno = 0.0;  // 0 or less: disc or pie sector
    double RaioExterno = 0.0;
    double AzimuteInicial = 0.0;
    double AzimuteFinal = 0.0;  // equal to the start: full circle or ring
    int IndiceCorPreenchimento = 0;

protected:
    // The outline traced by arcs of `arco` (bearings, point count, clockwise,
    // outer or inner).
    using TTracarArco =
        std::function<void(double inicial, double fim, int pontos, bool horario, bool externo, TGISArrayPosicao&)>;
    void TracarContorno(TGISPosicaoList& lista, const TTracarArco& arco) const;
};

// Ellipse with the same cases: RaioExterno and RaioInterno are the semi-axes
// along the longitude, in arc-seconds.
class TGISElipse : public TGISAreaCircular {
public:
    TGISElipse() = default;
    TGISObjeto* Criar() const override { return new TGISElipse; }
    void ObterPontos(TGISPosicaoList& lista) const override;

    double SemiEixoLatitudeExterno = 0.0;  // arc-seconds
    double SemiEixoLatitudeInterno = 0.0;
};

// ---------------------------------------------------------------------------
// The fit of a figure into a rectangle (AjustarAoRetangulo of lines and
// tracks): each axis is scaled about the centres of the figure's limits and
// of the rectangle; along an axis on which the figure is flat it goes to the
// rectangle's centre, unscaled. Valido() is false when the rectangle has no
// positive span (nothing is to be moved then).

class TAjusteAoRetangulo {
public:
    TAjusteAoRetangulo(const TGISRet& limites, const TGISRet& r);
    bool Valido() const { return m_valido; }
    // Throws EMathError when the result leaves the 32-bit range.
    TGISPosicao operator()(const TGISPosicao& p) const;

private:
    bool m_valido = false;
    TGISPosicao m_c{}, m_c2{};
    bool m_planoLat = false, m_planoLong = false;
    long double m_fLat = 1, m_fLong = 1;
};

// ---------------------------------------------------------------------------
// Multi-part line.

class TGISLinha : public TGISObjeto {
public:
    TGISLinha() = default;
    TGISObjeto* Criar() const override { return new TGISLinha; }

    // The base behaviour, then CalcularLimites.
    void AtribuirPosicao(const TGISPosicao& posicao) override;
    // The pen colour (a standing highlight's, see TDestaque).
    void AtribuirCor(TColor cor) override
    {
        Pen.Cor = cor;
        RetirarDestaque();
    }
    TColor ObterCor() const override { return CorDaCaneta(); }
    // A plain line only: the kinds of line below colour, draw or save
    // otherwise.
    bool AceitaDestaque() const override;
    // Asks for a number of points (2 to 200, 0 gives up) and builds a wave
    // through the point.
    bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) override;
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    // Lines and every kind of line below set their own pen and brush, and
    // leave the font alone.
    bool DefineCanetaEPincel() const override { return true; }
    bool AlteraFonte() const override { return false; }
    bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const override;
    // Limites as last computed.
    TGISRet Area() const override { return Limites; }
    // Brings in the vertices of the first parts.
    void Antecipar(int etapa) const override { Partes.Antecipar(etapa); }

    // World position of a stored vertex.
    TGISPosicao ObterPonto(int parte, int indice) const;
    // Stores the world position at the index.
    void AtribuirPonto(int parte, int indice, const TGISPosicao& posicao);
    void InserirPonto(int parte, int indice, const TGISPosicao& posicao);
    // Limites = the rectangle of every world vertex; (0, 0, 0, 0) without any.
    void CalcularLimites();
    // The screen points of one part.
    void AjustarPontos(const TGISProjecao& projecao, int parte, QVector<TPoint>& pontos) const;
    // Maps the stored vertices linearly from Limites onto r (r with positive
    // spans); along an axis on which Limites is flat the vertices go to r's
    // centre. Limites is not refreshed.
    void AjustarAoRetangulo(const TGISRet& r);
    // Moves the anchor to the centre of Limites without moving the figure.
    void AjustarCentro();

    TGISPosicaoListList Partes;
    TGISRet Limites{};

protected:
    // Asks the number of points until it is 0 or within minimo..200.
    static int PerguntarPontos(const QString& titulo, const QString& texto, int minimo);
};

// Polygon: every part closed and filled.
class TGISArea : public TGISLinha {
public:
    TGISArea() = default;
    TGISObjeto* Criar() const override { return new TGISArea; }

    // The brush colour, style unchanged.
    void AtribuirCor(TColor cor) override { Brush.Cor = cor; }
    TColor ObterCor() const override { return Brush.Cor; }
    void AtualizarCores(const TTabelaDeCores& tabela) override;
    // Asks for 3 to 200 points (0 gives up) and builds a regular polygon of
    // 20 pixels radius around the point.
    bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) override;
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const override;

    int IndiceCorPreenchimento = -1;
    TPincel Brush;
};

// Corridor: a band of given widths (nautical miles) on each side of a line.
class TGISCorredor : public TGISLinha {
public:
    TGISCorredor() = default;
    TGISObjeto* Criar() const override { return new TGISCorredor; }

    void AtribuirCor(TColor cor) override { Brush.Cor = cor; }
    TColor ObterCor() const override { return Brush.Cor; }
    void AtualizarCores(const TTabelaDeCores& tabela) override;
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;

    // The widths in pixels at the map's centre.
    void LargurasNaTela(const TGISProjecao& projecao, double& esquerda, double& direita) const;

    int IndiceCorPreenchimento = -1;
    TPincel Brush;
    double LarguraEsquerda = 10.0;  // "Esq" in layer files
    double LarguraDireita = 10.0;   // "Dir"
};
