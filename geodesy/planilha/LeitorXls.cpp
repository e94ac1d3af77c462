// The first sheet of an Excel 97-2003 workbook (.xls), through freexl.
#include "SaidaCelulas.h"
#include "merrowin/Texto.h"

#include <QDateTime>
#include <QString>

#include <cerrno>
#include <new>

#include <freexl.h>

namespace leitor_planilha {

namespace {

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss" of freexl to a serial.
bool SerialDeTextoIso(const QString& t, double& serial)
{
    const QString s = t.trimmed();
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return false;
        serial = DateToSerial(d);
        return true;
    }
    if (s.size() == 8) {
        const QTime h = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        if (!h.isValid())
            return false;
        serial = h.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    const QDateTime dh = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dh.isValid())
        return false;
    serial = DateToSerial(dh.date()) + dh.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// Calls freexl; a call that failed for want of memory ends the read as the
// reader's other allocations do. freexl_open may report such a failure only
// by the null handle it gives, so the allocator's error number tells it.
template <typename TChamada>
int SemFaltaDeMemoria(TChamada chamada)
{
    errno = 0;
    const int r = chamada();
    if (r == FREEXL_INSUFFICIENT_MEMORY || errno == ENOMEM)
        throw std::bad_alloc();
    return r;
}

}  // namespace

void LerXls(const char* caminho, TSaidaCelulas& saida)
{
    const void* h = nullptr;
    struct Fechar {
        const void* h;
        ~Fechar()
        {
            if (h)
                freexl_close(h);
        }
    } fechar{nullptr};
    const int r = SemFaltaDeMemoria([&] {
        const int aberto = freexl_open(caminho, &h);
        fechar.h = h;
        return aberto;
    });
    if (r != FREEXL_OK || !h)
        Falhar(QStringLiteral("o arquivo não é uma pasta de trabalho do Excel 97-2003 válida"));
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        Falhar(QStringLiteral("a pasta de trabalho está protegida por senha"));
    unsigned int folhas = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &folhas) != FREEXL_OK || folhas == 0)
        Falhar(QStringLiteral("a pasta de trabalho não tem planilhas"));
    // freexl keeps a cell for every place of the sheet's declared range (16
    // bytes each: 268 MB for the format's largest, 65,536 x 256).
    if (SemFaltaDeMemoria([&] { return freexl_select_active_worksheet(h, 0); }) != FREEXL_OK)
        Falhar(QStringLiteral("a primeira planilha não pode ser lida"));
    unsigned int linhas = 0;
    unsigned short colunas = 0;
    if (freexl_worksheet_dimensions(h, &linhas, &colunas) != FREEXL_OK)
        Falhar(QStringLiteral("a primeira planilha não pode ser lida"));
    // Only the cells that hold something count (in the output); the range
    // costs a look at each of its places, which freexl has in memory (so the
    // memory limit bounds the walk), and a cell outside a sheet's limits is
    // refused by the output.
    for (unsigned int l = 0; l < linhas; ++l) {
        for (unsigned short c = 0; c < colunas; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, l, c, &v) != FREEXL_OK)
                Falhar(QStringLiteral("célula ilegível na linha %1, coluna %2").arg(l + 1).arg(c + 1));
            const std::int64_t linha = std::int64_t(l) + 1, coluna = c + 1;
            switch (v.type) {
            case FREEXL_CELL_INT: saida.Numero(linha, coluna, v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: saida.Numero(linha, coluna, v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (v.value.text_value)
                    saida.Texto(linha, coluna, v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const std::string_view t = v.value.text_value ? v.value.text_value : "";
                double serial = 0;
                if (SerialDeTextoIso(QString::fromUtf8(t.data(), qsizetype(t.size())), serial))
                    saida.Numero(linha, coluna, serial, true);
                else
                    saida.Texto(linha, coluna, t);
                break;
            }
            default: break;
            }
        }
    }
}

}  // namespace leitor_planilha
