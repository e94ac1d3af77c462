/*
 * Shows the monthly mean flows of a list of sequences as a 12-month grid and a line chart, over a
 * period chosen by year and starting month. AtribuirSequencias loads the list and the year range.
 * ComboBox1Change turns the period into DataInicial/DataFinal. AtualizarGrade rebuilds the grid,
 * then AtualizarGrafico redraws up to four series, and AjustarEixoX applies the zoom page. Typed
 * cells write into the sequences' cells, "Preencher" runs the estimation dialog on the selected
 * sequences, and "Confirmar" saves them through the DAO. The flag m_preenchendo is raised whenever
 * code fills widgets, so the change signals this causes are not treated as user actions.
 */
#include "torvelin/Grafico1.h"

#include "halvium/Cores.h"
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "torvelin/CFGEstimativas.h"
#include "torvelin/Sequencia.h"
#include "torvelin/dtmPersistencia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

TForm2* Form2 = nullptr;

namespace {

// Indexed by QDate::month() − 1 to label the header row of the grid.
const char* const kAbreviaturas[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                       "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
// Listed in calendar order, so ComboBox2's index is the month number minus one.
const char* const kMesesPorExtenso[12] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                          "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// floor drops the time-of-day fraction, so a serial of N.75 maps to the same date as N.
QDate Data(TDateTime serial)
{
    return SerialToDate(std::floor(serial));
}

// The comma the window reads typed numbers with, whatever the process uses.
const TFormatSettings& FormatoVirgula()
{
    // Built once on first use. It copies the process settings and swaps in a comma decimal
    // separator, so a typed "12,5" reads as 12.5 whatever locale the process runs in.
    static const TFormatSettings fs = [] {
        TFormatSettings f = FormatSettings();
        f.DecimalSeparator = QLatin1Char(',');
        f.ThousandSeparator = QLatin1Char('.');
        return f;
    }();
    return fs;
}

// The chart takes ownership of the series. Axes are attached later by the constructor, once both
// axes exist.
QLineSeries* NovaSerie(QChart* grafico, const QColor& cor, bool valores, const QString& nome)
{
    auto* s = new QLineSeries;
    s->setName(nome);
    QPen caneta(cor);
    caneta.setWidth(2);
    s->setPen(caneta);
    s->setPointLabelsVisible(valores);
    grafico->addSeries(s);
    return s;
}

} // namespace

TForm2::TForm2(QWidget* parent, TdtmDAO* dao) : QWidget(parent, Qt::Window), m_dao(dao)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Vazões Médias"));
    resize(900, 520);
    // Every error this window reports goes through Mensagem. By default it opens a modal error box
    // with one OK button.
    Mensagem = [](const QString& texto) { MessageDlg(texto, mtError, {mbOK}, 0); };

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->addTab(QStringLiteral("Tabela"));
    TabControl1->addTab(QStringLiteral("Gráfico"));

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnCount(13);
    // The grid starts with only the header row; AtualizarGrade sizes it to the selected sequences.
    StringGrid1->setRowCount(1);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(64);

