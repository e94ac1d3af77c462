#pragma once
// The main window of the program: the map with its bars, the information
// viewer, the legend panel, the layer bar, the command strip and the menus;
// the opening of the first project when the first splash window goes; the
// query click (upstream trace) and the chart click (series of a dam or a
// water sample); the hover selection; and menuClique, the one dispatch of
// every menu item and command button.
#include "merrowin/Alertas.h"
#include "merrowin/GISUtils.h"
#include "telvarn/GISBase.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class TGis;
class TGisPopUpListBox;
class TGISBarraDeManipulacao;
class TMontante;
class TProjeto;
class TfrmSelecaoProjeto;
class TTelaArranjos;
class TTelaSplash;
class TVisualizadorInformacoesFiltrarCampos;
class TVisualizadorInformacoesXML;

// The layer-bar text of a position: `IntToGrau` regrouped as degrees, " º ",
// minutes, " ' ", seconds, " '' " and the hemisphere; latitude and longitude
// joined by " : ", then two blanks.
QString TextoPosicaoGraus(int latitude, int longitude);
// Degrees with two decimals and the process separator, "lat:lon ".
QString TextoPosicaoDecimal(int latitude, int longitude);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- start-up ---------------------------------------------------------
    // Opens the project the window's own project-selection dialog yields
    // without showing it: the first ".fxh" of "Dados" in alphabetical order.
    // The window is completed also when the project cannot be opened; the
    // project's error then passes on to the caller (at start-up, a message).
    void AbrirProjeto();
    // The folder of the project files ("Dados" beside the program unless set).
    QString PastaDados;
    // Gives the window the available geometry of its screen, then shows it
    // maximised and raises the splash window (when it is still there).
    void MostrarMaximizada();

    // --- commands ---------------------------------------------------------
    // "&Sair": ends the application (replaceable so tests keep their loop).
    std::function<void()> Encerrar;
    void menuClique(QObject* sender);
    void MontarBarraCamadas();
    void ToolButton1Click(QToolButton* botao);
    void BarradeCamadas1Click();
    // The upstream query of a click: the reach under the point is traced;
    // with `verificarEquacoes` its area is checked against the regional
    // equations, and a click that traces nothing says so.
    void TratarCliqueMapa(const TPoint& ponto, bool verificarEquacoes);
    void LimparSelecao();
    void SalvarArranjo();
    void AbrirArranjo();
    void ImprimirMapa();
    void ComboBox1Change();
    void DrawGrid1SelectCell(int linha);
    // Map events.
    void Gis1Click(const TPoint& ponto);
    void Gis1MouseMove(int x, int y);
    void AtualizarPosicao(int x, int y);

    // --- hooks (tests replace them) ----------------------------------------
    // Opens a document or starts a program (WinExe32 by default).
    std::function<void(const QString& pasta, const QString& arquivo)> AbrirExterno;
    // Shows an error of a command (MessageDlg mtError by default).
    std::function<void(const QString& texto)> MostrarErro;
    // Asks for a text (QInputDialog); false when cancelled.
    std::function<bool(const QString& titulo, const QString& pergunta, QString& texto)> PedirTexto;
    // Chooses an arrangement among the project's; false when cancelled.
    std::function<bool(const QStringList& arranjos, QString& escolhido)> EscolherArranjo;
    // Prepares the printer (a print dialog); false when cancelled.
    std::function<bool(QPrinter& impressora)> ConfigurarImpressora;
    // The file the print command saves the map picture to.
    QString ArquivoImagemImpressao() const;

    TProjeto* Projeto() const { return m_projeto.get(); }
    TMontante* Montante() const { return m_montante.get(); }
    bool ModoConsulta() const;
    bool ModoGrafico() const;
    // The buttons of the layer bar (made as needed).
    const std::vector<QToolButton*>& BotoesCamadas() const { return m_botoesCamadas; }
    int BotoesCamadasVisiveis() const;
    const QStringList& Categorias() const { return m_categorias; }
    const QVector<TColor>& CoresLegenda() const { return m_cores; }
    QString NomeCartaLegenda() const { return m_nomeCarta; }

    // Components.
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QWidget* Panel7 = nullptr;
    QWidget* Panel8 = nullptr;
    TGis* Gis1 = nullptr;
    TGisPopUpListBox* GisPopUpListBox1 = nullptr;
    TGISBarraDeManipulacao* GISBarraDeManipulacao1 = nullptr;
    TVisualizadorInformacoesXML* VisualizadorInformacoesXML1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblPosicaoReal = nullptr;
    QLabel* lblPosicao = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QTableWidget* DrawGrid1 = nullptr;
    QTimer* TimerHover = nullptr;

    QToolButton *btnFarnel = nullptr, *btnAreaDrenagem = nullptr, *btnInterrogar = nullptr, *btnGrafico = nullptr,
                *btnNavegar = nullptr, *btnPreenchimento = nullptr, *btnNormais = nullptr, *btnRetirar = nullptr,
                *BtnSalvar = nullptr, *btnAbrir = nullptr, *btnLocalizar = nullptr, *btnVimbrel = nullptr,
                *btnUsos = nullptr, *btnLimpar = nullptr;
    QAction *mnImprimir = nullptr, *mnImportar = nullptr, *mnEquacoes = nullptr, *mnItemAbrirProjeto = nullptr,
            *mnItemCartas = nullptr, *mnItemDados = nullptr, *mnItemSair = nullptr, *mnItemNiveis = nullptr,
            *mnItemAreaDrenagem = nullptr, *mnItemEstimativas = nullptr, *mnNormaisClimatolgicas = nullptr,
            *mnItemPostosPlu = nullptr, *mnItemPostosFlu = nullptr, *mnItemPostosClima = nullptr,
            *mnItemUsinas = nullptr, *BarradeCamadas1 = nullptr, *mnLegenda = nullptr, *mnTopicos = nullptr,
            *mnSobre = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    // Follows the map's size with the start-up view (AjustarVistaInicial).
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QToolButton* BotaoComando(const QString& nome, const QString& dica, const QString& texto, bool visivel);
    void Executar(const std::function<void()>& comando);
    void AlternarCamada(QAction* item, int camada);
    void RetirarEstacaoArranjo();
    void LocalizarPonto();
    void MostrarPontosInteresse();
    void ConfigurarCamadas();
    void GrupoModo(QToolButton* pressionado);
    void HoverExpirou();
    // Fits the view, with a margin, to the project's extent: every object of
    // the visible layers, point symbols at their positions. Until the user
    // moves the view, a new size of the map (the window settling, a window
    // manager maximising late) fits it again.
    void AjustarVistaInicial();

    std::unique_ptr<TProjeto> m_projeto;
    std::unique_ptr<TMontante> m_montante;
    std::unique_ptr<TVisualizadorInformacoesFiltrarCampos> m_filtro;
    TfrmSelecaoProjeto* m_selecaoProjeto = nullptr;  // a child of this window
    TTelaArranjos* m_telaArranjos = nullptr;         // a child of this window
    std::vector<QToolButton*> m_botoesCamadas;
    std::vector<QAction*> m_separadores;
    std::vector<QAction*> m_acoesBotoes;
    QStringList m_categorias;
    QVector<TColor> m_cores;
    QString m_tituloLegenda;
    // The legend's descriptor by name: the layers dialog may free descriptors.
    QString m_nomeCarta;
    QPoint m_hoverPonto;
    bool m_splashInicialLigado = false;
    // The view AjustarVistaInicial set (zoom, centre), while it still holds.
    bool m_vistaInicial = false;
    double m_zoomInicial = 0;
    TGISPosicao m_centroInicial{};
};

extern TForm1* Form1;

// Creates the forms of the program in their order (the main window first,
// then the data module, ...). Returns the main window; the data module
// becomes dtmDAO. DestruirFormularios frees what this made.
TForm1* CriarFormularios();
void DestruirFormularios();
