/*
 * Holds the project dialogs for map layers: a legend of a layer's categories, the layers dialog
 * and the dialog for the project's database paths. TLegendaCategorias keeps the chosen layer's
 * name, title, categories and colours. TfrmLegendaCamada lists the layers that have categories,
 * loads a legend into its grid when one is selected, and highlights a category's objects when its
 * row is clicked. TTelaCartas wraps TGISConfigurarCamadas and keeps the project's Cartas list in
 * step as layers are inserted, recoloured or removed. TTelaBancoDeDados shows one clickable path
 * per database, fills empty project paths from the labels on show and hands all four paths to the
 * project on OK.
 */
#include "torvelin/DialogosProjeto.h"

#include "merrowin/Excecoes.h"
#include "telvarn/GIS.h"
#include "telvarn/GISConfigurarCamadas.h"
#include "torvelin/ArquivoProjeto.h"
#include "torvelin/Projeto.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TTelaCartas* TelaCartas = nullptr;
TTelaBancoDeDados* TelaBancoDeDados = nullptr;

// ---------------------------------------------------------------------------
// Category legend

namespace {
// Returns the first carta with that name, or null. The pointer refers into projeto.Cartas.
const TCarta* Carta(const TProjeto& projeto, const QString& nome)
{
    for (const TCarta& c : projeto.Cartas)
        if (c.Nome == nome)
            return &c;
    return nullptr;
}
}  // namespace

QStringList TLegendaCategorias::NomesComCategorias(const TProjeto& projeto, const TGis& gis)
{
    QStringList nomes;
    // Only cartas with a Degrade field set and a layer of the same name in the GIS are offered.
    for (const TCarta& c : projeto.Cartas)
        if (!c.Degrade.isEmpty() && gis.ObterCamada(c.Nome))
            nomes << c.Nome;
    return nomes;
}

bool TLegendaCategorias::Carregar(TProjeto& projeto, TGis& gis, const QString& nome)
{
    // Name, title, categories and colours are reset first, so on failure the legend is empty but
    // keeps the requested name.
    NomeCarta = nome;
    Titulo.clear();
    Categorias.clear();
    Cores.clear();
    const TCarta* carta = Carta(projeto, nome);
    TGISCamada* camada = carta ? gis.ObterCamada(carta->Nome) : nullptr;
    if (!camada)
        return false;
    // Categories are read from the layer's values in the Degrade field, then given one colour
    // each, with the map's colour passed along.
    TProjeto::ListarCategorias(*camada, carta->Degrade, Categorias);
    // One colour per category, however many there are.
    Cores = TProjeto::CoresCategorias(*carta, Categorias, gis.Cor());
    Titulo = carta->Categoria;
    return true;
}

void TLegendaCategorias::Destacar(TProjeto& projeto, TGis& gis, int indice) const
{
    const TCarta* carta = Carta(projeto, NomeCarta);
    if (!carta)
        return;
    // AplicarCategorias receives a copy of the carta rather than a reference into the project's
    // list. The name and Degrade field used below come from that copy.
    const TCarta copia = *carta;
    projeto.AplicarCategorias(copia);
    // After the categories are reapplied, objects whose trimmed Degrade value equals the chosen
    // category get colour 0x0000FF. An index outside the categories only redraws.
    if (TGISCamada* camada = gis.ObterCamada(copia.Nome))
        if (indice >= 0 && indice < Categorias.size())
            for (TGISObjeto* o : camada->Objetos)
                if (o->Informacoes.ObterValorCampoPorNome(copia.Degrade).trimmed() == Categorias[indice])
                    o->AtribuirCor(0x0000FF);
    gis.Desenhar();
}

void TLegendaCategorias::Preencher(QTableWidget* grade) const
{
    // Row 0 holds the title in column 1. Category r goes to row r + 1, with its colour as the
    // background of column 0; that cell stays uncoloured when Cores has fewer entries.
    grade->clearContents();
    grade->setColumnCount(2);
    grade->setRowCount(int(Categorias.size()) + 1);
    grade->setItem(0, 1, new QTableWidgetItem(Titulo));
    for (int r = 0; r < Categorias.size(); ++r) {
        auto* cor = new QTableWidgetItem;
        if (r < Cores.size())
            cor->setBackground(CorParaQColor(Cores[r]));
        grade->setItem(r + 1, 0, cor);
        grade->setItem(r + 1, 1, new QTableWidgetItem(Categorias[r]));
    }
}

