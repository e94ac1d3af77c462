#pragma once
// The list of servers, the registry of server kinds and the two panels that
// let an application hold and configure servers without code of its own.
// Everything here runs on the interface thread.
#include "pexlor/FrmServidor.h"
#include "pexlor/Servidor.h"

#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Captions of false and true.
extern const std::array<QString, 2> STRBOOLEAN;

// ---------------------------------------------------------------------------
// Registry of kinds: a name, the server class and its settings frame class,
// with the means to make one of each. Starts with "Socket" (TServidorTCP,
// TFrmServidorTCP) and "Arquivo" (TServidorArquivo, TFrmServidorArquivo).

struct TRefServidorConfiguracao {
    QString Nome;
    const QMetaObject* ClasseServidor = nullptr;
    const QMetaObject* ClasseEditor = nullptr;
    std::function<TServidor*()> CriarServidor;
    std::function<TFrmServidor*(QWidget* pai)> CriarEditor;
};

// Throws Exception "O configurador " + name + " já foi registrado!" when the
// name (ignoring case) is taken.
void RegistrarConfigurador(const TRefServidorConfiguracao& ref);
template <class S, class F>
void RegistrarConfigurador(const QString& nome)
{
    RegistrarConfigurador(TRefServidorConfiguracao{
        nome, &S::staticMetaObject, &F::staticMetaObject, [] { return static_cast<TServidor*>(new S()); },
        [](QWidget* pai) { return static_cast<TFrmServidor*>(new F(pai)); }});
}
// By name, ignoring case.
bool ObterConfigurador(const QString& nome, TRefServidorConfiguracao& ref);
// The first entry whose server class is exactly `classe`.
bool ObterConfigurador(const QMetaObject* classe, TRefServidorConfiguracao& ref);
void RemoverRegistroConfigurador(const QString& nome);
void RemoverTodosOsRegistros();
// Replaces `nomes` by the registered names in registration order.
void ObterNomeServidoresRegistrados(QStringList& nomes);

// ---------------------------------------------------------------------------

enum TAcaoLista { lnAdded, lnExtracted, lnDeleted };
class TListaServidor;
using TOnChangeList = std::function<void(TListaServidor* sender, TServidor* item, TAcaoLista acao)>;

// An owning list of servers: removing a server destroys it (which stops its
// thread).
class TListaServidor {
public:
    TListaServidor() = default;
    virtual ~TListaServidor();
    TListaServidor(const TListaServidor&) = delete;
    TListaServidor& operator=(const TListaServidor&) = delete;

    TOnChangeList AoMudarLista;

    int Add(TServidor* s);
    void Insert(int indice, TServidor* s);
    // Removes and destroys; returns the former index or -1.
    int Remove(TServidor* s);
    void Delete(int indice);
    // Removes without destroying; returns the server or nullptr.
    TServidor* Extract(TServidor* s);
    void Clear();
    int IndexOf(const TServidor* s) const { return int(FItens.indexOf(const_cast<TServidor*>(s))); }
    int Count() const { return int(FItens.size()); }
    TServidor* First() const;
    TServidor* Last() const;
    // EListError outside the list.
    TServidor* ObterServidor(int indice) const;
    // Replaces (and destroys) the server at the index.
    void AtribuirServidor(int indice, TServidor* s);
    // The first server whose name equals `nome` ignoring case, or -1.
    int ObterIndiceServidor(const QString& nome) const;

protected:
    virtual void Notify(TServidor* s, TAcaoLista acao);

private:
    void Verificar(int indice) const;
    QList<TServidor*> FItens;
};

using TServidorEvent = std::function<void(QObject* sender, TServidor* servidor)>;

class TServidoresXML : public QObject {
    Q_OBJECT
public:
    explicit TServidoresXML(QObject* parent = nullptr);
    ~TServidoresXML() override;

    TListaServidor* ListaServidores() const { return FLista; }

    TServidorEvent AoReceberResposta;
    TServidorEvent AoTrocarEstadoConexao;
    TServidorEvent AoDarErroConexao;

