#pragma once
// The register's screens without their windows: the text table of the list
// screen, its export to a workbook or a text file and the well import, the
// georeference of the basin map, the photo gallery page and the photo folder.
// The windows (vimbrel/Formularios.h) only show what these give.
#include "vimbrel/Registros.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// ------------------------------------------------------------ list screen

// The grid as text: row 0 the headers, column 0 the row numbers.
using TTabela = QList<QStringList>;

enum TAba { abaResponsaveis = 0, abaPocos = 1, abaBarragens = 2, abaCaptacoes = 3, abaOutros = 4 };

// "Lista de Responsáveis", "Lista de Poços", ... for the tabs 0 to 4.
QString TituloDaAba(int aba);
// The records of a tab (dams: existing ones, then proposed ones, each by
// identification) and their grid: the header row, then one row per record,
// or one empty row when there is none. A use whose party is unknown shows
// "Não Informado"; a coordinate not informed shows "NI".
TTabela CarregarTabela(int aba, QSqlDatabase& bd, TListaObjetos& lista);

// ---------------------------------------------------- export and import

// Title in B1 (bold, size 14), grid cell (c, r) at column c + 1, row r + 3:
// the cells of the columns "#", "Latitude" and "Longitude" that hold numbers
// as number cells that show the same text, everything else as text. Throws EInOutError; an existing file is kept on failure.
bool ExportarExcel(const QString& arquivo, const QString& titulo, const TTabela& grade);
// Latin-1, lines ending CR LF: a tab, the title and one tab per grid column,
// then every grid row with each cell followed by a tab.
bool ExportarTexto(const QString& arquivo, const QString& titulo, const TTabela& grade);
// What an import did. A list gives its tab, the rows it stored, the rows it
// passed over because the register held their record before the import, and
// the rows it passed over because an earlier row of the file holds the same
// record; the well workbook leaves Aba at -1 and counts nothing.
struct TResultadoImportacao {
    int Aba = -1;
    int Gravados = 0;
    int Existentes = 0;
    int Repetidos = 0;
};
// The message after an import: for a list "Arquivo importado: 1 registro
// gravado, 2 já existentes no cadastro.", with ", 1 repetido no arquivo"
// before the point when rows were repeated; when records were stored, what
// the list could not give them follows (the columns it does not hold for a
// use, a new code for a party). For wells "Arquivo importado com sucesso".
QString MensagemImportacao(const TResultadoImportacao& resultado);

// Two layouts are read. A workbook written by ExportarExcel (a list title
// in B1, "#" in A3) is a list: see ImportarLista. Any other workbook holds
// wells from sheet row 4 while column B is not empty: each row's B..H go to
// a new grid row and to a new well (identification, description, address,
// latitude, longitude, depth, pumping flow); a row that fails stops the
// import with its error, earlier rows stay stored. What was done is returned
// through `resultado` when given. Throws Exception.
bool ImportarExcel(const QString& arquivo, TTabela& grade, QSqlDatabase& bd,
                   TResultadoImportacao* resultado = nullptr);
// A file written by ExportarTexto, read back as a list (ImportarLista).
bool ImportarTexto(const QString& arquivo, TTabela& grade, QSqlDatabase& bd,
                   TResultadoImportacao* resultado = nullptr);

// One row of an exported list as read back: its place in the file and its cells.
struct TLinhaLida {
    int Numero = 0;       // row (workbook) or line (text) of the file
    QStringList Celulas;  // from column A / the first field on
};
// Stores the rows of an exported list as new records of the kind its title
// names ("Lista de Poços", ...), and returns that tab and the counts. The
// header must be the one the export writes. Lists hold only what their grid
// shows: a party column is matched by name against the stored parties ("Não
// Informado" is none); "NI" is a value not informed; depths, flows, volumes
// and the other dam numbers, which no list shows, are not informed, and dams
// come back as existing dams. Empty rows are passed over.
//
// A row whose record the register already holds is counted and passed over,
// its other cells unread. A use is already held when its list (for dams the
// existing and the proposed ones) shows a use of the same identification; a
// party, when one has the same CNPJ/CPF/Matrícula and the same name; a row
// that leaves these empty, when the list shows a record exactly as the row.
// Cells are compared as read (Aparar), case kept. A row that repeats an
// earlier row of the file is counted apart as repeated, whether that record
// was stored by the import or already held; each record is counted once as
// stored or as held.
//
// Every row is stored or none: a cell that cannot be read throws
// EConvertError naming its row and column (`coluna` gives the column's name
// in the file) and nothing is kept. Each row stored is appended to `grade`
// as the list shows it.
TResultadoImportacao ImportarLista(const QString& titulo, const TLinhaLida& cabecalho,
                                   const QList<TLinhaLida>& linhas, const std::function<QString(int)>& coluna,
                                   TTabela& grade, QSqlDatabase& bd);

