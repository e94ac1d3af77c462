/*
 * Shows climate-station monthly values for one chosen year and variable in a grid, and imports
 * climate spreadsheets through the data module. Changing the year or the variable reloads the
 * station list from the DAO and clears every selection. Checking stations in the list copies the
 * check states into the loaded sequences and redraws their rows. Showing the dialog, picking a
 * file and reporting go through function members set in the constructor. m_sincronizando keeps the
 * list's own rebuild from counting as user clicks.
 */
#include "torvelin/Normais.h"

#include "torvelin/dtmPersistencia.h"

#include "halvium/CursorEspera.h"
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Planilha.h"

#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Global instance pointer; it starts null, and nothing here sets it.
TNormais* Normais = nullptr;

namespace {

// Index i here matches CodigosVariaveis[i]; the combo box lists these names in this order.
const char* const Variaveis[8] = {"Temperatura do Ar - Média", "Temperatura do Ar - Máxima",
                                  "Temperatura do Ar - Mínima", "Anemômetro de Tanque",
                                  "Evaporação de Tanque",      "Insolação",
                                  "Umidade Relativa do Ar",    "Precipitação"};
// 70 is the code CarregarDados filters by station-name case.
const int CodigosVariaveis[8] = {10, 11, 12, 40, 60, 80, 90, 70};
const char* const Meses[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

}  // namespace

TNormais::TNormais(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    // FormCreate
    setObjectName(QStringLiteral("Normais"));
    setWindowTitle(QStringLiteral("Normais Climatológicas"));
    AtribuirSeparadorDecimal(QLatin1Char(','));

    // These hooks are the only way the dialog shows itself, asks for a file and reports.
    Mostrar = [this] { return exec(); };
    EscolherArquivo = [this] {
        QFileDialog dialogo(this);
        dialogo.setFileMode(QFileDialog::ExistingFile);
        dialogo.setDefaultSuffix(QStringLiteral("xls"));
        dialogo.setNameFilter(FiltroPlanilhas() + QStringLiteral(";;Arquivos do Excel (*.xls);;Todos os arquivos (*.*)"));
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
            return QString();
        return dialogo.selectedFiles().first();
    };
    // BitBtn2Click calls Informar without checking it, so it must stay set.
    Informar = [](const QString& texto) { MessageDlg(texto, mtInformation, mbOK, 0); };
    MostrarErro = [](const QString& texto) { MessageDlg(texto, mtError, mbOK, 0); };

    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    auto* tabela = new QWidget(TabControl1);
    TabControl1->addTab(tabela, QStringLiteral("Tabela"));

    ComboBox1 = new QComboBox(tabela);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Years 1950 to 2009. Index -1 leaves the text empty, so no data loads until a year is picked
    // or Executar runs.
    for (int ano = 1950; ano <= 2009; ++ano)
        ComboBox1->addItem(QString::number(ano));
    ComboBox1->setCurrentIndex(-1);
    ComboBox2 = new QComboBox(tabela);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    for (const char* v : Variaveis)
        ComboBox2->addItem(QString::fromUtf8(v));
    ComboBox2->setCurrentIndex(0);
    CheckListBox1 = new QListWidget(tabela);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    StringGrid1 = new QTableWidget(tabela);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(62);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);

    auto* escolhas = new QHBoxLayout;
    escolhas->addWidget(new QLabel(QStringLiteral("Ano"), tabela));
    escolhas->addWidget(ComboBox1);
    escolhas->addSpacing(12);
    escolhas->addWidget(new QLabel(QStringLiteral("Variável"), tabela));
    escolhas->addWidget(ComboBox2, 1);
    auto* corpo = new QHBoxLayout;
    CheckListBox1->setMaximumWidth(200);
    corpo->addWidget(CheckListBox1);
    corpo->addWidget(StringGrid1, 1);
    auto* tab = new QVBoxLayout(tabela);
    tab->addLayout(escolhas);
    tab->addLayout(corpo, 1);

    BitBtn2 = new QPushButton(QStringLiteral("Importar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(QStringLiteral("Fechar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BitBtn2);
    botoes->addWidget(BitBtn1);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(TabControl1, 1);
    principal->addLayout(botoes);
    // The months' grid wants 1090 pixels; on a narrower screen the window
    // takes the screen's width and the grid scrolls.
    QSize tamanho(1090, 420);
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size() - QSize(16, 40));
    resize(tamanho);

    // Year and variable share one reload, which reads both current values.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    // Rebuilding the list sets check states, which fires itemChanged; the flag skips those.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] {
        if (!m_sincronizando)
            CheckListBox1ClickCheck();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    // At this point only the month header row is drawn; station rows appear only for selected
    // sequences.
    PreencherGrade();
}

TNormais::~TNormais() = default;

TdtmDAO* TNormais::DAO() const
{
    // The DAO given to the constructor wins over the global dtmDAO; with neither, every data call
    // throws.
    TdtmDAO* d = m_dao ? m_dao : dtmDAO;
    if (!d)
        throw Exception(QStringLiteral("O módulo de dados não foi criado."));
    return d;
}

