// Object model of the map: position lists, objects and their dependants,
// object lists with the file-handler registry, layers.
#include "telvarn/GISBase.h"
#include "telvarn/GISProjecao.h"

#include "halvium/TabelaDeCores.h"
#include "sondrik/TabelaDeSimbolos.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// A minimal concrete object that counts its live instances.
class TObjetoBase : public TGISObjeto {
public:
    static int vivos;
    TObjetoBase() { ++vivos; }
    // Sets the area that Area() reports, so the validity and limits tests can choose it.
    explicit TObjetoBase(const TGISRet& area) : m_area(area) { ++vivos; }
    ~TObjetoBase() override { --vivos; }
    // Criar builds a fresh default instance, which also counts as live.
    TGISObjeto* Criar() const override { return new TObjetoBase; }
    // The colour lives only in the pen, so ObterCor reads back whatever AtualizarCores or a
    // layer's AtribuirCor stored through this method.
    void AtribuirCor(TColor cor) override { Pen.Cor = cor; }
    TColor ObterCor() const override { return Pen.Cor; }
    bool ConfiguracaoPadrao(const TGISProjecao&, const TPoint&) override { return true; }
    void Desenhar(QPainter&, const TGISProjecao&, bool) override {}
    bool Pertence(const TGISProjecao&, const TPoint&) const override { return false; }
    TGISRet Area() const override { return m_area; }
    // Left public so a test can swap a valid area for an inverted one after construction.
    TGISRet m_area = GISRet(0, 0, 0, 0);
};
// Count of live instances: each constructor raises it and the destructor lowers it. The ownership
// tests compare it against a baseline to tell whether a list freed an object or kept it alive.
int TObjetoBase::vivos = 0;

// Returns a heap object with a "Nome" attribute; whichever list it is added to becomes responsible
// for freeing it.
TObjetoBase* Nomeado(const QString& nome)
{
    auto* o = new TObjetoBase;
    o->Informacoes.Adicionar(QStringLiteral("Nome"), nome);
    return o;
}

// ---------------------------------------------------------------------------
// Position lists

TEST(GISPosicaoListTest, KeepsPositionsContiguousAndFailsOnAbsentOnes)
{
    TGISPosicaoList l;
    EXPECT_EQ(l.Add(GISPosicao(1, 2)), 0);
    EXPECT_EQ(l.Add(GISPosicao(3, 4)), 1);
    // Add returns the new index. Inserting at 1 shifts (3,4) to index 2, so after the next Add the
    // list is [(1,2),(5,6),(3,4),(5,6)].
    l.Insert(1, GISPosicao(5, 6));
    l.Add(GISPosicao(5, 6));
    EXPECT_EQ(l.Count(), 4);
    // IndexOf returns the first match, 1 and not the duplicate at 3. The swapped pair (6,5) counts
    // as a different position.
    EXPECT_EQ(l.IndexOf(GISPosicao(5, 6)), 1);
    EXPECT_EQ(l.IndexOf(GISPosicao(6, 5)), -1);
    EXPECT_EQ(l.First(), GISPosicao(1, 2));
    EXPECT_EQ(l.Last(), GISPosicao(5, 6));
    l.AtribuirPosicao(0, GISPosicao(7, 8));
    EXPECT_EQ(l[0], GISPosicao(7, 8));
    // Span must view the same storage that Posicoes holds, not a copy of it.
    EXPECT_EQ(l.Span().data(), l.Posicoes().constData());

    EXPECT_EQ(l.Extract(GISPosicao(5, 6)), GISPosicao(5, 6));  // the first of the two
    // After Extract takes out index 1 the list is [(7,8),(3,4),(5,6)], so the remaining duplicate
    // now sits at 2.
    EXPECT_EQ(l.IndexOf(GISPosicao(5, 6)), 2);
    // Remove returns the index the position had before it was removed.
    EXPECT_EQ(l.Remove(GISPosicao(5, 6)), 2);
    EXPECT_EQ(l.Count(), 2);

    // Absent values and bad indexes throw EListError: index 2 on a list of two, -1, and an insert
    // at 3 on a list of two.
    EXPECT_THROW(l.Remove(GISPosicao(9, 9)), EListError);
    EXPECT_THROW(l.Extract(GISPosicao(9, 9)), EListError);
    EXPECT_THROW(l.ObterPosicao(2), EListError);
    EXPECT_THROW(l.AtribuirPosicao(-1, GISPosicao(0, 0)), EListError);
    EXPECT_THROW(l.Insert(3, GISPosicao(0, 0)), EListError);
    // None of the failed calls changed the list.
    EXPECT_EQ(l.Count(), 2);
    l.Clear();
    // On an empty list First and Last throw instead of returning a default position.
    EXPECT_THROW(l.First(), EListError);
    EXPECT_THROW(l.Last(), EListError);
}

