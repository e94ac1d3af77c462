#pragma once
// Attribute lists (name=value lines) that map objects, tree nodes and query
// results carry, and filter rules that test them.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// An ordered list of attributes kept as lines "name=value". Names are compared
// without regard to case; the first "=" of a line ends the name, so a value
// may hold "=" but a name may not. Lookups by name find the first line.
class TInformacoes {
public:
    TInformacoes() = default;

    void Assign(const TInformacoes& origem);

    // Trims the name. An existing name gets the value (an empty value
    // deletes its line); a new one is appended (posicao -1) or inserted at
    // posicao. Throws EListError for a position outside 0..total.
    void Adicionar(const QString& nome, const QString& valor, int posicao = -1);
    // Merges every line through Adicionar(name, value, -1), in order. Does
    // nothing when given this list's own lines.
    void Atualizar(const QStringList& linhas);

    // Index-based operations throw EListError for an index out of range.
    void AtribuirNomeCampo(int indice, const QString& nome);
    QString ObterNomeCampo(int indice) const;
    void AtribuirValorCampo(int indice, const QString& valor);
    QString ObterValorCampo(int indice) const;
    void AtribuirValorCampoPorNome(const QString& nome, const QString& valor);
    QString ObterValorCampoPorNome(const QString& nome) const;  // "" when absent
    int ObterIndiceCampo(const QString& nome) const;             // -1 when absent
    int ObterTotal() const { return int(m_linhas.size()); }
    void Remover(int indice);
    void Limpar() { m_linhas.clear(); }

    // The lines themselves (shared with a tree node bound to the object).
    QStringList& Lista() { return m_linhas; }
    const QStringList& Lista() const { return m_linhas; }

    // Name=value helpers on any list of lines: the name of a line without
    // "=" is empty; lookups ignore case.
    static QString NomeDaLinha(const QString& linha);
    static QString ValorDaLinha(const QString& linha);
    static int IndiceDoNome(const QStringList& linhas, const QString& nome);
    // Sets the value of the first line named `nome`: a non-empty value
    // replaces it (keeping the stored name) or appends nome=valor; an empty
    // value deletes that line.
    static void AtribuirValor(QStringList& linhas, const QString& nome, const QString& valor);

private:
    void VerificarIndice(int indice) const;
    QStringList m_linhas;
};

enum TTipoCampo : uint8_t { tcString, tcInteiro, tcReal, tcDataHora };

enum TOperadoresRelacionais : uint8_t {
    oprIgualdade,
    oprDiferente,
    oprMaior,
    oprMaiorIgual,
    oprMenor,
    oprMenorIgual,
    oprPrefixo,
    oprSufixo,
    oprNoTexto
};

// Captions of the operators, in the order of TOperadoresRelacionais.
extern const QString STR_OPERADOR_RELACIONAL[9];

enum TRegraComparacao : uint8_t { fgTodos, fgPeloMenosUm };

// One rule: the attribute named Campo compared with Valor by Operador,
// after converting both texts to Tipo.
class TItemComparacao {
public:
    QString Campo;
    TTipoCampo Tipo = tcString;
    TOperadoresRelacionais Operador = oprIgualdade;
    QString Valor;

    // `valor` compared with Valor. A text that does not convert to Tipo
    // makes the rule false; the text operators are false for numbers and
    // dates; an empty operand or value never satisfies Prefixo, Sufixo or
    // No Texto.
    bool Avalia(const QString& valor) const;
};

// An owning list of rules plus the way they combine.
class TComparacao {
public:
    TRegraComparacao Regra = fgTodos;

    int Count() const { return int(m_itens.size()); }
    // The list takes ownership of the rules it is given.
    int Add(TItemComparacao* regra);
    void Insert(int indice, TItemComparacao* regra);
    // Frees the rule; returns its former index, -1 when absent.
    int Remove(TItemComparacao* regra);
    // Takes out, without freeing, the rule registered for the same field as
    // `regra` and returns it (the caller owns it). Throws EListError when
    // that field has no rule.
    TItemComparacao* Extract(TItemComparacao* regra);
    // Replaces (and frees) the rule at indice.
    void Atribuir(int indice, TItemComparacao* regra);
    TItemComparacao* Obter(int indice) const;
    TItemComparacao* First() const;
    TItemComparacao* Last() const;
    void Clear() { m_itens.clear(); }
    // Index of the first rule of that field (case ignored), -1 when none.
    int IndexOf(const QString& campo) const;

    // True when no rule has that field; else the first such rule's result.
    bool Avalia(const QString& campo, const QString& valor) const;
    // A list of name=value lines against the rule set (see Regra).
    bool Avalia(const QStringList& linhas) const;

private:
    void VerificarIndice(int indice) const;
    std::vector<std::unique_ptr<TItemComparacao>> m_itens;
};