int TNormais::Executar(int modo, const QString& nomeEstacao)
{
    // Only mode 1 resets the dialog to the last year; any other mode just shows it as it is.
    if (modo == 1) {
        setWindowTitle(QStringLiteral("Normais Climatológicas"));
        PreencherGrade();
        const int ultimo = ComboBox1->count() - 1;
        {
            // Blocking signals keeps ComboBox1Change from loading here, so the year loads once,
            // inside this try block.
            const QSignalBlocker bloqueio(ComboBox1);
            ComboBox1->setCurrentIndex(ultimo);
        }
        try {
            CarregarDados(ComboBox1->itemText(ultimo).toInt());
        } catch (const Exception& e) {
            if (MostrarErro)
                MostrarErro(e.Mensagem());
        }
        // The reload left every station unchecked. Checking the named one fires itemChanged while
        // m_sincronizando is false, so its row is added.
        if (!nomeEstacao.isEmpty())
            for (int i = 0; i < CheckListBox1->count(); ++i)
                if (CheckListBox1->item(i)->text() == nomeEstacao) {
                    CheckListBox1->item(i)->setCheckState(Qt::Checked);  // itemChanged refills the grid
                    break;
                }
    }
    // Returns whatever Mostrar returns, or 0 if it is unset.
    return Mostrar ? Mostrar() : 0;
}

int TNormais::ObterTipoVariavel() const
{
    const int i = ComboBox2->currentIndex();
    // An index outside the eight entries, such as -1, falls back to code 10.
    return i >= 0 && i < 8 ? CodigosVariaveis[i] : 10;
}

void TNormais::CarregarDados(int ano)
{
    TCursorEspera espera;
    const int tipo = ObterTipoVariavel();
    m_ano = ano;
    DAO()->CarregarClimaEstacoes(m_lista, ano, tipo);
    // For precipitation, only stations whose names are all upper case are kept. The loop walks
    // backwards so a removal does not shift items it has yet to visit.
    if (tipo == 70)
        for (int i = m_lista.Count() - 1; i >= 0; --i) {
            TSequencia* s = m_lista.ObterItem(i);
            if (s->Nome != s->Nome.toUpper())
                m_lista.Remover(s);
        }
    // Each reload clears every selection, so the grid shows only the header.
    for (int i = 0; i < m_lista.Count(); ++i)
        m_lista.ObterItem(i)->Selecionada = 0;
    // The grid is redrawn before the list is rebuilt, and the list takes its order from m_lista.
    PreencherGrade();
    SincronizarSelecao();
}

void TNormais::CelulaFixa(int linha, int coluna, const QString& texto)
{
    auto* item = new QTableWidgetItem(texto);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette().button());
    StringGrid1->setItem(linha, coluna, item);
}

void TNormais::PreencherGrade()
{
    StringGrid1->clearContents();
    StringGrid1->setColumnCount(13);
    StringGrid1->setRowCount(1);
    // Blank corner cell above the station-name column.
    CelulaFixa(0, 0, QString());
    for (int m = 0; m < 12; ++m)
        CelulaFixa(0, m + 1, QString::fromLatin1(Meses[m]));
    // Every row runs January to December of the loaded year, so a station
    // whose first value is in March still shows it under "Mar".
    const TDateTime inicio = DateToSerial(QDate(m_ano > 0 ? m_ano : 2000, 1, 1));
    const TDateTime fim = DateToSerial(QDate(m_ano > 0 ? m_ano : 2000, 12, 1));
    int linha = 0;
    for (int i = 0; i < m_lista.Count(); ++i) {
        TSequencia* s = m_lista.ObterItem(i);
        if (!s->Selecionada)
            continue;
        // Rows follow m_lista's order, not the order in which stations were checked.
        ++linha;
        s->PreencherLinhaGrade(StringGrid1, linha, inicio, fim);
        if (QTableWidgetItem* nome = StringGrid1->item(linha, 0)) {
            nome->setFlags(Qt::ItemIsEnabled);
            nome->setBackground(palette().button());
        }
    }
    // Trims the grid to the header plus one row per selected sequence.
    StringGrid1->setRowCount(linha + 1);
    StringGrid1->setColumnCount(13);
    StringGrid1->setColumnWidth(0, 140);
}

void TNormais::SincronizarSelecao()
{
    m_sincronizando = true;
    CheckListBox1->clear();
    for (int i = 0; i < m_lista.Count(); ++i) {
        const TSequencia* s = m_lista.ObterItem(i);
        auto* item = new QListWidgetItem(s->Nome, CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(s->Selecionada ? Qt::Checked : Qt::Unchecked);
    }
    m_sincronizando = false;
}

void TNormais::CheckListBox1ClickCheck()
{
    // Relies on the list items being in m_lista's order, as SincronizarSelecao builds them; only
    // the shorter of the two counts is read.
    for (int i = 0; i < CheckListBox1->count() && i < m_lista.Count(); ++i)
        m_lista.ObterItem(i)->Selecionada = CheckListBox1->item(i)->checkState() == Qt::Checked ? 1 : 0;
    PreencherGrade();
}

void TNormais::ComboBox1Change()
{
    // Empty text means no year is selected (index -1).
    if (ComboBox1->currentText().isEmpty())
        return;
    try {
        CarregarDados(ComboBox1->currentText().toInt());
    } catch (const Exception& e) {
        if (MostrarErro)
            MostrarErro(e.Mensagem());
    }
}

void TNormais::BitBtn2Click()
{
    const QString arquivo = EscolherArquivo ? EscolherArquivo() : QString();
    if (arquivo.isEmpty())
        return;
    try {
        int total = 0, importadas = 0, substituidas = 0;
        {
            TCursorEspera espera;
            // The inner braces end the wait cursor's scope before the message box opens.
            DAO()->ImportarClima(arquivo, total, importadas, &substituidas);
        }
        Informar(MensagemImportacaoPlanilha(total, importadas, substituidas));
    } catch (const Exception& e) {
        if (MostrarErro)
            MostrarErro(e.Mensagem());
    }
}
