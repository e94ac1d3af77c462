#pragma once
// An owning list of objects handed over by pointer: the list frees what it
// holds. List operations do not raise OnChange; whoever changes the list
// calls DoChange to tell its listeners. An index outside the list throws
// EListError.
#include "merrowin/Excecoes.h"

#include <functional>
#include <memory>
#include <vector>

template <class T>
class TListaDona {
public:
    TListaDona() = default;
    TListaDona(const TListaDona&) = delete;
    TListaDona& operator=(const TListaDona&) = delete;
    virtual ~TListaDona() = default;

    std::function<void()> OnChange;
    virtual void DoChange()
    {
        if (OnChange)
            OnChange();
    }

    int Count() const { return static_cast<int>(m_itens.size()); }
    // The list takes ownership of added and inserted objects.
    int Add(T* x)
    {
        m_itens.emplace_back(x);
        return Count() - 1;
    }
    void Insert(int indice, T* x)
    {
        std::unique_ptr<T> dono(x);
        if (indice < 0 || indice > Count())
            ErroIndiceLista(indice);
        m_itens.insert(m_itens.begin() + indice, std::move(dono));
    }
    // Takes `x` out without freeing it; nullptr when absent.
    T* Extract(T* x)
    {
        const int i = IndexOf(x);
        if (i < 0)
            return nullptr;
        T* r = m_itens[size_t(i)].release();
        m_itens.erase(m_itens.begin() + i);
        return r;
    }
    // Frees `x`; returns its former index or -1.
    int Remove(T* x)
    {
        const int i = IndexOf(x);
        if (i >= 0)
            Delete(i);
        return i;
    }
    void Delete(int indice)
    {
        VerificarIndice(indice);
        m_itens.erase(m_itens.begin() + indice);
    }
    int IndexOf(const T* x) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_itens[size_t(i)].get() == x)
                return i;
        return -1;
    }
    T* First() const { return Obter(0); }
    T* Last() const { return Obter(Count() - 1); }
    T* Obter(int indice) const
    {
        VerificarIndice(indice);
        return m_itens[size_t(indice)].get();
    }
    // Frees the object at the index and puts `x` in its place (nothing when
    // `x` is already there).
    void Atribuir(int indice, T* x)
    {
        std::unique_ptr<T> dono(x);
        VerificarIndice(indice);
        if (m_itens[size_t(indice)].get() == x) {
            dono.release();
            return;
        }
        m_itens[size_t(indice)] = std::move(dono);
    }
    void Clear() { m_itens.clear(); }
    T* operator[](int indice) const { return Obter(indice); }

protected:
    void VerificarIndice(int indice) const
    {
        if (indice < 0 || indice >= Count())
            ErroIndiceLista(indice);
    }
    std::vector<std::unique_ptr<T>> m_itens;
};
