/*
 * A forward-only reader and an appending writer over an in-memory QString, plus padding helpers.
 * The reader keeps one position in the text. Every read advances it and none moves it back, so the
 * order of calls decides what each one returns. Words are split on spaces, tabs and line ends. The
 * numeric reads parse one word and throw EEntradaNumerica on failure. The writer ends each line
 * with CR LF.
 */
#include "sondrik/ArquivoTexto.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

namespace {

bool FimDeLinha(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool Separador(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || FimDeLinha(c);
}

[[noreturn]] void ErroNumero(const QString& palavra)
{
    throw EEntradaNumerica(QStringLiteral("Entrada numérica inválida: '%1'").arg(palavra));
}

}  // namespace

bool TLeitorTexto::Eoln() const
{
    return Eof() || FimDeLinha(m_texto[m_pos]);
}

QChar TLeitorTexto::Ler()
{
    return Eof() ? QChar() : m_texto[m_pos++];
}

// Stops at n characters or at the line end, whichever comes first: with "ab\r\n" and n = 5 it
// returns "ab" and leaves the position on the '\r'.
QString TLeitorTexto::LerCaracteres(int n)
{
    const int inicio = m_pos;
    while (m_pos - inicio < n && !Eoln())
        ++m_pos;
    return m_texto.mid(inicio, m_pos - inicio);
}

QString TLeitorTexto::LerResto()
{
    const int inicio = m_pos;
    while (!Eoln())
        ++m_pos;
    return m_texto.mid(inicio, m_pos - inicio);
}

// Skips the rest of the line and then exactly one line break, counting a CR LF pair as one. At the
// end of the text it stops without moving past it.
void TLeitorTexto::LerLinha()
{
    while (!Eoln())
        ++m_pos;
    if (Eof())
        return;
    if (m_texto[m_pos] == QLatin1Char('\r') && m_pos + 1 < m_texto.size()
        && m_texto[m_pos + 1] == QLatin1Char('\n'))
        ++m_pos;
    ++m_pos;
}

// Line ends count as separators, so the word may come from a later line. An empty result means the
// text ran out.
QString TLeitorTexto::LerPalavra()
{
    while (!Eof() && Separador(m_texto[m_pos]))
        ++m_pos;
    const int inicio = m_pos;
    while (!Eof() && !Separador(m_texto[m_pos]))
        ++m_pos;
    return m_texto.mid(inicio, m_pos - inicio);
}

int TLeitorTexto::LerInteiro()
{
    const QString palavra = LerPalavra();
    int v = 0;
    // An empty word, meaning the text ran out, is reported like a malformed one.
    if (palavra.isEmpty() || !TryStrToInt(palavra, v))
        ErroNumero(palavra);
    return v;
}

double TLeitorTexto::LerReal()
{
    const QString palavra = LerPalavra();
    double v = 0;
    if (palavra.isEmpty() || !TryStrToFloatPonto(palavra, v))
        ErroNumero(palavra);
    return v;
}

// The separators it skips stay consumed even when it returns false.
bool TLeitorTexto::RestaConteudo()
{
    while (!Eof() && Separador(m_texto[m_pos]))
        ++m_pos;
    return !Eof();
}

void TEscritorTexto::EscreverLinha(const QString& texto)
{
    m_texto += texto;
    m_texto += QLatin1String("\r\n");
}

QString AlinharEsquerda(const QString& texto, int largura)
{
    // With truncate set to false, a longer text is returned whole and never cut to the width.
    return texto.leftJustified(largura, QLatin1Char(' '), false);
}

// Pads on the left, so AlinharDireita(42, 5) gives "   42". A number wider than the field is kept
// whole.
QString AlinharDireita(long long valor, int largura)
{
    return QString::number(valor).rightJustified(largura, QLatin1Char(' '), false);
}
