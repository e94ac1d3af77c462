#pragma once
// Vector symbols: simple graphic elements (points, texts, sectors and their
// ellipse variant, polygons) in an integer drawing plane (x to the right, y
// downward), drawn scaled and centred into any rectangle.
//
// A vector symbol is stored in a small Latin-1 XML file whose root element is
// "FiguraVet", one line per element, and enters a symbol-table file as kind
// "Vetorial" by naming that file.
#include "merrowin/ListaDona.h"
#include "halvium/Cores.h"
#include "merrowin/GISUtils.h"
#include "sondrik/DocumentoXML.h"
#include "sondrik/TabelaDeSimbolos.h"

#include <QLatin1String>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Texts of the Booleans in the file: false "N", true "S".
inline constexpr QLatin1String BooleanStr[2] = {QLatin1String("N"), QLatin1String("S")};
// Radius in pixels of a drawn point.
inline constexpr int RAIO = 2;
// Outline points of a drawn sector.
inline constexpr int PONTOS_SETOR = 50;

// ---------------------------------------------------------------------------
// Graphic elements

class IElementoGrafico {
public:
    virtual ~IElementoGrafico() = default;
    // A new element of the same class, as freshly created.
    virtual IElementoGrafico* Criar() const = 0;
    // A deep copy of this element.
    virtual IElementoGrafico* Clonar() const = 0;
    // The bounding rectangle in the drawing plane. Throws EMathError when it
    // does not fit in 32-bit coordinates.
    virtual TRect Area() const = 0;
    // The element as one line of XML (no line end), values escaped.
    virtual QString ObterXML() const = 0;
    // Draws the element into `r`, the rectangle its Area was mapped to.
    virtual void Desenhar(QPainter& c, const TRect& r) = 0;
    // Sets the fields from the attributes present on the element node.
    // Throws EConvertError for a value that cannot be read.
    virtual void AtribuirXML(const TNoXML& no) = 0;

protected:
    IElementoGrafico() = default;
    IElementoGrafico(const IElementoGrafico&) = default;
    IElementoGrafico& operator=(const IElementoGrafico&) = default;
};

// A dot of fixed size (radius RAIO pixels) whatever the scale.
class TPonto : public IElementoGrafico {
public:
    IElementoGrafico* Criar() const override { return new TPonto; }
    IElementoGrafico* Clonar() const override { return new TPonto(*this); }
    TRect Area() const override;
    QString ObterXML() const override;
    void Desenhar(QPainter& c, const TRect& r) override;
    void AtribuirXML(const TNoXML& no) override;

    int32_t X = 0;
    int32_t Y = 0;
    TColor Cor = ::Cor::Preto;
};

// A text anchored at (X, Y) by its two alignments; neither scaled nor turned
// by the symbol's scale.
class TTexto : public IElementoGrafico {
public:
    IElementoGrafico* Criar() const override { return new TTexto; }
    IElementoGrafico* Clonar() const override { return new TTexto(*this); }
    // Measured in the element's font (without a GUI application, 12 pixels
    // per character and a height of 12).
    TRect Area() const override;
    QString ObterXML() const override;
    // Drawn in the font turned by Orientacao, anchored where Area puts (X, Y)
    // inside `r`: at its left, right or middle and its top, bottom or middle.
    void Desenhar(QPainter& c, const TRect& r) override;
    // Alignments outside 0..2 and an Orientacao outside 16 bits throw
    // EConvertError.
    void AtribuirXML(const TNoXML& no) override;

    int32_t X = 0;
    int32_t Y = 0;
    TFonte Fonte;  // face, size, style and colour
    QString Texto;
    uint8_t AlinhamentoHorizontal = 2;  // 0 left, 1 right, 2 centre
    uint8_t AlinhamentoVertical = 2;    // 0 top, 1 bottom, 2 centre
    uint16_t Orientacao = 0;            // tenths of a degree
};