TEST(GISPosicaoListTest, ListOfListsOwnsItsPartsAndCopiesDeeply)
{
    // Holds heap-allocated lists. Whatever is still inside at scope end is left to this container
    // to release.
    TGISPosicaoListList partes;
    auto* a = new TGISPosicaoList;
    a->Add(GISPosicao(1, 1));
    auto* b = new TGISPosicaoList;
    partes.Add(a);
    partes.Insert(0, b);
    EXPECT_EQ(partes.First(), b);
    EXPECT_EQ(partes.Last(), a);
    EXPECT_EQ(partes.IndexOf(a), 1);

    // The copy clones each part, so copia[1] is a different pointer with equal contents. copia
    // keeps both parts after partes is emptied.
    TGISPosicaoListList copia(partes);
    EXPECT_NE(copia[1], a);
    EXPECT_EQ(*copia[1], *a);

    // Extract hands ownership back to the caller, who deletes it. A second Extract of the same
    // pointer yields nullptr, unlike TGISPosicaoList, which throws.
    TGISPosicaoList* fora = partes.Extract(a);
    ASSERT_EQ(fora, a);
    EXPECT_EQ(partes.Count(), 1);
    delete fora;
    EXPECT_EQ(partes.Extract(a), nullptr);
    // Remove returns the old index 0, then -1 once the part is absent; the second call uses b only
    // as a key.
    EXPECT_EQ(partes.Remove(b), 0);
    EXPECT_EQ(partes.Remove(b), -1);
    EXPECT_THROW(partes.ObterGISPosicaoList(0), EListError);
    EXPECT_EQ(copia.Count(), 2);
}

// ---------------------------------------------------------------------------
// Objects and dependants

TEST(GISObjetoTest, MovingAnObjectMovesItsDependantsRecursively)
{
    TObjetoBase a, b, c;
    // A link is recorded on both sides: b joins a's dependants and a joins b's parents.
    a.IncluirDependente(&b);
    b.IncluirDependente(&c);
    a.IncluirDependente(&b);  // a second time: no second link
    // Repeating the link leaves one entry on each side.
    EXPECT_EQ(a.Dependentes().size(), 1u);
    EXPECT_EQ(b.Pais().size(), 1u);

    // Moving a reaches c through b, so the move follows the whole chain and not only direct
    // dependants.
    a.AtribuirPosicao(GISPosicao(100, -200));
    EXPECT_EQ(b.Posicao(), GISPosicao(100, -200));
    EXPECT_EQ(c.Posicao(), GISPosicao(100, -200));

    // Including moves the dependant to the owner at once.
    TObjetoBase d;
    d.AtribuirPosicao(GISPosicao(5, 5));
    // d jumps from (5,5) to c's position as soon as it is linked.
    c.IncluirDependente(&d);
    EXPECT_EQ(d.Posicao(), GISPosicao(100, -200));

    // Unlinking clears both sides, so c keeps its old position when a moves again.
    b.RemoverDependente(&c);
    EXPECT_TRUE(b.Dependentes().empty());
    EXPECT_TRUE(c.Pais().empty());
    a.AtribuirPosicao(GISPosicao(0, 0));
    EXPECT_EQ(c.Posicao(), GISPosicao(100, -200));
}

TEST(GISObjetoTest, ADependantThatIsItselfOrAnAncestorIsRefused)
{
    // a -> b -> c; d is also a parent of c.
    struct Caso {
        const char* nome;
        int dono, dependente;  // indices into the objects
    } casos[] = {
        {"itself", 0, 0}, {"its parent", 1, 0}, {"its grandparent", 2, 0},
        {"another branch's parent", 2, 3}, {"itself, deep", 2, 2},
    };
    // Each case builds a fresh graph, so a refused link in one case cannot affect the next.
    for (const Caso& caso : casos) {
        TObjetoBase o[4];
        o[0].IncluirDependente(&o[1]);
        o[1].IncluirDependente(&o[2]);
        o[3].IncluirDependente(&o[2]);
        // Snapshot of all eight dependant and parent lists, used to show that a refused link
        // changes none of them.
        std::vector<std::vector<TGISObjeto*>> antes;
        for (auto& x : o) {
            antes.push_back(x.Dependentes());
            antes.push_back(x.Pais());
        }
        // "its parent": o[1] taking o[0] would close the loop o0->o1->o0. "another branch's
        // parent": o[2] taking o[3], which is already its parent. Both must throw.
        EXPECT_THROW(o[caso.dono].IncluirDependente(&o[caso.dependente]), Exception) << caso.nome;
        std::vector<std::vector<TGISObjeto*>> depois;
        for (auto& x : o) {
            depois.push_back(x.Dependentes());
            depois.push_back(x.Pais());
        }
        EXPECT_EQ(antes, depois) << caso.nome;
        // Moving still ends.
        o[0].AtribuirPosicao(GISPosicao(1, 1));
        // With no loop added, moving o[0] still reaches o[2] through o[1].
        EXPECT_EQ(o[2].Posicao(), GISPosicao(1, 1)) << caso.nome;
    }
}

