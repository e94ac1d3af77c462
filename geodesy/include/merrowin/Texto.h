#pragma once
// Latin-1 text, files written safely, stored paths and date serials.
#include "merrowin/Excecoes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

class QSaveFile;

// Latin-1 encoding: a character above U+00FF becomes '?'.
QByteArray ParaLatin1(const QString& texto);
QString DeLatin1(const QByteArray& bytes);

// The largest file LerArquivo reads when the caller gives no bound of its
// own. It serves layer XML, colour and symbol tables, vector symbols, the
// tree XML, CAD settings and the register's text lists. The largest real
// one is a layer: the basin's reaches (791 lines, 52,192 vertices) take
// about 3 MB as layer XML. A layer is read into the XML tree, which refuses
// more than 2,000,000 nodes; a vertex with its line break is two nodes of
// about 50 bytes, so no layer that tree accepts is much above 50 MB. 64 MiB
// leaves that room (twenty times the largest real file) and no more.
inline constexpr qint64 MAXIMO_BYTES_LER_ARQUIVO = qint64(64) << 20;

// Why TArquivoAberto refused a file: Motivo() is the reason in words
// ("é um pipe nomeado (FIFO), não um arquivo comum", "tem 3 bytes, mais que
// o limite de 2 bytes", the system's error), for callers that word the
// refusal their own way; Mensagem() is the whole message, naming the file.
class EArquivoRecusado : public EInOutError {
public:
    enum class TTipo { NaoAbriu, NaoComum, GrandeDemais, ErroDeLeitura };
    EArquivoRecusado(TTipo tipo, const QString& mensagem, const QString& motivo, int erro = 0, unsigned int modo = 0,
                     qint64 tamanho = 0, qint64 limite = 0)
        : EInOutError(mensagem), m_tipo(tipo), m_motivo(motivo), m_erro(erro), m_modo(modo), m_tamanho(tamanho),
          m_limite(limite)
    {
    }
    TTipo Tipo() const { return m_tipo; }
    const QString& Motivo() const { return m_motivo; }
    int Erro() const { return m_erro; }             // errno of a failed open or read
    unsigned int Modo() const { return m_modo; }    // st_mode of what is no plain file
    qint64 Tamanho() const { return m_tamanho; }    // size of a file above the bound
    qint64 Limite() const { return m_limite; }

private:
    TTipo m_tipo;
    QString m_motivo;
    int m_erro;
    unsigned int m_modo;
    qint64 m_tamanho;
    qint64 m_limite;
};

// A file a user or a project names, opened for reading. Every reader of such
// a file opens it through this class, so that none waits on a pipe or reads
// without a bound:
//  - a path that is no plain file is refused by stat before anything is
//    opened (opening a device may do something of its own);
//  - the path is then opened without waiting (O_NONBLOCK, O_NOCTTY,
//    O_CLOEXEC) and what was opened is looked at again (fstat on the
//    descriptor): a pipe or a device put in the file's place meanwhile is
//    refused in the same words and never read;
//  - what cannot be opened that way (a socket) is named by what it is;
//  - a file above `limite` bytes (when given, >= 0) is refused with its
//    size and the limit, and Ler() reads at most one byte more than the
//    limit, so a file that grows after it was looked at is refused too;
//  - the descriptor stays non-blocking: a plain file whose read would wait
//    (/proc/kmsg) is refused by Ler() at the first EAGAIN, and fails any
//    other reader it is handed to (QFile, the spreadsheet reader program),
//    none of which retries on EAGAIN.
// Every refusal throws EArquivoRecusado naming the file.
class TArquivoAberto {
public:
    explicit TArquivoAberto(const QString& caminho, qint64 limite = -1);
    ~TArquivoAberto();
    TArquivoAberto(const TArquivoAberto&) = delete;
    TArquivoAberto& operator=(const TArquivoAberto&) = delete;

    // Open, non-blocking, close-on-exec; owned by this object.
    int Descritor() const { return m_descritor; }
    // The size when it was opened.
    qint64 Tamanho() const { return m_tamanho; }
    const QString& Caminho() const { return m_caminho; }
    // The whole file from its start: at most the limit, when one was given.
    QByteArray Ler();
    // At most its first `bytes` bytes (a header), refused as Ler() refuses.
    QByteArray LerInicio(qint64 bytes);

private:
    QByteArray LerAte(qint64 teto);

    QString m_caminho;
    qint64 m_limite;
    int m_descritor = -1;
    qint64 m_tamanho = 0;
};

