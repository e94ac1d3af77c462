#include "torvelin/Otto.h"

#include <algorithm>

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
    m_itens.clear();
    m_ordenado = true;
}

void TIndiceOtto::Reservar(int total)
{
    m_itens.reserve(size_t(std::max(total, 0)));
}

void TIndiceOtto::Adicionar(const QString& codigo, int posicao)
{
    QString c = codigo.trimmed();
    if (c.isEmpty())
        return;
    m_itens.emplace_back(std::move(c), posicao);
    m_ordenado = false;
}

void TIndiceOtto::Ordenar()
{
    std::sort(m_itens.begin(), m_itens.end(), [](const auto& a, const auto& b) {
        const int c = QString::compare(a.first, b.first);
        return c < 0 || (c == 0 && a.second < b.second);
    });
    m_ordenado = true;
}

std::vector<int> TIndiceOtto::Montante(const QString& clicado) const
{
    std::vector<int> r;
    const QString k = clicado.trimmed();
    if (k.isEmpty())
        return r;
    const QString p = SemImparesFinais(k);
    if (!m_ordenado) {
        // Not sorted since the last addition: plain scan.
        for (const auto& item : m_itens)
            if (item.first.startsWith(p) && QString::compare(item.first, k) >= 0)
                r.push_back(item.second);
        std::sort(r.begin(), r.end());
        return r;
    }
    // Codes that begin with p are one block of the sorted list, and k itself
    // begins with p: the answer runs from the first code >= k to the end of
    // that block.
    auto it = std::lower_bound(m_itens.begin(), m_itens.end(), k, [](const auto& item, const QString& chave) {
        return QString::compare(item.first, chave) < 0;
    });
    for (; it != m_itens.end() && it->first.startsWith(p); ++it)
        r.push_back(it->second);
    std::sort(r.begin(), r.end());
    return r;
}
