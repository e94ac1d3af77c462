#pragma once
// The windows that use the web services: the rain-gauge update
// (TfrmAtualizarPostos), the consumptive uses upstream of a traced reach
// (TfrmUsos), the choice of flow stations (TfrmSelEstacoes) and the import of
// their monthly mean flows (TfrmImportarVazoes).
//
// A station's answer is read and converted completely before anything of it
// is stored, and its values are stored in one transaction: a request or a
// value that fails leaves that station as it was and ends the run with a
// message that names the station; the stations stored before stay stored.
#include "merrowin/Alertas.h"
#include "torvelin/Sequencia.h"
#include "torvelin/WebService.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TGISObjeto;
class TMontante;
class TdtmDAO;

// Shows a message (MessageDlg with an OK button by default); the forms call
// it so tests read the text instead.
using TMostrarMensagem = std::function<void(TMsgDlgType tipo, const QString& texto)>;
TMostrarMensagem MensagemPadrao(QWidget* pai);

// The years 1950 to the current one, as texts.
QStringList AnosDesde1950();

// One station's values, read from an answer before anything is stored.
struct TValorImportado {
    TDateTime Data = 0.0;
    double Valor = 0.0;
};

// Reads every record of the answer (value through `valor`, date "01/" +
// `data`), skipping values ≤ -1; throws at the first record that cannot be
// converted, before anything is stored.
std::vector<TValorImportado> ConverterRegistros(int quantidade, const std::function<double(int)>& valor,
                                                const std::function<QString(int)>& data);
// Stores the values as imported cells of `estacao` in one transaction on the
// main database; the number of cells stored.
int GravarValoresImportados(TdtmDAO& dao, const QString& estacao, const std::vector<TValorImportado>& valores);

class TfrmAtualizarPostos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAtualizarPostos(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);

    // Fills the year combos (emptied first), selects the first year in
    // cbInicio and the last in cbFim, shows the window.
    void Executar();
    // "Importar": the update with the chosen kind; the window stays open.
    void BitBtn3Click();
    // The update run over the rain gauges. Returns the number of stations
    // that got at least one value.
    int AtualizarPostosPluviometricos(const QString& tipo);
    // The rainfall of one rain gauge; the number of values stored. Throws
    // when the request or a value fails (nothing of the station stored).
    int ImportarChuvasPosto(const QString& estacao);

    TMostrarMensagem Mensagem;
    std::function<int()> Mostrar;

    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* rbPluviometricas = nullptr;
    QRadioButton* rbFluviometricas = nullptr;
    QComboBox* cbInicio = nullptr;
    QComboBox* cbFim = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    TDocumentoXMLWeb* XMLVazoes = nullptr;

private:
    TdtmDAO* DAO() const;
    TdtmDAO* m_dao;
};

// Twelve lines of three texts (upstream, selected, total); January first.
using TLinhasUsos = std::array<std::array<QString, 3>, 12>;

class TfrmUsos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUsos(QWidget* parent = nullptr);

    // Reads the web-service settings again, sets the decimal separator to a
    // comma, keeps the tracer's selected reach and upstream reaches, writes
    // the row titles, fills the grid for the selected year and shows the
    // window. A query that fails shows its error and no window (false).
    bool Executar(TMontante* montante);
    bool Executar(TGISObjeto* trecho, const std::vector<TGISObjeto*>& trechos);
    // The year combo changed: fills the grid; false when a query failed
    // (its error shown).
    bool cbAnoChange();
    // Fills the twelve lines for the year of cbAno. Throws when a request
    // fails.
    void ConsultarUsos(TLinhasUsos& linhas);

    TMostrarMensagem Mensagem;
    std::function<int()> Mostrar;

    QLabel* Label1 = nullptr;
    QComboBox* cbAno = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    TDocumentoXMLWeb* XMLDocument1 = nullptr;

    static const QStringList Meses;        // "01" .. "12"
    static const QStringList RotulosMeses; // "JAN/" .. "DEZ/"

private:
    void PreencherAno(const QString& ano, int primeiraColuna);
    TGISObjeto* m_trecho = nullptr;
    std::vector<TGISObjeto*> m_trechos;
    bool m_preenchendo = false;
};

class TfrmImportarVazoes;

class TfrmSelEstacoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelEstacoes(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);
    ~TfrmSelEstacoes() override;

    // The stations on offer (owned): line i of CheckListBox1 stands for series i.
    TSeqList* Estacoes() const { return m_estacoes; }
    // The series built by CarregarEstacoes (owned).
    TSeqList* Selecionadas() const { return m_selecionadas; }
    // Builds the selected series from the checked lines.
    void CarregarEstacoes();
    // The hidden "Importar": CarregarEstacoes, then the flow import of them.
    void BitBtn3Click();

    // The import window the hidden button opens (the program's one by default).
    TfrmImportarVazoes* Importar = nullptr;

    QLabel* StaticText1 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;

private:
    TdtmDAO* DAO() const;
    TdtmDAO* m_dao;
    TSeqList* m_estacoes;
    TSeqList* m_selecionadas;
};

class TfrmImportarVazoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportarVazoes(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);

    // Keeps the list (not owned), fills the year combos (emptied first),
    // shows the window.
    void Executar(TSeqList* lista);
    // OK: the flow import; the window then closes. The number of stations
    // that got at least one value.
    int BitBtn1Click();

    TMostrarMensagem Mensagem;
    std::function<int()> Mostrar;

    QLabel* Label1 = nullptr;
    QComboBox* cbDataInicio = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbDataFim = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    TDocumentoXMLWeb* XMLPostoFlu = nullptr;

private:
    TdtmDAO* DAO() const;
    TdtmDAO* m_dao;
    TSeqList* m_lista = nullptr;
};

extern TfrmAtualizarPostos* frmAtualizarPostos;
extern TfrmUsos* frmUsos;
extern TfrmSelEstacoes* frmSelEstacoes;
extern TfrmImportarVazoes* frmImportarVazoes;
