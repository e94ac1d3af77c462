/*
 * Holds the core containers and shared services of the map model. There are position lists with
 * checked indexes, and owning lists of those lists that can prefetch their data ahead of drawing.
 * There is a table of highlight slots that a TDestaque fills and that is read without locks at
 * draw time, and links between objects that copy a parent's position to its dependants. The object
 * list owns its items, keeps free slots at its front for cheap inserts there, and gets a new
 * version on every change. A registry of file handlers drives Ler and Gravar and builds dialog
 * filters. The layer helpers and the projection arithmetic work in 64-bit to avoid overflow.
 */
#include "telvarn/GISBase.h"

#include "Desbaste.h"
#include "halvium/TabelaDeCores.h"
#include "merrowin/Numeros.h"
#include "merrowin/util.h"
#include "sondrik/TabelaDeSimbolos.h"
#include "telvarn/GIS.h"

#include <QPointF>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Saturates instead of wrapping: 2147483647 + 10 gives 2147483647, and values in range pass
// through unchanged.
int Limitar32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// TGISPosicaoList

void TGISPosicaoList::VerificarIndice(int indice) const
{
    // Any index outside 0..Count()-1 goes to ErroIndiceLista.
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

TGISPosicao TGISPosicaoList::ObterPosicao(int indice) const
{
    VerificarIndice(indice);
    return m_posicoes[indice];
}

void TGISPosicaoList::AtribuirPosicao(int indice, const TGISPosicao& posicao)
{
    VerificarIndice(indice);
    m_posicoes[indice] = posicao;
}

int TGISPosicaoList::Add(const TGISPosicao& posicao)
{
    m_posicoes.append(posicao);
    // Returns the index of the new position, which is the last one.
    return Count() - 1;
}

void TGISPosicaoList::Insert(int indice, const TGISPosicao& posicao)
{
    // Unlike the other methods, Insert accepts Count() itself, which appends.
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    m_posicoes.insert(indice, posicao);
}

void TGISPosicaoList::Delete(int indice)
{
    VerificarIndice(indice);
    m_posicoes.remove(indice);
}

TGISPosicao TGISPosicaoList::First() const { return ObterPosicao(0); }

TGISPosicao TGISPosicaoList::Last() const { return ObterPosicao(Count() - 1); }

int TGISPosicaoList::IndexOf(const TGISPosicao& posicao) const
{
    return int(m_posicoes.indexOf(posicao));
}

// Matching uses the position's equality and only the first match is removed. The value given is
// returned, and a position that is not there gives index -1, which VerificarIndice reports as an
// error.
TGISPosicao TGISPosicaoList::Extract(const TGISPosicao& posicao)
{
    const int i = IndexOf(posicao);
    VerificarIndice(i);
    m_posicoes.remove(i);
    return posicao;
}

int TGISPosicaoList::Remove(const TGISPosicao& posicao)
{
    const int i = IndexOf(posicao);
    VerificarIndice(i);
    m_posicoes.remove(i);
    return i;
}

// ---------------------------------------------------------------------------
// TGISPosicaoListList

TGISPosicaoListList::TGISPosicaoListList(const TGISPosicaoListList& outra)
{
    // A deep copy: every inner list is copied into a new owner, so the two objects share no list.
    m_listas.reserve(outra.m_listas.size());
    for (const auto& l : outra.m_listas)
        m_listas.push_back(std::make_unique<TGISPosicaoList>(*l));
}

TGISPosicaoListList& TGISPosicaoListList::operator=(const TGISPosicaoListList& outra)
{
    if (this != &outra) {
        // Copy then swap: if a copy throws, this object is unchanged, and the old lists are freed
        // when copia goes out of scope.
        TGISPosicaoListList copia(outra);
        m_listas.swap(copia.m_listas);
    }
    return *this;
}

void TGISPosicaoListList::VerificarIndice(int indice) const
{
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

void TGISPosicaoListList::ErroIndice(int indice)
{
    ErroIndiceLista(indice);
}

void TGISPosicaoListList::Antecipar(int etapa) const
{
    // The first parts only: a line of many parts is rare and costs more to
    // draw than its fetching.
    constexpr size_t PARTES = 4;
    // The first vertices of each part (8 to a cache line).
    constexpr size_t LINHAS_DE_CACHE = 8;
    // Stage 1 fetches the array of owners, stage 2 the list objects of up to four parts, and stage
    // 3 up to 512 bytes of vertex data in each of those parts; any other stage does nothing. Each
    // stage reads what the one before it brought in.
    const size_t partes = std::min(m_listas.size(), PARTES);
    switch (etapa) {
    case 1:
        if (!m_listas.empty())
            __builtin_prefetch(m_listas.data());
        break;
    case 2:
        for (size_t i = 0; i < partes; ++i)
            __builtin_prefetch(m_listas[i].get());
        break;
    case 3:
        for (size_t i = 0; i < partes; ++i) {
            const std::span<const TGISPosicao> v = m_listas[i]->Span();
            const uintptr_t inicio = reinterpret_cast<uintptr_t>(v.data());
            const uintptr_t fim = inicio + std::min(v.size_bytes(), LINHAS_DE_CACHE * 64);
            for (uintptr_t a = inicio & ~uintptr_t(63); a < fim; a += 64)
                __builtin_prefetch(reinterpret_cast<const void*>(a));
        }
        break;
    default:
        break;
    }
}

void TGISPosicaoListList::AtribuirGISPosicaoList(int indice, TGISPosicaoList* lista)
{
    VerificarIndice(indice);
    // The list takes ownership of lista and frees the one it replaces; handing back the same
    // pointer would otherwise free it and keep the freed pointer.
    if (m_listas[size_t(indice)].get() != lista)
        m_listas[size_t(indice)].reset(lista);
}

int TGISPosicaoListList::Add(TGISPosicaoList* lista)
{
    // Add and Insert take ownership of the list they are given.
    m_listas.emplace_back(lista);
    return Count() - 1;
}

void TGISPosicaoListList::Insert(int indice, TGISPosicaoList* lista)
{
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    m_listas.emplace(m_listas.begin() + indice, lista);
}

void TGISPosicaoListList::Delete(int indice)
{
    VerificarIndice(indice);
    m_listas.erase(m_listas.begin() + indice);
}

// Ownership goes back to the caller and nothing is freed; an unknown list gives nullptr rather
// than an index error.
TGISPosicaoList* TGISPosicaoListList::Extract(TGISPosicaoList* lista)
{
    const int i = IndexOf(lista);
    if (i < 0)
        return nullptr;
    TGISPosicaoList* l = m_listas[size_t(i)].release();
    m_listas.erase(m_listas.begin() + i);
    return l;
}

int TGISPosicaoListList::Remove(TGISPosicaoList* lista)
{
    const int i = IndexOf(lista);
    // Remove frees the list and returns where it was, or -1 if it was not in this list.
    if (i >= 0)
        m_listas.erase(m_listas.begin() + i);
    return i;
}

int TGISPosicaoListList::IndexOf(const TGISPosicaoList* lista) const
{
    for (size_t i = 0; i < m_listas.size(); ++i)
        if (m_listas[i].get() == lista)
            return int(i);
    return -1;
}

TGISPosicaoList* TGISPosicaoListList::First() const { return ObterGISPosicaoList(0); }

TGISPosicaoList* TGISPosicaoListList::Last() const { return ObterGISPosicaoList(Count() - 1); }

// ---------------------------------------------------------------------------
// TGISObjeto

namespace {
// The table the last map or project set. A table freed with its owner is
// forgotten at once, so a point drawn later (a legend's figure) never
// reaches freed memory.
QPointer<TTabelaDeSimbolos>& TabelaSimbolos()
{
    static QPointer<TTabelaDeSimbolos> tabela;
    return tabela;
}
}  // namespace

// Gives nullptr before any table is set and after the table set last has been freed.
TTabelaDeSimbolos* TGISObjeto::ObterTabelaSimbolos() { return TabelaSimbolos(); }

void TGISObjeto::AtribuirTabelaSimbolos(TTabelaDeSimbolos* tabela) { TabelaSimbolos() = tabela; }

// ---------------------------------------------------------------------------
// TDestaque

namespace {

// The standing highlights. Slot i holds (stamp << 32 | colour), or 0 while
// free. A stamp is the slot's number in its low bits and how many highlights
// the slot has held above them, so no stamp is given twice; a slot that has
// used up its count stays free for good.
constexpr uint32_t kBitsVaga = 6;
constexpr uint32_t kVagas = 1u << kBitsVaga;
// With 6 slot bits there are 64 slots, each allowing 2^26 - 1 highlights. Slot 5's first highlight
// gets stamp (1 << 6) | 5 = 69. A stamp is never below 64, so 0 can mean both a free slot and "no
// highlight".
constexpr uint32_t kUltimaGeracao = (1u << (32 - kBitsVaga)) - 1;
std::atomic<uint64_t> g_destaques[kVagas] = {};
uint32_t g_geracoes[kVagas] = {};
std::mutex g_travaDestaques;

}  // namespace

bool TDestaque::Iniciar(TColor cor)
{
    // Gives up this highlight's own slot first, so one TDestaque holds at most one slot. The
    // result is false when all 64 slots are busy or used up.
    Encerrar();
    const std::lock_guard<std::mutex> trava(g_travaDestaques);
    for (uint32_t i = 0; i < kVagas; ++i) {
        // Relaxed is enough here because every write to the table happens under the same mutex.
        if (g_destaques[i].load(std::memory_order_relaxed) != 0 || g_geracoes[i] >= kUltimaGeracao)
            continue;
        const uint32_t marca = (++g_geracoes[i] << kBitsVaga) | i;
        g_destaques[i].store((uint64_t(marca) << 32) | uint32_t(cor), std::memory_order_release);
        m_marca = marca;
        return true;
    }
    return false;
}

// Only the stamp goes onto the object; its colour is looked up at draw time through CorDaMarca, so
// one highlight can cover any number of objects without visiting them again.
bool TDestaque::Aplicar(TGISObjeto* objeto) const
{
    if (m_marca == 0 || !objeto || !objeto->AceitaDestaque())
        return false;
    objeto->m_marcaDestaque = m_marca;
    return true;
}

void TDestaque::Encerrar()
{
    if (m_marca == 0)
        return;
    const std::lock_guard<std::mutex> trava(g_travaDestaques);
    // The low 6 bits of the stamp give the slot number.
    g_destaques[m_marca & (kVagas - 1)].store(0, std::memory_order_release);
    m_marca = 0;
}

TColor TDestaque::CorDaMarca(uint32_t marca, TColor propria)
{
    // Read without the lock; acquire pairs with the release stores. An object still carrying stamp
    // 69 after slot 5 has moved on to stamp 133 fails the compare and gets its own colour back.
    const uint64_t v = g_destaques[marca & (kVagas - 1)].load(std::memory_order_acquire);
    return uint32_t(v >> 32) == marca ? TColor(uint32_t(v)) : propria;
}

TGISObjeto::TGISObjeto() = default;

TGISObjeto::~TGISObjeto()
{
    // Whoever frees a selected object need not know the map that shows it.
    if (m_mapasQueSelecionam > 0)
        TGis::EsquecerObjetoLiberado(this);
    // Links are cut both ways, to dependants and to parents, so no surviving object keeps a
    // pointer to this one.
    LimparDependentes();
    LimparPais();
}

void TGISObjeto::AtribuirPosicao(const TGISPosicao& posicao)
{
    m_posicao = posicao;
    // Setting a position copies it down to every dependant, and through their own AtribuirPosicao
    // to their dependants.
    AtualizarDependentes();
}

void TGISObjeto::AtribuirOrientacao(double orientacao) { m_orientacao = orientacao; }

bool TGISObjeto::ObterValido() const { return Valida(Area()); }

void TGISObjeto::AtualizarCores(const TTabelaDeCores& tabela)
{
    // A negative or too large index falls back to the table's default colour.
    if (IndiceCor >= 0 && IndiceCor < tabela.Cores().Count())
        AtribuirCor(tabela.Cores().ObterCor(IndiceCor));
    else
        AtribuirCor(tabela.CorPadrao());
}

bool TGISObjeto::EhAncestralOuEuMesmo(const TGISObjeto* objeto) const
{
    // Walks the parents upwards; the links form no cycle (IncluirDependente
    // refuses them), but the walk keeps a visited set all the same.
    std::vector<const TGISObjeto*> pendentes{this};
    QSet<const TGISObjeto*> vistos;
    while (!pendentes.empty()) {
        const TGISObjeto* o = pendentes.back();
        pendentes.pop_back();
        if (o == objeto)
            return true;
        if (vistos.contains(o))
            continue;
        vistos.insert(o);
        for (const TGISObjeto* p : o->m_pais)
            pendentes.push_back(p);
    }
    return false;
}

void TGISObjeto::IncluirDependente(TGISObjeto* dependente)
{
    if (!dependente)
        return;
    // Stops cycles: if A already has dependant B, then B->IncluirDependente(A) walks from B up to
    // its parent A and throws.
    if (EhAncestralOuEuMesmo(dependente))
        throw EInvalidOperation(
            QStringLiteral("Um objeto não pode ser dependente de si mesmo nem de um objeto que depende dele"));
    // Adding the same dependant twice keeps a single link, but its position is still copied again.
    if (std::find(m_dependentes.begin(), m_dependentes.end(), dependente) == m_dependentes.end()) {
        m_dependentes.push_back(dependente);
        dependente->m_pais.push_back(this);
    }
    dependente->AtribuirPosicao(m_posicao);
}

void TGISObjeto::RemoverDependente(TGISObjeto* dependente)
{
    auto i = std::find(m_dependentes.begin(), m_dependentes.end(), dependente);
    if (i != m_dependentes.end())
        m_dependentes.erase(i);
    // A null dependant is allowed and changes nothing.
    if (dependente) {
        auto j = std::find(dependente->m_pais.begin(), dependente->m_pais.end(), this);
        if (j != dependente->m_pais.end())
            dependente->m_pais.erase(j);
    }
}

void TGISObjeto::LimparDependentes()
{
    while (!m_dependentes.empty())
        RemoverDependente(m_dependentes.back());
}

void TGISObjeto::LimparPais()
{
    // Each RemoverDependente call drops the parent from m_pais, so the loop always shrinks.
    while (!m_pais.empty())
        m_pais.back()->RemoverDependente(this);
}

void TGISObjeto::AtualizarDependentes()
{
    // A copy: a dependant's own move may not change this list, but a
    // descendant's AtribuirPosicao is free code.
    const std::vector<TGISObjeto*> dependentes = m_dependentes;
    for (TGISObjeto* d : dependentes)
        d->AtribuirPosicao(m_posicao);
}

// ---------------------------------------------------------------------------
// TGISObjetoList

namespace {

uint64_t NovaVersaoDeLista()
{
    // One counter shared by every list: a version number is never handed out twice, so comparing
    // versions detects any change to any list.
    static std::atomic<uint64_t> ultima{0};
    return ++ultima;
}

// A list this long gets free slots at its front when an object is put there.
constexpr int kMinimoParaFolgaNaFrente = 64;

}  // namespace

TGISObjetoList::TGISObjetoList() : m_versao(NovaVersaoDeLista()) {}

TGISObjetoList::~TGISObjetoList() { Clear(); }

void TGISObjetoList::Mudou() { m_versao = NovaVersaoDeLista(); }

void TGISObjetoList::VerificarIndice(int indice) const
{
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

TGISObjeto* TGISObjetoList::ObterGISObjeto(int indice) const
{
    VerificarIndice(indice);
    return Item(indice);
}

void TGISObjetoList::AtribuirGISObjeto(int indice, TGISObjeto* objeto)
{
    VerificarIndice(indice);
    TGISObjeto* antigo = Item(indice);
    if (antigo == objeto)
        return;
    // The list owns its objects: the one replaced is freed only after the slot points at the new
    // one.
    Item(indice) = objeto;
    Mudou();
    delete antigo;
}

int TGISObjetoList::Add(TGISObjeto* objeto)
{
    m_objetos.push_back(objeto);
    Mudou();
    return Count() - 1;
}

void TGISObjetoList::Insert(int indice, TGISObjeto* objeto)
{
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    // With free slots at the front, an insert in the first half moves only the objects before it.
    // For example, with m_inicio 3, Count 10 and indice 2, objects 0 and 1 move one slot forward,
    // m_inicio becomes 2 and the new object lands at index 2.
    if (m_inicio > 0 && indice <= Count() / 2) {
        // The objects before the index move one slot towards the front.
        const auto inicio = m_objetos.begin() + std::ptrdiff_t(m_inicio);
        std::move(inicio, inicio + indice, inicio - 1);
        --m_inicio;
        Item(indice) = objeto;
    } else if (indice == 0 && Count() >= kMinimoParaFolgaNaFrente) {
        // A long list that gets an object at its front keeps free slots
        // there, so the next ones cost nothing.
        const size_t folga = size_t(Count()) / 16;
        std::vector<TGISObjeto*> novos;
        novos.reserve(folga + size_t(Count()) + 1);
        novos.resize(folga, nullptr);
        novos.push_back(objeto);
        novos.insert(novos.end(), begin(), end());
        m_objetos.swap(novos);
        m_inicio = folga;
    } else {
        // Any other insert shifts the objects after the index toward the end.
        m_objetos.insert(m_objetos.begin() + std::ptrdiff_t(m_inicio) + indice, objeto);
    }
    Mudou();
}

namespace {

// Takes the slot at `indice` out of the objects starting at `inicio`: the
// nearer end moves.
void TirarDaLista(std::vector<TGISObjeto*>& objetos, size_t& inicio, int indice)
{
    const size_t total = objetos.size() - inicio;
    // With 10 objects, removing index 3 shifts objects 0 to 2 one slot back and grows the front
    // slack by one; removing index 7 erases it and shifts the last two forward.
    if (size_t(indice) < total / 2) {
        const auto primeiro = objetos.begin() + std::ptrdiff_t(inicio);
        std::move_backward(primeiro, primeiro + indice, primeiro + indice + 1);
        objetos[inicio] = nullptr;
        ++inicio;
    } else {
        objetos.erase(objetos.begin() + std::ptrdiff_t(inicio) + indice);
    }
    // Once the list is empty the slack is dropped, so an empty list holds no spare slots.
    if (objetos.size() == inicio) {
        objetos.clear();
        inicio = 0;
    }
}

}  // namespace

void TGISObjetoList::Delete(int indice)
{
    VerificarIndice(indice);
    TGISObjeto* o = Item(indice);
    TirarDaLista(m_objetos, m_inicio, indice);
    Mudou();
    // Freed only after leaving the list, so a destructor that searches the list no longer finds
    // it.
    delete o;
}

TGISObjeto* TGISObjetoList::Extract(TGISObjeto* objeto)
{
    const int i = IndexOf(objeto);
    if (i < 0)
        return nullptr;
    TirarDaLista(m_objetos, m_inicio, i);
    Mudou();
    // Extract hands the object back unfreed; Remove below frees it through Delete.
    return objeto;
}

int TGISObjetoList::Remove(TGISObjeto* objeto)
{
    const int i = IndexOf(objeto);
    if (i >= 0)
        Delete(i);
    return i;
}

int TGISObjetoList::IndexOf(const TGISObjeto* objeto) const
{
    auto i = std::find(begin(), end(), objeto);
    return i == end() ? -1 : int(i - begin());
}

TGISObjeto* TGISObjetoList::First() const { return ObterGISObjeto(0); }

TGISObjeto* TGISObjetoList::Last() const { return ObterGISObjeto(Count() - 1); }

void TGISObjetoList::Exchange(int i, int j)
{
    VerificarIndice(i);
    VerificarIndice(j);
    // Swaps pointers only; nothing is freed.
    std::swap(Item(i), Item(j));
    Mudou();
}

void TGISObjetoList::Clear()
{
    // Objects are freed from the last; the list is emptied first so that a
    // destructor looking at the list finds none of them.
    std::vector<TGISObjeto*> objetos;
    objetos.swap(m_objetos);
    const size_t inicio = m_inicio;
    m_inicio = 0;
    Mudou();
    // Goes from the last slot down to the first real object and skips the empty slack slots.
    for (size_t i = objetos.size(); i > inicio; --i)
        delete objetos[i - 1];
}

void TGISObjetoList::CalcularLimites()
{
    if (isEmpty())
        return;
    // The union starts from the first object's own box; the loop adds that object again, which
    // leaves the box unchanged. An empty list keeps the old Limites.
    TGISRet r = Item(0)->Area();
    for (const TGISObjeto* o : *this)
        r = Uniao(r, o->Area());
    Limites = r;
}

TGISObjeto* TGISObjetoList::ObterObjeto(const QString& campo, const QString& valor) const
{
    for (TGISObjeto* o : *this) {
        // Returns the first object whose named field holds exactly that value; nullptr if none
        // does.
        const int i = o->Informacoes.ObterIndiceCampo(campo);
        if (i >= 0 && o->Informacoes.ObterValorCampo(i) == valor)
            return o;
    }
    return nullptr;
}

// Registry ------------------------------------------------------------------

namespace {

std::vector<TGISObjetoList::TRegistro>& Registro()
{
    static std::vector<TGISObjetoList::TRegistro> registro;
    return registro;
}

int IndiceDoTipo(const QString& tipo)
{
    const auto& r = Registro();
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].Tipo.compare(tipo, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString FiltroCompleto(bool leitura)
{
    QString e, p;
    const auto& r = Registro();
    for (size_t i = 0; i < r.size(); ++i) {
        const QString& filtro = leitura ? r[i].FiltroLeitura : r[i].FiltroGravacao;
        if (filtro.isEmpty())
            continue;
        e += filtro + QLatin1Char('|');
        const int barra = filtro.indexOf(QLatin1Char('|'));
        const QString padrao = barra >= 0 ? filtro.mid(barra + 1) : filtro;
        if (i > 0)
            p += QLatin1Char(';');
        p += padrao;
    }
    return QStringLiteral("Arquivos Compatíveis (") + p + QStringLiteral(")|") + p + QLatin1Char('|') + e
        + QStringLiteral("Todos os Arquivos (*.*)|*.*");
}

}  // namespace

void TGISObjetoList::RegistrarTratadorDeArquivo(const QString& tipo, std::type_index classe, TFabrica fabrica,
                                                const QString& filtroLeitura, const QString& filtroGravacao)
{
    // A second handler for a type that matches ignoring case throws, and the first one stays.
    if (IndiceDoTipo(tipo) >= 0)
        throw EInvalidOperation(QStringLiteral("O tratador para o tipo <") + tipo
                                + QStringLiteral("> ja foi registrado!!"));
    Registro().push_back(TRegistro{tipo, classe, std::move(fabrica), filtroLeitura, filtroGravacao});
}

void TGISObjetoList::RemoverRegistroTratadorDeArquivo(std::type_index classe)
{
    auto& r = Registro();
    // Goes backwards so an erase does not skip the next entry; every entry for the class is
    // removed.
    for (int i = int(r.size()) - 1; i >= 0; --i)
        if (r[size_t(i)].Classe == classe)
            r.erase(r.begin() + i);
}

void TGISObjetoList::LimparRegistro() { Registro().clear(); }

bool TGISObjetoList::ObterRefClassPeloTipo(const QString& tipo, TRegistro* registro)
{
    const int i = IndiceDoTipo(tipo);
    if (i < 0)
        return false;
    if (registro)
        *registro = Registro()[size_t(i)];
    return true;
}

// Returns a copy, so later changes to the registry do not affect it.
std::vector<TGISObjetoList::TRegistro> TGISObjetoList::ObterRegistros() { return Registro(); }

QString TGISObjetoList::ObterFiltroCompletoDeLeitura() { return FiltroCompleto(true); }

QString TGISObjetoList::ObterFiltroCompletoDeEscrita() { return FiltroCompleto(false); }

QString TGISObjetoList::ObterTipoPeloFiltro(const QString& filtro, bool leitura)
{
    for (const TRegistro& r : Registro())
        if ((leitura ? r.FiltroLeitura : r.FiltroGravacao) == filtro)
            return r.Tipo;
    return QString();
}

QString TGISObjetoList::ObterTipoPelaExtencao(const QString& extensao, bool leitura)
{
    // "SHP" becomes ".shp" and is then looked for as a substring of each filter in lower case; the
    // first filter that contains it wins.
    QString ext = extensao.toLower();
    if (!ext.contains(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    for (const TRegistro& r : Registro())
        if ((leitura ? r.FiltroLeitura : r.FiltroGravacao).toLower().contains(ext))
            return r.Tipo;
    return QString();
}

bool TGISObjetoList::Ler(const QString& arquivo, const QString& tipo)
{
    // std::type_index has no default constructor, so a placeholder type fills that field until the
    // lookup overwrites the whole entry.
    TRegistro r{QString(), std::type_index(typeid(void)), {}, QString(), QString()};
    if (!ObterRefClassPeloTipo(tipo, &r) || !r.Criar)
        return false;
    // The handler is made for this list and freed when the call ends. Arquivo is set only after
    // the read returns, so if Ler throws, Arquivo keeps its old value.
    std::unique_ptr<TGISTratadorDeArquivo> tratador(r.Criar(this));
    if (!tratador)
        return false;
    tratador->Ler(arquivo);
    Arquivo = arquivo;
    return true;
}

bool TGISObjetoList::Gravar(const QString& arquivo, const QString& tipo)
{
    TRegistro r{QString(), std::type_index(typeid(void)), {}, QString(), QString()};
    if (!ObterRefClassPeloTipo(tipo, &r) || !r.Criar)
        return false;
    std::unique_ptr<TGISTratadorDeArquivo> tratador(r.Criar(this));
    if (!tratador)
        return false;
    tratador->Gravar(arquivo);
    Arquivo = arquivo;
    return true;
}

// Dialog filters ----------------------------------------------------------------

namespace {

// "Desc (*.a)" + "*.a;*.b" -> "Desc (*.a *.b)"; empty when there is no pattern.
QString EntradaQt(const QString& descricao, const QString& padroes)
{
    const QStringList lista = padroes.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (lista.isEmpty())
        return QString();
    QString d = descricao.trimmed();
    if (d.endsWith(QLatin1Char(')'))) {
        const int abre = d.lastIndexOf(QLatin1Char('('));
        if (abre >= 0)
            d = d.left(abre).trimmed();
    }
    return d + QStringLiteral(" (") + lista.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

QString FiltroParaQFileDialog(const QString& filtro)
{
    const QStringList partes = filtro.split(QLatin1Char('|'));
    QStringList saida;
    // Reads the text as description|patterns pairs; an unpaired piece at the end is ignored, and
    // so is a pair with no patterns.
    for (int i = 0; i + 1 < partes.size(); i += 2) {
        const QString e = EntradaQt(partes[i], partes[i + 1]);
        if (!e.isEmpty())
            saida << e;
    }
    return saida.join(QStringLiteral(";;"));
}

QString FiltroDoQFileDialog(const QString& filtro, const QString& selecionado)
{
    const QStringList partes = filtro.split(QLatin1Char('|'));
    // Finds the selection by rebuilding each pair's dialog entry, and gives back that pair in the
    // list's own format; an empty selection or no match gives an empty string.
    for (int i = 0; i + 1 < partes.size(); i += 2)
        if (!selecionado.isEmpty() && EntradaQt(partes[i], partes[i + 1]) == selecionado)
            return partes[i] + QLatin1Char('|') + partes[i + 1];
    return QString();
}

// ---------------------------------------------------------------------------
// TGISCamada

TGISCamada::TGISCamada(const QString& nome) : Nome(nome) {}

void TGISCamada::AtribuirCor(TColor cor)
{
    // -1 means the layer has no colour of its own; the objects then keep the colours they have.
    m_temCor = cor != -1;
    m_cor = cor;
    if (cor != -1)
        for (TGISObjeto* o : Objetos)
            o->AtribuirCor(cor);
}

QString TGISCamada::ObterProximoNome(const QString& prefixo) const
{
    QSet<QString> nomes;
    for (const TGISObjeto* o : Objetos) {
        const int i = o->Informacoes.ObterIndiceCampo(QStringLiteral("Nome"));
        if (i >= 0)
            nomes.insert(o->Informacoes.ObterValorCampo(i));
    }
    // Counts n up from 1 and returns the first name not already used as a "Nome" value in the
    // layer; the set is finite, so the loop ends.
    for (int n = 1;; ++n) {
        const QString nome = prefixo + StrZero(n, 3);
        if (!nomes.contains(nome))
            return nome;
    }
}

void TGISCamada::Visibilidade(bool visivel, bool rotuloVisivel)
{
    for (TGISObjeto* o : Objetos) {
        o->Visivel = visivel;
        o->RotuloVisivel = rotuloVisivel;
    }
}

int TGISCamada::ObterIndiceObjeto(const QString& campo, const QString& valor) const
{
    // ObterObjeto finds the first match and IndexOf turns it into its position; with no match the
    // lookup is for nullptr.
    return Objetos.IndexOf(Objetos.ObterObjeto(campo, valor));
}

int TGISCamada::ObterIndiceObjeto(TVinculo vinculo) const
{
    for (int i = 0; i < Objetos.Count(); ++i)
        if (Objetos[i]->Vinculo == vinculo)
            return i;
    return -1;
}

int TGISCamada::ObterIndiceObjeto(const TGISObjeto* objeto) const { return Objetos.IndexOf(objeto); }

void TGISCamada::InverterOrdem()
{
    const int n = Objetos.Count();
    // Swaps pairs from both ends toward the middle; with an odd count the middle object stays put,
    // and each Exchange makes a new list version.
    for (int i = 0; i < n / 2; ++i)
        Objetos.Exchange(i, n - 1 - i);
}

// ---------------------------------------------------------------------------
// TGISProjecao

void TGISProjecao::DoAtribuirZoom(double zoom)
{
    // A NaN zoom is ignored; any other value is clamped to the allowed range.
    if (std::isnan(zoom))
        return;
    m_zoom = std::clamp(zoom, ZOOM_MINIMO, ZOOM_MAXIMO);
}

void TGISProjecao::DoAtribuirAreaTela(const TRect& area) { m_areaTela = area; }

void TGISProjecao::DoAtribuirAreaMundo(const TGISRet& area) { m_areaMundo = area; }

void TGISProjecao::Copiar(const TGISProjecao& outra)
{
    ErroMundoLinha = outra.ErroMundoLinha;
    ErroMundoPonto = outra.ErroMundoPonto;
    ErroTelaLinha = outra.ErroTelaLinha;
    ErroTelaPonto = outra.ErroTelaPonto;
    m_areaTela = outra.m_areaTela;
    m_areaMundo = outra.m_areaMundo;
    m_zoom = outra.m_zoom;
}

// The base projection treats every box as visible.
bool TGISProjecao::Visivel(const TGISRet&) const { return true; }

void TGISProjecao::DoMundoParaTelaPontos(std::span<const TGISPosicao> posicoes, TPoint* pontos,
                                         const TGISPosicao& deslocamento) const
{
    // The offset is added in 64 bits and then saturated, so a position near the int32 limit stays
    // at the limit instead of wrapping to the other side.
    for (size_t i = 0; i < posicoes.size(); ++i)
        pontos[i] = MundoParaTela(TGISPosicao{Limitar32(int64_t(posicoes[i].Lat) + deslocamento.Lat),
                                              Limitar32(int64_t(posicoes[i].Long) + deslocamento.Long)});
}

int TGISProjecao::DoMundoParaTelaDesbastado(std::span<const TGISPosicao> posicoes, QPointF* saida,
                                            const TGISPosicao& deslocamento) const
{
    // Converts the points in blocks of 256 on the stack; one thinning object carries on across
    // blocks, so the blocks are thinned as one line, and the result is how many points it kept.
    constexpr size_t BLOCO = 256;
    TPoint tela[BLOCO];
    telvarn_interno::TDesbaste desbaste;
    for (size_t i = 0; i < posicoes.size(); i += BLOCO) {
        const size_t n = std::min(BLOCO, posicoes.size() - i);
        DoMundoParaTelaPontos(posicoes.subspan(i, n), tela, deslocamento);
        desbaste.Acrescentar(std::span<const TPoint>(tela, n), saida);
    }
    return desbaste.Mantidos();
}

TPoint TGISProjecao::ObterCentroTela() const { return Centro(m_areaTela); }

TRect TGISProjecao::MundoParaTelaRet(const TGISRet& r) const
{
    const TPoint a = MundoParaTela(r.Canto1);
    const TPoint b = MundoParaTela(r.Canto2);
    return TRect{a.X, a.Y, b.X, b.Y};
}

TGISRet TGISProjecao::TelaParaMundoRet(const TRect& t) const
{
    // The world box comes from the screen box's top-left and bottom-right corners.
    return ConcertaRect(TGISRet{TelaParaMundo(TPoint{t.Left, t.Top}), TelaParaMundo(TPoint{t.Right, t.Bottom})});
}

void TGISProjecao::MundoParaTelaPontos(const TGISPosicaoList& lista, QVector<TPoint>& pontos) const
{
    pontos.resize(lista.Count());
    MundoParaTelaPontos(lista.Span(), pontos.data());
}

void TGISProjecao::TelaParaMundoPontos(std::span<const TPoint> pontos, TGISPosicaoList& lista) const
{
    lista.Clear();
    lista.Posicoes().reserve(qsizetype(pontos.size()));
    for (const TPoint& p : pontos)
        lista.Add(TelaParaMundo(p));
}

bool TGISProjecao::PertenceALinha(const TGISPosicaoList& lista, const TGISPosicao& p) const
{
    const auto& v = lista.Posicoes();
    // Only segments between consecutive vertices are tested, with no closing segment; fewer than
    // two vertices gives false.
    for (qsizetype i = 1; i < v.size(); ++i)
        if (DistanciaAReta(v[i - 1], v[i], p) < ErroMundoLinha)
            return true;
    return false;
}

bool TGISProjecao::PertenceALinha(std::span<const TPoint> pontos, const TPoint& p) const
{
    for (size_t i = 1; i < pontos.size(); ++i)
        if (DistanciaAReta(pontos[i - 1], pontos[i], p) < ErroTelaLinha)
            return true;
    return false;
}

// Even-odd rule with the closing edge implied. (A crossing count against a
// segment from a fixed outside point miscounts when that point lies inside
// the polygon or the segment passes through a vertex.)
bool TGISProjecao::PertenceAArea(const TGISPosicaoList& lista, const TGISPosicao& p) const
{
    return ::PertenceAArea(lista.Span(), p);
}

bool TGISProjecao::PertenceAArea(std::span<const TPoint> pontos, const TPoint& p) const
{
    return ::PertenceAArea(pontos, p);
}

bool TGISProjecao::Equivalentes(const TGISPosicao& a, const TGISPosicao& b) const
{
    // The difference is taken in 64 bits so it cannot overflow; both axes must be strictly under
    // the tolerance.
    return double(std::llabs(int64_t(a.Lat) - b.Lat)) < ErroMundoPonto
        && double(std::llabs(int64_t(a.Long) - b.Long)) < ErroMundoPonto;
}

bool TGISProjecao::Equivalentes(const TPoint& a, const TPoint& b) const
{
    return double(std::llabs(int64_t(a.X) - b.X)) < ErroTelaPonto
        && double(std::llabs(int64_t(a.Y) - b.Y)) < ErroTelaPonto;
}

bool TGISProjecao::PertenceCaixaTela(const TGISRet& area, const TPoint& p) const
{
    TRect r = ConcertaRect(MundoParaTelaRet(area));
    // A box whose screen rectangle misses the drawing area is never hit.
    if (!Intersecao(r, m_areaTela))
        return false;
    // A box with no width on screen gets a margin of ErroTelaPonto * zoom / 2 (tolerance 4 at zoom
    // 3 gives 6), and any other box gets ErroTelaPonto; the margin is kept within 0..LIMITE_TELA.
    const long double margem = r.Left == r.Right ? (long double)ErroTelaPonto * m_zoom / 2 : ErroTelaPonto;
    r = Inflar(r, int(std::clamp<int64_t>(Round(margem), 0, LIMITE_TELA)));
    // The grown box must also meet the drawing area placed at the origin before the point itself
    // is tested.
    return Intersecao(r, TRect{0, 0, m_areaTela.Width(), m_areaTela.Height()}) && PertenceRect(r, p);
}

double TGISProjecao::ProporcaoMundoTelaHorizontal() const
{
    const int64_t largura = int64_t(m_areaTela.Right) - m_areaTela.Left;
    // A zero width raises a math error instead of dividing by it.
    if (largura == 0)
        throw EMathError(QStringLiteral("Divisão por zero: a área de desenho não tem largura"));
    // World units per pixel, worked out in 64 bits: a world span of 0 to 1000 over 500 pixels
    // gives 2.
    return double((long double)(int64_t(m_areaMundo.Canto2.Long) - m_areaMundo.Canto1.Long) / largura);
}

double TGISProjecao::ProporcaoMundoTelaVertical() const
{
    const int64_t altura = int64_t(m_areaTela.Bottom) - m_areaTela.Top;
    if (altura == 0)
        throw EMathError(QStringLiteral("Divisão por zero: a área de desenho não tem altura"));
    return double((long double)(int64_t(m_areaMundo.Canto2.Lat) - m_areaMundo.Canto1.Lat) / altura);
}

double TGISProjecao::ProporcaoMundoTela()
    const
{
    // Takes the smaller of the horizontal and vertical ratios, so either axis can throw for a zero
    // size.
    return std::min(ProporcaoMundoTelaHorizontal(), ProporcaoMundoTelaVertical());
}
