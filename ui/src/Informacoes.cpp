/*
 * Keeps a list of "name=value" lines whose names match without case, and evaluates rules against
 * such lines. TInformacoes reads, sets, inserts and removes entries by index or name through
 * static helpers that split a line at its first '='; setting an empty value removes the line.
 * TComparacao owns a list of TItemComparacao rules, one per field, each comparing a value as text,
 * integer, real or date-time. The whole list is then evaluated against a set of lines, either
 * needing one line to pass or needing every rule to pass.
 */
#include "halvium/Informacoes.h"

#include "merrowin/DataHora.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <cmath>

const QString STR_OPERADOR_RELACIONAL[9] = {
    QStringLiteral("="),       QStringLiteral("Diferente"), QStringLiteral(">"),
    QStringLiteral(">="),      QStringLiteral("<"),         QStringLiteral("<="),
    QStringLiteral("Prefixo"), QStringLiteral("Sufixo"),    QStringLiteral("No Texto")};

namespace {

EListError ErroIndice(int indice)
{
    return EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(indice));
}

bool MesmoNome(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Shared by the integer, real and date-time comparisons, and by the text ordering tests, where v
// is a compare result and r is 0.
template <typename T>
bool CompararOrdem(const T& v, const T& r, TOperadoresRelacionais op)
{
    switch (op) {
    case oprIgualdade: return v == r;
    case oprDiferente: return v != r;
    case oprMaior: return v > r;
    case oprMaiorIgual: return v >= r;
    case oprMenor: return v < r;
    case oprMenorIgual: return v <= r;
    default: return false;  // the text operators do not apply to numbers
    }
}

}  // namespace

// ---------------------------------------------------------------- TInformacoes

QString TInformacoes::NomeDaLinha(const QString& linha)
{
    // The split is at the first '=', so "a=b=c" gives the name "a" and the value "b=c"; a line
    // without '=' gives an empty name and an empty value.
    const qsizetype p = linha.indexOf(u'=');
    return p < 0 ? QString() : linha.left(p);
}

QString TInformacoes::ValorDaLinha(const QString& linha)
{
    const qsizetype p = linha.indexOf(u'=');
    return p < 0 ? QString() : linha.mid(p + 1);
}

