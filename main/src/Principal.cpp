/*
 * Builds and drives the program's main window: a command strip laid out by TLayoutFaixa, a layer
 * bar, a left column with an information viewer and a legend panel, the map and a status strip.
 * Every strip button and most menu actions call menuClique, which looks the sender up in a table
 * and runs its command through Executar, so an Exception or std::exception becomes an error
 * message instead of leaving the handler. The project opens only after the splash window is
 * destroyed; AbrirProjeto then builds the layer bar, the legend and the first fitted view. The
 * window owns the project and the trace object and hands them to the dialogs that CriarFormularios
 * creates after it and that DestruirFormularios removes with it.
 */
#include "torvelin/Principal.h"

#include "halvium/Seta.h"
#include "halvium/VisualizadorInformacoesXML.h"
#include "merrowin/Numeros.h"
#include "merrowin/util.h"
#include "telvarn/GIS.h"
#include "telvarn/GISBarraDeManipulacao.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISPopUpListBox.h"
#include "torvelin/CFGEstimativas.h"
#include "torvelin/Detalhes.h"
#include "torvelin/ProjetoDialogos.h"
#include "torvelin/Dialogos.h"
#include "torvelin/EvaporacaoLiquida.h"
#include "torvelin/DialogosProjeto.h"
#include "torvelin/Exportar.h"
#include "torvelin/FiltrarCampos.h"
#include "torvelin/Grafico1.h"
#include "torvelin/ImportacaoWeb.h"
#include "torvelin/Montante.h"
#include "torvelin/Normais.h"
#include "torvelin/PontosInteresse.h"
#include "torvelin/Projeto.h"
#include "torvelin/Sincronizacao.h"
#include "torvelin/dtmPersistencia.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

// Set by CriarFormularios, and reset to null by the window's destructor when it still points at
// that window.
TForm1* Form1 = nullptr;

// ---------------------------------------------------------------------------
// Texts

namespace {
// Splits a run of characters into degrees, minutes and seconds: the first `graus` characters, the
// next two, the next two, then one final character. For example "1234567" with graus 2 becomes "12
// º 34 ' 56 '' 7". mid() past the end gives a shorter or empty part, so a short text yields gaps
// rather than an error.
QString Reagrupar(const QString& t, int graus)
{
    return t.mid(0, graus) + QStringLiteral(" º ") + t.mid(graus, 2) + QStringLiteral(" ' ") + t.mid(graus + 2, 2)
         + QStringLiteral(" '' ") + t.mid(graus + 4, 1);
}
}  // namespace

// Only a 7- or 8-character latitude text and an 8-character longitude text are regrouped, the
// latitude taking two or three degree digits by its length. Any other length leaves that half
// empty, and the result still keeps the " : " separator and the two trailing spaces.
QString TextoPosicaoGraus(int latitude, int longitude)
{
    const QString lat = IntToGrau(latitude, true);
    const QString lon = IntToGrau(longitude, false);
    QString tlat, tlon;
    if (lat.size() == 7)
        tlat = Reagrupar(lat, 2);
    else if (lat.size() == 8)
        tlat = Reagrupar(lat, 3);
    if (lon.size() == 8)
        tlon = Reagrupar(lon, 3);
    return tlat + QStringLiteral(" : ") + tlon + QStringLiteral("  ");
}

// Divides each coordinate by 3600 and shows it with two decimals. For example, latitude -54000 and
// longitude 172800 give -15 and 48, each with two decimals, joined by a colon and followed by a
// space.
QString TextoPosicaoDecimal(int latitude, int longitude)
{
    return FloatToStrF(latitude / 3600.0, TFloatFormat::ffFixed, 8, 2) + QLatin1Char(':')
         + FloatToStrF(longitude / 3600.0, TFloatFormat::ffFixed, 8, 2) + QLatin1Char(' ');
}

// ---------------------------------------------------------------------------
// The command strip's layout

namespace {
// Lays the strip's widgets left to right and wraps onto a further row when
// the window is too narrow for them, so no command leaves the screen. The
// last widget (the position read-out) keeps to the right edge of its row.
class TLayoutFaixa : public QLayout {
public:
    // Installs itself on `pai`, so the widgets added to Panel2 later reach m_itens through
    // addItem.
    explicit TLayoutFaixa(QWidget* pai) : QLayout(pai) {}
    // The layout owns its items, so it deletes each one it still holds; takeAt returns null once
    // the list is empty, which ends the loop.
    ~TLayoutFaixa() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_itens.append(item); }
    int count() const override { return int(m_itens.size()); }
    // QList::value gives null for an index out of range, which is what Qt expects from itemAt when
    // it walks the items.
    QLayoutItem* itemAt(int i) const override { return m_itens.value(i); }
    QLayoutItem* takeAt(int i) override
    {
        return i >= 0 && i < m_itens.size() ? m_itens.takeAt(i) : nullptr;
    }
    // Asks for no extra space in either direction, so the strip stays only as tall as its rows
    // need.
    Qt::Orientations expandingDirections() const override { return {}; }
    // Because height depends on width, the parent layout can give Panel2 a second row's height
    // when the window narrows.
    bool hasHeightForWidth() const override { return true; }
    // Runs the same placement as setGeometry without moving anything, so the reported height
    // always matches where the items will go.
    int heightForWidth(int largura) const override { return Dispor(QRect(0, 0, largura, 0), false); }
    void setGeometry(const QRect& r) override
    {
        QLayout::setGeometry(r);
        Dispor(r, true);
    }
    QSize sizeHint() const override
    {
        // One row holding everything.
        const QMargins m = contentsMargins();
        int largura = 0, altura = 0;
        for (QLayoutItem* item : m_itens)
            if (!item->isEmpty()) {
                // Spacing is counted only between visible widgets, never before the first.
                largura += Tamanho(item).width() + (largura ? spacing() : 0);
                altura = std::max(altura, Tamanho(item).height());
            }
        return QSize(largura + m.left() + m.right(), altura + m.top() + m.bottom());
    }
    QSize minimumSize() const override
    {
        // The widest single widget: everything else may wrap.
        const QMargins m = contentsMargins();
        QSize r;
        for (QLayoutItem* item : m_itens)
            if (!item->isEmpty())
                r = r.expandedTo(Tamanho(item));
        return r + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // Takes the larger of the hint and the minimum in each direction. A widget with a forced
    // minimum size, such as the manipulation bar, therefore still gets its room.
    static QSize Tamanho(QLayoutItem* item) { return item->sizeHint().expandedTo(item->minimumSize()); }

    // Places the items in rows inside `r` (when `aplicar`) and returns the height used.
    int Dispor(const QRect& r, bool aplicar) const
    {
        // Items are placed inside the margins; the height returned at the end adds the top and
        // bottom margins back.
        const QRect area = r.marginsRemoved(contentsMargins());
        // A negative spacing means none was set, and two pixels are used then.
        const int esp = spacing() < 0 ? 2 : spacing();
        QList<QLayoutItem*> visiveis;
        for (QLayoutItem* item : m_itens)
            if (!item->isEmpty())
                visiveis.append(item);
        // x advances along the current row, y is that row's top, and alturaLinha is the tallest
        // item in the row so far.
        int x = area.x(), y = area.y(), alturaLinha = 0;
        QList<QLayoutItem*> linha;
        // Runs when a row is complete. Each item keeps the x it was given but is moved down to be
        // centred in the row's height, which is only known once the row's last item is in. Nothing
        // moves when `aplicar` is false.
        auto fecharLinha = [&] {
            for (QLayoutItem* item : linha) {
                const QSize t = Tamanho(item);
                QRect g = item->geometry();
                if (aplicar) {
                    g = QRect(QPoint(g.x(), y + (alturaLinha - t.height()) / 2), t);
                    item->setGeometry(g);
                }
            }
            linha.clear();
        };
        for (qsizetype i = 0; i < visiveis.size(); ++i) {
            QLayoutItem* item = visiveis[i];
            const QSize t = Tamanho(item);
            // An item wraps only when its row already holds something, so a single item wider than
            // the area still gets a row of its own. Example: in an area 100 wide with spacing 2,
            // items 40 wide go at x 0 and 42. A third item would end at 124, past 100, so it
            // starts a new row.
            if (!linha.isEmpty() && x + t.width() > area.right() + 1) {
                fecharLinha();
                y += alturaLinha + esp;
                x = area.x();
                alturaLinha = 0;
            }
            int px = x;
            // The last visible item is pushed to the right edge, unless that would put it left of
            // x. In the example above, if the third item is the last, it lands at x 60 on the
            // second row.
            if (i == visiveis.size() - 1)
                px = std::max(x, area.right() + 1 - t.width());  // the read-out keeps to the right
            if (aplicar)
                item->setGeometry(QRect(QPoint(px, y), t));
            linha.append(item);
            alturaLinha = std::max(alturaLinha, t.height());
            x = px + t.width() + esp;
        }
        // The loop never closes the final row, so it is centred here.
        fecharLinha();
        // y plus alturaLinha is the bottom of the last row; subtracting area.y gives the height of
        // the rows, and the margins are added back. With two rows 20 high and spacing 2, that is
        // 42 plus the margins.
        return y + alturaLinha - area.y() + contentsMargins().top() + contentsMargins().bottom();
    }

    // Items in insertion order; the last one gets the right-edge rule.
    QList<QLayoutItem*> m_itens;
};
}  // namespace