TfrmLegendaCamada::TfrmLegendaCamada(QWidget* parent, TProjeto* projeto, TGis* gis)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_projeto(projeto), m_gis(gis)
{
    setObjectName(QStringLiteral("frmLegendaCamada"));
    setWindowTitle(QStringLiteral("Legenda das Camadas"));
    auto* layout = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Camada:"), this));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    topo->addWidget(ComboBox1, 1);
    layout->addLayout(topo);
    DrawGrid1 = new QTableWidget(1, 2, this);
    DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
    DrawGrid1->horizontalHeader()->hide();
    DrawGrid1->verticalHeader()->hide();
    // Cells are not editable; clicking a row only highlights its category.
    DrawGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DrawGrid1->setColumnWidth(0, 64);
    DrawGrid1->setColumnWidth(1, 262);
    layout->addWidget(DrawGrid1);
    BitBtn1 = new QPushButton(QStringLiteral("Fechar"), this);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(DrawGrid1, &QTableWidget::cellClicked, this, [this](int r, int) { DrawGrid1SelectCell(r); });
    resize(380, 360);
}

void TfrmLegendaCamada::FormActivate()
{
    if (!m_projeto || !m_gis)
        return;
    // Signals are blocked while the list is rebuilt, so ComboBox1Change runs once, explicitly,
    // after the first layer is selected. With no layer the index is -1 and that call returns at
    // once.
    const QSignalBlocker b(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(TLegendaCategorias::NomesComCategorias(*m_projeto, *m_gis));
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    ComboBox1Change();
}

void TfrmLegendaCamada::ComboBox1Change()
{
    if (!m_projeto || !m_gis || ComboBox1->currentIndex() < 0)
        return;
    // Carregar's result is not checked, so on failure the grid is filled with an empty legend.
    m_legenda.Carregar(*m_projeto, *m_gis, ComboBox1->currentText());
    m_legenda.Preencher(DrawGrid1);
}

void TfrmLegendaCamada::DrawGrid1SelectCell(int linha)
{
    // Row 0 is the title, so row r stands for category r - 1.
    if (m_projeto && m_gis && ComboBox1->currentIndex() >= 0 && linha >= 1)
        m_legenda.Destacar(*m_projeto, *m_gis, linha - 1);
}

// ---------------------------------------------------------------------------
// Layers dialog

TTelaCartas::TTelaCartas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TelaCartas"));
    setWindowTitle(QStringLiteral("Camadas"));
    setWindowFlag(Qt::Tool);
    // A replaceable hook; the default runs the legend modally.
    MostrarLegenda = [](QDialog* d) { return d->exec(); };
    auto* layout = new QVBoxLayout(this);
    GISConfigurarCamadas1 = new TGISConfigurarCamadas(this);
    GISConfigurarCamadas1->setObjectName(QStringLiteral("GISConfigurarCamadas1"));
    // The insert, remove, import and export buttons of the embedded layer editor are turned off,
    // while its signals are still connected below.
    GISConfigurarCamadas1->AtribuirBotaoInserir(false);
    GISConfigurarCamadas1->AtribuirBotaoRemover(false);
    GISConfigurarCamadas1->AtribuirBotaoImportar(false);
    GISConfigurarCamadas1->AtribuirBotaoExportar(false);
    layout->addWidget(GISConfigurarCamadas1, 1);
    // Edit1 sits in a hidden row. Its text is the prefix GISConfigurarCamadas1AfterInserirCamada
    // uses to filter objects.
    auto* oculto = new QWidget(this);
    auto* lo = new QHBoxLayout(oculto);
    lo->addWidget(new QLabel(QStringLiteral("Codigo"), oculto));
    Edit1 = new QLineEdit(oculto);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    lo->addWidget(Edit1);
    oculto->hide();
    layout->addWidget(oculto);
    auto* botoes = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("Legenda"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Fechar"), this);
    botoes->addWidget(BitBtn2);
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    layout->addLayout(botoes);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(GISConfigurarCamadas1, &TGISConfigurarCamadas::OnInserirCamada, this,
            [this](QObject*, const QString& nome, const QString& arquivo, bool&) {
                GISConfigurarCamadas1InserirCamada(nome, arquivo);
            });
    connect(GISConfigurarCamadas1, &TGISConfigurarCamadas::AfterInserirCamada, this,
            [this](QObject*) { GISConfigurarCamadas1AfterInserirCamada(); });
    connect(GISConfigurarCamadas1, &TGISConfigurarCamadas::OnAlterarCorCamada, this,
            [this](QObject*, const QString& nome, TColor cor, bool&) { GISConfigurarCamadas1AlterarCorCamada(nome, cor); });
    connect(GISConfigurarCamadas1, &TGISConfigurarCamadas::OnRemoverCamada, this,
            [this](QObject*, const QString& nome, bool&) { GISConfigurarCamadas1RemoverCamada(nome); });
    resize(320, 420);
}

void TTelaCartas::AtribuirGis(TGis* gis)
{
    m_gis = gis;
    GISConfigurarCamadas1->AtribuirGIS(gis);
}

void TTelaCartas::GISConfigurarCamadas1InserirCamada(const QString& nome, const QString& arquivo)
{
    // Without a project, the layer is not recorded in Cartas. Otherwise a carta holding only the
    // name and file is appended.
    if (!m_projeto)
        return;
    TCarta c;
    c.Nome = nome;
    c.Arquivo = arquivo;
    m_projeto->Cartas.append(c);
}

void TTelaCartas::GISConfigurarCamadas1AfterInserirCamada()
{
    if (!m_gis || m_gis->Camadas().Count() == 0)
        return;
    // Only the first layer in the GIS list is filtered.
    TGISCamada* primeira = m_gis->Camadas().First();
    const QString prefixo = Edit1->text();
    // With an empty prefix nothing is removed. Objects are walked from the end, so each removal
    // leaves the indices still to visit unchanged. Objects without a COBACIA field are kept, and
    // each removed object is dropped from the selection first.
    if (!prefixo.isEmpty())
        for (int i = primeira->Objetos.Count() - 1; i >= 0; --i) {
            TGISObjeto* o = primeira->Objetos[i];
            if (o->Informacoes.ObterIndiceCampo(QStringLiteral("COBACIA")) >= 0
                && !o->Informacoes.ObterValorCampoPorNome(QStringLiteral("COBACIA")).startsWith(prefixo)) {
                m_gis->EsquecerObjetoSelecionado(o);
                primeira->Objetos.Remove(o);
            }
        }
    // COBACIA is added to the label fields only once, and COTRECHO is removed from them.
    if (!m_gis->Rotulos.contains(QStringLiteral("COBACIA")))
        m_gis->Rotulos.append(QStringLiteral("COBACIA"));
    m_gis->Rotulos.removeAll(QStringLiteral("COTRECHO"));
}

void TTelaCartas::GISConfigurarCamadas1AlterarCorCamada(const QString& nome, TColor cor)
{
    if (!m_projeto)
        return;
    // Every carta with that name takes the colour; then category colours are applied again for all
    // layers.
    for (TCarta& c : m_projeto->Cartas)
        if (c.Nome == nome)
            c.Cor = cor;
    m_projeto->AplicarCategoriasCamadas();
}

void TTelaCartas::GISConfigurarCamadas1RemoverCamada(const QString& nome)
{
    if (!m_projeto)
        return;
    // Removes every carta with that name, not only the first.
    m_projeto->Cartas.removeIf([&](const TCarta& c) { return c.Nome == nome; });
}

void TTelaCartas::BitBtn2Click()
{
    // The legend is parented to this dialog and filled before the hook shows it.
    auto* legenda = new TfrmLegendaCamada(this, m_projeto, m_gis);
    legenda->FormActivate();
    if (MostrarLegenda)
        MostrarLegenda(legenda);
}

// ---------------------------------------------------------------------------
// Database paths

TTelaBancoDeDados::TTelaBancoDeDados(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TelaBancoDeDados"));
    setWindowTitle(QStringLiteral("Banco de Dados"));
    setWindowFlag(Qt::Tool);
    // Replaceable hooks for the file chooser and the error display. The chooser opens at the
    // label's current path.
    EscolherArquivo = [this](const QString& atual) {
        return QFileDialog::getOpenFileName(this, QString(), atual, QStringLiteral("Access (*.mdb)"));
    };
    MostrarErro = [](const QString& t) { MessageDlg(t, mtError, mbOK, 0); };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Banco de Dados (Click no nome para alterar):"), this));
    auto* grade = new QGridLayout;
    const char* nomes[] = {"Label3", "LabelVimbrel", "LabelKestwin", "LabelDolmir"};
    const char* titulos[] = {"Pandrel:", "Vimbrel:", "Kestwin:", "Dolmir:"};
    QLabel** labels[] = {&Label3, &LabelVimbrel, &LabelKestwin, &LabelDolmir};
    for (int i = 0; i < 4; ++i) {
        grade->addWidget(new QLabel(QLatin1String(titulos[i]), this), i, 0);
        // Every label starts with the same relative path until FormShow or the user replaces it.
        auto* l = new QLabel(QStringLiteral("..\\db\\Nelvadar.mdb"), this);
        l->setObjectName(QLatin1String(nomes[i]));
        l->setStyleSheet(QStringLiteral("color: #0000FF"));
        l->setCursor(Qt::PointingHandCursor);
        // The dialog filters the labels' events, so they behave as links handled in eventFilter.
        l->installEventFilter(this);
        grade->addWidget(l, i, 1);
        *labels[i] = l;
    }
    layout->addLayout(grade);
    auto* botoes = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    layout->addLayout(botoes);
    // OK hands the paths to the project and closes the dialog, whatever BitBtn1Click returns.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TTelaBancoDeDados::eventFilter(QObject* o, QEvent* e)
{
    auto* l = qobject_cast<QLabel*>(o);
    // A release opens the file chooser, and entering or leaving a label switches its style. The
    // event still goes on to QDialog::eventFilter.
    if (l && (l == Label3 || l == LabelVimbrel || l == LabelKestwin || l == LabelDolmir)) {
        if (e->type() == QEvent::MouseButtonRelease)
            LabelClick(l);
        else if (e->type() == QEvent::Enter)
            l->setStyleSheet(QStringLiteral("color: #000080; font-weight: bold; font-style: italic"));
        else if (e->type() == QEvent::Leave)
            l->setStyleSheet(QStringLiteral("color: #0000FF"));
    }
    return QDialog::eventFilter(o, e);
}

void TTelaBancoDeDados::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs after the base show handling, on every show.
    FormShow();
}

void TTelaBancoDeDados::LabelClick(QLabel* label)
{
    if (!EscolherArquivo)
        return;
    const QString arquivo = EscolherArquivo(label->text());
    // A cancelled chooser returns an empty path and leaves the label as it was.
    if (!arquivo.isEmpty())
        label->setText(arquivo);
}

void TTelaBancoDeDados::FormShow()
{
    if (!m_projeto)
        return;
    QStringList erros;
    // Ties each label to the project path it shows and to the project method that sets that path.
    struct Par {
        QLabel* label;
        QString* caminho;
        void (TProjeto::*atribuir)(const QString&);
    };
    const Par pares[] = {{Label3, &m_projeto->CaminhoBanco, &TProjeto::AtribuirCaminhoBanco},
                         {LabelVimbrel, &m_projeto->CaminhoBancoVimbrel, &TProjeto::AtribuirCaminhoBancoVimbrel},
                         {LabelKestwin, &m_projeto->CaminhoBancoKestwin, &TProjeto::AtribuirCaminhoBancoKestwin},
                         {LabelDolmir, &m_projeto->CaminhoBancoDolmir, &TProjeto::AtribuirCaminhoBancoDolmir}};
    for (const Par& p : pares) {
        QString tentado;
        // Only empty project paths are filled from the labels; paths already set are just shown.
        if (p.caminho->isEmpty()) {
            // The label's path ("..\db\Nelvadar.mdb" at first) is taken
            // against the project's folder, as the project file's paths are.
            const QString absoluto = CaminhoAbsoluto(p.label->text(), m_projeto->Pasta());
            tentado = absoluto.isEmpty() ? p.label->text() : QDir::cleanPath(absoluto);
            try {
                (m_projeto->*p.atribuir)(tentado);
            } catch (const Exception& e) {
                // Four paths in one missing folder are told once.
                if (!erros.contains(e.Mensagem()))
                    erros << e.Mensagem();
            }
        }
        // When the project path is still empty after the attempt, the label shows the path that
        // was tried.
        p.label->setText(p.caminho->isEmpty() ? tentado : *p.caminho);
    }
    if (!erros.isEmpty() && MostrarErro)
        MostrarErro(erros.join(QLatin1Char('\n')));
}

bool TTelaBancoDeDados::BitBtn1Click()
{
    if (!m_projeto)
        return false;
    // Every path is handed over even when an earlier one fails; the
    // failures are told together.
    QStringList erros;
    const std::pair<QLabel*, void (TProjeto::*)(const QString&)> pares[] = {
        {Label3, &TProjeto::AtribuirCaminhoBanco},
        {LabelVimbrel, &TProjeto::AtribuirCaminhoBancoVimbrel},
        {LabelKestwin, &TProjeto::AtribuirCaminhoBancoKestwin},
        {LabelDolmir, &TProjeto::AtribuirCaminhoBancoDolmir}};
    for (const auto& [label, atribuir] : pares) {
        // Label texts are passed as written, without being resolved against the project folder as
        // FormShow does.
        try {
            (m_projeto->*atribuir)(label->text());
        } catch (const Exception& e) {
            erros << e.Mensagem();
        }
    }
    if (!erros.isEmpty() && MostrarErro)
        MostrarErro(erros.join(QLatin1Char('\n')));
    // True only when all four assignments succeeded.
    return erros.isEmpty();
}