// -------------------------------------------------------------- map view

// The corners of the basin map, in hundredths of a degree. Without a world
// file beside the map they are those of the register's first basin: left
// -43.15, right -42.00, top -22.30, bottom -23.05.
struct TGeorreferencia {
    long double Oeste = -4315, Leste = -4200, Norte = -2230, Sul = -2305;
};
// The world file of a map: its name with the extension ".bpw".
QString ArquivoMundo(const QString& arquivoMapa);
// The corners of a W x H map from its world file (six numbers, one a line:
// the pixel width, two rotations that must be 0, the pixel height as a
// negative number, and the centre of the top left pixel, in degrees). A
// missing file gives the default corners; a file that cannot be read, or
// whose corners are no place on Earth, throws EInOutError.
TGeorreferencia LerGeorreferencia(const QString& arquivoMundo, int largura, int altura);

// Image position of a longitude or latitude on a W x H drawing of the map,
// and back; positions in whole pixels, degrees in steps of 0.01.
long double ObterX(long double longitude, long double largura, const TGeorreferencia& g = {});
long double ObterY(long double latitude, long double altura, const TGeorreferencia& g = {});
long double ObterLongitude(long double x, long double largura, const TGeorreferencia& g = {});
long double ObterLatitude(long double y, long double altura, const TGeorreferencia& g = {});
// A pixel coordinate as int, none when it does not fit (or is not finite).
std::optional<int> PixelInteiro(long double valor);

// A list of uses drawn with one colour; it does not own them.
struct TUsoList {
    QList<const TUso*> Usos;
    QColor CorMarcador;
};
// Squares of 6 x 6 pixels centred on each use; a use whose pixel does not
// fit is skipped.
void DesenharUsos(QImage& imagem, const TUsoList& lista, const TGeorreferencia& g = {});
// The map stretched over a W x H picture (W and H at least 1), then the markers.
QImage DesenharMapa(const QImage& mapa, int largura, int altura, const QList<const TUsoList*>& listas,
                    const TGeorreferencia& g = {});
// "Lat.: <lat> | Long.: <long>" for a pixel, numbers in FloatToStr form;
// empty when the drawing has no size.
QString TextoCoordenadas(int x, int y, int largura, int altura, const TGeorreferencia& g = {});

// ---------------------------------------------------------- photo gallery

// The lines of the gallery page, each photo as a percent-encoded file URL
// of pasta/nome, escaped for an HTML attribute.
QStringList LinhasPagina(const QString& pastaFotos, const QStringList& fotos);
// Writes the page with the safe writer (lines ending LF, UTF-8).
void GerarPagina(const QString& arquivo, const QString& pastaFotos, const QStringList& fotos);
// The local file a clicked link of the page leads to.
QString ArquivoDoLink(const QUrl& link);
// Puts a chosen photo into the photo folder and returns the name to list.
// A file already there is listed as it is; another file is copied, under
// its own name when free, else the first free "<base>_N<.ext>". Nothing is
// ever deleted. Throws EInOutError when the copy fails.
QString AdicionarFoto(const QString& pastaFotos, const QString& origem);

// ------------------------------------------------------------------ dams

// Saves a dam. When it was read from the other table (`tabelaAnterior`
// differs from its own), it is inserted into its own table with a new key
// and its photos, and the old row and its photos are deleted, all in one
// transaction; the other table's row with the old key of this table is
// never touched. A move that cannot be completed (the insert or the delete
// touches no row, or fails) throws EDatabaseError and changes nothing: the
// dam keeps its key and its table. Otherwise returns what Gravar returns.
bool GravarBarragem(TBarragem& barragem, const QString& tabelaAnterior, QSqlDatabase& bd);
