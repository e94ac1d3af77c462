#include "LeitorPlanilha.h"
#include "SaidaCelulas.h"

#include <QString>

#include <algorithm>
#include <unistd.h>

namespace leitor_planilha {

TArea Ler(TFormato formato, int descritor, const TDestino& destino)
{
    TSaidaCelulas saida(destino);
    // From the start, whatever read the descriptor before.
    if (::lseek(descritor, 0, SEEK_SET) != 0)
        throw TErroLeitura("o arquivo não pôde ser lido desde o início");
    switch (formato) {
    case TFormato::Xls: LerXls(descritor, saida); break;
    case TFormato::Xlsx: LerXlsx(descritor, saida); break;
    case TFormato::Ods: LerOds(descritor, saida); break;
    }
    return saida.Area();
}

bool FormatoDeData(std::uint64_t identificador, QStringView codigo)
{
    if (codigo.isNull())
        return (identificador >= 14 && identificador <= 22) || (identificador >= 45 && identificador <= 47) ||
               (identificador >= 27 && identificador <= 36) || (identificador >= 50 && identificador <= 58);
    bool aspas = false;
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        const QChar ch = codigo[i];
        if (aspas) {
            aspas = ch != QLatin1Char('"');
            continue;
        }
        if (ch == QLatin1Char('[')) {
            // Colours and locales are skipped; elapsed times ([h], [mm], [ss]) are times.
            const qsizetype fim = codigo.indexOf(QLatin1Char(']'), i);
            if (fim < 0)
                return false;
            const QStringView dentro = codigo.mid(i + 1, fim - i - 1);
            const bool decorrido =
                !dentro.isEmpty() && QStringLiteral("hHmMsS").contains(dentro[0]) &&
                std::all_of(dentro.begin(), dentro.end(), [&](QChar c) { return c == dentro[0]; });
            if (decorrido)
                return true;
            i = fim;
            continue;
        }
        switch (ch.unicode()) {
        case '"': aspas = true; break;
        case '\\':
        case '_':
        case '*': ++i; break;
        case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
        case 'h': case 'H': case 's': case 'S':
            return true;
        default: break;
        }
    }
    return false;
}

}  // namespace leitor_planilha