TEST(GISObjetoTest, DestroyingAnObjectUnlinksBothDirections)
{
    // pai and filho outlive meio, so meio's destructor must take itself out of pai's dependants
    // and out of filho's parents.
    TObjetoBase pai, filho;
    {
        TObjetoBase meio;
        pai.IncluirDependente(&meio);
        meio.IncluirDependente(&filho);
    }
    EXPECT_TRUE(pai.Dependentes().empty());
    EXPECT_TRUE(filho.Pais().empty());
    pai.AtribuirPosicao(GISPosicao(3, 3));  // no dangling dependant
    // filho is no longer linked, so it stays at its default (0,0).
    EXPECT_EQ(filho.Posicao(), GISPosicao(0, 0));
}

TEST(GISObjetoTest, DefaultsColourFromTheTableAndValidity)
{
    // The area (0,0,10,10) is valid. Swapping the first and third values to (10,0,0,10) makes
    // Valido() false.
    TObjetoBase o(GISRet(0, 0, 10, 10));
    // Defaults: no colour index, link zero, visible, label hidden, default pen.
    EXPECT_EQ(o.IndiceCor, -1);
    EXPECT_EQ(o.Vinculo, TVinculo(0));
    EXPECT_TRUE(o.Visivel);
    EXPECT_FALSE(o.RotuloVisivel);
    EXPECT_EQ(o.Pen, TCaneta{});
    EXPECT_TRUE(o.Valido());
    o.m_area = GISRet(10, 0, 0, 10);
    EXPECT_FALSE(o.Valido());

    TTabelaDeCores tabela;
    // Clearing first leaves exactly two colours, at indexes 0 and 1.
    tabela.Cores().Clear();
    tabela.Cores().Add(Cor::Vermelho);
    tabela.Cores().Add(Cor::JanelaSistema);
    tabela.AtribuirCorPadrao(Cor::Verde);
    struct {
        int indice;
        TColor esperada;
    } casos[] = {{0, Cor::Vermelho}, {1, Cor::JanelaSistema}, {2, Cor::Verde}, {-1, Cor::Verde}};
    for (const auto& c : casos) {
        o.IndiceCor = c.indice;
        // The colour picked from the table is read back through ObterCor, which here returns
        // Pen.Cor.
        o.AtualizarCores(tabela);
        EXPECT_EQ(o.ObterCor(), c.esperada) << c.indice;
    }
}

TEST(GISObjetoTest, SymbolTableIsSharedByEveryObject)
{
    // The table pointer is static in TGISObjeto and is reached through any subclass. It starts
    // null unless some test leaves one set.
    EXPECT_EQ(TGISObjeto::ObterTabelaSimbolos(), nullptr);
    TTabelaDeSimbolos tabela;
    TGISObjeto::AtribuirTabelaSimbolos(&tabela);
    EXPECT_EQ(TObjetoBase::ObterTabelaSimbolos(), &tabela);
    TGISObjeto::AtribuirTabelaSimbolos(nullptr);
    EXPECT_EQ(TObjetoBase::ObterTabelaSimbolos(), nullptr);
    // A table freed while set is forgotten with it.
    auto* solta = new TTabelaDeSimbolos;
    TGISObjeto::AtribuirTabelaSimbolos(solta);
    delete solta;
    // Deleting the table clears the shared pointer, so objects are never left pointing at a freed
    // table.
    EXPECT_EQ(TGISObjeto::ObterTabelaSimbolos(), nullptr);
}

// ---------------------------------------------------------------------------
// Object lists

TEST(GISObjetoListTest, OwnsItsObjectsExceptWhatIsExtracted)
{
    // Baseline so that every live count in this test is relative to what earlier tests left alive.
    const int inicio = TObjetoBase::vivos;
    {
        TGISObjetoList l;
        auto* a = new TObjetoBase;
        auto* b = new TObjetoBase;
        auto* c = new TObjetoBase;
        l.Add(a);
        l.Add(b);
        l.Insert(0, c);
        EXPECT_EQ(l.IndexOf(a), 1);
        // Extract gives up ownership: a stays alive (still three more than the baseline) until it
        // is deleted here. A second Extract yields nullptr.
        EXPECT_EQ(l.Extract(a), a);
        EXPECT_EQ(l.Extract(a), nullptr);
        EXPECT_EQ(TObjetoBase::vivos, inicio + 3);
        delete a;
        // After a leaves, the list is [c,b]. Remove frees b and returns its old index, 1.
        EXPECT_EQ(l.Remove(b), 1);
        EXPECT_EQ(TObjetoBase::vivos, inicio + 1);
        EXPECT_EQ(l.Remove(b), -1);
        l.AtribuirGISObjeto(0, new TObjetoBase);  // frees c
        // The replaced c was freed and the new object took its place, so the count stays one above
        // the baseline.
        EXPECT_EQ(TObjetoBase::vivos, inicio + 1);
        EXPECT_THROW(l.ObterGISObjeto(1), EListError);
        l.Add(new TObjetoBase);
    }
    // Leaving the scope frees both remaining objects.
    EXPECT_EQ(TObjetoBase::vivos, inicio);
}

