#pragma once
// Small routines shared by every library of the suite: zero filling, IP text,
// file-attribute text, XML date-time text, tokenising of strings and text
// files, markup escaping, file-system routines, starting programs and
// documents, image loading, host address, rotated text and a plain message box.
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <bitset>
#include <memory>

class QIODevice;
class QPainter;

// Placement of a text against its anchor.
enum TAlinhamentoHorizontal { ahEsquerda, ahDireita, ahCentro };
enum TAlinhamentoVertical { avCima, avBaixo, avCentro };

// A set of 8-bit (Latin-1) characters: the separators of Token and
// ReadSeparador. A character above U+00FF is never a separator.
using TSeparadores = std::bitset<256>;
// The set of the Latin-1 characters of `caracteres`.
TSeparadores Separadores(const QString& caracteres);
inline bool EhSeparador(const TSeparadores& s, QChar c)
{
    return c.unicode() < 256 && s.test(c.unicode());
}

// ---------------------------------------------------------------------------
// Text and dates

// Decimal digits of |n| padded on the left with "0" to `largura` characters
// (largura - 1 when n < 0, which then gets "-" in front). Longer numbers are
// not cut: StrZero(7, 3) = "007", StrZero(-7, 3) = "-07", StrZero(1234, 2) = "1234".
QString StrZero(int n, int largura);

// The dotted four-part form of an IPv4 text, each part of three digits:
// " 10.1.2.3 " -> "010.001.002.003". Non-digits are ignored, each part is
// taken modulo 256, a missing part is 0 ("" -> "000.000.000.000").
QString AjustarIP(const QString& texto);

// File attributes as six characters "RHSVDA" (bit 0 read-only ... bit 5
// archive), "-" for a bit that is clear; StrAtr is the inverse.
QString AtrStr(int atributos);
int StrAtr(const QString& texto);

// Date-times of the XML files: "yyyy-mm-ddThh:nn:ss" (the colons are the
// process's time separator). The values are QDateTime in local time, without
// milliseconds; code that keeps the old day serials converts with
// DateTimeToSerial/SerialToDateTime of merrowin/Texto.h.
QString EncodeDateTimeXML(const QDateTime& dataHora);
// Reads year from characters 1-4, month 6-7, day 9-10, hour 12-13, minute
// 15-16 and second 18-19; the characters between are not looked at.
// Throws EConvertError when a field is not a number or the values are not a
// valid date and time.
QDateTime DecodeDateTimeXML(const QString& texto);

// The text without any "&" (menu accelerators).
QString TiraEComercial(const QString& texto);
// Markup escaping: & " < > become &amp; &quot; &lt; &gt;.
QString TextoParaURL(const QString& texto);

// Next token of `s` starting at `posicao` (counting from 1): separators are
// skipped, the token runs to the next separator, separators after it are
// skipped too. On return `posicao` is the first character of the next token,
// or -1 when none is left. A position below 1 (the -1 of a finished walk)
// gives "" and leaves -1.
QString Token(const QString& s, int& posicao, const TSeparadores& separadores);

// A text file read one byte at a time, as ReadSeparador needs it. The bytes
// are Latin-1.
class TArquivoTexto {
public:
    // Reads from an open device (not owned).
    explicit TArquivoTexto(QIODevice* dispositivo);
    // Opens the file for reading; throws EInOutError when it cannot.
    explicit TArquivoTexto(const QString& caminho);
    ~TArquivoTexto();
    TArquivoTexto(const TArquivoTexto&) = delete;
    TArquivoTexto& operator=(const TArquivoTexto&) = delete;

    bool Eof() const;
    // The next byte, or 0x1A (end-of-file mark) when at the end.
    char Ler();

private:
    std::unique_ptr<QIODevice> m_proprio;
    QIODevice* m_dispositivo = nullptr;
};

// Next token of a text file. Blanks, control characters and separators
// before it are skipped. A token that starts with a double quote or an
// apostrophe runs to the matching quote (kept in the token at both ends) or
// to the line end; any other token runs to the next separator or line end,
// which is consumed. Control characters are dropped. The last character of a
// file that does not end with a separator or line end is kept.
// Returns "" when nothing is left.
QString ReadSeparador(TArquivoTexto& arquivo, const TSeparadores& separadores);

