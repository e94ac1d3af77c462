#pragma once
// Otto (Pfafstetter) basin codes: which reaches lie upstream of a clicked
// reach, which of them lie on its main stem, and a sorted index that answers
// the upstream question without walking every reach of a layer.
//
// A code is a text of decimal digits, compared in plain character order
// (never as numbers: "772" comes after "7713"). Blanks around a stored code
// are not part of it, and a code that is empty after trimming is no code at
// all: it is never upstream of anything and nothing is upstream of it.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// The trimmed code without its trailing odd digits ("77429" -> "7742",
// "7713" -> ""). Every unit upstream of the code shares this prefix.
QString PrefixoOtto(const QString& codigo);

// True when `codigo` lies upstream of the clicked code `clicado` (the clicked
// code itself included): both trimmed, neither empty, `codigo` begins with
// the prefix of `clicado` and `codigo` >= `clicado` in character order.
bool CodigoEstaAMontante(const QString& codigo, const QString& clicado);

// True when `codigo` lies on the main stem upstream of `clicado`: it begins
// with the prefix of `clicado` and every digit after that prefix is odd.
// (Only meaningful for codes upstream of `clicado`.)
bool CodigoNoCursoPrincipal(const QString& codigo, const QString& clicado);

// Trimmed codes and their positions in a layer's object list, sorted by code
// (then position). Built once per layer content; each query costs a binary
// search plus the number of codes it returns. Codes of at most 16 decimal
// digits (every real Otto code) are held as packed numbers, one digit a
// nibble, which sort and compare in the codes' own character order; a
// single code of any other form turns the index to plain texts.
class TIndiceOtto {
public:
    void Limpar();
    void Reservar(int total);
    // Adds the code of the object at `posicao`; an empty trimmed code is not
    // indexed. Call Ordenar() after the last one.
    void Adicionar(const QString& codigo, int posicao);
    void Ordenar();
    int Total() const { return int(m_textos ? m_itens.size() : m_chaves.size()); }

    // Positions of every indexed code upstream of `clicado` (by
    // CodigoEstaAMontante), in ascending position order. Empty for an empty
    // clicked code.
    std::vector<int> Montante(const QString& clicado) const;
    // The same positions, and beside each whether its code lies on the main
    // stem of `clicado` (CodigoNoCursoPrincipal).
    void Montante(const QString& clicado, std::vector<int>& posicoes, std::vector<bool>& cursoPrincipal) const;

private:
    void PassarATextos();

    // Packed codes (the first digit in the top nibble, a digit d as d + 1,
    // zero nibbles after the last digit) and positions, while every code packs.
    std::vector<std::pair<uint64_t, int>> m_chaves;
    // Every kPassoResumo-th sorted packed code: a search reads this small
    // table first, then one block of m_chaves, and so touches few pages of
    // a large index (a click right after a large trace finds none cached).
    static constexpr size_t kPassoResumo = 256;
    std::vector<uint64_t> m_resumo;
    // The codes as texts, once one did not pack.
    std::vector<std::pair<QString, int>> m_itens;
    bool m_textos = false;
    bool m_ordenado = true;
    int m_maiorPosicao = -1;
};