// Random edits of a long list (objects put at and taken from the front, as a
// tracer's marker is, and anywhere else) against a plain vector: same objects
// in the same order, indexes, ownership, and a new version after each edit.
TEST(GISObjetoListTest, EditsAtTheFrontAndElsewhereKeepOrderOwnershipAndVersion)
{
    const int inicio = TObjetoBase::vivos;
    {
        TGISObjetoList l;
        std::vector<TGISObjeto*> modelo;
        // Starting with 300 objects means each edit at the front shifts many entries.
        for (int i = 0; i < 300; ++i) {
            auto* o = new TObjetoBase;
            l.Add(o);
            modelo.push_back(o);
        }
        // A fixed seed makes the sequence of edits the same on every run.
        std::mt19937 rng(7);
        // Every version seen so far. Each edit must give a value never seen before, not merely one
        // that differs from the last.
        std::set<uint64_t> versoes{l.Versao()};
        for (int passo = 0; passo < 3000; ++passo) {
            const int n = int(modelo.size());
            // Picks from 0 to limite-1; limite must be positive.
            auto qualquer = [&](int limite) { return int(rng() % uint32_t(limite)); };
            const int tipo = qualquer(8);
            // Types 0 and 1 insert at the front, a quarter of the steps. A list with fewer than
            // two entries always grows, so the index picks below never take a modulus by zero.
            if (tipo <= 1 || n < 2) {  // in front
                auto* o = new TObjetoBase;
                l.Insert(0, o);
                modelo.insert(modelo.begin(), o);
            } else if (tipo == 2) {  // take the first out and free it
                // Extract by pointer takes the first entry out without freeing it; the test frees
                // it.
                TGISObjeto* o = l.Extract(modelo.front());
                ASSERT_EQ(o, modelo.front());
                modelo.erase(modelo.begin());
                delete o;
            } else if (tipo == 3) {
                // n+1 choices allow an insert at index n, the end.
                const int i = qualquer(n + 1);
                auto* o = new TObjetoBase;
                l.Insert(i, o);
                modelo.insert(modelo.begin() + i, o);
            } else if (tipo == 4) {
                const int i = qualquer(n);
                // Delete frees the object, which the live-count check confirms.
                l.Delete(i);
                modelo.erase(modelo.begin() + i);
            } else if (tipo == 5) {
                const int i = qualquer(n), j = qualquer(n);
                // i may equal j, and even that swap must produce a new version.
                l.Exchange(i, j);
                std::swap(modelo[size_t(i)], modelo[size_t(j)]);
            } else if (tipo == 6) {
                const int i = qualquer(n);
                auto* o = new TObjetoBase;
                // Replacing frees the old object; otherwise the live count would exceed the
                // model's size.
                l.AtribuirGISObjeto(i, o);
                modelo[size_t(i)] = o;
            } else {
                auto* o = new TObjetoBase;
                l.Add(o);
                modelo.push_back(o);
            }
            ASSERT_TRUE(versoes.insert(l.Versao()).second) << "step " << passo;
            ASSERT_EQ(l.Count(), int(modelo.size()));
            // Iteration must visit the same pointers in the same order as the model.
            ASSERT_TRUE(std::equal(l.begin(), l.end(), modelo.begin(), modelo.end())) << "step " << passo;
            if (!modelo.empty()) {
                ASSERT_EQ(l.First(), modelo.front());
                ASSERT_EQ(l.Last(), modelo.back());
                const int k = qualquer(int(modelo.size()));
                ASSERT_EQ(l[k], modelo[size_t(k)]);
                // Pointers are all distinct, so IndexOf must find the sampled one exactly at its
                // model position.
                ASSERT_EQ(l.IndexOf(modelo[size_t(k)]), k);
            }
            // Each object in the model is alive and no other is, so no edit leaked or freed twice.
            ASSERT_EQ(TObjetoBase::vivos, inicio + int(modelo.size()));
        }
        // Reading gives no new version; another list never shares one.
        const uint64_t v = l.Versao();
        (void)l.Count();
        (void)l.IndexOf(nullptr);
        // Count and IndexOf are reads and must not change the version.
        EXPECT_EQ(l.Versao(), v);
        TGISObjetoList outra;
        // A new list's version must differ from every version l had.
        EXPECT_EQ(versoes.count(outra.Versao()), 0u);
        l.Clear();
        EXPECT_TRUE(l.isEmpty());
        // Clear frees every object and counts as an edit.
        EXPECT_NE(l.Versao(), v);
        EXPECT_EQ(TObjetoBase::vivos, inicio);
        l.Insert(0, new TObjetoBase);
        EXPECT_EQ(l.Count(), 1);
    }
    EXPECT_EQ(TObjetoBase::vivos, inicio);
}

