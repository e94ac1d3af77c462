#include "LeitorPlanilha.h"
#include "SaidaCelulas.h"

#include <QString>
#include <QVarLengthArray>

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

TTipoFormato FormatoDeData(std::uint64_t identificador, QStringView codigo)
{
    if (codigo.isNull()) {
        if (identificador == 46)
            return TTipoFormato::Duracao;
        if ((identificador >= 18 && identificador <= 21) || identificador == 32 || identificador == 33 ||
            identificador == 45 || identificador == 47)
            return TTipoFormato::Hora;
        if ((identificador >= 14 && identificador <= 22) || (identificador >= 27 && identificador <= 36) ||
            (identificador >= 50 && identificador <= 58))
            return TTipoFormato::Data;
        return TTipoFormato::Numero;
    }
    // The date and time parts of the code in their order, a letter each
    // ('a' for AM/PM), upper case for an elapsed part.
    QVarLengthArray<char, 32> partes;
    bool aspas = false;
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        const QChar ch = codigo[i];
        if (aspas) {
            aspas = ch != QLatin1Char('"');
            continue;
        }
        if (ch == QLatin1Char('[')) {
            // Colours, locales and conditions are skipped; [h], [mm], [ss] are elapsed times.
            const qsizetype fim = codigo.indexOf(QLatin1Char(']'), i);
            if (fim < 0)
                return TTipoFormato::Numero;
            const QStringView dentro = codigo.mid(i + 1, fim - i - 1);
            const bool decorrido =
                !dentro.isEmpty() && QStringLiteral("hHmMsS").contains(dentro[0]) &&
                std::all_of(dentro.begin(), dentro.end(), [&](QChar c) { return c == dentro[0]; });
            if (decorrido)
                partes.append(char(dentro[0].toUpper().unicode()));
            i = fim;
            continue;
        }
        const char16_t c = ch.toLower().unicode();
        switch (c) {
        case u'"': aspas = true; break;
        case u'\\':
        case u'_':
        case u'*': ++i; break;
        case u'a':
            if (codigo.mid(i, 5).compare(QLatin1StringView("AM/PM"), Qt::CaseInsensitive) == 0) {
                partes.append('a');
                i += 4;
            } else if (codigo.mid(i, 3).compare(QLatin1StringView("A/P"), Qt::CaseInsensitive) == 0) {
                partes.append('a');
                i += 2;
            }
            break;
        case u'd': case u'm': case u'y': case u'h': case u's':
            // A run of one letter is one part.
            if (partes.isEmpty() || partes.back() != char(c) || codigo[i - 1].toLower() != ch.toLower())
                partes.append(char(c));
            break;
        default: break;
        }
    }
    bool data = false, hora = false, decorrido = false;
    for (qsizetype k = 0; k < partes.size(); ++k) {
        switch (partes[k]) {
        case 'd':
        case 'y': data = true; break;
        case 'm': {
            // Minutes right after an hour or right before a second; a month elsewhere.
            const bool minutos = (k > 0 && (partes[k - 1] == 'h' || partes[k - 1] == 'H')) ||
                                 (k + 1 < partes.size() && (partes[k + 1] == 's' || partes[k + 1] == 'S'));
            (minutos ? hora : data) = true;
            break;
        }
        case 'H':
        case 'M':
        case 'S': decorrido = true; break;
        default: hora = true; break;  // h, s, AM/PM
        }
    }
    return data ? TTipoFormato::Data : decorrido ? TTipoFormato::Duracao : hora ? TTipoFormato::Hora : TTipoFormato::Numero;
}

}  // namespace leitor_planilha