// Whole-file reading and writing. Reading goes through TArquivoAberto, with
// `limite` as its bound. Writing goes through a temporary file and a
// rename, so a failure leaves any earlier file untouched. Both throw
// EInOutError with a Portuguese message naming the file.
QByteArray LerArquivo(const QString& caminho, qint64 limite = MAXIMO_BYTES_LER_ARQUIVO);
QString LerArquivoLatin1(const QString& caminho, qint64 limite = MAXIMO_BYTES_LER_ARQUIVO);
void GravarArquivo(const QString& caminho, const QByteArray& dados);
void GravarArquivoLatin1(const QString& caminho, const QString& texto);

// What a path that is not a plain file is, in words ("uma pasta", "um pipe
// nomeado (FIFO)", ...), for the messages of readers that refuse it; `modo`
// is the st_mode of stat. Telling the kind by stat alone never opens a FIFO.
QString TipoDeArquivo(unsigned int modo);

// For writers that fill a QSaveFile themselves: pushes the buffered bytes to
// the temporary file and throws EInOutError naming `caminho` when the disk
// refused any of them. Call it before commit(): Qt 6.4's commit() alone
// renames a short temporary file over the good one and reports success.
void DescarregarGravacao(QSaveFile& arquivo, const QString& caminho);

// Escaping for XML text and attribute values written in Latin-1: the five
// markup characters become entities and a character above U+00FF becomes &#N;.
QString EscaparXMLLatin1(const QString& texto);
// Removes blanks and control characters (code points up to U+0020) from both
// ends, as the old platform's Trim did; QString::trimmed knows other spaces.
QString Aparar(const QString& s);
// The XML header the system writes.
inline const char* CabecalhoXMLLatin1() { return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"; }

// A path as stored by the old programs: backslashes become slashes.
QString NormalizarCaminho(const QString& caminho);
// Resolves a stored (possibly relative, possibly Windows-cased) file name
// against a folder: the joined path is cleaned first ("." and ".." taken out
// by the text, as QDir::cleanPath does), then the exact name, then a
// case-insensitive match of each component. Of names in one folder that
// differ only in case, the smallest in byte order is taken ("A.TXT" before
// "A.txt" before "a.txt"). Returns the resolved path, or the cleaned joined
// path when nothing matches, a path through a plain file included (so the
// caller's "file not found" names what was asked for).
//
// The listings are kept for the whole process, by the folder's device and
// inode, with its modification and change times (st_mtim, st_ctim): a
// folder whose names changed since is listed again, so opening a project,
// a symbol table and the layers and pictures they name lists each folder
// once. One lookup lists a folder at most once. A listing is kept only if
// the folder had not changed for 2 s when it began (a change in the same
// tick of the folder's clock leaves its times as they were), and at most a
// million names are kept over all folders (the listings used longest ago go
// first; a larger folder is listed for each lookup). Safe on any thread.
QString LocalizarArquivo(const QString& pasta, const QString& nome);
// How many folders LocalizarArquivo has listed in this process so far.
qint64 PastasListadasAoLocalizar();

// Date serials: days since 1899-12-30, the fraction is the time of day.
using TDateTime = double;
TDateTime DateToSerial(const QDate& data);
TDateTime DateTimeToSerial(const QDateTime& dataHora);
QDate SerialToDate(TDateTime serial);
QDateTime SerialToDateTime(TDateTime serial);

// Spreadsheet cells. A date cell holds a linear serial: days from 1899-12-30
// whose fraction is the time of day on both sides of the origin (-0.75 is
// 1899-12-29 06:00, the day below plus a quarter), as .ods files and office
// suites count. TDateTime above keeps the old platform's reading of negative
// values (-1.25 is 1899-12-29 06:00); the two agree from the origin on.
// Every reader and writer of workbooks converts through these four.
QDateTime SerialLinearParaDataHora(double serial); // invalid when not finite or out of range
double DataHoraParaSerialLinear(const QDateTime& dataHora);
// The serial a workbook stores (.xlsx, .xls) to the linear serial. The 1900
// system counts a 29 February 1900 that never was: 1 is 1900-01-01, 59 is
// 1900-02-28, 61 is 1900-03-01; below 60 a stored serial is one day later
// than the linear one, and 60 itself reads as 1900-02-28; below 1 (day 0,
// no date) a serial is a time of day alone and is the same in both. The
// 1904 system counts from 1904-01-01. LibreOffice writes the 1900 system
// with its own count below 61 (1 is 1899-12-31, 32 is 1900-01-31, 60
// 1900-02-28): a linear serial, one day before the format's reading.
enum class TSistemaDeDatas : unsigned char { De1900, De1904, De1900Linear };
double SerialDoArquivo(double armazenado, TSistemaDeDatas sistema);
double SerialDoArquivo(double armazenado, bool sistema1904 = false);
// The linear serial to the 1900 system's stored serial, so that every date
// written reads back as itself (a time of day, below 1, stays as it is).
double SerialParaArquivo(double serial);