    m_grafico = new QChart;
    m_grafico->setTitle(QStringLiteral("Vazões Médias"));
    Series1 = NovaSerie(m_grafico, Qt::red, true, QStringLiteral("Series1"));
    Series2 = NovaSerie(m_grafico, Qt::green, false, QStringLiteral("Series2"));
    Series3 = NovaSerie(m_grafico, Qt::blue, false, QStringLiteral("Series3"));
    Series4 = NovaSerie(m_grafico, Qt::red, true, QStringLiteral("Series4"));
    auto* eixoX = new QValueAxis;
    eixoX->setTitleText(QStringLiteral("Mês"));
    eixoX->setLabelFormat(QStringLiteral("%.0f"));
    auto* eixoY = new QValueAxis;
    eixoY->setTitleText(QStringLiteral("Vazão Média (m3/s)"));
    m_grafico->addAxis(eixoX, Qt::AlignBottom);
    m_grafico->addAxis(eixoY, Qt::AlignLeft);
    for (QLineSeries* s : {Series1, Series2, Series3, Series4}) {
        s->attachAxis(eixoX);
        s->attachAxis(eixoY);
    }
    // The legend stays hidden until AtualizarGrafico finds at least one selected sequence.
    m_grafico->legend()->hide();
    Chart1 = new QChartView(m_grafico, this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setRenderHint(QPainter::Antialiasing);
    // The chart starts hidden because tab 0 ("Tabela") is current. TabControl1Change swaps the
    // chart and the grid.
    Chart1->hide();

    // All five tool buttons go to btnAjustarClick with themselves as sender; the reference
    // parameter stores each new button in its member before the lambda captures it.
    auto botao = [this](QToolButton*& b, const char* nome, const QString& dica, const QString& texto) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(dica);
        b->setText(texto);
        connect(b, &QToolButton::clicked, this, [this, b] { btnAjustarClick(b); });
    };
    botao(btnAjustar, "btnAjustar", QStringLiteral("Visualizar todos os Meses"), QStringLiteral("[ ]"));
    botao(btnAmpliar, "btnAmpliar", QStringLiteral("Aumentar Zoom"), QStringLiteral("+"));
    botao(btnReduzir, "btnReduzir", QStringLiteral("Reduzir Zoom"), QStringLiteral("-"));
    botao(btnAnterior, "btnAnterior", QStringLiteral("Voltar uma Página"), QStringLiteral("<"));
    botao(btnProximo, "btnProximo", QStringLiteral("Avançar uma Página"), QStringLiteral(">"));
    CheckBox1 = new QCheckBox(QStringLiteral(" Mostrar Valores"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Passing CheckBox1 as sender makes btnAjustarClick only toggle the value labels and leave the
    // zoom as it is.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { btnAjustarClick(CheckBox1); });

    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // itemChanged also fires while AtribuirSequencias adds and checks items. Without the guard,
    // each new item would rewrite Selecionada from a half-built list.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] {
        if (!m_preenchendo)
            CheckListBox1ClickCheck();
    });

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    for (const char* m : kMesesPorExtenso)
        ComboBox2->addItem(QString::fromUtf8(m));
    ComboBox2->setCurrentIndex(0);
    // Year and month share one handler, so changing either recomputes the whole 12-month window.
    connect(ComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ComboBox1Change(); });
    connect(ComboBox2, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ComboBox1Change(); });

    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnPersistir = new QPushButton(QStringLiteral("&Confirmar"), this);
    btnPersistir->setObjectName(QStringLiteral("btnPersistir"));
    btnPersistir->hide();
    btnEstimar = new QPushButton(QStringLiteral("Preencher"), this);
    btnEstimar->setObjectName(QStringLiteral("btnEstimar"));
    btnEstimar->hide();
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    connect(btnPersistir, &QPushButton::clicked, this, &TForm2::btnPersistirClick);
    connect(btnEstimar, &QPushButton::clicked, this, &TForm2::btnEstimarClick);
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    // Filling the grid also emits itemChanged. The guard lets only user edits reach
    // StringGrid1SetEditText.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_preenchendo)
            StringGrid1SetEditText(item->row(), item->column(), item->text());
    });

    // Layout: tabs with grid or chart and the chart tools on the left; the
    // series and the period on the right; the buttons below.
    auto* ferramentas = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(btnAjustar), static_cast<QWidget*>(btnAmpliar),
                       static_cast<QWidget*>(btnReduzir), static_cast<QWidget*>(btnAnterior),
                       static_cast<QWidget*>(btnProximo), static_cast<QWidget*>(CheckBox1)})
        ferramentas->addWidget(w);
    ferramentas->addStretch();
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(TabControl1);
    esquerda->addWidget(StringGrid1, 1);
    esquerda->addWidget(Chart1, 1);
    esquerda->addLayout(ferramentas);

    auto* periodo = new QGroupBox(QStringLiteral("Data Inicial"), this);
    auto* gp = new QGridLayout(periodo);
    gp->addWidget(new QLabel(QStringLiteral("Ano"), periodo), 0, 0);
    gp->addWidget(ComboBox1, 0, 1);
    gp->addWidget(new QLabel(QStringLiteral("Mês"), periodo), 1, 0);
    gp->addWidget(ComboBox2, 1, 1);
    auto* direita = new QVBoxLayout;
    direita->addWidget(new QLabel(QStringLiteral("     Codigo         Inicio            -  Fim"), this));
    direita->addWidget(CheckListBox1, 1);
    direita->addWidget(periodo);

    auto* centro = new QHBoxLayout;
    centro->addLayout(esquerda, 3);
    centro->addLayout(direita, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnEstimar);
    botoes->addWidget(btnPersistir);
    botoes->addWidget(btnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(centro, 1);
    layout->addLayout(botoes);
}