TEST(GISObjetoListTest, LimitsAreTheUnionOfTheAreasAndAnEmptyListKeepsThem)
{
    TGISObjetoList l;
    // These limits are the starting value, and CalcularLimites on an empty list leaves them as
    // they are.
    EXPECT_EQ(l.Limites, GISRet(-324000, -648000, 324000, 648000));
    l.CalcularLimites();
    EXPECT_EQ(l.Limites, GISRet(-324000, -648000, 324000, 648000));
    l.Add(new TObjetoBase(GISRet(10, 20, 30, 40)));
    l.Add(new TObjetoBase(GISRet(-5, 25, 15, 60)));
    l.CalcularLimites();
    // Union of (10,20,30,40) and (-5,25,15,60): the smaller of each of the first two values, -5
    // and 20, and the larger of each of the last two, 30 and 60.
    EXPECT_EQ(l.Limites, GISRet(-5, 20, 30, 60));
}

TEST(GISObjetoListTest, FindsTheFirstObjectByAnAttributeValueWithCase)
{
    TGISObjetoList l;
    auto* a = Nomeado(QStringLiteral("Rio"));
    auto* b = Nomeado(QStringLiteral("rio"));
    auto* c = Nomeado(QStringLiteral("rio"));
    l.Add(a);
    l.Add(b);
    l.Add(c);
    // Values are compared with case, so "rio" matches b, not a, and c is never reached because the
    // first match wins.
    EXPECT_EQ(l.ObterObjeto(QStringLiteral("Nome"), QStringLiteral("rio")), b);
    EXPECT_EQ(l.ObterObjeto(QStringLiteral("NOME"), QStringLiteral("Rio")), a);  // field name without case
    EXPECT_EQ(l.ObterObjeto(QStringLiteral("Nome"), QStringLiteral("RIO")), nullptr);
    // A field no object has gives nullptr, even with an empty value.
    EXPECT_EQ(l.ObterObjeto(QStringLiteral("Codigo"), QStringLiteral("")), nullptr);
}

// ---------------------------------------------------------------------------
// Registry of file handlers

struct TChamadas {
    QStringList lidos, gravados;
    bool falhar = false;
};
// Global because the registry builds the handlers itself, so test state cannot be passed in; each
// registry test resets it in SetUp.
TChamadas chamadas;

class TTratadorXml : public TGISTratadorDeArquivo {
public:
    using TGISTratadorDeArquivo::TGISTratadorDeArquivo;
    void Ler(const QString& arquivo) override
    {
        // With falhar set, both operations throw before recording or adding anything.
        if (chamadas.falhar)
            throw EInOutError(QStringLiteral("falhou"));
        chamadas.lidos << arquivo;
        // Lista is the list being read into; the object added here shows that reading appends.
        Lista->Add(new TObjetoBase);
    }
    void Gravar(const QString& arquivo) override
    {
        if (chamadas.falhar)
            throw EInOutError(QStringLiteral("falhou"));
        chamadas.gravados << arquivo;
    }
    bool Reconhece(QIODevice&) override { return true; }
};
// A separate class, so removal by class can tell its entry from the XML ones.
class TTratadorShp : public TTratadorXml {
    using TTratadorXml::TTratadorXml;
};

// Each test sees an empty registry; what was registered before comes back.
class GISRegistroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saves the registrations made elsewhere and empties the registry; TearDown puts them
        // back.
        m_salvo = TGISObjetoList::ObterRegistros();
        TGISObjetoList::LimparRegistro();
        chamadas = TChamadas{};
    }
    void TearDown() override
    {
        TGISObjetoList::LimparRegistro();
        // Re-registered in the saved order, because the combined filters follow registration
        // order.
        for (const auto& r : m_salvo)
            TGISObjetoList::RegistrarTratadorDeArquivo(r.Tipo, r.Classe, r.Criar, r.FiltroLeitura,
                                                       r.FiltroGravacao);
    }
    static void RegistrarDois()
    {
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorXml>(
            QStringLiteral("XML"), QStringLiteral("Arquivos XML (*.xml)|*.xml"),
            QStringLiteral("Arquivos XML (*.xml)|*.xml"));
        // The empty write filter keeps ShapeFile out of everything about writing.
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorShp>(
            QStringLiteral("ShapeFile"), QStringLiteral("ShapeFile (*.shp)|*.shp"), QString());
    }
    // Registrations that existed before the test, restored in TearDown.
    std::vector<TGISObjetoList::TRegistro> m_salvo;
};