    // Adds the server (the list owns it) and links its events.
    void IncluirServidor(TServidor* s);
    void ConfigurarEventos();
    void AtivarTodos(bool ativo);
    TServidor* ObterServidorPeloNome(const QString& nome) const;
    // Asks chosen servers for data at once, on this thread.
    void SolicitarDados();

    // The servers that `escolhidos` names, matched in list order with case
    // (each server at most once).
    static QList<TServidor*> ServidoresEscolhidos(const TListaServidor& lista, const QStringList& escolhidos);

protected:
    virtual void DoRecebeuResposta(TServidor* s);
    virtual void DoTrocouEstadoConexao(TServidor* s);
    virtual void DoErroConexao(TServidor* s);

private:
    class TLista;
    void Ligar(TServidor* s);
    TListaServidor* FLista = nullptr;
};

// The panel that shows the settings frame of the selected server.
class TServidorPanelConfiguracao : public QFrame {
    Q_OBJECT
public:
    explicit TServidorPanelConfiguracao(QWidget* parent = nullptr);

    TFrmServidor* Editor() const { return FEditor.data(); }
    TServidor* ServidorAtual() const { return FServidorAtual.data(); }
    std::function<void(QObject* sender)> AoAlterar;

    // Applies the shown settings to the previous server (unless it is gone),
    // then shows `servidor` in the frame of its kind (none for nullptr).
    void Atualizar(TServidor* servidor);
    void Alterar();

protected:
    virtual void DoAlterar();

private:
    QPointer<TFrmServidor> FEditor;
    QPointer<TServidor> FServidorAtual;
};

using TEventInserirServidor =
    std::function<void(QObject* sender, const QString& nomeServidor, TRefServidorConfiguracao& tipo, bool& permite)>;
using TEventRemoverServidor = std::function<void(QObject* sender, const QString& nomeServidor, bool& permite)>;
using TEventSelecionarServidor = std::function<void(QObject* sender, TServidor* servidor)>;

// The panel with a check list of the servers (ticked = active), a choice of
// kind and the buttons to insert and remove servers.
class TServidoresConfigurar : public QFrame {
    Q_OBJECT
public:
    explicit TServidoresConfigurar(QWidget* parent = nullptr);

    QPointer<TServidoresXML> ServidoresXML;
    QPointer<TServidorPanelConfiguracao> ServidorPanelCFG;
    TServidor* ServidorAtual() const { return FServidorAtual.data(); }

    TEventInserirServidor OnInserirServidor;
    TEventRemoverServidor OnRemoverServidor;
    TEventSelecionarServidor OnSelecionarServidor;
    TEventSelecionarServidor AfterInserirServidor;
    std::function<void(QObject* sender)> AfterRemoverServidor;

    void Atualizar();
    void AtualizarChkList();
    void Selecionar(TServidor* servidor);
    // Ask for the name (or the confirmation), then act.
    void Inserir();
    void Remover();
    // The acts themselves: a server of the chosen kind named `nome`; the
    // removal of the selected server.
    void InserirServidor(const QString& nome);
    void RemoverServidorSelecionado();

    QListWidget* clbServidores = nullptr;
    QComboBox* cmbTipos = nullptr;
    QPushButton* btnInserir = nullptr;
    QPushButton* btnRemover = nullptr;

protected:
    virtual void DoInserirServidor(const QString& nome, TRefServidorConfiguracao& tipo, bool& permite);
    virtual void DoRemoverServidor(const QString& nome, bool& permite);
    virtual void DoSelecionarServidor(TServidor* s);
    virtual void DoAfterInserirServidor(TServidor* s);
    virtual void DoAfterRemoverServidor();
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void ProcurarLigacoes();
    void Dispor();
    void ItemClicado(QListWidgetItem* item);
    void ItemMudou(QListWidgetItem* item);
    TServidor* ServidorDaLinha(int linha) const;
    QPointer<TServidor> FServidorAtual;
    bool FPreenchendo = false;
};
