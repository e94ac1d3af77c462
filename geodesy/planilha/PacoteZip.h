#pragma once
// The fast refusal in front of the spreadsheet reader: the zip package of a
// .xlsx or .ods file is looked at before the reader program is started.
#include "QuadrosPlanilha.h"
#include "merrowin/Excecoes.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

class QFile;

// The error of a spreadsheet that cannot be read, naming the file.
EInOutError ErroPlanilha(const QString& arquivo, const QString& motivo);

// Throws ErroPlanilha when the package of `arquivo` breaks a rule of
// pacote_zip::LerDiretorio; the second form reads it from `descritor`, the
// file already open (from its start; the descriptor is kept open).
void VerificarPacoteZip(const QString& arquivo);
void VerificarPacoteZip(const QString& arquivo, int descritor);

namespace pacote_zip {

inline quint16 Le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
inline quint32 Le32(const uchar* p) { return quint32(Le16(p)) | (quint32(Le16(p + 2)) << 16); }
inline quint64 Le64(const uchar* p) { return quint64(Le32(p)) | (quint64(Le32(p + 4)) << 32); }

inline constexpr quint32 AssinaturaFim = 0x06054b50u;
inline constexpr qsizetype TamanhoFim = 22;
// How far from the end of a file its end record may start (its comment
// runs up to 65,535 bytes), with the zip64 locator before it.
inline constexpr qint64 CaudaMaxima = TamanhoFim + 65535 + 20;

// The directory an end-of-directory record declares.
struct TDiretorio {
    quint64 entradas = 0, tamanho = 0, inicio = 0;
    // Whether the classic record holds a zip64 escape value (0xFFFF,
    // 0xFFFFFFFF) in a field, the true value then being in the zip64 record.
    bool zip64 = false;
};

// Reads the end record at `fim`, with `antes` bytes of the file in memory
// before it, following the zip64 locator just before it to the zip64 end
// record (read by `lerEm(posicao, 56)`, empty when out of the file) when a
// field holds an escape value. False when that zip64 record is not found.
inline bool LerFimDeDiretorio(const uchar* fim, qint64 antes, const std::function<QByteArray(qint64, qint64)>& lerEm,
                              TDiretorio& d)
{
    d.entradas = Le16(fim + 10);
    d.tamanho = Le32(fim + 12);
    d.inicio = Le32(fim + 16);
    d.zip64 = d.entradas == 0xFFFF || d.tamanho == 0xFFFFFFFFu || d.inicio == 0xFFFFFFFFu;
    if (!d.zip64)
        return true;
    // Zip64: the locator just before points at the 64-bit record.
    if (antes < 20 || Le32(fim - 20) != 0x07064b50u)
        return false;
    const quint64 posicao = Le64(fim - 20 + 8);
    if (posicao > quint64(std::numeric_limits<qint64>::max() - 56))
        return false;
    const QByteArray registro = lerEm(qint64(posicao), 56);
    const auto* r = reinterpret_cast<const uchar*>(registro.constData());
    if (registro.size() != 56 || Le32(r) != 0x06064b50u)
        return false;
    d.entradas = Le64(r + 32);
    d.tamanho = Le64(r + 40);
    d.inicio = Le64(r + 48);
    return true;
}

// Why a package is not accepted (the reason alone, in Portuguese).
class TErroPacote : public std::runtime_error {
public:
    explicit TErroPacote(const QString& motivo) : std::runtime_error(motivo.toStdString()), m_motivo(motivo) {}
    const QString& Motivo() const { return m_motivo; }

private:
    QString m_motivo;
};

// An entry of the directory, with the true (zip64) values.
struct TEntrada {
    QByteArray nome;
    quint16 bandeiras = 0, metodo = 0;
    quint32 crc = 0;
    quint64 comprimido = 0, descomprimido = 0, local = 0;
};

// The bytes of a sheet's part a cell may take in the most verbose form the
// formats' writers use. An office suite writes about 154 bytes a cell in
// content.xml, e.g. (163 bytes)
//   <table:table-cell table:style-name="ce1" office:value-type="float"
//   office:value="1012.345" calcext:value-type="float"><text:p>1012.345</text:p>
//   </table:table-cell>
// and about 200 with a formula and a value of 15 digits shown in full; the
// row elements around the cells add a few bytes more.
inline constexpr quint64 BytesPorCelula = 256;
// The largest entry, inflated, that a package may hold: the first sheet's
// part at the cell cap in that form (1,024,000,000 bytes). The reader streams
// a part, so its size costs no memory; the limits of the XML walk bound its
// processor time.
inline constexpr quint64 MaximoEntrada = quint64(quadros_planilha::MaximoCelulas) * BytesPorCelula;
// All entries together: the largest entry and 256 MiB for the other parts
// (styles, shared strings, the workbook and its relationships).
inline constexpr quint64 MaximoTotal = MaximoEntrada + quint64(256) * 1024 * 1024;

// Reads the zip directory of the open file `f` and returns the entries of
// the end record a reader that searches from the end takes. Throws
// TErroPacote when the package declares an entry above MaximoEntrada
// inflated, more than MaximoTotal in all, or an entry above 1 MiB compressed more than 250
// to 1, has a directory entry that runs into the end-of-directory record,
// or has no zip directory. The importing program's check and the reader
// program both read a package through here, so they see the same entries.
std::vector<TEntrada> LerDiretorio(QFile& f);

}  // namespace pacote_zip
