#pragma once
// The map's own layer file: an XML text whose root element (TAG_RAIZ,
// "CAMADA") holds one element per map object, the object's drawing settings as
// attributes, its points and its attribute list as child elements.
//
// The handler is registered as "XML" ("Arquivos XML (*.xml)|*.xml" for
// reading and writing) when the library is loaded; callers go through
// TGISObjetoList::Ler and Gravar.
//
// Reading parses the whole text first (no document type, entity or URL is
// ever resolved), then appends the objects in document order; an attribute
// that does not convert raises EConvertError and the objects appended before
// it stay in the list. Writing builds every line in memory, CR LF each, and
// replaces the file only when all of it is ready (Latin-1; characters beyond
// it as character references).
//
// Positions are written as degree text (223015S, 0431200W) and read as degree
// text or as whole arc-seconds; distances and angles as text in the
// process-wide units, read back with a comma or a point as decimal mark.
#include "telvarn/GISBase.h"

#include <QString>
#include <QStringList>
#include <memory>

class TNoXML;
class TGISImagem;
class TGISPonto;
class TGISArea;
class TGISCorredor;
class TGISAreaCircular;
class TGISElipse;
class TGISTrajeto;
class TGISLinha;
class TGISTexto;
class TGISComposto;
class TGISPontosTrajeto;

// Name of the root element ("CAMADA"); compared without regard to case on reading.
extern QString TAG_RAIZ;
// First line of every written file.
extern QString CABECALHO;
// When true, "Cor" and "CorPreenchimento" carry colour-table indexes
// (IndiceCor and the fill index) instead of colours. Read at every write and
// at every read of a colour attribute.
extern bool USAR_TABELA_DE_SIMBOLOS;

// Makes a new object of the class an element names.
using TClasseObjetoGis = TGISObjeto* (*)();

// The class named by the element (Imagem, Ponto, Area, Corredor,
// AreaCircular, Elipse, Trajeto, Linha, Texto, Composto; names compared with
// case), or nullptr.
TClasseObjetoGis ObterRefClassObjetoGis(const TNoXML& elemento);

class TTratadorDeArquivosXML : public TGISTratadorDeArquivo {
public:
    // Composites nested deeper than this are refused (EConvertError) on
    // reading and on writing.
    static constexpr int PROFUNDIDADE_MAXIMA = 100;

    explicit TTratadorDeArquivosXML(TGISObjetoList* lista);

    // Appends the file's objects to the list and recomputes its limits.
    // A missing file: EInOutError "O arquivo especificado não existe ou não
    // está disponível!"; a text the parser rejects: EXMLInvalido; a root of
    // another name: nothing read, no error.
    void Ler(const QString& arquivo) override;
    // Writes the list. EInOutError when the file cannot be written (an
    // earlier file is then kept); EConvertError for a value that has no text.
    void Gravar(const QString& arquivo) override;
    // Always true.
    bool Reconhece(QIODevice& dispositivo) override;

    // Builds the object of one element given as text (nullptr when the text
    // holds no element or its name is no known class). Throws EXMLInvalido
    // or EConvertError.
    std::unique_ptr<TGISObjeto> ObterObjeto(const QString& texto);
    // Appends the lines of one object's element (nothing for other classes).
    void GravarObjeto(QStringList& linhas, const TGISObjeto* objeto);
    // Appends the elements of every object of the list.
    void GravarLista(QStringList& linhas, const TGISObjetoList& lista);
    // Builds an object for every child element of the node that names a
    // known class and appends it to the list.
    void AtribuirXMLLista(TGISObjetoList& lista, const TNoXML& no);
    // Builds one object from its element; nullptr for an unknown name.
    std::unique_ptr<TGISObjeto> ObterXMLObjeto(const TNoXML& no);

protected:
    void AtribuirXMLImagem(TGISImagem& objeto, const TNoXML& no);
    void AtribuirXMLPonto(TGISPonto& objeto, const TNoXML& no);
    void AtribuirXMLArea(TGISArea& objeto, const TNoXML& no);
    void AtribuirXMLCorredor(TGISCorredor& objeto, const TNoXML& no);
    void AtribuirXMLAreaCircular(TGISAreaCircular& objeto, const TNoXML& no);
    void AtribuirXMLElipse(TGISElipse& objeto, const TNoXML& no);
    void AtribuirXMLTrajeto(TGISTrajeto& objeto, const TNoXML& no);
    void AtribuirXMLLinha(TGISLinha& objeto, const TNoXML& no);
    void AtribuirXMLTexto(TGISTexto& objeto, const TNoXML& no);
    void AtribuirXMLComposto(TGISComposto& objeto, const TNoXML& no);
    // Clears the line's parts and reads them from the "Pontos" element.
    void AtribuirXMLPontos(TGISLinha& objeto, const TNoXML& pontos);
    // Clears the track's points and reads them from the "Pontos" element.
    void AtribuirXMLPontosTrajeto(TGISTrajeto& objeto, const TNoXML& pontos);

    void GravarImagem(QStringList& linhas, const TGISImagem& objeto);
    void GravarPonto(QStringList& linhas, const TGISPonto& objeto);
    void GravarArea(QStringList& linhas, const TGISArea& objeto);
    void GravarCorredor(QStringList& linhas, const TGISCorredor& objeto);
    void GravarAreaCircular(QStringList& linhas, const TGISAreaCircular& objeto);
    void GravarElipse(QStringList& linhas, const TGISElipse& objeto);
    void GravarTrajeto(QStringList& linhas, const TGISTrajeto& objeto);
    void GravarLinha(QStringList& linhas, const TGISLinha& objeto);
    void GravarTexto(QStringList& linhas, const TGISTexto& objeto);
    void GravarComposto(QStringList& linhas, const TGISComposto& objeto);
    // The "Pontos" element of a line: world positions, the first point of
    // every part marked Tipo="Inicio"; empty parts are left out.
    void GravarPartes(QStringList& linhas, const TGISLinha& objeto);
    void GravarPontosTrajeto(QStringList& linhas, const TGISTrajeto& objeto);

private:
    int m_profundidade = 0;  // composites open while reading or writing
};