TEST_F(GISRegistroTest, CompleteFiltersInRegistrationOrder)
{
    // With nothing registered, the compatible entry has empty patterns and an empty pattern field,
    // and the all-files entry still ends the string.
    EXPECT_EQ(TGISObjetoList::ObterFiltroCompletoDeLeitura(),
              QStringLiteral("Arquivos Compatíveis ()||Todos os Arquivos (*.*)|*.*"));
    RegistrarDois();
    // Patterns are joined with ';' in registration order, then each entry follows, then all files.
    EXPECT_EQ(TGISObjetoList::ObterFiltroCompletoDeLeitura(),
              QStringLiteral("Arquivos Compatíveis (*.xml;*.shp)|*.xml;*.shp|Arquivos XML (*.xml)|*.xml|"
                             "ShapeFile (*.shp)|*.shp|Todos os Arquivos (*.*)|*.*"));
    // ShapeFile is missing from the write filter because its write filter is empty.
    EXPECT_EQ(TGISObjetoList::ObterFiltroCompletoDeEscrita(),
              QStringLiteral("Arquivos Compatíveis (*.xml)|*.xml|Arquivos XML (*.xml)|*.xml|"
                             "Todos os Arquivos (*.*)|*.*"));
}

TEST_F(GISRegistroTest, DuplicateTypeNamesWithoutCaseAreRefusedWithTheMessage)
{
    RegistrarDois();
    try {
        // "shapefile" equals "ShapeFile" when case is ignored, so registration is refused.
        TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorXml>(QStringLiteral("shapefile"), QString(),
                                                                  QString());
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O tratador para o tipo <shapefile> ja foi registrado!!"));
    }
    // The refused call added no entry.
    ASSERT_EQ(TGISObjetoList::ObterRegistros().size(), 2u);
    EXPECT_TRUE(TGISObjetoList::ObterRefClassPeloTipo(QStringLiteral("SHAPEFILE")));
    // Placeholder values; a successful lookup overwrites them with the entry it found.
    TGISObjetoList::TRegistro r{QString(), typeid(void), {}, QString(), QString()};
    ASSERT_TRUE(TGISObjetoList::ObterRefClassPeloTipo(QStringLiteral("xml"), &r));
    EXPECT_EQ(r.Classe, std::type_index(typeid(TTratadorXml)));
    EXPECT_FALSE(TGISObjetoList::ObterRefClassPeloTipo(QStringLiteral("DGN")));
}

TEST_F(GISRegistroTest, RemovingAClassRemovesAllItsEntries)
{
    RegistrarDois();
    TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorXml>(QStringLiteral("XML2"), QString(), QString());
    // Removal is by class, so both XML and XML2 go. TTratadorShp derives from TTratadorXml but is
    // a different class, so ShapeFile stays.
    TGISObjetoList::RemoverRegistroTratadorDeArquivo<TTratadorXml>();
    const auto r = TGISObjetoList::ObterRegistros();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Tipo, QStringLiteral("ShapeFile"));
    // Registering the removed names again works.
    TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorXml>(QStringLiteral("xml"), QString(), QString());
}

TEST_F(GISRegistroTest, TypeByFilterAndByExtension)
{
    RegistrarDois();
    struct {
        const char* extensao;
        bool leitura;
        const char* tipo;
    } porExtensao[] = {
        {"SHP", true, "ShapeFile"}, {".shp", true, "ShapeFile"}, {"shp", true, "ShapeFile"},
        {".sh", true, "ShapeFile"},  // a substring of the filter
        {"shp", false, ""},          // the shapefile type cannot write
        {"xml", false, "XML"},       {"dgn", true, ""},
    };
    // Case and a leading dot are ignored. ".sh" matches because the search is a substring of the
    // filter. "shp" for writing finds nothing because ShapeFile cannot write.
    for (const auto& c : porExtensao)
        EXPECT_EQ(TGISObjetoList::ObterTipoPelaExtencao(QString::fromUtf8(c.extensao), c.leitura),
                  QString::fromUtf8(c.tipo))
            << c.extensao;
    EXPECT_EQ(TGISObjetoList::ObterTipoPeloFiltro(QStringLiteral("ShapeFile (*.shp)|*.shp"), true),
              QStringLiteral("ShapeFile"));
    // The filter must match exactly, case included, and on the requested side.
    EXPECT_EQ(TGISObjetoList::ObterTipoPeloFiltro(QStringLiteral("shapefile (*.shp)|*.shp"), true), QString());
    EXPECT_EQ(TGISObjetoList::ObterTipoPeloFiltro(QStringLiteral("ShapeFile (*.shp)|*.shp"), false), QString());
}

