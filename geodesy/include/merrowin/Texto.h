#pragma once
// Latin-1 text, files written safely, stored paths and date serials.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

class QSaveFile;

// Latin-1 encoding: a character above U+00FF becomes '?'.
QByteArray ParaLatin1(const QString& texto);
QString DeLatin1(const QByteArray& bytes);

// Whole-file reading and writing. Writing goes through a temporary file and a
// rename, so a failure leaves any earlier file untouched. Both throw
// EInOutError with a Portuguese message naming the file.
QByteArray LerArquivo(const QString& caminho);
QString LerArquivoLatin1(const QString& caminho);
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
// case-insensitive match of each component, listing a folder at most once
// for one lookup. Returns the resolved path, or the cleaned joined path when
// nothing matches (so the caller's "file not found" names what was asked for).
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
// 1904 system counts from 1904-01-01.
double SerialDoArquivo(double armazenado, bool sistema1904 = false);
// The linear serial to the 1900 system's stored serial, so that every date
// written reads back as itself (a time of day, below 1, stays as it is).
double SerialParaArquivo(double serial);
