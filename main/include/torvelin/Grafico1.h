#pragma once
// The mean-flow window ("Vazões Médias"): selected flow series of a twelve-
// month window in an editable grid coloured by the origin of each value,
// with a chart tab; hands the selected series to the gap-filling window and
// to storing.
//
// The window does not own the series. A caller hands it a list
// (AtribuirSequencias), which also fills the series list and the years to
// choose from, and shows btnPersistir and btnEstimar to allow those commands.
#include "merrowin/Texto.h"

#include <QWidget>
#include <functional>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class TCelula;
class TSeqList;
class TdtmDAO;
class TfrmCFGEstimativas;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Without a data module the program's one (dtmDAO) is used.
    explicit TForm2(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);
    ~TForm2() override;

    // The series shown (not owned); one check-list entry per series, checked
    // when selected, and the years they cover in ComboBox1. nullptr empties
    // the window.
    void AtribuirSequencias(TSeqList* sequencias);
    // The title of the chart's value axis: "Vazão Média (m3/s)" for flows,
    // the caller's text for another quantity (rainfall).
    void AtribuirTituloValores(const QString& titulo);
    // Chooses the year (when ComboBox1 lists it) and the month (1 to 12) the
    // twelve months start from, as the user would.
    void EscolherMes(int ano, int mes);

    // Handlers, public so tests drive them as the user would.
    // Both combo boxes: the chart title, then with a year chosen the twelve
    // months from the chosen month, and the grid rebuilt.
    void ComboBox1Change();
    void CheckListBox1ClickCheck();
    void TabControl1Change();
    // The five speed buttons and the check box.
    void btnAjustarClick(QObject* sender);
    // A text typed in a data cell: a number (comma as decimal mark) becomes
    // a typed value, a blank text a missing one; anything else is refused
    // with a message and the cell shows its value again.
    void StringGrid1SetEditText(int linha, int coluna, const QString& texto);
    void btnEstimarClick();
    // GravarSequencia on every selected series; the stations whose values a
    // protected month kept out are named in a message.
    void btnPersistirClick();
    // Rebuilds the grid from the selected series and the period, then the
    // chart.
    void AtualizarGrade();
    // The chart: the first four selected series, all their months, one
    // point per month that is not missing (x = the month's position).
    void AtualizarGrafico();

    // The error box; replaceable so tests see the text.
    std::function<void(const QString& texto)> Mensagem;
    // The gap-filling window (created on first use when not given).
    TfrmCFGEstimativas* Estimativas = nullptr;

    TSeqList* Sequencias = nullptr;  // not owned
    TDateTime DataInicial = 0.0;     // first month shown
    TDateTime DataFinal = 0.0;       // last month shown
    // Chart paging: points per page (0 = all on one page) and current page.
    int PontosPorPagina = 0;
    int Pagina = 0;

    QTabBar* TabControl1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QChartView* Chart1 = nullptr;
    QLineSeries* Series1 = nullptr;
    QLineSeries* Series2 = nullptr;
    QLineSeries* Series3 = nullptr;
    QLineSeries* Series4 = nullptr;
    QToolButton* btnAjustar = nullptr;
    QToolButton* btnAmpliar = nullptr;
    QToolButton* btnReduzir = nullptr;
    QToolButton* btnAnterior = nullptr;
    QToolButton* btnProximo = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* btnFechar = nullptr;
    QPushButton* btnPersistir = nullptr;
    QPushButton* btnEstimar = nullptr;

private:
    TdtmDAO* DAO() const;
    void PintarCelula(QTableWidgetItem* item, int linha, int coluna) const;
    // The series' cell under a grid position, or nullptr.
    TCelula* CelulaDaGrade(int linha, int coluna) const;
    int PontosDaPrimeiraSerie() const;
    // The bottom axis shows the current page (all months when 0 per page).
    void AjustarEixoX();

    TdtmDAO* m_dao;
    // The year last chosen, kept while the window shows no series.
    QString m_anoEscolhido;
    bool m_preenchendo = false;
    QChart* m_grafico = nullptr;
};

// The program's window, created at start-up.
extern TForm2* Form2;