// A sector, ring or disc around (X, Y).
class TSetor : public IElementoGrafico {
public:
    IElementoGrafico* Criar() const override { return new TSetor; }
    IElementoGrafico* Clonar() const override { return new TSetor(*this); }
    TRect Area() const override;
    QString ObterXML() const override;
    void Desenhar(QPainter& c, const TRect& r) override;
    // Radii and angles are read with a point or a comma; a value that is not
    // a finite number throws EConvertError.
    void AtribuirXML(const TNoXML& no) override;

    // The PONTOS_SETOR outline points of the element around `centro`, its
    // radii multiplied by `escala`. AngI = AngF is a full turn: a ring when
    // RaioMenor > 0, else a disc. Otherwise a sector: from the centre when
    // closed without an inner radius, else between the two circles.
    QVector<TPoint> ObterPontos(const TPoint& centro, double escala) const;
    // The point at `angulo` (radians, counter-clockwise from +x) and `raio`
    // pixels from `centro`, y downward.
    static TPoint ObterPonto(const TPoint& centro, double angulo, double raio);

    int32_t X = 0;
    int32_t Y = 0;
    bool Fechado = false;
    double RaioMaior = -1.0;  // outer radius
    double RaioMenor = -1.0;  // inner radius
    double AngI = -1.0;       // radians, counter-clockwise from +x
    double AngF = -1.0;
    TColor CorLinha = Cor::Preto;
    TColor CorFundo = Cor::Branco;
    uint8_t EstiloLinha = 2;  // pen ordinal (EstiloCaneta)
    uint8_t EstiloFundo = 0;  // brush ordinal (EstiloPincel)
};

// A sector in every respect; map objects made from it are ellipses. Written
// as "Setor", so it reads back as a TSetor.
class TElipse : public TSetor {
public:
    IElementoGrafico* Criar() const override { return new TElipse; }
    IElementoGrafico* Clonar() const override { return new TElipse(*this); }
};

// Points of the drawing plane, each held as its own copy.
class TListaPosicoes {
public:
    int Count() const { return static_cast<int>(m_pontos.size()); }
    int Add(const TPoint& p);
    // Moves the points of `outra` here, leaving it empty.
    void Add(TListaPosicoes& outra);
    void Insert(int indice, const TPoint& p);
    void AtribuirPosicao(int indice, const TPoint& p);
    TPoint ObterPosicao(int indice) const;
    // Takes out the first point equal to `p`; none when absent.
    std::optional<TPoint> Extract(const TPoint& p);
    // Removes the first point equal to `p`; its former index or -1.
    int Remove(const TPoint& p);
    void Delete(int indice);
    TPoint First() const;
    TPoint Last() const;
    // Index of the first point equal in both coordinates, -1 when absent.
    int IndexOf(const TPoint& p) const;
    void Clear() { m_pontos.clear(); }

    TPoint operator[](int indice) const { return ObterPosicao(indice); }
    const std::vector<TPoint>& Pontos() const { return m_pontos; }

    friend bool operator==(const TListaPosicoes&, const TListaPosicoes&) = default;

private:
    void VerificarIndice(int indice) const;
    std::vector<TPoint> m_pontos;
};

// A filled polygon (closed) or a polyline (open). A polygon without vertices
// has no area: it is neither measured nor drawn.
class TPoligono : public IElementoGrafico {
public:
    IElementoGrafico* Criar() const override { return new TPoligono; }
    IElementoGrafico* Clonar() const override { return new TPoligono(*this); }
    // The bounding box of the vertices; (0, 0, 0, 0) without vertices.
    TRect Area() const override;
    QString ObterXML() const override;
    void Desenhar(QPainter& c, const TRect& r) override;
    // The five attributes, then every child element with both "X" and "Y"
    // adds a vertex, whatever its name.
    void AtribuirXML(const TNoXML& no) override;

    TListaPosicoes& ObterListaPosicao() { return Pontos; }
    const TListaPosicoes& ObterListaPosicao() const { return Pontos; }
    // Copies the points.
    void AtribuirListaPosicao(const TListaPosicoes& pontos) { Pontos = pontos; }

    bool Fechado = false;
    TColor CorLinha = Cor::Preto;
    TColor CorFundo = Cor::Preto;
    uint8_t EstiloLinha = 2;
    uint8_t EstiloFundo = 0;
    TListaPosicoes Pontos;
};

