#include "torvelin/Otto.h"

#include <algorithm>
#include <bit>

namespace {

bool DigitoImpar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'1' || u == u'3' || u == u'5' || u == u'7' || u == u'9';
}

QString SemImparesFinais(QString t)
{
    while (!t.isEmpty() && DigitoImpar(t.back()))
        t.chop(1);
    return t;
}

// A code of 1 to 16 decimal digits as a number whose nibbles are the digits
// plus one, the first digit on top, zeros after the last: numbers compare as
// the texts do in character order, and a prefix is a mask of top nibbles.
// False for any other text (the empty text packs as 0).
bool Empacotar(QStringView codigo, uint64_t& chave)
{
    if (codigo.size() > 16)
        return false;
    uint64_t r = 0;
    int deslocamento = 60;
    for (const QChar c : codigo) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return false;
        r |= uint64_t(u - u'0' + 1) << deslocamento;
        deslocamento -= 4;
    }
    chave = r;
    return true;
}

QString Desempacotar(uint64_t chave)
{
    QString r;
    for (int deslocamento = 60; deslocamento >= 0; deslocamento -= 4) {
        const unsigned n = unsigned(chave >> deslocamento) & 0xF;
        if (n == 0)
            break;
        r.append(QChar(char16_t(u'0' + n - 1)));
    }
    return r;
}

// The packed code against a text, in character order (as QString::compare).
int CompararChave(uint64_t chave, QStringView texto)
{
    const qsizetype n = texto.size();
    for (int i = 0; i < 16; ++i) {
        const unsigned nibble = unsigned(chave >> (60 - 4 * i)) & 0xF;
        if (nibble == 0)
            return i < n ? -1 : 0;
        if (i >= n)
            return 1;
        const char16_t a = char16_t(u'0' + nibble - 1), b = texto[i].unicode();
        if (a != b)
            return a < b ? -1 : 1;
    }
    return n > 16 ? -1 : 0;
}

} // namespace

QString PrefixoOtto(const QString& codigo)
{
    return SemImparesFinais(codigo.trimmed());
}

bool CodigoEstaAMontante(const QString& codigo, const QString& clicado)
{
    const QString c = codigo.trimmed();
    const QString k = clicado.trimmed();
    if (c.isEmpty() || k.isEmpty())
        return false;
    return c.startsWith(SemImparesFinais(k)) && QString::compare(c, k) >= 0;
}

bool CodigoNoCursoPrincipal(const QString& codigo, const QString& clicado)
{
    const QString c = codigo.trimmed();
    const QString p = PrefixoOtto(clicado);
    if (c.isEmpty() || clicado.trimmed().isEmpty() || !c.startsWith(p))
        return false;
    for (qsizetype i = p.size(); i < c.size(); ++i)
        if (!DigitoImpar(c[i]))
            return false;
    return true;
}

void TIndiceOtto::Limpar()
{
    m_chaves.clear();
    m_resumo.clear();
    m_itens.clear();
    m_textos = false;
    m_ordenado = true;
    m_maiorPosicao = -1;
}

void TIndiceOtto::Reservar(int total)
{
    if (m_textos)
        m_itens.reserve(size_t(std::max(total, 0)));
    else
        m_chaves.reserve(size_t(std::max(total, 0)));
}

void TIndiceOtto::PassarATextos()
{
    m_itens.reserve(std::max(m_chaves.capacity(), m_chaves.size() + 1));
    for (const auto& [chave, posicao] : m_chaves)
        m_itens.emplace_back(Desempacotar(chave), posicao);
    m_chaves.clear();
    m_chaves.shrink_to_fit();
    m_textos = true;
}

void TIndiceOtto::Adicionar(const QString& codigo, int posicao)
{
    const QStringView c = QStringView(codigo).trimmed();
    if (c.isEmpty())
        return;
    m_maiorPosicao = std::max(m_maiorPosicao, posicao);
    m_ordenado = false;
    uint64_t chave = 0;
    if (!m_textos && Empacotar(c, chave)) {
        m_chaves.emplace_back(chave, posicao);
        return;
    }
    if (!m_textos)
        PassarATextos();
    m_itens.emplace_back(c.toString(), posicao);
}

void TIndiceOtto::Ordenar()
{
    if (m_textos)
        std::sort(m_itens.begin(), m_itens.end(), [](const auto& a, const auto& b) {
            const int c = QString::compare(a.first, b.first);
            return c < 0 || (c == 0 && a.second < b.second);
        });
    else
        std::sort(m_chaves.begin(), m_chaves.end());
    m_resumo.clear();
    if (!m_textos) {
        m_resumo.reserve(m_chaves.size() / kPassoResumo + 1);
        for (size_t i = 0; i < m_chaves.size(); i += kPassoResumo)
            m_resumo.push_back(m_chaves[i].first);
    }
    m_ordenado = true;
}

std::vector<int> TIndiceOtto::Montante(const QString& clicado) const
{
    std::vector<int> r;
    std::vector<bool> curso;
    Montante(clicado, r, curso);
    return r;
}

