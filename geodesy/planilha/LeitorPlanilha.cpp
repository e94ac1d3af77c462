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

namespace {

// Where the section that starts at `inicio` ends: at the next ';' outside
// quotes and brackets (an escaped character or the one after _ and * is no
// separator), or at the code's end.
qsizetype FimDaSecao(QStringView codigo, qsizetype inicio)
{
    bool aspas = false;
    for (qsizetype i = inicio; i < codigo.size(); ++i) {
        const QChar ch = codigo[i];
        if (aspas) {
            aspas = ch != QLatin1Char('"');
        } else if (ch == QLatin1Char('"')) {
            aspas = true;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype fim = codigo.indexOf(QLatin1Char(']'), i);
            if (fim < 0)
                return codigo.size();
            i = fim;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char(';')) {
            return i;
        }
    }
    return codigo.size();
}

// A condition in brackets ("<=100", ">-1.5", "=0", "<>5"), or none.
bool LerCondicao(QStringView dentro, char& operador, double& limite)
{
    qsizetype n = 0;
    if (dentro.startsWith(u"<=")) {
        operador = 'l';
        n = 2;
    } else if (dentro.startsWith(u">=")) {
        operador = 'g';
        n = 2;
    } else if (dentro.startsWith(u"<>")) {
        operador = 'd';
        n = 2;
    } else if (!dentro.isEmpty() && (dentro[0] == u'<' || dentro[0] == u'>' || dentro[0] == u'=')) {
        operador = char(dentro[0].unicode());
        n = 1;
    } else {
        return false;
    }
    bool ok = false;
    limite = dentro.mid(n).trimmed().toDouble(&ok);
    return ok;
}

// The kind of one section of a code, its condition, and whether it is a
// text section (it holds @).
TTipoFormato TipoDaSecao(QStringView codigo, char& operador, double& limite, bool& texto)
{
    operador = 0;
    texto = false;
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
            // Colours, locales and conditions are skipped; [h], [mm], [ss]
            // (in any case) are elapsed times.
            const qsizetype fim = codigo.indexOf(QLatin1Char(']'), i);
            if (fim < 0)
                return TTipoFormato::Numero;
            const QStringView dentro = codigo.mid(i + 1, fim - i - 1);
            const QChar primeira = dentro.isEmpty() ? QChar() : dentro[0].toLower();
            const bool decorrido =
                !dentro.isEmpty() && QStringLiteral("hms").contains(primeira) &&
                std::all_of(dentro.begin(), dentro.end(), [&](QChar c) { return c.toLower() == primeira; });
            if (decorrido)
                partes.append(char(primeira.toUpper().unicode()));
            else if (operador == 0)
                LerCondicao(dentro, operador, limite);
            i = fim;
            continue;
        }
        const char16_t c = ch.toLower().unicode();
        switch (c) {
        case u'"': aspas = true; break;
        case u'@': texto = true; break;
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

}  // namespace

bool TFormatoNumerico::TCondicao::Vale(double v) const
{
    switch (operador) {
    case '<': return v < limite;
    case '>': return v > limite;
    case '=': return v == limite;
    case 'l': return v <= limite;
    case 'g': return v >= limite;
    case 'd': return v != limite;
    default: return true;
    }
}

TTipoFormato TFormatoNumerico::Tipo(double valor) const
{
    if (m_condicoes[0].operador != 0) {
        for (int i = 0; i < m_secoes; ++i)
            if (m_condicoes[i].Vale(valor))
                return m_tipos[i];
        return TTipoFormato::Numero;  // General
    }
    if (m_secoes == 1 || (valor >= 0 && (m_secoes == 2 || valor > 0)))
        return m_tipos[0];
    return valor < 0 ? m_tipos[1] : m_tipos[2];
}

TFormatoNumerico FormatoDeData(std::uint64_t identificador, QStringView codigo)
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
    // The sections that show numbers, up to three (a text section is passed over).
    TFormatoNumerico f;
    f.m_secoes = 0;
    for (qsizetype inicio = 0, secao = 0; inicio <= codigo.size() && secao < 4 && f.m_secoes < 3; ++secao) {
        const qsizetype fim = FimDaSecao(codigo, inicio);
        char operador = 0;
        double limite = 0;
        bool texto = false;
        const TTipoFormato tipo = TipoDaSecao(codigo.mid(inicio, fim - inicio), operador, limite, texto);
        if (!texto && secao < 3) {
            f.m_tipos[f.m_secoes] = tipo;
            f.m_condicoes[f.m_secoes] = {operador, limite};
            ++f.m_secoes;
        }
        if (fim >= codigo.size())
            break;
        inicio = fim + 1;
    }
    if (f.m_secoes == 0)
        return TTipoFormato::Numero;
    for (int i = f.m_secoes; i < 3; ++i)
        f.m_tipos[i] = f.m_tipos[0];
    return f;
}

}  // namespace leitor_planilha
