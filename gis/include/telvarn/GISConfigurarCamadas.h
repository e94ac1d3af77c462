#pragma once
// The layer manager: a panel that lists a map's layers (the top layer
// first) with a visibility check box each, and seven buttons to reorder,
// recolour, insert, remove, import into and export layers.
//
// Every action asks first through its signal, whose Permite arrives true; a
// handler sets it false to refuse and nothing changes. The dialogs and
// message boxes are protected virtuals, so a descendant (or a test) can
// answer them. The public actions raise the errors of reading and writing;
// a button click catches them and shows the message.
#include "halvium/Cores.h"
#include "halvium/CursorEspera.h"
#include "merrowin/Alertas.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class TGis;
class TGISCamada;

// Handlers of the asking signals (Sender, NomeCamada, ..., var Permite).
using TEventCamada = std::function<void(QObject* Sender, const QString& NomeCamada, bool& Permite)>;
using TEventImportar =
    std::function<void(QObject* Sender, const QString& NomeCamada, const QString& NomeArquivo, bool& Permite)>;
using TEventCor = std::function<void(QObject* Sender, const QString& NomeCamada, TColor Cor, bool& Permite)>;

// The wait cursor (or another) shown while the guard lives; pending events
// other than user input are processed at once so that it shows.
[[nodiscard]] std::unique_ptr<TCursorEspera> MudarCursor(Qt::CursorShape cursor = Qt::WaitCursor);

class TGISConfigurarCamadas : public QFrame {
    Q_OBJECT
public:
    // Button indices (the button's action).
    enum TBotao : int {
        btEnviarParaTras = 0,
        btTrazerParaFrente = 1,
        btAlterarCor = 2,
        btInserir = 3,
        btRemover = 4,
        btImportar = 5,
        btExportar = 6
    };
    static constexpr int TOTAL_BOTOES = 7;
    static constexpr int ALTURA_BOTAO = 25;

    explicit TGISConfigurarCamadas(QWidget* parent = nullptr);
    ~TGISConfigurarCamadas() override;

    // Not owned; a destroyed map is let go. Setting it refreshes the list.
    TGis* GIS() const { return m_gis.data(); }
    void AtribuirGIS(TGis* gis);

    // Rebuilds the list from the map's layers, keeping the selected row when
    // it still exists (else the last row).
    void Atualizar();
    // Stacks the visible buttons from the bottom; the list takes the rest.
    void AtualizarPosicoes();
    void AtribuirVisibilidade(int indice, bool visivel);
    bool ObterVisibilidade(int indice) const;

    bool BotaoEnviarParaTraz() const { return ObterVisibilidade(btEnviarParaTras); }
    void AtribuirBotaoEnviarParaTraz(bool v) { AtribuirVisibilidade(btEnviarParaTras, v); }
    bool BotaoTrazerParaFrente() const { return ObterVisibilidade(btTrazerParaFrente); }
    void AtribuirBotaoTrazerParaFrente(bool v) { AtribuirVisibilidade(btTrazerParaFrente, v); }
    bool BotaoAlterarCor() const { return ObterVisibilidade(btAlterarCor); }
    void AtribuirBotaoAlterarCor(bool v) { AtribuirVisibilidade(btAlterarCor, v); }
    bool BotaoInserir() const { return ObterVisibilidade(btInserir); }
    void AtribuirBotaoInserir(bool v) { AtribuirVisibilidade(btInserir, v); }
    bool BotaoRemover() const { return ObterVisibilidade(btRemover); }
    void AtribuirBotaoRemover(bool v) { AtribuirVisibilidade(btRemover, v); }
    bool BotaoImportar() const { return ObterVisibilidade(btImportar); }
    void AtribuirBotaoImportar(bool v) { AtribuirVisibilidade(btImportar, v); }
    bool BotaoExportar() const { return ObterVisibilidade(btExportar); }
    void AtribuirBotaoExportar(bool v) { AtribuirVisibilidade(btExportar, v); }

    // --- Actions on the selected layer (Inserir needs none) ----------------
    void EnviarParaTras();
    void TrazerParaFrente();
    void AlterarCor();
    void Inserir();
    void Remover();
    void Importar();
    void Exportar();

    // The layer name proposed for a file: its name without folder, cut
    // before the first "."; when a layer has it already, the first of
    // name1, name2, ... that none has.
    QString NomeProposto(const QString& arquivo) const;

    QListWidget* Lista() const { return m_lista; }
    QPushButton* Botao(int indice) const;
    // The layer of the selected row; nullptr when none.
    TGISCamada* CamadaSelecionada() const;

signals:
    void OnRemoverCamada(QObject* Sender, const QString& NomeCamada, bool& Permite);
    void OnEnviarParaTras(QObject* Sender, const QString& NomeCamada, bool& Permite);
    void OnTrazerParaFrente(QObject* Sender, const QString& NomeCamada, bool& Permite);
    void OnInserirCamada(QObject* Sender, const QString& NomeCamada, const QString& NomeArquivo, bool& Permite);
    void OnImportarCamada(QObject* Sender, const QString& NomeCamada, const QString& NomeArquivo, bool& Permite);
    void OnExportar(QObject* Sender, const QString& NomeCamada, const QString& NomeArquivo, bool& Permite);
    void OnAlterarCorCamada(QObject* Sender, const QString& NomeCamada, TColor Cor, bool& Permite);
    void AfterInserirCamada(QObject* Sender);
    void AfterRemoverCamada(QObject* Sender);

protected:
    virtual bool DoInserirCamada(const QString& nome, const QString& arquivo);
    virtual bool DoImportarCamada(const QString& nome, const QString& arquivo);
    virtual bool DoExportarCamada(const QString& nome, const QString& arquivo);
    virtual bool DoRemoverCamada(const QString& nome);
    virtual bool DoAlterarCorCamada(const QString& nome, TColor cor);
    virtual void DoAfterInserirCamada();
    virtual void DoAfterRemoverCamada();
    virtual bool DoEnviarParaTras(const QString& nome);
    virtual bool DoTrazerParaFrente(const QString& nome);

    // --- Dialogs (replaced in tests) ----------------------------------------
    // An open-file dialog with a filter in the registry's form
    // ("Desc|*.a|..."); false when cancelled.
    virtual bool EscolherArquivoParaAbrir(const QString& filtro, QString& arquivo);
    // A save dialog preset to `nome`; `filtroEscolhido` receives the
    // registry entry ("Desc|*.a") of the filter the user chose, "" for none.
    virtual bool EscolherArquivoParaSalvar(const QString& filtro, const QString& nome, QString& arquivo,
                                           QString& filtroEscolhido);
    // A colour dialog, preset when `temInicial`; false when cancelled.
    virtual bool EscolherCor(bool temInicial, TColor inicial, TColor& cor);
    // A message box captioned "Atenção"; the button's result (mrYes, ...).
    virtual int Perguntar(const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botoes);
    // An input box; false when cancelled.
    virtual bool PedirTexto(const QString& titulo, const QString& pergunta, QString& texto);
    // Shows the message of an error an action raised after a button click.
    virtual void MostrarErro(const QString& texto);

    void resizeEvent(QResizeEvent* evento) override;

private:
    void Clicar(int indice);
    void AoMarcar(QListWidgetItem* item);
    void SelecionarUltimo();
    bool TemSelecao() const;

    QPointer<TGis> m_gis;
    QListWidget* m_lista = nullptr;
    QPushButton* m_botoes[TOTAL_BOTOES] = {};
    bool m_atualizando = false;
};