TForm2::~TForm2() = default;

// Uses the DAO given to the constructor, or the global dtmDAO when none was given.
TdtmDAO* TForm2::DAO() const
{
    return m_dao ? m_dao : dtmDAO;
}

void TForm2::AtribuirSequencias(TSeqList* sequencias)
{
    Sequencias = sequencias;
    m_preenchendo = true;
    CheckListBox1->clear();
    // primeiro = 0 and ultimo = −1 mean "no year yet", so the first sequence sets both. Spans of
    // years A..B and A−5..B−3 merge into A−5..B. An empty list keeps 0..−1, and no year is listed.
    int primeiro = 0, ultimo = -1;
    for (int i = 0; sequencias && i < sequencias->Count(); ++i) {
        const TSequencia* s = sequencias->ObterItem(i);
        auto* item = new QListWidgetItem(QStringLiteral("%1   %2 - %3")
                                             .arg(s->Nome, Data(s->DataInicial).toString(QStringLiteral("MM/yyyy")),
                                                  Data(s->DataFinal).toString(QStringLiteral("MM/yyyy"))),
                                         CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(s->Selecionada ? Qt::Checked : Qt::Unchecked);
        const int a = Data(s->DataInicial).year(), b = Data(s->DataFinal).year();
        if (ultimo < primeiro) {
            primeiro = a;
            ultimo = b;
        } else {
            primeiro = std::min(primeiro, a);
            ultimo = std::max(ultimo, b);
        }
    }
    m_preenchendo = false;
    // The window keeps its period between uses: the year chosen before stays
    // chosen when the new series cover it.
    const QString anoEscolhido = m_anoEscolhido;
    int indice = -1;
    {
        // The blocker keeps clear() and addItem() from running ComboBox1Change on a half-built
        // list.
        const QSignalBlocker bloqueio(ComboBox1);
        ComboBox1->clear();
        for (int ano = primeiro; ano <= ultimo; ++ano)
            ComboBox1->addItem(QString::number(ano));
        // findText returns −1 when the remembered year is outside the new range, which leaves the
        // combo with no selection.
        indice = anoEscolhido.isEmpty() ? -1 : ComboBox1->findText(anoEscolhido);
        ComboBox1->setCurrentIndex(indice);
    }
    // New data also resets the zoom to the whole series.
    PontosPorPagina = 0;
    Pagina = 0;
    // Without a matching year, the grid is redrawn with the previous DataInicial/DataFinal.
    if (indice >= 0)
        ComboBox1Change();
    else
        AtualizarGrade();
}

void TForm2::AtribuirTituloValores(const QString& titulo)
{
    // value(0) is null when the chart has no vertical axis; otherwise it is eixoY, the only one
    // added.
    if (QAbstractAxis* eixo = m_grafico->axes(Qt::Vertical).value(0))
        eixo->setTitleText(titulo);
}

// Unknown years and months outside 1..12 are ignored. Both combos are blocked so that
// ComboBox1Change runs once, after both are set, instead of once per combo.
void TForm2::EscolherMes(int ano, int mes)
{
    const int indice = ComboBox1->findText(QString::number(ano));
    if (indice < 0 || mes < 1 || mes > 12)
        return;
    {
        const QSignalBlocker b1(ComboBox1), b2(ComboBox2);
        ComboBox1->setCurrentIndex(indice);
        ComboBox2->setCurrentIndex(mes - 1);
    }
    ComboBox1Change();
}

// The period always spans 12 months. Year Y with March chosen gives 1 March Y to 1 February Y+1.
// January gives 1 January to 1 December of the same year, because there is no month 0.
void TForm2::ComboBox1Change()
{
    m_grafico->setTitle(QStringLiteral("Vazões Médias de ") + ComboBox1->currentText());
    bool ok = false;
    const int ano = ComboBox1->currentText().toInt(&ok);
    // Returns on an empty combo or non-numeric text, with the title already updated and the period
    // unchanged.
    if (ComboBox1->currentIndex() < 0 || !ok)
        return;
    m_anoEscolhido = ComboBox1->currentText();
    // When ComboBox2 has no selection, its index of −1 is treated as January.
    const int mes = std::max(0, ComboBox2->currentIndex()) + 1;
    DataInicial = DateToSerial(QDate(ano, mes, 1));
    DataFinal = mes == 1 ? DateToSerial(QDate(ano, 12, 1)) : DateToSerial(QDate(ano + 1, mes - 1, 1));
    AtualizarGrade();
}

// Relies on list items being in the same order as Sequencias, as AtribuirSequencias creates them.
// The loop stops at the shorter of the two.
void TForm2::CheckListBox1ClickCheck()
{
    for (int i = 0; Sequencias && i < Sequencias->Count() && i < CheckListBox1->count(); ++i)
        Sequencias->ObterItem(i)->Selecionada = CheckListBox1->item(i)->checkState() == Qt::Checked ? 1 : 0;
    AtualizarGrade();
}

void TForm2::TabControl1Change()
{
    const bool tabela = TabControl1->currentIndex() == 0;
    StringGrid1->setVisible(tabela);
    Chart1->setVisible(!tabela);
}

// PontosPorPagina of 0 means the whole series on one page. Otherwise the chart shows page Pagina
// of that many points, and n is the length of the first drawn series.
void TForm2::btnAjustarClick(QObject* sender)
{
    const int n = PontosDaPrimeiraSerie();
    if (sender == CheckBox1) {
        for (QLineSeries* s : {Series1, Series2, Series3, Series4})
            s->setPointLabelsVisible(CheckBox1->isChecked());
        return;
    }
    if (sender == btnAnterior) {
        if (Pagina > 0)
            --Pagina;
    } else if (sender == btnProximo) {
        // The page count rounds up. With n = 30 and 12 points per page there are 3 pages, so
        // Pagina can rise to 2.
        const int paginas = PontosPorPagina > 0 ? (n + PontosPorPagina - 1) / PontosPorPagina : 1;
        if (Pagina + 1 < paginas)
            ++Pagina;
    } else if (sender == btnAjustar) {
        PontosPorPagina = 0;
        Pagina = 0;
    } else if (sender == btnAmpliar) {
        // The first zoom-in goes from the whole view to n − 1 points, then drops one per click,
        // down to at least 1 (0 when n ≤ 1). With n = 12: 0 → 11 → 10 → …
        PontosPorPagina = PontosPorPagina == 0 ? n - 1 : PontosPorPagina - 1;
        PontosPorPagina = std::max(PontosPorPagina, n > 1 ? 1 : 0);
        Pagina = 0;
    } else if (sender == btnReduzir) {
        // Zoom-out adds one point per click up to n − 1, and the next click returns to the whole
        // view. With n = 12: 10 → 11 → 0.
        if (PontosPorPagina >= 1 && PontosPorPagina < n - 1)
            ++PontosPorPagina;
        else if (PontosPorPagina >= n - 1)
            PontosPorPagina = 0;
        Pagina = 0;
    } else {
        return;
    }
    // The bottom axis shows the current page.
    AjustarEixoX();
}

void TForm2::AtualizarGrade()
{
    // The flag stays raised over the whole rebuild, so setItem and setText calls do not come back
    // as edits.
    m_preenchendo = true;
    StringGrid1->clearContents();
    StringGrid1->setColumnCount(13);
    // Rows are first sized for every sequence, then cut to the selected ones after the loop.
    StringGrid1->setRowCount((Sequencias ? Sequencias->Count() : 0) + 1);
    // Header cells are enabled but neither selectable nor editable, and are painted like buttons.
    auto fixa = [this](int linha, int coluna, const QString& texto) {
        auto* item = new QTableWidgetItem(texto);
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
        StringGrid1->setItem(linha, coluna, item);
    };
    fixa(0, 0, QString());
    // Both serials at 0 mean no period has been chosen yet, so the month header stays blank.
    if (DataInicial != 0.0 || DataFinal != 0.0) {
        const QDate inicio = Data(DataInicial), fim = Data(DataFinal);
        int j = 1;
        // At most 12 month columns. A period starting in March labels columns 1..12 as Mar … Fev.
        for (QDate d = inicio; d <= fim && j < 13; d = d.addMonths(1), ++j)
            fixa(0, j, QString::fromLatin1(kAbreviaturas[d.month() - 1]));
    }
    int linha = 0;
    for (int i = 0; Sequencias && i < Sequencias->Count(); ++i) {
        TSequencia* s = Sequencias->ObterItem(i);
        if (!s->Selecionada)
            continue;
        ++linha;
        // Only selected sequences get rows, in list order, so grid row l holds the l-th selected
        // sequence.
        s->PreencherLinhaGrade(StringGrid1, linha, DataInicial, DataFinal);
    }
    StringGrid1->setRowCount(linha + 1);
    StringGrid1->setColumnCount(13);
    // The name column is made read-only. Every month cell gets an item, even an empty one, so that
    // PintarCelula can set its flags.
    for (int l = 1; l <= linha; ++l) {
        if (QTableWidgetItem* nome = StringGrid1->item(l, 0)) {
            nome->setFlags(Qt::ItemIsEnabled);
            nome->setBackground(palette().button());
        }
        for (int c = 1; c < 13; ++c) {
            QTableWidgetItem* item = StringGrid1->item(l, c);
            if (!item) {
                item = new QTableWidgetItem;
                StringGrid1->setItem(l, c, item);
            }
            PintarCelula(item, l, c);
        }
    }
    StringGrid1->resizeColumnToContents(0);
    m_preenchendo = false;
    AtualizarGrafico();
}

void TForm2::AtualizarGrafico()
{
    // The first four selected series, every month of their period (x = the
    // month's position from 0); missing months are left out of the line.
    QLineSeries* linhas[4] = {Series1, Series2, Series3, Series4};
    int usadas = 0;
    // maximo starts at 0, so the value axis always starts at 0. A largest value of 200 gives a
    // range of 0..210. With no positive value the range is 0..1.
    double maximo = 0.0;
    for (int i = 0; Sequencias && i < Sequencias->Count() && usadas < 4; ++i) {
        const TSequencia* s = Sequencias->ObterItem(i);
        if (!s->Selecionada)
            continue;
        QList<QPointF> pontos;
        pontos.reserve(s->Quantidade());
        for (int k = 0; k < s->Quantidade(); ++k) {
            const TCelula* c = s->ObterCelula(k);
            if (c->Origem == ocAusente || !std::isfinite(c->Valor))
                continue;
            // x is the cell's index in the whole sequence, not its offset from DataInicial, so the
            // chart covers the full series, not just the grid's 12 months.
            pontos.append(QPointF(k, c->Valor));
            maximo = std::max(maximo, c->Valor);
        }
        linhas[usadas]->setName(s->Nome);
        linhas[usadas]->replace(pontos);
        // Value marks over a whole series only when asked for.
        linhas[usadas]->setPointLabelsVisible(CheckBox1->isChecked());
        ++usadas;
    }
    // Unused lines are emptied and unnamed, and their legend markers are hidden below.
    for (int k = usadas; k < 4; ++k) {
        linhas[k]->clear();
        linhas[k]->setName(QString());
    }
    m_grafico->legend()->setVisible(usadas > 0);
    for (int k = 0; k < 4; ++k)
        if (QLegendMarker* m = m_grafico->legend()->markers(linhas[k]).value(0))
            m->setVisible(k < usadas);
    if (auto* eixo = qobject_cast<QValueAxis*>(m_grafico->axes(Qt::Vertical).value(0)))
        eixo->setRange(0.0, maximo > 0.0 ? maximo * 1.05 : 1.0);
    AjustarEixoX();
}

// A last point at x = 119 gives 120. Missing trailing months shorten the count, and an empty
// Series1 gives 0.
int TForm2::PontosDaPrimeiraSerie() const
{
    // The months of the first series drawn (its last month's position + 1).
    return Series1->count() > 0 ? int(Series1->at(Series1->count() - 1).x()) + 1 : 0;
}

// Page p of size s shows x from p·s to (p+1)·s − 1; p = 1, s = 12 shows 12..23. The whole view
// spans 0..n−1, widened to 0..1 when the series has fewer than 2 points.
void TForm2::AjustarEixoX()
{
    const int n = PontosDaPrimeiraSerie();
    if (auto* eixo = qobject_cast<QValueAxis*>(m_grafico->axes(Qt::Horizontal).value(0))) {
        if (PontosPorPagina > 0)
            eixo->setRange(Pagina * PontosPorPagina, (Pagina + 1) * PontosPorPagina - 1);
        else
            eixo->setRange(0, std::max(1, n - 1));
    }
}

// Column c is month c − 1 after DataInicial; with a March start, column 12 is February of the next
// year. Returns null for the header row or column, for a row without a sequence, when no period is
// set, or for a month past DataFinal.
TCelula* TForm2::CelulaDaGrade(int linha, int coluna) const
{
    if (linha < 1 || coluna < 1)
        return nullptr;
    const TSequencia* s = SequenciaDaLinha(StringGrid1, linha);
    if (!s || (DataInicial == 0.0 && DataFinal == 0.0))
        return nullptr;
    const QDate mes = Data(DataInicial).addMonths(coluna - 1);
    const QDate primeiroDia(mes.year(), mes.month(), 1);
    if (primeiroDia > Data(DataFinal))
        return nullptr;
    return s->LocalizarCelulaPorData(DateToSerial(primeiroDia));
}

// Cells with no TCelula become read-only. The rest take the colour of their origin, bold when that
// colour is non-zero, and missing cells are blanked whatever text they held.
void TForm2::PintarCelula(QTableWidgetItem* item, int linha, int coluna) const
{
    const TCelula* c = CelulaDaGrade(linha, coluna);
    if (!c) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return;
    }
    const TColor cor = CorDaOrigem(c->Origem);
    item->setForeground(CorParaQColor(cor));
    QFont fonte = StringGrid1->font();
    fonte.setBold(cor != 0);
    item->setFont(fonte);
    if (c->Origem == ocAusente)
        item->setText(QString());
}