TEST_F(GISRegistroTest, ReadAndWriteGoThroughTheRegisteredHandler)
{
    RegistrarDois();
    TGISObjetoList l;
    l.Add(new TObjetoBase);
    // "shapefile" finds ShapeFile without case. TTratadorShp inherits Ler, so the read is recorded
    // in chamadas.
    EXPECT_TRUE(l.Ler(QStringLiteral("a.shp"), QStringLiteral("shapefile")));
    EXPECT_EQ(chamadas.lidos, QStringList{QStringLiteral("a.shp")});
    EXPECT_EQ(l.Count(), 2);  // reading does not clear the list
    // A successful read sets Arquivo, and the later write replaces it.
    EXPECT_EQ(l.Arquivo, QStringLiteral("a.shp"));
    EXPECT_TRUE(l.Gravar(QStringLiteral("b.xml"), QStringLiteral("XML")));
    EXPECT_EQ(chamadas.gravados, QStringList{QStringLiteral("b.xml")});
    EXPECT_EQ(l.Arquivo, QStringLiteral("b.xml"));
}

TEST_F(GISRegistroTest, AnUnregisteredTypeIsReportedAndChangesNothing)
{
    RegistrarDois();
    TGISObjetoList l;
    l.Arquivo = QStringLiteral("antes.xml");
    // An unknown type returns false, calls no handler and leaves Arquivo alone. With an empty
    // type, Ler also returns false for this file.
    EXPECT_FALSE(l.Gravar(QStringLiteral("depois.dgn"), QStringLiteral("DGN")));
    EXPECT_FALSE(l.Ler(QStringLiteral("depois.dgn"), QString()));
    EXPECT_EQ(l.Arquivo, QStringLiteral("antes.xml"));
    EXPECT_TRUE(chamadas.lidos.isEmpty());
    EXPECT_TRUE(chamadas.gravados.isEmpty());
}

TEST_F(GISRegistroTest, AHandlerErrorReachesTheCallerAndKeepsTheFileName)
{
    RegistrarDois();
    chamadas.falhar = true;
    TGISObjetoList l;
    l.Arquivo = QStringLiteral("antes.xml");
    // Handler exceptions reach the caller. Arquivo keeps its old value after both failures.
    EXPECT_THROW(l.Ler(QStringLiteral("x.xml"), QStringLiteral("XML")), EInOutError);
    EXPECT_THROW(l.Gravar(QStringLiteral("x.xml"), QStringLiteral("XML")), EInOutError);
    EXPECT_EQ(l.Arquivo, QStringLiteral("antes.xml"));
}

TEST(GISFiltroTest, RegistryFiltersBecomeFileDialogFiltersAndBack)
{
    const QString completo =
        QStringLiteral("Arquivos Compatíveis (*.xml;*.shp)|*.xml;*.shp|Arquivos XML (*.xml)|*.xml|"
                       "ShapeFile (*.shp)|*.shp|Todos os Arquivos (*.*)|*.*");
    // Entries become QFileDialog filters: ";;" between entries and spaces between patterns.
    const QString qt = FiltroParaQFileDialog(completo);
    EXPECT_EQ(qt, QStringLiteral("Arquivos Compatíveis (*.xml *.shp);;Arquivos XML (*.xml);;"
                                 "ShapeFile (*.shp);;Todos os Arquivos (*.*)"));
    // The description chosen in the dialog maps back to its description|pattern pair; an unknown
    // one gives an empty string.
    EXPECT_EQ(FiltroDoQFileDialog(completo, QStringLiteral("ShapeFile (*.shp)")),
              QStringLiteral("ShapeFile (*.shp)|*.shp"));
    EXPECT_EQ(FiltroDoQFileDialog(completo, QStringLiteral("Outro (*.dgn)")), QString());
    // A description without patterns in parentheses gets them; an entry
    // without patterns is left out.
    EXPECT_EQ(FiltroParaQFileDialog(QStringLiteral("Arquivos Compatíveis ()||Raster|*.bmp;*.jpg")),
              QStringLiteral("Raster (*.bmp *.jpg)"));
}

// ---------------------------------------------------------------------------
// Layers