// An owning list of elements. List operations do not raise OnChange; whoever
// changes the list calls DoChange.
class TListaElementosGraficos : public TListaDona<IElementoGrafico> {
public:
    virtual TListaElementosGraficos* Criar() const { return new TListaElementosGraficos; }

    using TListaDona<IElementoGrafico>::Add;
    // Moves every element of `outra` here, leaving it empty.
    void Add(TListaElementosGraficos& outra);
    // Appends a deep copy of every element of `outra`.
    void AddCopia(const TListaElementosGraficos& outra);
    // An index outside the list throws EListError.
    IElementoGrafico* ObterElementoGrafico(int indice) const { return Obter(indice); }
    // Frees the element at the index and puts `e` in its place.
    void AtribuirElementoGrafico(int indice, IElementoGrafico* e) { Atribuir(indice, e); }

    // The union of the elements' areas (polygons without vertices left
    // out); (0, 0, 0, 0) when nothing is measured.
    TRect ObterArea() const;
};

// ---------------------------------------------------------------------------
// The symbol

class TSimboloVetorial : public ISimbolo {
public:
    ISimbolo* Criar() const override { return new TSimboloVetorial; }
    // Scales the elements uniformly to fit `r` less three pixels, centred.
    // Nothing is drawn when the elements have no width or height, or the
    // rectangle is three pixels or less in a direction.
    void Desenhar(QPainter& c, const QRect& r) override;
    // Copies Origem, NomeArquivo and deep copies of the elements of another
    // vector symbol (which keeps its own); throws Exception for another kind.
    void Assign(const ISimbolo& outro) override;

    // Trims the name, stores it in NomeArquivo, clears the elements and reads
    // them from the file. A relative name is resolved against `pasta` (the
    // current folder when empty). Throws EInOutError for a file that cannot
    // be read, EXMLInvalido for malformed XML, EConvertError for a bad value.
    void LerArquivo(const QString& nome, const QString& pasta = QString());
    // Writes the file (Latin-1, CR LF, through a temporary file, so a
    // failure leaves an earlier file as it was), then stores the name.
    // Throws EInOutError, or EConvertError for a text holding a control
    // character other than tab and line ends.
    void GravarArquivo(const QString& nome);
    // The file's text: "<FiguraVet>", one line per element, "</FiguraVet>",
    // each line ended by CR LF.
    QString ObterTextoXML() const;
    // Parses the text and appends one element per recognised child of a root
    // named "FiguraVet" in any case; another root adds nothing. Does not
    // clear the list. Throws EXMLInvalido or EConvertError; the elements of
    // a text that fails are not appended.
    void Atualizar(const QString& xml);
    // Makes and appends the element for one node ("Ponto", "Setor",
    // "Poligono", "Texto", compared exactly); nullptr for any other node.
    IElementoGrafico* Criar(const TNoXML& no);

    // The colour of the first element (a point's Cor, a sector's or polygon's
    // CorFundo, a text's font colour); 0 without elements.
    TColor ObterCor() const;
    // Sets that colour on every element.
    void AtribuirCor(TColor cor);

    // The path of NomeArquivo resolved against Pasta (the current folder when
    // Pasta is empty); empty without a name.
    QString CaminhoCompleto() const;

    TListaElementosGraficos Elementos;
    // The centre of the elements' bounding rectangle at the last drawing.
    TPoint Origem;
    // The file last read or written, as given (trimmed).
    QString NomeArquivo;
    // The folder a relative NomeArquivo was resolved against.
    QString Pasta;
};

// ---------------------------------------------------------------------------
// Handler of kind "Vetorial"

class TTratadorDeSimboloVetorial : public TTratadorDeSimbolo {
public:
    using TTratadorDeSimbolo::TTratadorDeSimbolo;
    // The rest of the line (before "//") names the vector file, resolved
    // against the table's folder.
    void Ler(TLeitorTexto& f, ISimbolo& s) override;
    // " " + the file name + " " and a line end; the name is written relative
    // to the table's folder when the file lies inside it, else unchanged.
    void Gravar(TEscritorTexto& f, const ISimbolo& s) override;
};
