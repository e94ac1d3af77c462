#pragma once
// Gap filling and extension of one monthly flow series from other stations'
// series: a linear regression on a base station (optionally summed with
// further base stations), the ratio of drainage areas, or a multiple
// correlation with coefficients typed by the user.
//
// TEstimativas is the engine: it works on plain TSequencia objects and asks
// for drainage areas through a callback, so it runs without a database or a
// window. TfrmCFGEstimativas is the window over it ("Preenchimento e/ou
// Extensão").
#include "merrowin/Excecoes.h"
#include "torvelin/Sequencia.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QGroupBox;
class TdtmDAO;

enum class TMetodoEstimativa {
    RegressaoLinear,     // "Regressão Linear"
    AreaDrenagem,        // "Área  de Drenagem"
    CorrelacaoMultipla,  // "Correlação Multipla"
};

// A further base station: its code and, for the multiple correlation, its
// coefficient times 1000 rounded to an integer (0 for the other methods).
struct TBaseAdicional {
    QString Codigo;
    int Coeficiente1000 = 0;
};

// Counts of one filling run.
struct TResultadoEstimativa {
    int Preenchidos = 0;     // cells that became ocEstimado
    int Indeterminados = 0;  // cells that could not be estimated
    int Consolidados = 0;    // observed cells, left alone
    // "<n> Valores preenchidos e/ou estendidos", "<n> Valores
    // indeterminados", "<n> Valores Consolidados", separated by a carriage
    // return ('\r').
    QString Texto() const;
};

class TEstimativas {
public:
    // Message of a coefficient that is not a number.
    static QString MensagemCoeficienteInvalido();
    // Message of a filling without the series it needs.
    static QString MensagemSelecionePosto();

    // Drainage area (km²) of the station with the given id; -1.0 when the
    // station does not exist. Without a callback every area is -1.0.
    std::function<double(int)> ObterAreaDrenagem;

    // The list of series worked on (not owned).
    void AtribuirSequencias(TSeqList* sequencias) { Sequencias = sequencias; }

    // Further base stations. `textoCoeficiente` is read with the process's
    // decimal separator, only for the multiple correlation; false (and
    // nothing added) when it is not a number.
    bool InserirBase(const QString& codigo, const QString& textoCoeficiente);
    // Removes the station of grid row `linha`; nothing for an invalid row.
    void RemoverBase(int linha);
    // Replaces the station of grid row `linha` by `codigo`, coefficient 0.
    void AtualizarBase(int linha, const QString& codigo);

    // The grid of further base stations: one column for the regression, two
    // otherwise; one row per station, at least one. Column 1 holds the
    // drainage area followed by "Km2" (drainage-area method) or the
    // coefficient (multiple correlation).
    int ColunasGrade() const;
    int LinhasGrade() const;
    QString TextoGrade(int coluna, int linha) const;

    // Recomputes the formula for the current method and codes: the
    // regression line or the coefficients, the area labels and the log.
    // Errors of the drainage-area and multiple-correlation steps end the
    // step quietly (the log keeps what was written); the estimator is then
    // left without usable months, so nothing is filled from it.
    void AtualizarFormula();

    // Fills the series CodigoY. False when that series (or, for the
    // regression, the base series) does not exist; nothing is changed then.
    bool Preencher(TResultadoEstimativa& resultado);

    TSeqList* Sequencias = nullptr;
    TMetodoEstimativa Metodo = TMetodoEstimativa::RegressaoLinear;
    std::vector<TBaseAdicional> BasesAdicionais;
    QString CodigoY;  // station to fill
    QString CodigoX;  // base station

    std::vector<double> ValoresY, ValoresX;
    std::vector<bool> ValidosY, ValidosX;
    double A = 0.0, B = 0.0, R = 0.0;
    // True when the last regression produced a line (at least two common
    // months and a base that varies).
    bool RegressaoDeterminada = false;
    double AreaX = 0.0, AreaY = 0.0;
    TEstatistica Estatistica;
    TEstatisticaAreaDrenagem EstatisticaArea;

    QStringList Log;       // the text of the formula window
    QString TextoArea1;    // drainage area of the base station ("lblArea1")
    QString TextoArea2;    // drainage area of the station to fill ("lblArea2")

private:
    double Area(const QString& codigo) const;
    void PrepararRegressao();
    void AtualizarRegressao();
    void PrepararCoeficientes();
    void AtualizarCoeficientes();
    void LimparEstimador();

    QString m_erroRegressao;             // why the last regression gave no line
    bool m_correlacaoDeterminada = false;
    const TSequencia* m_alvoRegressao = nullptr;  // target of the last regression
};

// The window. It is created once and opened modally by Executar; between two
// openings it keeps the further base stations and the method.
class TfrmCFGEstimativas : public QDialog {
    Q_OBJECT
public:
    // Without a data module the program's one (dtmDAO) is used.
    explicit TfrmCFGEstimativas(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);
    ~TfrmCFGEstimativas() override;

    // Opens the window on the list (not owned). True only when the window
    // closed with OK; its buttons close it with cancel, so callers look at
    // the series themselves.
    bool Executar(TSeqList* sequencias);

    // Shows a message box: an information dialog when `titulo` is
    // SMsgDlgInformation(), an error dialog when it is SMsgDlgError(), else
    // a plain box with that caption and an OK button. Replaceable so tests
    // see the text instead.
    std::function<void(const QString& titulo, const QString& texto)> Mensagem;
    // Runs the window modally; replaceable so tests do not block.
    std::function<int()> Mostrar;

    TEstimativas& Motor() { return m_motor; }

    // Handlers, public so tests drive them as clicks.
    void btnInserirClick();
    void btnRemoverClick();
    void btnAtualizarClick();
    void cbxRioXChange();
    void BitBtn1Click();
    void cbxAnoInicioChange();

    QComboBox* cbxRioY = nullptr;
    QComboBox* cbxRioX = nullptr;
    QComboBox* cbxRiosX = nullptr;
    QPushButton* btnInserir = nullptr;
    QPushButton* btnRemover = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QTableWidget* sgdRiosX = nullptr;
    QLineEdit* edtAreaDrenagem = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLabel* lblArea1 = nullptr;
    QLabel* lblArea2 = nullptr;
    QPlainTextEdit* fLog = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QComboBox* cbxAnoInicio = nullptr;
    QComboBox* cbxAnoTermino = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void AtualizarFormula();
    void MostrarErro(const Exception& e);
    TdtmDAO* DAO() const;

    TEstimativas m_motor;
    TdtmDAO* m_dao;
    bool m_preenchendoListas = false;
};

// The program's gap-filling window, created at start-up.
extern TfrmCFGEstimativas* frmCFGEstimativas;