// ---------------------------------------------------------------------------
// The window

QToolButton* TForm1::BotaoComando(const QString& nome, const QString& dica, const QString& texto, bool visivel)
{
    // Each strip button joins Panel2's TLayoutFaixa in creation order. Its click passes the button
    // itself to menuClique, which finds the command by comparing this pointer. A button created
    // hidden takes no place in the strip until it is shown, since the layout skips empty items.
    auto* b = new QToolButton(Panel2);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setText(texto);
    b->setAutoRaise(true);
    b->setVisible(visivel);
    Panel2->layout()->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, b] { menuClique(b); });
    return b;
}

// Builds the whole window in one pass. CriarFormularios creates the other dialogs only after this
// constructor returns, so the links to them are made in showEvent or at the time of use.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quelvo"));
    // The data folder is "Dados" beside the executable, whatever the working directory is.
    PastaDados = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Dados"));
    // Kept as replaceable callbacks; the commands below call these members instead of the dialogs
    // and functions directly.
    AbrirExterno = [](const QString& pasta, const QString& arquivo) { WinExe32(pasta, arquivo, {}, 1, false); };
    MostrarErro = [](const QString& t) { MessageDlg(t, mtError, mbOK, 0); };
    Encerrar = [] { QCoreApplication::quit(); };
    // `texto` is both the initial text and the answer. It changes only when the user confirms, and
    // the return value tells a confirm from a cancel.
    PedirTexto = [this](const QString& titulo, const QString& pergunta, QString& texto) {
        bool ok = false;
        const QString r = QInputDialog::getText(this, titulo, pergunta, QLineEdit::Normal, texto, &ok);
        if (ok)
            texto = r;
        return ok;
    };
    // The list passed in is ignored; the choice comes from m_telaArranjos, created later in this
    // constructor and read only when the lambda runs. A cancel and an empty choice both return
    // false.
    EscolherArranjo = [this](const QStringList&, QString& escolhido) {
        if (!m_telaArranjos->Executar())
            return false;
        m_telaArranjos->ObterArranjo(escolhido);
        return !escolhido.isEmpty();
    };
    ConfigurarImpressora = [this](QPrinter& impressora) {
        QPrintDialog dialogo(&impressora, this);
        return dialogo.exec() == QDialog::Accepted;
    };

    // Layout: command strip on top, layer bar, left column, map, status strip.
    auto* central = new QWidget(this);
    auto* vertical = new QVBoxLayout(central);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(0);
    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* faixa = new TLayoutFaixa(Panel2);
    faixa->setContentsMargins(2, 2, 2, 2);
    faixa->setSpacing(2);
    vertical->addWidget(Panel2);
    ToolBar1 = new QToolBar(central);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The layer bar starts hidden. AbrirProjeto hides it again and then toggles it on through
    // BarradeCamadas1Click, so the menu check follows it.
    ToolBar1->hide();
    vertical->addWidget(ToolBar1);
    auto* meio = new QHBoxLayout;
    vertical->addLayout(meio, 1);
    Panel3 = new QWidget(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    // Panel3 is the left column at a fixed 250 pixels; Panel4 takes all the remaining width with
    // stretch 1.
    Panel3->setFixedWidth(250);
    meio->addWidget(Panel3);
    Panel4 = new QWidget(central);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    meio->addWidget(Panel4, 1);
    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Panel1 is a fixed 18-pixel strip below the map.
    Panel1->setFixedHeight(18);
    vertical->addWidget(Panel1);
    setCentralWidget(central);

    // The map.
    auto* mapa = new QVBoxLayout(Panel4);
    mapa->setContentsMargins(0, 0, 0, 0);
    Gis1 = new TGis(Panel4);
    Gis1->setObjectName(QStringLiteral("Gis1"));
    // The window watches the map's resize events in eventFilter to keep the first fitted view
    // fitted.
    Gis1->installEventFilter(this);
    Gis1->AtribuirCor(0x000000);
    mapa->addWidget(Gis1);
    Gis1->Seta()->AtribuirRaio(25);
    Gis1->Seta()->AtribuirBrush(QBrush(Qt::red));
    Gis1->Seta()->AtribuirVisivel(false);
    // Every change of the selected object is allowed.
    Gis1->OnMudaObjetoSelecionado = [](QObject*, TGISObjeto*, bool& pode) { pode = true; };
    Gis1->OnMouseMove = [this](QObject*, Qt::KeyboardModifiers, int x, int y) { Gis1MouseMove(x, y); };
    Gis1->OnClick = [this](QObject*) {
        // The click point is read at once, before the command runs. The command runs inside
        // Executar, so a failing query shows a message.
        const TPoint ponto = Gis1->PontoDoClique();
        Executar([&] { Gis1Click(ponto); });
    };
    GisPopUpListBox1 = new TGisPopUpListBox(Gis1);
    GisPopUpListBox1->setObjectName(QStringLiteral("GisPopUpListBox1"));
    GisPopUpListBox1->AtribuirGis(Gis1);
    GisPopUpListBox1->setMaximumSize(100, 150);
    GisPopUpListBox1->hide();

    // Left column: information viewer, legend panel.
    auto* esquerda = new QVBoxLayout(Panel3);
    esquerda->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, Panel3);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    esquerda->addWidget(Splitter1);
    Panel7 = new QWidget(Splitter1);
    auto* l7 = new QVBoxLayout(Panel7);
    l7->setContentsMargins(0, 0, 0, 0);
    VisualizadorInformacoesXML1 = new TVisualizadorInformacoesXML(Panel7);
    VisualizadorInformacoesXML1->setObjectName(QStringLiteral("VisualizadorInformacoesXML1"));
    l7->addWidget(VisualizadorInformacoesXML1);
    Gis1->AtribuirVisualizadorInformacoes(VisualizadorInformacoesXML1);
    Panel5 = new QWidget(Splitter1);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* l5 = new QVBoxLayout(Panel5);
    l5->setContentsMargins(0, 0, 0, 0);
    ComboBox1 = new QComboBox(Panel5);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    l5->addWidget(ComboBox1);
    DrawGrid1 = new QTableWidget(1, 2, Panel5);
    DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
    DrawGrid1->horizontalHeader()->hide();
    DrawGrid1->verticalHeader()->hide();
    DrawGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The two columns are wider than the panel: a clicked category must not
    // scroll its colour out of sight.
    DrawGrid1->setAutoScroll(false);
    l5->addWidget(DrawGrid1);
    // The legend panel stays hidden until AbrirProjeto has filled it.
    Panel5->hide();
    // Both legend handlers run inside Executar. AbrirProjeto blocks ComboBox1's signals while it
    // refills the list, so this handler does not run for each intermediate index.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { Executar([this] { ComboBox1Change(); }); });
    connect(DrawGrid1, &QTableWidget::cellClicked, this,
            [this](int r, int) { Executar([this, r] { DrawGrid1SelectCell(r); }); });

    // Command strip.
    GISBarraDeManipulacao1 = new TGISBarraDeManipulacao(Panel2);
    GISBarraDeManipulacao1->setObjectName(QStringLiteral("GISBarraDeManipulacao1"));
    GISBarraDeManipulacao1->AtribuirGis(Gis1);
    // The bar places its five buttons itself; it gets room for them.
    GISBarraDeManipulacao1->setMinimumSize(5 * 28, 28);
    faixa->addWidget(GISBarraDeManipulacao1);
    connect(GISBarraDeManipulacao1, &TCustomBarraDeFerramentas::AoClicarBotao, this, [this](QObject*, int) {
        // A navigation button releases the two modes.
        btnInterrogar->setChecked(false);
        btnGrafico->setChecked(false);
    });
    btnFarnel = BotaoComando("btnFarnel", "Farnel", "Farnel", true);
    btnAreaDrenagem = BotaoComando("btnAreaDrenagem", "Pontos de Interesse", "Pontos", true);
    btnInterrogar = BotaoComando("btnInterrogar", "Consultar Arranjos de Sub-bacias", "Consultar", true);
    btnGrafico = BotaoComando("btnGrafico", "Consulta", "Gráfico", true);
    btnNavegar = BotaoComando("btnNavegar", "Navegar no Mapa", "Navegar", false);
    btnPreenchimento = BotaoComando("btnPreenchimento", "Variáveis Climatológicas", "Clima", true);
    btnNormais = BotaoComando("btnNormais", "Normais Climatológicas", "Normais", true);
    btnRetirar = BotaoComando("btnRetirar", "Retirar estação ou acompanhamento do Arranjo", "Retirar", false);
    BtnSalvar = BotaoComando("BtnSalvar", "Gravar Arranjo de Estações e Reservatórios", "Gravar", false);
    btnAbrir = BotaoComando("btnAbrir", "Recuperar Arranjo de Estações e Reservatórios", "Recuperar", false);
    btnLocalizar = BotaoComando("btnLocalizar", "Localizar ponto de interesse", "Localizar", true);
    btnVimbrel = BotaoComando("btnVimbrel", "Vimbrel", "Vimbrel", true);
    btnUsos = BotaoComando("btnUsos", "Visualizar usos", "Usos", true);
    btnLimpar = BotaoComando("btnLimpar", "Limpar Seleção", "Limpar", true);
    // Only the three mode buttons toggle, and GrupoModo keeps at most one of them down.
    for (QToolButton* b : {btnInterrogar, btnGrafico, btnNavegar})
        b->setCheckable(true);
    // Panel8 is added to the strip last, so TLayoutFaixa's right-edge rule applies to it.
    Panel8 = new QWidget(Panel2);
    auto* l8 = new QHBoxLayout(Panel8);
    l8->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Posição:"), Panel8);
    lblPosicaoReal = new QLabel(QStringLiteral("0:0"), Panel8);
    lblPosicaoReal->setObjectName(QStringLiteral("lblPosicaoReal"));
    // Wide enough for the longest position text in the font at hand.
    lblPosicaoReal->setFixedWidth(std::max(84, lblPosicaoReal->fontMetrics().horizontalAdvance(
                                                   QStringLiteral("-00,00:-000,00 ")) + 6));
    lblPosicaoReal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPosicao = new QLabel(QStringLiteral("0:0"), Panel8);
    lblPosicao->setObjectName(QStringLiteral("lblPosicao"));
    lblPosicao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPosicao->setFont(QFont(QStringLiteral("Arial")));
    // Same rule as the decimal label: the wider of 191 pixels and the widest degree text in Arial
    // plus six pixels.
    lblPosicao->setFixedWidth(std::max(191, lblPosicao->fontMetrics().horizontalAdvance(
                                                QStringLiteral("00 º 00 ' 00 '' S : 000 º 00 ' 00 '' W  ")) + 6));
    l8->addWidget(Label1);
    l8->addWidget(lblPosicaoReal);
    l8->addWidget(lblPosicao);
    faixa->addWidget(Panel8);

    // Menus.
    auto acao = [this](QMenu* menu, const char* nome, const QString& texto, bool visivel) {
        // Each menu action reaches menuClique with itself as sender, like the strip buttons.
        QAction* a = menu->addAction(texto);
        a->setObjectName(QLatin1String(nome));
        a->setVisible(visivel);
        connect(a, &QAction::triggered, this, [this, a] { menuClique(a); });
        return a;
    };
    QMenu* opcoes = menuBar()->addMenu(QStringLiteral("&Opções"));
    mnItemAbrirProjeto = acao(opcoes, "mnItemAbrirProjeto", QStringLiteral("&Abrir"), false);
    mnItemCartas = acao(opcoes, "mnItemCartas", QStringLiteral("&Camadas"), true);
    mnItemDados = acao(opcoes, "mnItemDados", QStringLiteral("&Banco de Dados"), true);
    mnImportar = acao(opcoes, "mnImportar", QStringLiteral("&Importar"), true);
    mnEquacoes = acao(opcoes, "mnEquacoes", QStringLiteral("&Equações"), true);
    mnImprimir = acao(opcoes, "mnImprimir", QStringLiteral("Im&primir"), false);
    mnItemSair = acao(opcoes, "mnItemSair", QStringLiteral("&Sair"), true);
    QMenu* editar = menuBar()->addMenu(QStringLiteral("&Editar"));
    mnItemNiveis = acao(editar, "mnItemNiveis", QStringLiteral("Vazões Médias"), false);
    mnItemAreaDrenagem = acao(editar, "mnItemAreaDrenagem", QStringLiteral("Pontos de Interesse"), true);
    mnItemEstimativas = acao(editar, "mnItemEstimativas", QStringLiteral("Variáveis Climatológicas"), true);
    mnNormaisClimatolgicas = acao(editar, "mnNormaisClimatolgicas", QStringLiteral("Normais Climatológicas"), true);
    QMenu* visualizar = menuBar()->addMenu(QStringLiteral("Visualizar"));
    mnItemPostosPlu = acao(visualizar, "mnItemPostosPlu", QStringLiteral("Estações Pluviométricos"), false);
    mnItemPostosFlu = acao(visualizar, "mnItemPostosFlu", QStringLiteral("Estações Fluviométricos"), false);
    mnItemPostosClima = acao(visualizar, "mnItemPostosClima", QStringLiteral("Estações Climatológicos"), false);
    mnItemUsinas = acao(visualizar, "mnItemUsinas", QStringLiteral("Aproveitamentos"), false);
    // AlternarCamada reads these four items' checks after the click has already flipped them.
    for (QAction* a : {mnItemPostosPlu, mnItemPostosFlu, mnItemPostosClima, mnItemUsinas})
        a->setCheckable(true);
    // The layer-bar item is wired straight to BarradeCamadas1Click and does not pass through
    // menuClique or Executar.
    BarradeCamadas1 = visualizar->addAction(QStringLiteral("Barra de Camadas"));
    BarradeCamadas1->setObjectName(QStringLiteral("BarradeCamadas1"));
    BarradeCamadas1->setCheckable(true);
    connect(BarradeCamadas1, &QAction::triggered, this, [this] { BarradeCamadas1Click(); });
    mnLegenda = acao(visualizar, "mnLegenda", QStringLiteral("Legenda"), true);
    QMenu* ajuda = menuBar()->addMenu(QStringLiteral("Ajuda"));
    mnTopicos = acao(ajuda, "mnTopicos", QStringLiteral("Tópicos"), true);
    mnSobre = acao(ajuda, "mnSobre", QStringLiteral("Sobre"), true);

    // Restarted on every mouse move in a mode, so it fires only after the pointer has stayed still
    // for the whole 65 ms.
    TimerHover = new QTimer(this);
    TimerHover->setSingleShot(true);
    TimerHover->setInterval(65);
    connect(TimerHover, &QTimer::timeout, this, [this] { HoverExpirou(); });

    // Start-up: comma separator, splash, project, tracer, filter, labels.
    AtribuirSeparadorDecimal(QLatin1Char(','));
    // The project is opened when this splash is destroyed, not here. The splash shown later by the
    // Sobre item has no such connection, so closing it does not reopen the project.
    TTelaSplash* splash = TTelaSplash::Mostrar(this);
    connect(splash, &QObject::destroyed, this, [this] { Executar([this] { AbrirProjeto(); }); });
    // The window owns the project and the trace object, and the project keeps only a plain pointer
    // to the trace object. For that reason the destructor resets the project before the trace
    // object.
    m_projeto = std::make_unique<TProjeto>(this);
    m_montante = std::make_unique<TMontante>();
    m_montante->Visualizador = VisualizadorInformacoesXML1;
    m_projeto->Montante = m_montante.get();
    m_selecaoProjeto = new TfrmSelecaoProjeto(this);
    m_telaArranjos = new TTelaArranjos(this, m_projeto.get());
    m_projeto->ConectarCamadas(Gis1);
    // A failing filter setup throws an Exception. Its message is posted with a zero timer, so it
    // appears once the event loop runs, after the constructor has finished.
    try {
        m_filtro = std::make_unique<TVisualizadorInformacoesFiltrarCampos>(VisualizadorInformacoesXML1,
                                                                           QStringLiteral("CamposSHP.cfg"));
        Gis1->AtualizarRotulos();
    } catch (const Exception& e) {
        // The window goes on without a filter, as the old default report did.
        QTimer::singleShot(0, this, [this, m = e.Mensagem()] { MostrarErro(m); });
    }
}