// ---------------------------------------------------------------------------
// System folders and files

// The temporary folder, ending with "/".
QString Temporario();
// The folders that play the part of the Windows folder and the system folder:
// "/etc" (system-wide settings) and "/usr/bin" (system programs).
QString Windows();
QString System();

// Appends to `lista` the paths (pasta + "/" + name) of the entries of `pasta`
// that match `mascara`. A mask holding ";" is a list of masks ("*.shp;*.dbf"),
// matched against every entry of one enumeration. Matching is
// case-insensitive with "*" and "?" ("*.*" matches every name). Names that
// begin with "@" are never listed; matching folders are listed like files.
// With `subpastas`, folders below are searched too (depth-first, the last
// found first; links to folders are not followed). The list is not cleared.
void ObterArquivos(const QString& pasta, const QString& mascara, QStringList& lista, bool subpastas);

// Deletes a folder and everything below it. Symbolic links are removed as
// links, never followed. Throws EInOutError for an empty path, the root
// folder, a path that is not a folder (or is a link to one), and when
// something cannot be removed.
void DeleteDir(const QString& pasta);

// Copies `origem` into `destino` (created or replaced through a temporary
// file and a rename). Nothing happens when `origem` is not an existing file.
// Throws EInOutError when the two name the same file, or when reading or
// writing fails.
void Copiar(const QString& origem, const QString& destino);

// Starts `pasta` + `arquivo` with the argument list `parametros` (never
// through a shell), working folder `pasta`. An executable file runs as a
// program; any other file, or a URL ("http://...", "mailto:..."), opens with
// the desktop's handler for it. A bare program name with an empty `pasta` is
// looked up in PATH. With `esperar` the call blocks until the program ends
// (not possible for documents). `modoExibicao` (the old window show mode) has
// no effect here. Throws Exception "Não foi possível executar o programa " +
// pasta + arquivo + "." when the target is missing or cannot be started.
void WinExe32(const QString& pasta, const QString& arquivo, const QStringList& parametros,
              int modoExibicao, bool esperar);

// The name of this machine and its first IPv4 address ("192.168.0.10").
// Returns false when either cannot be found (with a text in `erro` when the
// name itself could not be read). Never throws.
bool GetIPFromHost(QString& nomeHost, QString& endereco, QString& erro);

// Loads an image file (the format chosen by the extension) into `imagem`,
// converted to `formato` unless that is QImage::Format_Invalid. Returns false
// when the file cannot be read; when the open refused it (no plain file, not
// found), `recusa` gets the refusal's message, naming the file and what it
// is. Never throws.
bool LerImagem(const QString& arquivo, QImage& imagem, QImage::Format formato = QImage::Format_Invalid,
               QString* recusa = nullptr);

// A font turned for drawing text: `Angulo` in tenths of a degree,
// counter-clockwise, 0..3599.
struct TFonteRotacionada {
    QFont Fonte;
    int Angulo = 0;
    // The painter takes the font; the text is drawn with its reference point
    // (left end of the base line, as QPainter::drawText(QPointF)) at `ancora`,
    // turned by Angulo around it. `deslocamento` moves the text within its own
    // turned frame (for alignment). The painter keeps the font afterwards.
    void DesenharTexto(QPainter& pintor, const QPointF& ancora, const QString& texto,
                       const QPointF& deslocamento = QPointF()) const;
};
// The angle reduced to 0..3599 tenths of a degree (negative angles included).
int NormalizarAnguloDecimos(int decimos);
// The font as the rotated text is drawn with it: weight bold or normal only,
// italic, underline and strike-out kept, same face, and the characters made as
// wide as the font is high (average character width = pixel height); the angle
// is reduced modulo 3600.
TFonteRotacionada RotacionarFonte(const QFont& fonte, int angulo);

// A message box with the text, the application's title as caption, an OK
// button and no icon.
void Mensagem(const QString& texto);

// Sets the process's date formats and Portuguese month and day names
// (FormatSettings() of merrowin/Numeros.h): short date "dd/mm/yyyy", long date
// dddd, dd "de" MMMM "de" yyyy, names without diacritics ("JAN", "Marco",
// "DOM", "Terca", ...).
void ConfigurarFormatosDeData();