// The first matching line wins, and lines without '=' never match.
int TInformacoes::IndiceDoNome(const QStringList& linhas, const QString& nome)
{
    // The names are compared where they stand in the lines: a lookup (the
    // tracer makes millions) copies no text.
    for (int i = 0; i < linhas.size(); ++i) {
        const QString& linha = linhas[i];
        const qsizetype p = linha.indexOf(u'=');
        if (p >= 0 && QStringView(linha).left(p).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TInformacoes::AtribuirValor(QStringList& linhas, const QString& nome, const QString& valor)
{
    const int i = IndiceDoNome(linhas, nome);
    // An existing line keeps its own spelling of the name: with "Cor=1", setting "COR" to "2"
    // gives "Cor=2". An empty value removes the line, or does nothing if the name is absent.
    if (!valor.isEmpty()) {
        if (i < 0)
            linhas.append(nome + u'=' + valor);
        else
            linhas[i] = NomeDaLinha(linhas[i]) + u'=' + valor;
    } else if (i >= 0) {
        linhas.removeAt(i);
    }
}

void TInformacoes::VerificarIndice(int indice) const
{
    if (indice < 0 || indice >= m_linhas.size())
        throw ErroIndice(indice);
}

void TInformacoes::Assign(const TInformacoes& origem)
{
    if (&origem != this)
        m_linhas = origem.m_linhas;
}

void TInformacoes::Adicionar(const QString& nome, const QString& valor, int posicao)
{
    // Only the name is trimmed. An existing name has its value replaced where it stands and
    // posicao is ignored, so an empty value removes that line.
    const QString n = nome.trimmed();
    if (IndiceDoNome(m_linhas, n) >= 0) {
        AtribuirValor(m_linhas, n, valor);
        return;
    }
    const QString linha = n + u'=' + valor;
    // -1 appends; a position equal to the count also appends, and any other position outside
    // 0..count throws.
    if (posicao == -1) {
        m_linhas.append(linha);
    } else {
        if (posicao < 0 || posicao > m_linhas.size())
            throw ErroIndice(posicao);
        m_linhas.insert(posicao, linha);
    }
}

void TInformacoes::Atualizar(const QStringList& linhas)
{
    // Merging a list into itself is skipped.
    if (&linhas == &m_linhas)
        return;
    // Each line goes through Adicionar, so a name already present, or repeated later in the list,
    // overwrites the earlier value.
    for (const QString& linha : linhas)
        Adicionar(NomeDaLinha(linha), ValorDaLinha(linha), -1);
}

void TInformacoes::AtribuirNomeCampo(int indice, const QString& nome)
{
    VerificarIndice(indice);
    // No duplicate check is made, so renaming to a name already present leaves lookups by name
    // finding the first of the two lines.
    m_linhas[indice] = nome + u'=' + ValorDaLinha(m_linhas[indice]);
}

QString TInformacoes::ObterNomeCampo(int indice) const
{
    VerificarIndice(indice);
    return NomeDaLinha(m_linhas[indice]);
}

void TInformacoes::AtribuirValorCampo(int indice, const QString& valor)
{
    VerificarIndice(indice);
    // This goes by name, so it acts on the first line with that name, and an empty value removes
    // that line.
    AtribuirValor(m_linhas, NomeDaLinha(m_linhas[indice]), valor);
}

QString TInformacoes::ObterValorCampo(int indice) const
{
    VerificarIndice(indice);
    // This also goes by name, so with repeated names it returns the first line's value.
    return ObterValorCampoPorNome(NomeDaLinha(m_linhas[indice]));
}

void TInformacoes::AtribuirValorCampoPorNome(const QString& nome, const QString& valor)
{
    AtribuirValor(m_linhas, nome, valor);
}

QString TInformacoes::ObterValorCampoPorNome(const QString& nome) const
{
    const int i = IndiceDoNome(m_linhas, nome);
    return i < 0 ? QString() : ValorDaLinha(m_linhas[i]);
}

int TInformacoes::ObterIndiceCampo(const QString& nome) const
{
    return IndiceDoNome(m_linhas, nome);
}

void TInformacoes::Remover(int indice)
{
    VerificarIndice(indice);
    m_linhas.removeAt(indice);
}

// ------------------------------------------------------------- TItemComparacao

bool TItemComparacao::Avalia(const QString& valor) const
{
    switch (Tipo) {
    case tcString: {
        const QString v = valor.toLower();
        const QString r = Valor.toLower();
        // An empty pattern is found nowhere, so the three text tests fail.
        const qsizetype pos = r.isEmpty() ? -1 : v.indexOf(r);
        switch (Operador) {
        case oprPrefixo: return pos == 0;
        case oprSufixo:
            // Only the first occurrence counts; a pattern longer than the
            // value is never its suffix.
            return pos >= 0 && pos == v.size() - r.size();
        case oprNoTexto: return pos >= 0;
        default: {
            // The ordering operators compare the original texts without case.
            const int c = QString::compare(valor, Valor, Qt::CaseInsensitive);
            return CompararOrdem(c, 0, Operador);
        }
        }
    }
    case tcInteiro: {
        int v = 0, r = 0;
        // If either side fails to parse, the rule fails.
        if (!TryStrToInt(valor, v) || !TryStrToInt(Valor, r))
            return false;
        return CompararOrdem(v, r, Operador);
    }
    case tcReal: {
        long double v = 0, r = 0;
        if (!TryStrToFloat(valor, v) || !TryStrToFloat(Valor, r))
            return false;
        return CompararOrdem(v, r, Operador);
    }
    case tcDataHora: {
        TDateTime v = 0, r = 0;
        if (!TryStrToDateTime(valor, v) || !TryStrToDateTime(Valor, r))
            return false;
        return CompararOrdem(v, r, Operador);
    }
    }
    // A Tipo outside the four handled cases passes.
    return true;
}

// ----------------------------------------------------------------- TComparacao

void TComparacao::VerificarIndice(int indice) const
{
    if (indice < 0 || indice >= int(m_itens.size()))
        throw ErroIndice(indice);
}

int TComparacao::Add(TItemComparacao* regra)
{
    // Takes ownership of the rule and returns its new index.
    m_itens.emplace_back(regra);
    return int(m_itens.size()) - 1;
}

void TComparacao::Insert(int indice, TItemComparacao* regra)
{
    // Ownership is taken before the range check, so the rule is deleted if the index throws.
    std::unique_ptr<TItemComparacao> dono(regra);
    if (indice < 0 || indice > int(m_itens.size()))
        throw ErroIndice(indice);
    m_itens.insert(m_itens.begin() + indice, std::move(dono));
}

// Matches by pointer, deletes the item, and returns its former index or -1.
int TComparacao::Remove(TItemComparacao* regra)
{
    for (size_t i = 0; i < m_itens.size(); ++i) {
        if (m_itens[i].get() == regra) {
            m_itens.erase(m_itens.begin() + i);
            return int(i);
        }
    }
    return -1;
}

TItemComparacao* TComparacao::Extract(TItemComparacao* regra)
{
    // The item is found by its Campo, without case, and the first such item is released to the
    // caller, who then owns it. A null rule or an unknown field throws with index -1.
    const int i = regra ? IndexOf(regra->Campo) : -1;
    if (i < 0)
        throw ErroIndice(i);
    TItemComparacao* item = m_itens[i].release();
    m_itens.erase(m_itens.begin() + i);
    return item;
}

void TComparacao::Atribuir(int indice, TItemComparacao* regra)
{
    std::unique_ptr<TItemComparacao> dono(regra);
    VerificarIndice(indice);
    // When the same pointer is assigned again, it is released from the temporary owner so it is
    // not deleted.
    if (m_itens[indice].get() != regra)
        m_itens[indice] = std::move(dono);
    else
        dono.release();
}

TItemComparacao* TComparacao::Obter(int indice) const
{
    VerificarIndice(indice);
    return m_itens[indice].get();
}

TItemComparacao* TComparacao::First() const
{
    return Obter(0);
}

TItemComparacao* TComparacao::Last() const
{
    // On an empty list this asks for index -1 and throws.
    return Obter(Count() - 1);
}

int TComparacao::IndexOf(const QString& campo) const
{
    for (size_t i = 0; i < m_itens.size(); ++i) {
        if (m_itens[i] && MesmoNome(m_itens[i]->Campo, campo))
            return int(i);
    }
    return -1;
}

bool TComparacao::Avalia(const QString& campo, const QString& valor) const
{
    const int i = IndexOf(campo);
    // A field with no rule passes.
    return i < 0 || m_itens[i]->Avalia(valor);
}

bool TComparacao::Avalia(const QStringList& linhas) const
{
    // Any line whose field has no rule, or whose rule passes, makes the result true; an empty list
    // of lines gives false.
    if (Regra == fgPeloMenosUm) {
        for (const QString& linha : linhas) {
            if (Avalia(TInformacoes::NomeDaLinha(linha), TInformacoes::ValorDaLinha(linha)))
                return true;
        }
        return false;
    }
    // Otherwise each rule's field must be present in the lines and pass, so a missing field fails;
    // no rules means true.
    for (const auto& item : m_itens) {
        if (!item)
            continue;
        const int i = TInformacoes::IndiceDoNome(linhas, item->Campo);
        if (i < 0 || !Avalia(item->Campo, TInformacoes::ValorDaLinha(linhas[i])))
            return false;
    }
    return true;
}
