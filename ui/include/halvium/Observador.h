#pragma once
// The observer pattern: a subject keeps a list of observers and tells each of
// them when it changes.
//
// Registrations are tracked from both sides: an observer that is destroyed
// while still registered takes itself out of every list it is in, and a list
// that is destroyed forgets its observers without touching them. So no subject
// is ever left holding a dangling observer.
#include <QObject>
#include <vector>

class ISubject;
class TObServerList;

// Something told by a subject that changed.
class IObServer {
public:
    // Called by `subject` after it changed.
    virtual void AtualizarServer(ISubject* subject) = 0;

protected:
    IObServer() = default;
    // A copy is a new observer: it is registered nowhere.
    IObServer(const IObServer&) {}
    IObServer& operator=(const IObServer&) { return *this; }
    // Takes the observer out of every list that still holds it.
    virtual ~IObServer();

private:
    friend class TObServerList;
    // The lists holding this observer, one entry per registration.
    std::vector<TObServerList*> m_listas;
};

// Something that tells its observers when it changes.
class ISubject {
public:
    virtual void AvisarObservers() = 0;
    virtual void AdicionarObserver(IObServer* o) = 0;
    virtual void RemoverObserver(IObServer* o) = 0;
    virtual ~ISubject() = default;
};

// An ordered list of observers. It does not own them: removing one or
// destroying the list never frees an observer. Indices out of range raise
// EListError.
class TObServerList {
public:
    TObServerList() = default;
    TObServerList(const TObServerList&) = delete;
    TObServerList& operator=(const TObServerList&) = delete;
    ~TObServerList();

    int Count() const { return static_cast<int>(m_itens.size()); }
    int Add(IObServer* o);
    void Insert(int indice, IObServer* o);
    void Delete(int indice);
    // Removes the first entry of `o`; returns its former index or -1.
    int Remove(IObServer* o);
    // Removes the first entry of `o` and returns it (nullptr when absent).
    IObServer* Extract(IObServer* o);
    int IndexOf(const IObServer* o) const;
    IObServer* First() const;
    IObServer* Last() const;
    IObServer* ObterObServer(int indice) const;
    void AtribuirObServer(int indice, IObServer* o);
    void Clear();

    IObServer* operator[](int indice) const { return ObterObServer(indice); }

private:
    void Ligar(IObServer* o);
    void Desligar(IObServer* o);
    void VerificarIndice(int indice) const;

    std::vector<IObServer*> m_itens;
};

// A subject with its own observer list.
class TSubject : public QObject, public ISubject {
    Q_OBJECT
public:
    explicit TSubject(QObject* dono = nullptr);
    // Empties the list without touching the observers.
    ~TSubject() override;

    // Calls AtualizarServer of every registered observer, in order of
    // registration. It walks the observers present when it starts, skipping any
    // that was removed (or destroyed) meanwhile, so an observer may unregister
    // itself or others while being notified.
    void AvisarObservers() override;
    // Appends `o` unless it is already registered (same pointer).
    void AdicionarObserver(IObServer* o) override;
    // Takes `o` out of the list; nothing happens when it is absent.
    void RemoverObserver(IObServer* o) override;

    const TObServerList& ObServers() const { return m_observers; }

private:
    TObServerList m_observers;
};
