#pragma once
// The two XML files of a basin project, as plain data: the project file
// (".fxh": background layers, view, database paths, arrangement names) and
// the arrangement file ("mnt": view, five station layers, the upstream
// trace point). Writing gives the exact bytes of the file; reading takes the
// bytes and gives the data, element by element (a bad element is left out,
// the others are kept).
//
// File rules: ISO-8859-1; the XML header on the first line, then <Quelvo>,
// one element per line without indentation, lines ended by CR LF, and
// </Quelvo>; an element without children is written <Name A="v" B="v" />;
// every value is escaped for XML. Colours are "$" and at least six upper-case
// hexadecimal digits of the stored value; Visivel is "True" or "False"; the
// zoom has three decimals and a point; positions are in IntToGrau form.
//
// Paths inside the files are kept relative to the program folder (".\Dados\x.shp").
#include "halvium/Cores.h"
#include "merrowin/GISUtils.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One background layer of a project.
struct TCarta {
    QString Nome;       // map layer name
    QString Arquivo;    // absolute path of the layer file
    TColor Cor = 0;     // layer colour
    bool Visivel = true;
    QString Degrade;    // attribute holding the layer's categories (empty: none)
    QString Categoria;  // title of the legend column
    QString grupo;      // group in the layer bar (empty: none)
    friend bool operator==(const TCarta&, const TCarta&) = default;
};

using TAtributosXML = QList<QPair<QString, QString>>;

// A <Camada> of a project file that could not be used (its file is missing,
// or its colour or visibility does not read): kept as read and written back
// at the same place, so saving never drops it.
struct TCamadaPreservada {
    int Posicao = 0;  // number of usable layers before it in the file
    TAtributosXML Atributos;
    friend bool operator==(const TCamadaPreservada&, const TCamadaPreservada&) = default;
};

// The map view: zoom factor and centre.
struct TVisao {
    double Zoom = 1.0;
    TGISPosicao Centro;
    friend bool operator==(const TVisao&, const TVisao&) = default;
};

struct TConteudoProjeto {
    QList<TCarta> Cartas;
    QList<TCamadaPreservada> CamadasPreservadas;
    bool TemVisao = false;
    TVisao Visao;
    // Database paths, absolute; an empty text when the file has no element.
    QString CaminhoBanco, CaminhoBancoVimbrel, CaminhoBancoKestwin, CaminhoBancoDolmir;
    bool TemBanco = false, TemBancoVimbrel = false, TemBancoKestwin = false, TemBancoDolmir = false;
    QStringList Arranjos;
    // Messages of the elements left out while reading (one per element,
    // with its line), for whoever wants to tell the user.
    QStringList Avisos;
};

struct TPontoArranjo {
    QString Nome;
    TGISPosicao Posicao;
    int Forma = 0;
    TColor Cor = 0;
    friend bool operator==(const TPontoArranjo&, const TPontoArranjo&) = default;
};

struct TCamadaArranjo {
    QString Nome;
    QList<TPontoArranjo> Pontos;
    friend bool operator==(const TCamadaArranjo&, const TCamadaArranjo&) = default;
};

struct TConteudoArranjo {
    bool TemVisao = false;
    TVisao Visao;
    QList<TCamadaArranjo> Camadas;
    bool TemMontante = false;
    TGISPosicao Montante;
    QStringList Avisos;
};

// --- paths -------------------------------------------------------------------

// A path as stored: under the program folder it becomes ".\" followed by the
// rest with backslashes; any other path is kept as it is. Only a leading
// program folder is replaced.
QString CaminhoRelativo(const QString& caminho, const QString& pastaPrograma);
// A stored path made absolute: backslashes become slashes, a relative path
// (".\x", "..\db\x", "Dados\x") is taken against the program folder, and
// each part is looked up without regard to case. A path with a drive letter
// ("C:\x.shp") belongs to another system and is not found: it gives an
// empty text, as does an empty path.
QString CaminhoAbsoluto(const QString& caminho, const QString& pastaPrograma);

// Whether a name can become an arrangement file name: not empty, without
// "/", "\", "..", a colon or control characters. `motivo` gets the message
// when it cannot.
bool NomeArranjoValido(const QString& nome, QString* motivo = nullptr);

// --- writing -----------------------------------------------------------------

// The bytes of a project file. Layer files and database paths are written
// relative to `pastaPrograma`. Bytes that would not read back (past the
// bounds above, as values escaped again may be) throw Exception instead.
QByteArray GravarTextoProjeto(const TConteudoProjeto& projeto, const QString& pastaPrograma);
// The bytes of an arrangement file; the same bounds hold.
QByteArray GravarTextoArranjo(const TConteudoArranjo& arranjo);

// --- reading -----------------------------------------------------------------

// What a project or arrangement file may hold: both are a few kilobytes,
// one short line an element. A file above MAXIMO_BYTES_ARQUIVO_PROJETO is
// refused before it is read; a piece of text or of markup (a tag with its
// attributes, a comment) above MAXIMO_TRECHO_PROJETO bytes, an element with
// more attributes, elements nested deeper and more pieces of markup than
// the bounds below are refused before the XML reader looks at them. A file
// at every bound reads within a fraction of a second and tens of megabytes.
inline constexpr qint64 MAXIMO_BYTES_ARQUIVO_PROJETO = qint64(4) << 20;
inline constexpr qsizetype MAXIMO_TRECHO_PROJETO = qsizetype(64) << 10;
inline constexpr int MAXIMO_ATRIBUTOS_PROJETO = 32;
inline constexpr int MAXIMO_PROFUNDIDADE_PROJETO = 64;
inline constexpr qsizetype MAXIMO_MARCACOES_PROJETO = 100'000;

// The bytes of a project or arrangement file. Throws EInOutError, naming the
// file and what it is, for a path that is a folder, a pipe (FIFO), a socket
// or a device (a pipe is never waited on), a link to nothing, a file that
// cannot be read and a file above MAXIMO_BYTES_ARQUIVO_PROJETO.
QByteArray LerArquivoProjeto(const QString& caminho);

// Reads the bytes of a project file (Latin-1). A layer is kept only when
// its file, made absolute against `pastaPrograma`, exists and its colour and
// visibility read; others go to CamadasPreservadas. Elements may come in any
// order, unknown ones are ignored, missing attributes read as empty texts.
// Throws EXMLInvalido when the text is not XML, Exception (with the line and
// column) when it passes a bound above; a text without a <Quelvo> element
// gives empty contents.
TConteudoProjeto LerTextoProjeto(const QByteArray& bytes, const QString& pastaPrograma);
// The same for an arrangement file.
TConteudoArranjo LerTextoArranjo(const QByteArray& bytes);

// Value readers of both files (throw EConvertError).
TColor LerCorArquivo(const QString& texto);   // "$" + hex, else decimal
bool LerBooleanoArquivo(const QString& texto); // "True"/"False" (any case) or a number
double LerZoomArquivo(const QString& texto);   // comma or point
