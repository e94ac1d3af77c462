/*
 * Imports monthly rain and flow values from web services into the database, and shows the
 * consumptive water uses of the river reaches around a selected one. Each service dialog is opened
 * through Executar, which fills its year combos and then calls Mostrar (exec by default). The
 * import buttons then query the service per station. ConverterRegistros keeps the valid records,
 * GravarValoresImportados writes them in one transaction, and ImportarEstacao adds the station
 * code to any failure. TfrmSelEstacoes loads the checked stations' flows into its own list and
 * hands that list to the flow-import dialog. Mensagem and Mostrar are replaceable callables, so
 * the dialogs report and display through whatever they hold.
 */
#include "torvelin/ImportacaoWeb.h"

#include "FormulariosComuns.h"
#include "halvium/CursorEspera.h"
#include "merrowin/Numeros.h"
#include "telvarn/GISBase.h"
#include "torvelin/BancoDeDados.h"
#include "torvelin/Montante.h"
#include "torvelin/dtmPersistencia.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

// Each global dialog pointer starts null.
TfrmAtualizarPostos* frmAtualizarPostos = nullptr;
TfrmUsos* frmUsos = nullptr;
TfrmSelEstacoes* frmSelEstacoes = nullptr;
TfrmImportarVazoes* frmImportarVazoes = nullptr;

// The widget argument is not used. Messages here mark line breaks with '\r', which is turned into
// '\n' before display.
TMostrarMensagem MensagemPadrao(QWidget*)
{
    return [](TMsgDlgType tipo, const QString& texto) {
        QString linhas = texto;
        linhas.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        MessageDlg(linhas, tipo, mbOK, 0);
    };
}

// Lists every year from 1950 through the current year, oldest first, as text.
QStringList AnosDesde1950()
{
    QStringList anos;
    for (int a = 1950; a <= QDate::currentDate().year(); ++a)
        anos << QString::number(a);
    return anos;
}

// Keeps only records whose value is above −1, so −1 or lower marks an absent month. Values {3.2,
// −1, 0} keep the first and the third. data(i) is called only for kept records.
std::vector<TValorImportado> ConverterRegistros(int quantidade, const std::function<double(int)>& valor,
                                                const std::function<QString(int)>& data)
{
    std::vector<TValorImportado> r;
    for (int i = 0; i < quantidade; ++i) {
        const double v = valor(i);
        if (v > -1.0)
            r.push_back({LerDataMesAno(data(i)), v});
    }
    return r;
}

// An empty list returns 0 without opening a transaction. Only writes that GravarCelulaImportada
// reports as done are counted.
int GravarValoresImportados(TdtmDAO& dao, const QString& estacao, const std::vector<TValorImportado>& valores)
{
    if (valores.empty())
        return 0;
    int gravados = 0;
    TTransacao transacao(dao.Conexao());
    TCelula celula;
    // One TCelula is reused, with its origin, value and date set afresh for each record.
    for (const TValorImportado& v : valores) {
        celula.Atribuir(ocImportado, v.Valor);
        celula.Data = v.Data;
        if (dao.GravarCelulaImportada(estacao, celula))
            ++gravados;
    }
    // Confirmar is reached only when no write threw. An exception leaves through the TTransacao
    // destructor without it.
    transacao.Confirmar();
    return gravados;
}

namespace {

// Runs the import of one station; a failure names the station.
template <class F>
int ImportarEstacao(const QString& estacao, F importar)
{
    try {
        return importar();
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Estação %1: nada foi gravado. %2").arg(estacao, e.Mensagem()));
    }
}

}  // namespace