TForm1::~TForm1()
{
    // The global is cleared only when it still refers to this window.
    if (Form1 == this)
        Form1 = nullptr;
    // The locate dialog takes its marker back out of the map's layers while
    // the map still exists: Qt frees the map before the dialog.
    if (LocalizarTrecho && LocalizarTrecho->Gis() == Gis1)
        LocalizarTrecho->AtribuirGis(nullptr);
    // The trace is cleared while the map and the project still exist. Then the filter, the project
    // and finally the trace object are destroyed, in that order.
    if (m_montante)
        m_montante->Limpar();
    m_filtro.reset();
    m_projeto.reset();
    m_montante.reset();
}

void TForm1::showEvent(QShowEvent* e)
{
    // Each time the window is shown, the layers and database dialogs are linked again to the
    // current project and map, because they are created after this window's constructor.
    QMainWindow::showEvent(e);
    if (TelaCartas) {
        TelaCartas->AtribuirProjeto(m_projeto.get());
        TelaCartas->AtribuirGis(Gis1);
    }
    if (TelaBancoDeDados)
        TelaBancoDeDados->AtribuirProjeto(m_projeto.get());
}

void TForm1::MostrarMaximizada()
{
    // Without a window manager a maximised window keeps its small size:
    // the available geometry is given first.
    if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(tela->availableGeometry());
    showMaximized();
    // The splash is re-centred on the new frame and raised so it stays over the maximised window.
    if (TelaSplash) {
        TelaSplash->CentrarEm(frameGeometry());
        TelaSplash->raise();
        TelaSplash->repaint();
    }
}