TEST(GISCamadaTest, DefaultsOfANewLayer)
{
    TGISCamada c(QStringLiteral("Rios"));
    EXPECT_EQ(c.Nome, QStringLiteral("Rios"));
    EXPECT_EQ(c.Tipo, gtcInterrogavel);
    EXPECT_TRUE(c.Visivel);
    EXPECT_EQ(c.ZoomMinimo, 0.0);
    EXPECT_EQ(c.ZoomMaximo, 50000.0);
    // Cor -1 means the layer has no colour of its own, so TemCor is false.
    EXPECT_EQ(c.Cor(), -1);
    EXPECT_FALSE(c.TemCor());
    EXPECT_TRUE(c.Objetos.isEmpty());
}

TEST(GISCamadaTest, NextNameSkipsTheNamesInUse)
{
    struct {
        QStringList nomes;
        const char* esperado;
    } casos[] = {
        {{}, "Ponto001"},
        {{"Ponto001", "Ponto002"}, "Ponto003"},
        {{"Ponto002"}, "Ponto001"},
        {{"ponto001"}, "Ponto001"},  // the value is compared with case
        {{"Ponto001", "Ponto003"}, "Ponto002"},
    };
    for (const auto& caso : casos) {
        TGISCamada c(QStringLiteral("c"));
        for (const QString& n : caso.nomes)
            c.Objetos.Add(Nomeado(n));
        c.Objetos.Add(new TObjetoBase);  // without a name
        // The name is the prefix plus a three-digit counter from 001, and the first value not used
        // as a "Nome" is returned. Gaps are reused: with Ponto001 and Ponto003 taken, the result
        // is Ponto002. Unnamed objects are ignored.
        EXPECT_EQ(c.ObterProximoNome(QStringLiteral("Ponto")), QString::fromUtf8(caso.esperado))
            << caso.nomes.join(QLatin1Char(',')).toStdString();
    }
}

TEST(GISCamadaTest, ReversingTheOrderFreesNothing)
{
    // n from 0 to 4 covers an empty list, a single object and both even and odd counts.
    for (int n = 0; n <= 4; ++n) {
        TGISCamada c(QStringLiteral("c"));
        std::vector<TGISObjeto*> objetos;
        for (int i = 0; i < n; ++i)
            objetos.push_back(c.Objetos[c.Objetos.Add(new TObjetoBase)]);
        const int vivos = TObjetoBase::vivos;
        // Reversal happens in place: no object is freed or created, and the pointer at i ends at
        // n-1-i.
        c.InverterOrdem();
        EXPECT_EQ(TObjetoBase::vivos, vivos);
        ASSERT_EQ(c.Objetos.Count(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c.Objetos[i], objetos[size_t(n - 1 - i)]) << n << " " << i;
    }
}

TEST(GISCamadaTest, ColourVisibilityAndLookups)
{
    TGISCamada c(QStringLiteral("c"));
    auto* a = Nomeado(QStringLiteral("A"));
    auto* b = Nomeado(QStringLiteral("B"));
    a->AtribuirCor(Cor::Azul);
    b->AtribuirCor(Cor::JanelaSistema);
    c.Objetos.Add(a);
    c.Objetos.Add(b);

    // -1 removes the layer colour and leaves each object's own colour as it was.
    c.AtribuirCor(-1);
    EXPECT_FALSE(c.TemCor());
    EXPECT_EQ(a->ObterCor(), Cor::Azul);
    EXPECT_EQ(b->ObterCor(), Cor::JanelaSistema);
    // A real colour is pushed to every object in the layer.
    c.AtribuirCor(Cor::BotaoSistema);
    EXPECT_TRUE(c.TemCor());
    EXPECT_EQ(a->ObterCor(), Cor::BotaoSistema);
    EXPECT_EQ(b->ObterCor(), Cor::BotaoSistema);

    // The first argument sets the objects' Visivel and the second their RotuloVisivel, as checked
    // on a and b. The layer's own Visivel stays true.
    c.Visibilidade(false, true);
    EXPECT_TRUE(c.Visivel);
    EXPECT_FALSE(a->Visivel);
    EXPECT_TRUE(b->RotuloVisivel);

    // A reference wider than 32 bits is found as it is.
    const TVinculo vinculo = sizeof(TVinculo) > 4 ? TVinculo(0x123456789ULL) : TVinculo(0x12345678u);
    b->Vinculo = vinculo;
    // b is found at index 1 by its link, compared at full width.
    EXPECT_EQ(c.ObterIndiceObjeto(vinculo), 1);
    EXPECT_EQ(c.ObterIndiceObjeto(TVinculo(0x1)), -1);
    EXPECT_EQ(c.ObterIndiceObjeto(static_cast<const TGISObjeto*>(b)), 1);
    // The field name is matched without case but the value with case, so "b" finds nothing.
    EXPECT_EQ(c.ObterIndiceObjeto(QStringLiteral("nome"), QStringLiteral("B")), 1);
    EXPECT_EQ(c.ObterIndiceObjeto(QStringLiteral("Nome"), QStringLiteral("b")), -1);
}

}  // namespace
