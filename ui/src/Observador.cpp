/*
 * TObServerList holds observer pointers in order and records itself in the observer's m_listas for
 * each non-null entry, so every registration is tracked on both sides. An IObServer being
 * destroyed uses that record to leave every list still holding it, and a list being destroyed
 * unlinks all its entries. TSubject keeps one such list and calls AtualizarServer on each observer
 * still registered at notification time.
 */
#include "halvium/Observador.h"
#include "merrowin/Excecoes.h"

#include <algorithm>

IObServer::~IObServer()
{
    // Each list removes its entries of this observer, which also empties
    // m_listas one registration at a time.
    while (!m_listas.empty()) {
        TObServerList* lista = m_listas.back();
        // Remove returns -1 once no entry is left, so duplicate entries of this observer are all
        // removed.
        while (lista->Remove(this) >= 0) {
        }
        // Drops any record of lista still left, so the outer loop always shrinks.
        std::erase(m_listas, lista);
    }
}

TObServerList::~TObServerList()
{
    Clear();
}

// Null entries are stored but not tracked. An observer added twice is recorded twice, once per
// entry.
void TObServerList::Ligar(IObServer* o)
{
    if (o)
        o->m_listas.push_back(this);
}

// Only one record is removed, matching the one entry just taken out.
void TObServerList::Desligar(IObServer* o)
{
    if (!o)
        return;
    auto it = std::find(o->m_listas.begin(), o->m_listas.end(), this);
    if (it != o->m_listas.end())
        o->m_listas.erase(it);
}

void TObServerList::VerificarIndice(int indice) const
{
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

int TObServerList::Add(IObServer* o)
{
    m_itens.push_back(o);
    Ligar(o);
    return Count() - 1;
}

void TObServerList::Insert(int indice, IObServer* o)
{
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    m_itens.insert(m_itens.begin() + indice, o);
    Ligar(o);
}

void TObServerList::Delete(int indice)
{
    VerificarIndice(indice);
    IObServer* o = m_itens[indice];
    m_itens.erase(m_itens.begin() + indice);
    Desligar(o);
}

int TObServerList::Remove(IObServer* o)
{
    const int i = IndexOf(o);
    if (i >= 0)
        Delete(i);
    return i;
}

IObServer* TObServerList::Extract(IObServer* o)
{
    return Remove(o) >= 0 ? o : nullptr;
}

int TObServerList::IndexOf(const IObServer* o) const
{
    auto it = std::find(m_itens.begin(), m_itens.end(), o);
    return it == m_itens.end() ? -1 : static_cast<int>(it - m_itens.begin());
}

IObServer* TObServerList::First() const
{
    return ObterObServer(0);
}

IObServer* TObServerList::Last() const
{
    return ObterObServer(Count() - 1);
}

IObServer* TObServerList::ObterObServer(int indice) const
{
    VerificarIndice(indice);
    return m_itens[indice];
}

// The old observer is unlinked before the new one is linked, keeping one record per entry.
void TObServerList::AtribuirObServer(int indice, IObServer* o)
{
    VerificarIndice(indice);
    Desligar(m_itens[indice]);
    m_itens[indice] = o;
    Ligar(o);
}

void TObServerList::Clear()
{
    while (!m_itens.empty()) {
        IObServer* o = m_itens.back();
        m_itens.pop_back();
        Desligar(o);
    }
}

TSubject::TSubject(QObject* dono) : QObject(dono) {}

TSubject::~TSubject() = default;

// A copy is taken so that observers adding or removing observers during the walk don't disturb it.
void TSubject::AvisarObservers()
{
    const TObServerList& lista = m_observers;
    std::vector<IObServer*> instantaneo;
    instantaneo.reserve(lista.Count());
    for (int i = 0; i < lista.Count(); ++i)
        instantaneo.push_back(lista.ObterObServer(i));
    for (IObServer* o : instantaneo) {
        // Skip observers removed or destroyed by an earlier one.
        if (o && m_observers.IndexOf(o) >= 0)
            o->AtualizarServer(this);
    }
}

// Null and duplicates are ignored, so each observer is notified once per call.
void TSubject::AdicionarObserver(IObServer* o)
{
    if (o && m_observers.IndexOf(o) < 0)
        m_observers.Add(o);
}

void TSubject::RemoverObserver(IObServer* o)
{
    m_observers.Remove(o);
}