void TForm2::StringGrid1SetEditText(int linha, int coluna, const QString& texto)
{
    TCelula* c = CelulaDaGrade(linha, coluna);
    QTableWidgetItem* item = StringGrid1->item(linha, coluna);
    if (!c || !item)
        return;
    // Blank text marks the month as missing. Other text is parsed with the comma settings. On a
    // parse error the message is shown, and the cell keeps its earlier value.
    try {
        if (texto.trimmed().isEmpty())
            c->Atribuir(ocAusente, 0.0);
        else
            c->Atribuir(ocDigitado, double(StrToFloat(texto.trimmed(), FormatoVirgula())));
    } catch (const Exception& e) {
        Mensagem(e.Mensagem());
    }
    // The cell shows its value as stored, in its origin's colour.
    m_preenchendo = true;
    if (c->Origem == ocAusente)
        item->setText(QString());
    else
        item->setText(FloatToStrF(c->Valor, TFloatFormat::ffFixed, 15, 2));
    PintarCelula(item, linha, coluna);
    m_preenchendo = false;
    AtualizarGrafico();
}

void TForm2::btnEstimarClick()
{
    if (!Sequencias)
        return;
    // Collects the selected sequences into a separate list, so the estimation dialog sees only
    // those, in list order.
    TSeqList selecionadas(false);
    for (int i = 0; i < Sequencias->Count(); ++i)
        if (Sequencias->ObterItem(i)->Selecionada)
            selecionadas.Adicionar(Sequencias->ObterItem(i));
    // Created once and reused. The global frmCFGEstimativas is taken only when this window has no
    // DAO of its own and that global exists.
    if (!Estimativas)
        Estimativas = !m_dao && frmCFGEstimativas ? frmCFGEstimativas : new TfrmCFGEstimativas(this, m_dao);
    Estimativas->Executar(&selecionadas);
    // Estimation may change cells, so the grid and chart are rebuilt after it.
    AtualizarGrade();
}

void TForm2::btnPersistirClick()
{
    if (!Sequencias)
        return;
    QStringList retidas;  // stations a protected month kept a value of
    try {
        // A false return from GravarSequencia means that sequence kept some stored values; its
        // name is collected for one message at the end. An exception stops the loop; the earlier
        // sequences have already gone through GravarSequencia.
        for (int i = 0; i < Sequencias->Count(); ++i)
            if (Sequencias->ObterItem(i)->Selecionada && !DAO()->GravarSequencia(*Sequencias->ObterItem(i)))
                retidas << Sequencias->ObterItem(i)->Nome;
    } catch (const Exception& e) {
        Mensagem(e.Mensagem());
        return;
    }
    if (!retidas.isEmpty())
        Mensagem(QStringLiteral("Valores não gravados: meses protegidos das estações %1 mantêm os valores do banco.")
                     .arg(retidas.join(QStringLiteral(", "))));
}