// The query mode is the checked state of the Consultar button; ModoGrafico below does the same for
// Gráfico.
bool TForm1::ModoConsulta() const
{
    return btnInterrogar->isChecked();
}

bool TForm1::ModoGrafico() const
{
    return btnGrafico->isChecked();
}

void TForm1::Executar(const std::function<void()>& comando)
{
    // Only Exception and std::exception are caught, and anything else still propagates. With no
    // MostrarErro set, the error is dropped silently.
    try {
        comando();
    } catch (const Exception& e) {
        if (MostrarErro)
            MostrarErro(e.Mensagem());
    } catch (const std::exception& e) {
        if (MostrarErro)
            MostrarErro(QString::fromLocal8Bit(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Project

void TForm1::AbrirProjeto()
{
    // The trace is cleared before the new project replaces the layers.
    m_montante->Limpar();
    // The dialog lists "Dados" of a program folder: PastaDados's parent.
    m_selecaoProjeto->AtribuirPastaPrograma(QFileInfo(PastaDados).absolutePath());
    // A project that cannot be opened still leaves the window whole (layer
    // bar, legend, view); its error is shown afterwards.
    std::exception_ptr erro;
    // Only an Exception from opening is held back. The rest of this method still runs and the
    // error is rethrown at the end, so Executar shows it after the window is complete. Any other
    // exception leaves at once.
    try {
        m_projeto->Abrir(m_selecaoProjeto->Selecionar());
    } catch (const Exception&) {
        erro = std::current_exception();
    }
    MontarBarraCamadas();
    // Hiding first makes the toggle in BarradeCamadas1Click end with the layer bar shown.
    ToolBar1->setVisible(false);
    BarradeCamadas1Click();
    Gis1->Desenhar();
    // The COBACIA label is added only once, even when a project is opened again, and COTRECHO is
    // always taken off the labels.
    if (!Gis1->Rotulos.contains(QStringLiteral("COBACIA")))
        Gis1->Rotulos.append(QStringLiteral("COBACIA"));
    Gis1->Rotulos.removeAll(QStringLiteral("COTRECHO"));
    {
        // Signals are blocked while the list is rebuilt. ComboBox1Change is then called once for
        // the first entry, or returns at once if the list is empty.
        const QSignalBlocker b(ComboBox1);
        ComboBox1->clear();
        ComboBox1->addItems(TLegendaCategorias::NomesComCategorias(*m_projeto, *Gis1));
        ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    }
    ComboBox1Change();
    Panel5->show();
    Splitter1->show();
    // The layer bar and the legend change the map's size: the view is fitted
    // once the window's layouts have taken them in.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    AjustarVistaInicial();
    if (erro)
        std::rethrow_exception(erro);
}

void TForm1::AjustarVistaInicial()
{
    // Cleared first, so a failure below leaves the resize refit off; it is set again only after a
    // fit succeeds.
    m_vistaInicial = false;
    // Point symbols count with their world size until first drawn, which
    // would fit a far wider area than the basin: they count by position.
    bool vazio = true;
    TGISRet r{};
    // The first extent taken replaces r, and later ones widen it through Uniao.
    auto juntar = [&](const TGISRet& a) {
        r = vazio ? a : Uniao(r, a);
        vazio = false;
    };
    for (const TGISCamada* camada : Gis1->Camadas()) {
        if (!camada->Visivel)
            continue;
        for (const TGISObjeto* o : camada->Objetos) {
            try {
                // A point adds its position as a zero-sized rectangle. Other objects add their
                // area only when ObterValido reports them valid, and objects on hidden layers are
                // skipped.
                if (dynamic_cast<const TGISPonto*>(o))
                    juntar(TGISRet{o->Posicao(), o->Posicao()});
                else if (o->ObterValido())
                    juntar(o->Area());
            } catch (const std::exception&) {
                // An object whose extent cannot be taken is left out.
            }
        }
    }
    // With no extent found, the map fits itself its own way and m_vistaInicial stays false.
    if (vazio) {
        Gis1->FitToWindow();
        return;
    }
    r = ConcertaRect(r);
    // A margin of a tenth of the basin on each side.
    const int dLat = (r.Canto2.Lat - r.Canto1.Lat) / 10, dLon = (r.Canto2.Long - r.Canto1.Long) / 10;
    r.Canto1.Lat -= dLat;
    r.Canto2.Lat += dLat;
    r.Canto1.Long -= dLon;
    r.Canto2.Long += dLon;
    // The projection is given the map's current widget size before fitting, because the layouts
    // may have just changed it.
    Gis1->Projecao()->AtribuirAreaTela(TRect{0, 0, Gis1->width(), Gis1->height()});
    Gis1->Projecao()->FitToRect(r);
    Gis1->Desenhar();
    m_vistaInicial = true;
    // The zoom and centre after the fit are remembered, so eventFilter can tell whether the view
    // has been moved since.
    m_zoomInicial = Gis1->Projecao()->Zoom();
    m_centroInicial = Gis1->Projecao()->CentroMundo;
}

bool TForm1::eventFilter(QObject* objeto, QEvent* evento)
{
    // Only resizes of the map matter, and only while the fitted view is still in force.
    if (objeto == Gis1 && evento->type() == QEvent::Resize && m_vistaInicial) {
        // The filter sees the resize before the map takes it: the fit waits
        // a turn of the event loop.
        if (Gis1->Projecao()->Zoom() == m_zoomInicial && Gis1->Projecao()->CentroMundo == m_centroInicial)
            QTimer::singleShot(0, this, [this] {
                if (m_vistaInicial && Gis1->Projecao()->Zoom() == m_zoomInicial
                    && Gis1->Projecao()->CentroMundo == m_centroInicial)
                    Executar([this] { AjustarVistaInicial(); });
            });
        else
            m_vistaInicial = false;
    }
    // The event is always passed on, so the map still receives it.
    return QMainWindow::eventFilter(objeto, evento);
}

void TForm1::MontarBarraCamadas()
{
    // k counts the buttons used in this pass; a layer whose group was already seen gets no button.
    int k = 0;
    QStringList gruposVistos;
    // m_botoesCamadas, m_acoesBotoes and m_separadores grow together, so index k - 1 names a
    // button, its action and the separator before it. Buttons are reused on later calls and are
    // created only when this pass needs more than any earlier one.
    auto botao = [&](int indice) -> QToolButton* {
        if (size_t(indice) >= m_botoesCamadas.size()) {
            // Buttons are made as the layers need them. Each is the bar's
            // button of an action, so the buttons that do not fit are listed
            // by the bar's "»" button too.
            auto* acao = new QAction(ToolBar1);
            acao->setCheckable(true);
            m_separadores.push_back(ToolBar1->addSeparator());
            ToolBar1->addAction(acao);
            auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(acao));
            b->setObjectName(QStringLiteral("ToolButton%1").arg(indice + 1));
            m_acoesBotoes.push_back(acao);
            // The handler reads the button's Tag at click time, so a reused button follows
            // whatever layer it was given last.
            connect(acao, &QAction::triggered, this, [this, b] { Executar([this, b] { ToolButton1Click(b); }); });
            m_botoesCamadas.push_back(b);
        }
        return m_botoesCamadas[size_t(indice)];
    };
    const TGISCamadaList& camadas = Gis1->Camadas();
    for (int i = 0; i < camadas.Count(); ++i) {
        TGISCamada* c = camadas[i];
        QString grupo;
        m_projeto->ObterGrupoCamada(c->Nome, grupo);
        // A grouped layer gets a button only for the first layer of its group, with the group name
        // as text and that layer's index as Tag. Example: layers A, B(g), C(g) and D give buttons
        // A (Tag 0), g (Tag 1) and D (Tag 3).
        if (!grupo.isEmpty()) {
            if (gruposVistos.contains(grupo))
                continue;
            gruposVistos << grupo;
        }
        QToolButton* b = botao(k++);
        // The button's check shows the visibility of the layer its Tag names.
        b->defaultAction()->setChecked(c->Visivel);
        b->defaultAction()->setText(grupo.isEmpty() ? c->Nome : grupo);
        b->setProperty("Tag", i);
        m_acoesBotoes[size_t(k - 1)]->setVisible(true);
        m_separadores[size_t(k - 1)]->setVisible(true);
    }
    // Buttons of an earlier, longer bar are hidden.
    for (size_t j = size_t(k); j < m_botoesCamadas.size(); ++j) {
        m_acoesBotoes[j]->setVisible(false);
        m_separadores[j]->setVisible(false);
    }
}

int TForm1::BotoesCamadasVisiveis() const
{
    int n = 0;
    // Counts the actions MontarBarraCamadas left visible, which is the number of ungrouped layers
    // and groups in the current bar.
    for (QAction* a : m_acoesBotoes)
        n += a->isVisible();
    return n;
}

void TForm1::ToolButton1Click(QToolButton* botao)
{
    const int tag = botao->property("Tag").toInt();
    // The Tag is checked against the current layer count, because the layers may have changed
    // since the bar was built.
    if (tag < 0 || tag >= Gis1->Camadas().Count())
        return;
    TGISCamada* camada = Gis1->Camadas()[tag];
    QString grupo;
    m_projeto->ObterGrupoCamada(camada->Nome, grupo);
    // Each layer of the group flips on its own, so a group whose layers differ in visibility stays
    // mixed. The button's check then follows the Tag's layer only.
    if (!grupo.isEmpty()) {
        for (TGISCamada* c : Gis1->Camadas()) {
            QString g;
            m_projeto->ObterGrupoCamada(c->Nome, g);
            if (g == grupo)
                c->Visivel = !c->Visivel;
        }
    } else {
        camada->Visivel = !camada->Visivel;
    }
    if (QAction* acao = botao->defaultAction())
        acao->setChecked(camada->Visivel);
    else
        botao->setChecked(camada->Visivel);
    // The map is redrawn and the window repainted, so the change shows at once.
    Gis1->Desenhar();
    repaint();
}

void TForm1::BarradeCamadas1Click()
{
    ToolBar1->setVisible(!ToolBar1->isVisible());
    // The menu check is set from the bar's visibility after the toggle.
    BarradeCamadas1->setChecked(ToolBar1->isVisible());
}

// ---------------------------------------------------------------------------
// Map

void TForm1::Gis1Click(const TPoint& ponto)
{
    // When neither mode is on, a click does nothing here. In query mode the click is stopped
    // first, so the map takes no further action on it, and the trace also checks the equations.
    if (ModoConsulta()) {
        // The query is the click's whole meaning: it goes no further, even
        // when the query fails.
        Gis1->InterromperClique();
        TratarCliqueMapa(ponto, true);
    } else if (ModoGrafico()) {
        // In graph mode, a click on empty map returns without touching the selection. A click on
        // an object selects it, and the project's three display calls run for it.
        TGISObjeto* objeto = Gis1->ObterObjeto(ponto);
        if (!objeto)
            return;
        Gis1->SelecionarObjeto(objeto);
        m_projeto->MostrarVazoesBarragem(objeto);
        m_projeto->MostrarQualidadeAgua(objeto);
        m_projeto->MostrarSeriesEstacao(objeto);
    }
}

void TForm1::LimparSelecao()
{
    // Clears the trace and reloads the project's layers; TratarCliqueMapa starts with this.
    m_montante->Limpar();
    m_projeto->RecarregarCamadas();
}

void TForm1::TratarCliqueMapa(const TPoint& ponto, bool verificarEquacoes)
{
    // Starts from a clean trace and freshly loaded layers, so the object must be looked up only
    // after the reload.
    LimparSelecao();
    // The layers were filled again: the object under the point is asked now.
    TGISObjeto* objeto = m_projeto->ObjetoConsulta(ponto);
    Gis1->Desenhar();
    // m_montante->Executar receives the clicked object's layer when one is found, then the
    // OttoBacia layer if the map has one.
    QList<TGISCamada*> camadas;
    if (objeto)
        if (TGISCamada* c = Gis1->Camadas().ObterCamadaPeloObjeto(objeto))
            camadas << c;
    if (TGISCamada* otto = Gis1->ObterCamada(QStringLiteral("OttoBacia")))
        camadas << otto;
    // The click is in screen pixels, and the trace takes a map position.
    const TGISPosicao posicao = Gis1->Projecao()->TelaParaMundo(ponto);
    bool tracado = false;
    // On failure the clicked object is still selected before the error goes on to Executar.
    try {
        tracado = m_montante->Executar(posicao, objeto, camadas);
    } catch (...) {
        Gis1->SelecionarObjeto(objeto);
        throw;
    }
    if (tracado) {
        // After a trace, the points of the four station and reservoir layers are linked to reaches
        // with 1.0, where AbrirArranjo passes 2.0.
        for (TCamadaPonto c : {cpPluviometricas, cpFluviometricas, cpReservatorios, cpClimatologicas})
            m_montante->AssociarPontosTrechos(m_projeto->Camada(c), 1.0);
        Gis1->Desenhar();
        // ponto is in map-widget coordinates; mapToGlobal turns it into the screen position that
        // QCursor needs.
        QCursor::setPos(Gis1->mapToGlobal(QPoint(ponto.X, ponto.Y)));
        if (verificarEquacoes && frmEquacoes)
            frmEquacoes->VerificarPonto(ponto, m_montante.get());
    } else if (verificarEquacoes && frmEquacoes) {
        // Nothing traced (no reach under the point): the user is told so,
        // and no area is shown.
        frmEquacoes->VerificarPonto(ponto, nullptr);
    }
    // The clicked object, or none, is selected whether or not a trace was made.
    Gis1->SelecionarObjeto(objeto);
}

void TForm1::Gis1MouseMove(int x, int y)
{
    // Outside the two modes no hover timer runs; the position read-out is updated on every move
    // regardless.
    if (ModoConsulta() || ModoGrafico()) {
        // The object is taken once the cursor has rested 65 ms.
        m_hoverPonto = QPoint(x, y);
        TimerHover->start();
    }
    AtualizarPosicao(x, y);
}

void TForm1::HoverExpirou()
{
    // The mode may have ended while the timer ran.
    if (!(ModoConsulta() || ModoGrafico()))
        return;
    // A message or window over the map (the area after a trace, the
    // equations) takes the map's input: a rest begun before it opened
    // selects nothing, so the panel keeps what the trace wrote there.
    if (QApplication::activeModalWidget())
        return;
    // The pointer's present position must equal the point stored at the last move. A pointer that
    // has since left the map therefore selects nothing.
    const QPoint agora = Gis1->mapFromGlobal(QCursor::pos());
    if (agora != m_hoverPonto)
        return;
    TGISObjeto* objeto = Gis1->ObterObjeto(TPoint{agora.x(), agora.y()});
    // In graph mode the object under the pointer, or none, becomes the selection. In query mode
    // only objects of the Hidrografia layer are selected, and anything else leaves the selection
    // unchanged.
    if (ModoGrafico()) {
        Gis1->SelecionarObjeto(objeto);
    } else if (objeto) {
        TGISCamada* hidro = Gis1->ObterCamada(QStringLiteral("Hidrografia"));
        if (hidro && Gis1->Camadas().ObterCamadaPeloObjeto(objeto) == hidro)
            Gis1->SelecionarObjeto(objeto);
    }
}

void TForm1::AtualizarPosicao(int x, int y)
{
    try {
        // Converts the pointer's pixel to a map position and shows it both as degrees, minutes and
        // seconds and as decimals.
        const TGISPosicao p = Gis1->Projecao()->TelaParaMundo(TPoint{x, y});
        lblPosicao->setText(TextoPosicaoGraus(p.Lat, p.Long));
        lblPosicaoReal->setText(TextoPosicaoDecimal(p.Lat, p.Long));
    } catch (const Exception&) {
        // An empty map has no scale yet.
    }
}

// ---------------------------------------------------------------------------
// Legend panel

void TForm1::ComboBox1Change()
{
    // An empty list has no current entry, so nothing is loaded.
    if (ComboBox1->currentIndex() < 0)
        return;
    // The widths are set again on each change, before the legend is refilled.
    DrawGrid1->setColumnWidth(0, 25);
    DrawGrid1->setColumnWidth(1, 250);
    TLegendaCategorias legenda;
    legenda.Carregar(*m_projeto, *Gis1, ComboBox1->currentText());
    // The map name and categories are kept so that a later cell click can highlight a category
    // without loading the legend again.
    m_nomeCarta = legenda.NomeCarta;
    m_categorias = legenda.Categorias;
    m_cores = legenda.Cores;
    m_tituloLegenda = legenda.Titulo;
    legenda.Preencher(DrawGrid1);
}

void TForm1::DrawGrid1SelectCell(int linha)
{
    // Row 0 is not a category: row n highlights category n - 1, so clicking row 3 highlights
    // category 2.
    if (ComboBox1->currentIndex() < 0 || linha < 1)
        return;
    TLegendaCategorias legenda;
    legenda.NomeCarta = m_nomeCarta;
    legenda.Categorias = m_categorias;
    legenda.Destacar(*m_projeto, *Gis1, linha - 1);
}

// ---------------------------------------------------------------------------
// Arrangements and printing

void TForm1::SalvarArranjo()
{
    QString nome;
    // Asks until a usable name is given, and nome keeps the last entry so the dialog shows it
    // again after an error. A cancel or an empty name stops without saving. An invalid or existing
    // name shows an error and asks again.
    for (;;) {
        if (!PedirTexto || !PedirTexto(QStringLiteral("Gravar Arranjo de Estações e Reservatórios"),
                                       QStringLiteral("Entre com o Nome do Arranjo"), nome))
            return;  // Cancel stops
        if (nome.isEmpty())
            return;
        if (!NomeArranjoValido(nome)) {
            MessageDlg(QStringLiteral("Nome de arranjo inválido!"), mtError, mbOK, 0);
            continue;
        }
        if (!m_projeto->ExisteArranjo(nome))
            break;
        MessageDlg(QStringLiteral("Arranjo ja existente!"), mtError, mbOK, 0);
    }
    // Only a valid name that is not already used reaches this line.
    m_projeto->SalvarArranjo(nome, m_montante.get());
}

void TForm1::AbrirArranjo()
{
    QString nome;
    // With no choice made, or no chooser set, the arrangement stays as it is.
    if (!EscolherArranjo || !EscolherArranjo(m_projeto->Arranjos, nome))
        return;
    m_projeto->AbrirArranjo(nome, m_montante.get());
    // After loading, the four point layers are linked to reaches with 2.0, unlike the 1.0 used
    // after a click trace.
    for (TCamadaPonto c : {cpPluviometricas, cpFluviometricas, cpReservatorios, cpClimatologicas})
        m_montante->AssociarPontosTrechos(m_projeto->Camada(c), 2.0);
    Gis1->Desenhar();
}

QString TForm1::ArquivoImagemImpressao() const
{
    // A fixed name in the temporary folder, so each print overwrites the last image.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("teste.bmp"));
}

void TForm1::ImprimirMapa()
{
    // The map image is saved before the printer dialog, so it is written even when printing is
    // cancelled.
    const QPixmap copia = Gis1->grab();
    copia.save(ArquivoImagemImpressao(), "BMP");
    QPrinter impressora;
    if (!ConfigurarImpressora || !ConfigurarImpressora(impressora))
        return;
    QPainter p;
    // A printer that cannot start raises an Exception, which the caller's Executar shows.
    if (!p.begin(&impressora))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão."));
    QFont f = p.font();
    f.setPointSize(12);
    p.setFont(f);
    p.drawText(QPointF(0, p.fontMetrics().ascent()), QStringLiteral("Testando a impressão"));
    // The map goes two line heights below the header's top, scaled to the page with its aspect
    // ratio kept and anchored at the top-left. Example: a 1000x500 image on a 4000x5000 area is
    // drawn 4000x2000.
    const QRect pagina = p.viewport().adjusted(0, p.fontMetrics().height() * 2, 0, 0);
    const QImage mapa = Gis1->ObterAreaDeDesenho();
    p.drawImage(QRect(pagina.topLeft(), mapa.size().scaled(pagina.size(), Qt::KeepAspectRatio)), mapa);
    p.end();
}

// ---------------------------------------------------------------------------
// Commands

void TForm1::AlternarCamada(QAction* item, int camada)
{
    // The check mark says whether the layer is loaded now.
    if (!item->isChecked())
        m_projeto->LimparCamada(TCamadaPonto(camada));
    else
        m_projeto->CarregarCamada(TCamadaPonto(camada));
}

void TForm1::RetirarEstacaoArranjo()
{
    // Only the selected object can be removed, and only from the cpPluviometricas or
    // cpReservatorios layer.
    TGISObjeto* objeto = Gis1->ObjetoSelecionado();
    if (!objeto)
        return;
    for (TCamadaPonto c : {cpPluviometricas, cpReservatorios})
        if (TGISCamada* camada = m_projeto->Camada(c); camada && camada->Objetos.IndexOf(objeto) >= 0) {
            // The trace is cleared and the map forgets the selection before the object leaves its
            // layer. The map's selection is emptied afterwards whether or not anything was
            // removed.
            m_montante->Limpar();
            Gis1->EsquecerObjetoSelecionado(objeto);
            camada->Objetos.Remove(objeto);
            break;
        }
    Gis1->SelecionarObjeto(nullptr);
}

void TForm1::LocalizarPonto()
{
    if (!LocalizarTrecho)
        return;
    // The dialog is linked to this map before each use, and the destructor unlinks it.
    LocalizarTrecho->AtribuirGis(Gis1);
    LocalizarTrecho->exec();
}

void TForm1::MostrarPontosInteresse()
{
    if (formAreaDrenagem)
        formAreaDrenagem->exec();
    // The layers are reloaded after the dialog closes, or at once when there is no dialog.
    m_projeto->RecarregarCamadas();
}

void TForm1::ConfigurarCamadas()
{
    if (TelaCartas) {
        TelaCartas->AtribuirProjeto(m_projeto.get());
        TelaCartas->AtribuirGis(Gis1);
        TelaCartas->exec();
    }
    // Categories are applied and the layer bar rebuilt after the dialog, so the bar matches the
    // layers as they now are.
    m_projeto->AplicarCategoriasCamadas();
    MontarBarraCamadas();
}

// Called after the click has toggled `pressionado`. If it is now down, the others go up; if it
// went up, the rest stay as they are. Example: with Consultar down, pressing Gráfico leaves only
// Gráfico down. The manipulation bar is reset to meSemAcao either way.
void TForm1::GrupoModo(QToolButton* pressionado)
{
    // At most one of the mode buttons is down; all may be up.
    for (QToolButton* b : {btnInterrogar, btnGrafico, btnNavegar})
        if (b != pressionado && pressionado->isChecked())
            b->setChecked(false);
    GISBarraDeManipulacao1->AtribuirEstado(meSemAcao);
}

void TForm1::menuClique(QObject* sender)
{
    // The table is rebuilt on each call. Its lambdas capture by reference and run only before this
    // call returns. One entry may list several senders, such as a menu item and a strip button
    // that share a command.
    const std::vector<std::pair<std::vector<QObject*>, std::function<void()>>> tabela = {
        {{btnInterrogar, btnGrafico}, [&] { GrupoModo(static_cast<QToolButton*>(sender)); }},
        {{btnNavegar}, [&] { GrupoModo(btnNavegar); }},
        {{mnImprimir}, [&] { ImprimirMapa(); }},
        {{mnImportar}, [&] {
             if (frmAtualizarPostos)
                 frmAtualizarPostos->Executar();
         }},
        {{mnLegenda}, [&] {
             if (formLegenda)
                 formLegenda->show();
         }},
        {{mnTopicos}, [&] {
             // A missing guide is reported as a missing document, not as a
             // program that failed to start.
             const QString pasta = QStringLiteral("./hlp/"), guia = QStringLiteral("quelvo.pdf");
             // The guide path is relative to the working directory, not to PastaDados. The full
             // native path is used only in the messages.
             const QString caminho = QDir::toNativeSeparators(QFileInfo(pasta + guia).absoluteFilePath());
             if (!QFileInfo(pasta + guia).isFile())
                 throw Exception(QStringLiteral("O guia do usuário não foi encontrado: %1").arg(caminho));
             try {
                 // Any Exception from opening is replaced by one that names the guide and points
                 // to a PDF reader.
                 AbrirExterno(pasta, guia);
             } catch (const Exception&) {
                 throw Exception(QStringLiteral("Não foi possível abrir o guia do usuário %1. Verifique se há um "
                                                "leitor de PDF instalado.")
                                     .arg(caminho));
             }
         }},
        {{mnSobre}, [&] { TTelaSplash::Mostrar(this); }},
        {{mnItemPostosPlu}, [&] { AlternarCamada(mnItemPostosPlu, cpPluviometricas); }},
        {{mnItemPostosFlu}, [&] { AlternarCamada(mnItemPostosFlu, cpFluviometricas); }},
        {{mnItemPostosClima}, [&] { AlternarCamada(mnItemPostosClima, cpClimatologicas); }},
        {{mnItemUsinas}, [&] { AlternarCamada(mnItemUsinas, cpReservatorios); }},
        {{mnItemAbrirProjeto}, [&] { AbrirProjeto(); }},
        {{mnItemCartas}, [&] { ConfigurarCamadas(); }},
        {{mnItemDados}, [&] {
             if (TelaBancoDeDados) {
                 TelaBancoDeDados->AtribuirProjeto(m_projeto.get());
                 TelaBancoDeDados->exec();
             }
         }},
        {{mnItemSair}, [&] {
             if (Encerrar)
                 Encerrar();
         }},
        {{btnUsos}, [&] {
             if (frmUsos)
                 frmUsos->Executar(m_montante.get());
         }},
        {{mnItemNiveis, btnFarnel}, [&] { m_projeto->EscolherSimulador(); }},
        {{mnItemAreaDrenagem, btnAreaDrenagem}, [&] { MostrarPontosInteresse(); }},
        {{mnItemEstimativas, btnPreenchimento}, [&] {
             if (Form3)
                 Form3->Executar();
         }},
        {{mnNormaisClimatolgicas, btnNormais}, [&] {
             if (Normais)
                 Normais->Executar(1, QString());
         }},
        {{btnVimbrel}, [&] { m_projeto->ExecutarVimbrel(); }},
        {{btnLimpar}, [&] { LimparSelecao(); }},
        {{btnRetirar}, [&] { RetirarEstacaoArranjo(); }},
        {{BtnSalvar}, [&] { SalvarArranjo(); }},
        {{btnAbrir}, [&] { AbrirArranjo(); }},
        {{btnLocalizar}, [&] { LocalizarPonto(); }},
        {{mnEquacoes}, [&] {
             if (frmCadastroEquacoes) {
                 frmCadastroEquacoes->FormActivate();
                 frmCadastroEquacoes->exec();
             }
         }},
    };
    // The first entry that lists the sender runs, inside Executar. Null entries never match, and a
    // sender found in no entry does nothing.
    for (const auto& [emissores, comando] : tabela)
        for (QObject* e : emissores)
            if (e && e == sender) {
                Executar(comando);
                return;
            }
}

// ---------------------------------------------------------------------------
// The forms of the program

TForm1* CriarFormularios()
{
    // The main window comes first because every dialog below takes it as parent. dtmDAO and
    // Exportar have no parent, so DestruirFormularios deletes them itself.
    Form1 = new TForm1;
    dtmDAO = new TdtmDAO;
    Form2 = new TForm2(Form1);
    frmCFGEstimativas = new TfrmCFGEstimativas(Form1);
    formAreaDrenagem = new TformAreaDrenagem(Form1);
    TelaCartas = new TTelaCartas(Form1);
    TelaBancoDeDados = new TTelaBancoDeDados(Form1);
    TelaEstacoesFluviometricas = new TTelaEstacoesFluviometricas(Form1);
    Normais = new TNormais(Form1);
    NovoPontoInteresse = new TNovoPontoInteresse(Form1);
    Form3 = new TForm3(Form1);
    frmSelecaoProjeto = new TfrmSelecaoProjeto(Form1);
    frmSelEstacoes = new TfrmSelEstacoes(Form1);
    Form4 = new TForm4(Form1);
    LocalizarTrecho = new TLocalizarTrecho(Form1);
    formLegenda = new TformLegenda(Form1);
    frmUsos = new TfrmUsos(Form1);
    frmAtualizarPostos = new TfrmAtualizarPostos(Form1);
    frmImportarVazoes = new TfrmImportarVazoes(Form1);
    frmEquacoes = new TfrmEquacoes(Form1);
    frmCadastroEquacoes = new TfrmCadastroEquacoes(Form1);
    Exportar = new TExportar;
    return Form1;
}

// Exportar goes first and dtmDAO last. Deleting the main window deletes the dialogs parented to
// it, so their globals are only set to null; Form1 is cleared by the window's own destructor.
void DestruirFormularios()
{
    delete Exportar;
    Exportar = nullptr;
    delete Form1;  // the forms it owns go with it
    Form2 = nullptr;
    frmCFGEstimativas = nullptr;
    formAreaDrenagem = nullptr;
    TelaCartas = nullptr;
    TelaBancoDeDados = nullptr;
    TelaEstacoesFluviometricas = nullptr;
    Normais = nullptr;
    NovoPontoInteresse = nullptr;
    Form3 = nullptr;
    frmSelecaoProjeto = nullptr;
    Form4 = nullptr;
    frmSelEstacoes = nullptr;
    LocalizarTrecho = nullptr;
    formLegenda = nullptr;
    frmUsos = nullptr;
    frmAtualizarPostos = nullptr;
    frmImportarVazoes = nullptr;
    frmEquacoes = nullptr;
    frmCadastroEquacoes = nullptr;
    delete dtmDAO;
    dtmDAO = nullptr;
}