void TIndiceOtto::Montante(const QString& clicado, std::vector<int>& posicoes, std::vector<bool>& cursoPrincipal) const
{
    posicoes.clear();
    cursoPrincipal.clear();
    const QString k = clicado.trimmed();
    if (k.isEmpty())
        return;
    const QString p = SemImparesFinais(k);
    std::vector<std::pair<int, bool>> achados;
    if (m_textos) {
        auto naPrincipal = [&](const QString& c) { return CodigoNoCursoPrincipal(c, k); };
        if (!m_ordenado) {
            // Not sorted since the last addition: plain scan.
            for (const auto& item : m_itens)
                if (item.first.startsWith(p) && QString::compare(item.first, k) >= 0)
                    achados.emplace_back(item.second, naPrincipal(item.first));
        } else {
            // Codes that begin with p are one block of the sorted list, and k
            // itself begins with p: the answer runs from the first code >= k
            // to the end of that block.
            auto it = std::lower_bound(m_itens.begin(), m_itens.end(), k, [](const auto& item, const QString& chave) {
                return QString::compare(item.first, chave) < 0;
            });
            for (; it != m_itens.end() && it->first.startsWith(p); ++it)
                achados.emplace_back(it->second, naPrincipal(it->first));
        }
    } else {
        uint64_t chaveP = 0;
        if (!Empacotar(p, chaveP))
            return;  // a prefix that does not pack begins no packed code
        const int digitosP = int(p.size());
        const uint64_t mascara = digitosP == 0 ? 0 : ~uint64_t(0) << (64 - 4 * digitosP);
        // Every nibble after the prefix is a digit + 1 or the zero end mark:
        // an odd digit is an even nibble.
        auto naPrincipal = [digitosP](uint64_t chave) {
            for (int i = digitosP; i < 16; ++i) {
                const unsigned n = unsigned(chave >> (60 - 4 * i)) & 0xF;
                if (n == 0)
                    break;
                if (n & 1)
                    return false;
            }
            return true;
        };
        auto bloco = [&](uint64_t chave) { return (chave & mascara) == chaveP; };
        auto naoAntes = [&](uint64_t chave) { return CompararChave(chave, k) >= 0; };
        if (!m_ordenado) {
            for (const auto& [chave, posicao] : m_chaves)
                if (bloco(chave) && naoAntes(chave))
                    achados.emplace_back(posicao, naPrincipal(chave));
        } else {
            // The summary's first code not before k, at block s, bounds the
            // answer: every code up to block s - 1's first is before k, and
            // block s's first is not.
            const auto s = size_t(std::lower_bound(m_resumo.begin(), m_resumo.end(), k,
                                                   [](uint64_t chave, const QString& c) {
                                                       return CompararChave(chave, c) < 0;
                                                   })
                                  - m_resumo.begin());
            const size_t de = s == 0 ? 0 : (s - 1) * kPassoResumo + 1;
            const size_t ate = std::min(m_chaves.size(), s * kPassoResumo);
            auto it = std::lower_bound(m_chaves.begin() + std::ptrdiff_t(de), m_chaves.begin() + std::ptrdiff_t(ate), k,
                                       [](const auto& item, const QString& chave) {
                                           return CompararChave(item.first, chave) < 0;
                                       });
            for (; it != m_chaves.end() && bloco(it->first); ++it)
                achados.emplace_back(it->second, naPrincipal(it->first));
        }
    }
    // Ascending positions: a sort for a few, one pass over a bitmap of every
    // position for many.
    const size_t n = achados.size();
    if (n < size_t(m_maiorPosicao + 1) / 64 + 16) {
        std::sort(achados.begin(), achados.end());
        posicoes.reserve(n);
        cursoPrincipal.reserve(n);
        for (const auto& [posicao, principal] : achados) {
            posicoes.push_back(posicao);
            cursoPrincipal.push_back(principal);
        }
        return;
    }
    // Two bits a position: indexed, and on the main stem. A position indexed
    // twice (which Adicionar does not stop) keeps both entries, through the sort.
    const size_t palavras = size_t(m_maiorPosicao) / 64 + 1;
    std::vector<uint64_t> presente(palavras, 0), principal(palavras, 0);
    bool repetido = false;
    for (const auto& [posicao, naPrincipal] : achados) {
        if (posicao < 0) {
            repetido = true;
            break;
        }
        const uint64_t bit = uint64_t(1) << (posicao & 63);
        uint64_t& palavra = presente[size_t(posicao) >> 6];
        repetido |= (palavra & bit) != 0;
        palavra |= bit;
        if (naPrincipal)
            principal[size_t(posicao) >> 6] |= bit;
    }
    if (repetido) {
        std::sort(achados.begin(), achados.end());
        for (const auto& [posicao, naPrincipal] : achados) {
            posicoes.push_back(posicao);
            cursoPrincipal.push_back(naPrincipal);
        }
        return;
    }
    posicoes.reserve(n);
    cursoPrincipal.reserve(n);
    for (size_t w = 0; w < palavras; ++w)
        for (uint64_t bits = presente[w]; bits != 0; bits &= bits - 1) {
            const int b = std::countr_zero(bits);
            posicoes.push_back(int(w * 64) + b);
            cursoPrincipal.push_back(((principal[w] >> b) & 1) != 0);
        }
}
