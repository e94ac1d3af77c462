/*
 * These tests cover the observer pair: a TSubject keeps each observer once, in registration order,
 * and calls each with itself on AvisarObservers, while destroying either side unhooks it from the
 * other. Espiao logs its id in a shared vector and can run an action mid-notification to change
 * the subject's list.
 */
#include "halvium/Observador.h"
#include "merrowin/Excecoes.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Records every notification in a shared log and can run an action on it.
class Espiao : public IObServer {
public:
    // The log is borrowed and must outlive the spy.
    Espiao(int id, std::vector<int>* log) : m_id(id), m_log(log) {}
    void AtualizarServer(ISubject* subject) override
    {
        m_log->push_back(m_id);
        ultimo = subject;
        // The action runs inside the notification, letting tests remove or destroy observers while
        // the subject is still walking its list.
        if (acao)
            acao();
    }
    std::function<void()> acao;
    ISubject* ultimo = nullptr;

private:
    int m_id;
    std::vector<int>* m_log;
};

}  // namespace

TEST(Observador, NotifiesInRegistrationOrderWithTheSubject)
{
    std::vector<int> log;
    TSubject s;
    Espiao a(1, &log), b(2, &log), c(3, &log);
    s.AdicionarObserver(&b);
    s.AdicionarObserver(&a);
    s.AdicionarObserver(&b);  // already there: kept once
    s.AdicionarObserver(&c);
    s.AvisarObservers();
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(a.ultimo, static_cast<ISubject*>(&s));

    log.clear();
    Espiao estranho(9, &log);
    s.RemoverObserver(&estranho);  // absent: nothing changes
    s.RemoverObserver(&a);
    s.AvisarObservers();
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
}

TEST(Observador, DestroyedObserverLeavesNoDanglingEntry)
{
    std::vector<int> log;
    TSubject s1, s2;
    Espiao fica(1, &log);
    {
        Espiao vai(2, &log);
        s1.AdicionarObserver(&vai);
        s1.AdicionarObserver(&fica);
        s2.AdicionarObserver(&vai);
        EXPECT_EQ(s1.ObServers().Count(), 2);
    }
    // Destroying vai removed it from both subjects, so neither notifies a dead object.
    EXPECT_EQ(s1.ObServers().Count(), 1);
    EXPECT_EQ(s2.ObServers().Count(), 0);
    s1.AvisarObservers();
    s2.AvisarObservers();
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(Observador, DestroyedSubjectLeavesObserverUsable)
{
    std::vector<int> log;
    Espiao o(1, &log);
    {
        TSubject s;
        s.AdicionarObserver(&o);
    }
    // The observer's destructor must not reach the dead subject's list.
    auto outro = std::make_unique<TSubject>();
    outro->AdicionarObserver(&o);
    outro->AvisarObservers();
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(Observador, RemovalDuringNotification)
{
    std::vector<int> log;
    TSubject s;
    Espiao a(1, &log), b(2, &log), c(3, &log);
    auto d = std::make_unique<Espiao>(4, &log);
    s.AdicionarObserver(&a);
    s.AdicionarObserver(&b);
    s.AdicionarObserver(&c);
    s.AdicionarObserver(d.get());
    // a removes itself and c; b destroys d: neither c nor d is called.
    a.acao = [&] {
        s.RemoverObserver(&a);
        s.RemoverObserver(&c);
    };
    b.acao = [&] { d.reset(); };
    s.AvisarObservers();
    // Entries removed or destroyed during the walk are skipped before their turn, so only a and b
    // were called.
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(s.ObServers().Count(), 1);
    EXPECT_EQ(s.ObServers().First(), &b);
}

TEST(Observador, ListOperationsAndIndexErrors)
{
    std::vector<int> log;
    Espiao a(1, &log), b(2, &log), c(3, &log);
    TObServerList l;
    l.Add(&a);
    l.Add(&b);
    // Insert at 1 places c between a and b.
    l.Insert(1, &c);
    EXPECT_EQ(l.IndexOf(&c), 1);
    EXPECT_EQ(l.Last(), &b);
    EXPECT_EQ(l.Extract(&c), &c);
    EXPECT_EQ(l.Extract(&c), nullptr);
    // AtribuirObServer replaces a at index 0 with c, so a is no longer found.
    l.AtribuirObServer(0, &c);
    EXPECT_EQ(l.First(), &c);
    EXPECT_EQ(l.IndexOf(&a), -1);
    EXPECT_THROW(l.ObterObServer(2), EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
    // Two entries remain, so index 3 is past the end for Insert.
    EXPECT_THROW(l.Insert(3, &a), EListError);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 1);
}