namespace {

// The end-year combo selects the last year (the current one), and the start combo selects the
// first (1950).
void PreencherAnos(QComboBox* combo, bool ultimo)
{
    // Emptied first: opening the window again lists each year once.
    combo->clear();
    combo->addItems(AnosDesde1950());
    combo->setCurrentIndex(ultimo ? combo->count() - 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Rain-gauge update

TfrmAtualizarPostos::TfrmAtualizarPostos(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    setObjectName(QStringLiteral("frmAtualizarPostos"));
    setWindowTitle(QStringLiteral("Atualizar via web services"));
    Mensagem = MensagemPadrao(this);
    // By default the dialog is shown modally.
    Mostrar = [this] { return exec(); };
    XMLVazoes = new TDocumentoXMLWeb(this);
    XMLVazoes->setObjectName(QStringLiteral("XMLVazoes"));

    auto* layout = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(QStringLiteral("Estações"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* lr = new QVBoxLayout(RadioGroup1);
    rbPluviometricas = new QRadioButton(QStringLiteral("Pluviometricas"), RadioGroup1);
    rbFluviometricas = new QRadioButton(QStringLiteral("Fluviometricas"), RadioGroup1);
    rbPluviometricas->setChecked(true);
    lr->addWidget(rbPluviometricas);
    lr->addWidget(rbFluviometricas);
    layout->addWidget(RadioGroup1);

    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    auto* lp = new QHBoxLayout(periodo);
    lp->addWidget(new QLabel(QStringLiteral("Início"), periodo));
    cbInicio = new QComboBox(periodo);
    cbInicio->setObjectName(QStringLiteral("cbInicio"));
    lp->addWidget(cbInicio);
    lp->addWidget(new QLabel(QStringLiteral("Fim"), periodo));
    cbFim = new QComboBox(periodo);
    cbFim->setObjectName(QStringLiteral("cbFim"));
    lp->addWidget(cbFim);
    layout->addWidget(periodo);

    auto* botoes = new QHBoxLayout;
    BitBtn3 = Botao(QStringLiteral("Importar"), "BitBtn3", this);
    BitBtn2 = Botao(QStringLiteral("Cancelar"), "BitBtn2", this);
    botoes->addStretch();
    botoes->addWidget(BitBtn3);
    botoes->addWidget(BitBtn2);
    layout->addLayout(botoes);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed to the layout's preferred size.
    setFixedSize(sizeHint());
}

TdtmDAO* TfrmAtualizarPostos::DAO() const
{
    return m_dao ? m_dao : dtmDAO;
}

// The years are rebuilt on each call, so a dialog kept open across a new year still reaches the
// current year.
void TfrmAtualizarPostos::Executar()
{
    PreencherAnos(cbInicio, false);
    PreencherAnos(cbFim, true);
    if (Mostrar)
        Mostrar();
}

// Both choices call AtualizarPostosPluviometricos, which lists rain stations; tipo only changes
// the wording of the summary.
void TfrmAtualizarPostos::BitBtn3Click()
{
    QString tipo;
    if (rbPluviometricas->isChecked())
        tipo = QStringLiteral("Pluviométricas");
    else if (rbFluviometricas->isChecked())
        tipo = QStringLiteral("Fluviométricas");
    else
        return;
    AtualizarPostosPluviometricos(tipo);
}

int TfrmAtualizarPostos::AtualizarPostosPluviometricos(const QString& tipo)
{
    QStringList estacoes;
    int importadas = 0;
    // The web-service settings are reloaded before each run, before the DAO is checked.
    RecarregarConfiguracaoWebService();
    try {
        // The wait cursor lives inside the try block, so it is gone before any message appears.
        TCursorEspera espera;
        TdtmDAO* dao = DAO();
        if (!dao)
            throw Exception(QStringLiteral("O banco de dados não está aberto."));
        dao->ListarEstacoesPluviometricas(estacoes);
        // Counts stations that had at least one value written. The first station that throws ends
        // the loop, and the count so far is returned after the error message.
        for (const QString& estacao : estacoes)
            if (ImportarChuvasPosto(estacao) > 0)
                ++importadas;
    } catch (const Exception& e) {
        if (Mensagem)
            Mensagem(mtError, e.Mensagem());
        return importadas;
    }
    if (Mensagem)
        Mensagem(mtInformation, QStringLiteral("Total de estações encontradas: %1\rEstações %2 importadas com sucesso: %3")
                                    .arg(estacoes.size())
                                    .arg(tipo)
                                    .arg(importadas));
    return importadas;
}

int TfrmAtualizarPostos::ImportarChuvasPosto(const QString& estacao)
{
    return ImportarEstacao(estacao, [&] {
        TWebServiceChuvasPostoPlu servico(XMLVazoes);
        // The query runs from "01/" plus the start year to "12/" plus the end year, so whole years
        // are requested.
        servico.Consultar(estacao, QStringLiteral("01/") + cbInicio->currentText(),
                          QStringLiteral("12/") + cbFim->currentText());
        const std::vector<TValorImportado> valores = ConverterRegistros(
            servico.ObterQuantidade(), [&](int i) { return servico.ObterChuva(i); },
            [&](int i) { return servico.ObterData(i); });
        return GravarValoresImportados(*DAO(), estacao, valores);
    });
}

// ---------------------------------------------------------------------------
// Consumptive uses

const QStringList TfrmUsos::Meses = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
// Each label is joined with a year for the header row, as in "JAN/" followed by the year.
const QStringList TfrmUsos::RotulosMeses = {"JAN/", "FEV/", "MAR/", "ABR/", "MAI/", "JUN/",
                                            "JUL/", "AGO/", "SET/", "OUT/", "NOV/", "DEZ/"};

TfrmUsos::TfrmUsos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUsos"));
    setWindowTitle(QStringLiteral("Usos Consuntivos"));
    Mensagem = MensagemPadrao(this);
    Mostrar = [this] { return exec(); };
    XMLDocument1 = new TDocumentoXMLWeb(this);
    XMLDocument1->setObjectName(QStringLiteral("XMLDocument1"));

    auto* layout = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Ano :"), this);
    cbAno = new QComboBox(this);
    cbAno->setObjectName(QStringLiteral("cbAno"));
    cbAno->addItem(QStringLiteral("TODOS"));
    for (int a = 1931; a <= 2007; ++a)
        cbAno->addItem(QString::number(a));
    cbAno->setCurrentIndex(1);
    topo->addWidget(Label1);
    topo->addWidget(cbAno);
    topo->addStretch();
    layout->addLayout(topo);
    StringGrid1 = GradeSomenteLeitura(4, 13, this);
    layout->addWidget(StringGrid1);
    BitBtn1 = Botao(QStringLiteral("Fechar"), "BitBtn1", this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    layout->addLayout(botoes);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbAno, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_preenchendo)
            cbAnoChange();
    });
    resize(900, 220);
}

// The row titles are written on every call. When the first query fails, its error has been shown
// and false is returned without opening the window.
bool TfrmUsos::Executar(TGISObjeto* trecho, const std::vector<TGISObjeto*>& trechos)
{
    RecarregarConfiguracaoWebService();
    AtribuirSeparadorDecimal(QLatin1Char(','));
    m_trecho = trecho;
    m_trechos = trechos;
    const QStringList titulos = {"Trechos", "Montante", "Selecionado", "Total"};
    for (int r = 0; r < 4; ++r)
        StringGrid1->setItem(r, 0, new QTableWidgetItem(titulos[r]));
    // A failed query has shown its error: an empty window would read as
    // "no uses upstream".
    if (!cbAnoChange())
        return false;
    if (Mostrar)
        Mostrar();
    return true;
}

// Reuses the cell's item when there is one, so rewriting a cell does not replace the item.
static void Escrever(QTableWidget* grade, int linha, int coluna, const QString& texto)
{
    if (QTableWidgetItem* item = grade->item(linha, coluna))
        item->setText(texto);
    else
        grade->setItem(linha, coluna, new QTableWidgetItem(texto));
}

// ConsultarUsos reads the year from cbAno, not from `ano`. The combo must show the same year
// before this is called, as cbAnoChange does. Rows the query leaves blank write empty strings over
// any earlier text.
void TfrmUsos::PreencherAno(const QString& ano, int primeiraColuna)
{
    for (int m = 0; m < 12; ++m)
        Escrever(StringGrid1, 0, primeiraColuna + m, RotulosMeses[m] + ano);
    TLinhasUsos linhas;
    ConsultarUsos(linhas);
    for (int m = 0; m < 12; ++m)
        for (int k = 0; k < 3; ++k)
            Escrever(StringGrid1, k + 1, primeiraColuna + m, linhas[size_t(m)][size_t(k)]);
}

bool TfrmUsos::cbAnoChange()
{
    try {
        if (cbAno->currentIndex() > 0) {
            StringGrid1->setColumnCount(13);
            PreencherAno(cbAno->currentText(), 1);
            return true;
        }
        if (cbAno->currentIndex() < 0)
            return true;
        const int anos = cbAno->count() - 1;
        StringGrid1->setColumnCount(anos * 12 + 1);
        {
            const QSignalBlocker bloqueio(cbAno);
            m_preenchendo = true;
            for (int y = 1; y <= anos; ++y) {
                cbAno->setCurrentIndex(y);
                PreencherAno(cbAno->currentText(), (y - 1) * 12 + 1);
            }
            cbAno->setCurrentIndex(0);
            m_preenchendo = false;
        }
        return true;
    } catch (const Exception& e) {
        m_preenchendo = false;
        if (cbAno->currentIndex() != 0 && StringGrid1->columnCount() > 13) {
            const QSignalBlocker bloqueio(cbAno);
            cbAno->setCurrentIndex(0);
        }
        if (Mensagem)
            Mensagem(mtError, e.Mensagem());
        return false;
    }
    return true;
}

// Without a selected reach, every line stays empty. somas starts at −1 to mean "no value". The
// first valid month value sets it to 0 before adding, so two reaches giving 1.5 and 2.0 sum to
// 3.5. A month with no value from any reach stays empty.
void TfrmUsos::ConsultarUsos(TLinhasUsos& linhas)
{
    if (!m_trecho)
        return;
    TCursorEspera espera;
    TWebServiceUsosConsuntivos servico(XMLDocument1);
    std::array<double, 12> somas;
    somas.fill(-1.0);
    const QString selecionado = m_trecho->Informacoes.ObterValorCampoPorNome(QStringLiteral("COBACIA")).trimmed();
    const QString ano = cbAno->currentText();
    for (TGISObjeto* t : m_trechos) {
        if (!t)
            continue;
        const QString codigo = t->Informacoes.ObterValorCampoPorNome(QStringLiteral("COBACIA")).trimmed();
        // Reaches with the selected reach's COBACIA code are skipped here; the selected reach is
        // queried on its own below, per month.
        if (codigo == selecionado)
            continue;
        servico.ConsultarPorBacia(codigo);
        for (int m = 0; m < 12; ++m) {
            const double v = servico.ObterVazaoConsumidaMes(ano + Meses[m]);
            if (v > -1.0) {
                if (somas[size_t(m)] == -1.0)
                    somas[size_t(m)] = 0.0;
                somas[size_t(m)] += v;
            }
        }
    }
    TFormatSettings virgula = FormatSettings();
    virgula.DecimalSeparator = QLatin1Char(',');
    auto texto = [&](double v) { return FloatToStr(v, virgula); };
    for (int m = 0; m < 12; ++m) {
        auto& linha = linhas[size_t(m)];
        const double soma = somas[size_t(m)];
        // The three entries go to grid rows 1, 2 and 3 ("Montante", "Selecionado", "Total"). The
        // total adds whichever parts are known: 3.5 and 0.5 give 4, and one known part gives that
        // part alone.
        if (soma != -1.0)
            linha[0] = texto(soma);
        servico.ConsultarPorBaciaData(selecionado, ano + Meses[m]);
        const double v = servico.ObterVazaoConsumida();
        if (v != -1.0)
            linha[1] = texto(v);
        if (soma != -1.0 && v != -1.0)
            linha[2] = texto(soma + v);
        else if (soma != -1.0)
            linha[2] = texto(soma);
        else if (v != -1.0)
            linha[2] = texto(v);
    }
}

// ---------------------------------------------------------------------------
// Station choice and flow import

TfrmSelEstacoes::TfrmSelEstacoes(QWidget* parent, TdtmDAO* dao)
    : QDialog(parent), m_dao(dao), m_estacoes(new TSeqList), m_selecionadas(new TSeqList)
{
    // The dialog owns both TSeqList objects, which its destructor deletes.
    AtribuirSeparadorDecimal(QLatin1Char(','));
    setObjectName(QStringLiteral("frmSelEstacoes"));
    setWindowTitle(QStringLiteral("Selecionar Estações"));
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    StaticText1 = new QLabel(QStringLiteral("     Codigo         Inicio            -  Fim"), this);
    layout->addWidget(StaticText1);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    layout->addWidget(CheckListBox1);
    auto* botoes = new QHBoxLayout;
    BitBtn1 = Botao(QStringLiteral("OK"), "BitBtn1", this);
    BitBtn2 = Botao(QStringLiteral("Cancelar"), "BitBtn2", this);
    BitBtn3 = Botao(QStringLiteral("Importar"), "BitBtn3", this);
    BitBtn3->hide();
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    botoes->addWidget(BitBtn3);
    layout->addLayout(botoes);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

TfrmSelEstacoes::~TfrmSelEstacoes()
{
    delete m_estacoes;
    delete m_selecionadas;
}

TdtmDAO* TfrmSelEstacoes::DAO() const
{
    return m_dao ? m_dao : dtmDAO;
}

// The load widens the checked stations' span to whole years. A start in March of year A and an end
// in June of year B load January of A through December of B. With nothing checked, the dates start
// from now and 0. A year is taken only when its date is valid; otherwise 1899 is used.
void TfrmSelEstacoes::CarregarEstacoes()
{
    TDateTime primeira = DateTimeToSerial(QDateTime::currentDateTime());
    TDateTime ultima = 0.0;
    std::vector<TSequencia*> marcadas;
    for (int i = 0; i < CheckListBox1->count() && i < m_estacoes->Count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked) {
            TSequencia* s = m_estacoes->ObterItem(i);
            marcadas.push_back(s);
            primeira = std::min(primeira, s->DataInicial);
            ultima = std::max(ultima, s->DataFinal);
        }
    const QDate d1 = SerialToDate(primeira), d2 = SerialToDate(ultima);
    primeira = DateToSerial(QDate(d1.isValid() ? d1.year() : 1899, 1, 1));
    ultima = DateToSerial(QDate(d2.isValid() ? d2.year() : 1899, 12, 1));
    // The loaded list holds new sequences carrying only name and dates, so loading flows leaves
    // m_estacoes as it is.
    m_selecionadas->Limpar();
    for (TSequencia* s : marcadas)
        m_selecionadas->Adicionar(new TSequencia(s->Nome, s->DataInicial, s->DataFinal));
    // Without a DAO the copies stay without values.
    if (TdtmDAO* dao = DAO())
        dao->CarregarVazoes(*m_selecionadas, primeira, ultima);
}

void TfrmSelEstacoes::BitBtn3Click()
{
    try {
        CarregarEstacoes();
    } catch (const Exception& e) {
        MessageDlg(e.Mensagem(), mtError, mbOK, 0);
        return;
    }
    // The dialog in Importar is used first, then the global one. Nothing is opened when no station
    // is checked or neither dialog exists.
    TfrmImportarVazoes* importar = Importar ? Importar : frmImportarVazoes;
    if (m_selecionadas->Count() > 0 && importar)
        importar->Executar(m_selecionadas);
}

TfrmImportarVazoes::TfrmImportarVazoes(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    setObjectName(QStringLiteral("frmImportarVazoes"));
    setWindowTitle(QStringLiteral("Importar Vazões"));
    Mensagem = MensagemPadrao(this);
    Mostrar = [this] { return exec(); };
    XMLPostoFlu = new TDocumentoXMLWeb(this);
    XMLPostoFlu->setObjectName(QStringLiteral("XMLPostoFlu"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Data de Início"), this);
    cbDataInicio = new QComboBox(this);
    cbDataInicio->setObjectName(QStringLiteral("cbDataInicio"));
    cbDataInicio->setEditable(true);
    Label2 = new QLabel(QStringLiteral("Data de Fim"), this);
    cbDataFim = new QComboBox(this);
    cbDataFim->setObjectName(QStringLiteral("cbDataFim"));
    cbDataFim->setEditable(true);
    layout->addWidget(Label1);
    layout->addWidget(cbDataInicio);
    layout->addWidget(Label2);
    layout->addWidget(cbDataFim);
    auto* botoes = new QHBoxLayout;
    BitBtn1 = Botao(QStringLiteral("OK"), "BitBtn1", this);
    BitBtn2 = Botao(QStringLiteral("Cancelar"), "BitBtn2", this);
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    layout->addLayout(botoes);
    // OK runs the import and then closes the dialog, whether the import succeeded or not.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TdtmDAO* TfrmImportarVazoes::DAO() const
{
    return m_dao ? m_dao : dtmDAO;
}

void TfrmImportarVazoes::Executar(TSeqList* lista)
{
    m_lista = lista;
    PreencherAnos(cbDataInicio, false);
    PreencherAnos(cbDataFim, true);
    if (Mostrar)
        Mostrar();
}

// One service object serves every station in m_lista, in list order. A station that throws stops
// the loop and shows its error; the stations before it were written, each in its own transaction.
// The success message does not report how many were imported.
int TfrmImportarVazoes::BitBtn1Click()
{
    int importadas = 0;
    RecarregarConfiguracaoWebService();
    try {
        TCursorEspera espera;
        TdtmDAO* dao = DAO();
        if (!dao)
            throw Exception(QStringLiteral("O banco de dados não está aberto."));
        TWebServiceVazoesPostoFlu servico(XMLPostoFlu);
        for (int k = 0; m_lista && k < m_lista->Count(); ++k) {
            const QString codigo = m_lista->ObterItem(k)->Nome;
            const int gravados = ImportarEstacao(codigo, [&] {
                servico.Consultar(codigo, QStringLiteral("01/") + cbDataInicio->currentText(),
                                  QStringLiteral("12/") + cbDataFim->currentText());
                const std::vector<TValorImportado> valores = ConverterRegistros(
                    servico.ObterQuantidade(), [&](int i) { return servico.ObterVazao(i); },
                    [&](int i) { return servico.ObterData(i); });
                return GravarValoresImportados(*dao, codigo, valores);
            });
            if (gravados > 0)
                ++importadas;
        }
    } catch (const Exception& e) {
        if (Mensagem)
            Mensagem(mtError, e.Mensagem());
        return importadas;
    }
    if (Mensagem)
        Mensagem(mtInformation, QStringLiteral("Vazões Médias Mensais importadas com sucesso!"));
    return importadas;
}

// A null montante still runs and shows the window, but with no reach, so every usage cell stays
// empty.
bool TfrmUsos::Executar(TMontante* montante)
{
    if (!montante)
        return Executar(nullptr, {});
    return Executar(montante->Trecho, montante->Trechos);
}
