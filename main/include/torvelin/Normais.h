#pragma once
// The window "Normais Climatológicas": the twelve monthly values of one
// climate variable in one year for the stations ticked in a list, and the
// import of climate data from a spreadsheet.
#include "torvelin/Sequencia.h"

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TdtmDAO;

class TNormais : public QDialog {
    Q_OBJECT
public:
    // Without a data module the program's one (dtmDAO) is used.
    explicit TNormais(QWidget* parent = nullptr, TdtmDAO* dao = nullptr);
    ~TNormais() override;

    // Mode 1 (the main window's): loads the last year of the year list for
    // the chosen variable, ticks the station named (when listed) and shows
    // the window modally.
    int Executar(int modo, const QString& nomeEstacao = QString());

    // Loads the chosen variable of `ano` for every station (precipitation:
    // only stations whose names are all capitals); no station is ticked.
    void CarregarDados(int ano);
    // Header "Jan".."Dez" and one row per ticked station.
    void PreencherGrade();
    // Rebuilds the check list from the loaded series.
    void SincronizarSelecao();
    // The variable code of the chosen item: 10, 11, 12, 40, 60, 80, 90, 70.
    int ObterTipoVariavel() const;

    // Handlers, public so tests drive them.
    void ComboBox1Change();
    void CheckListBox1ClickCheck();
    void BitBtn2Click();  // Importar

    TSeqList& Sequencias() { return m_lista; }

    // Replaceable so tests neither block nor show boxes: the modal run, the
    // open dialog (empty when cancelled), an information or error message.
    std::function<int()> Mostrar;
    std::function<QString()> EscolherArquivo;
    std::function<void(const QString&)> Informar;
    std::function<void(const QString&)> MostrarErro;

    QTabWidget* TabControl1 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // year
    QComboBox* ComboBox2 = nullptr;  // variable
    QListWidget* CheckListBox1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn2 = nullptr;  // Importar
    QPushButton* BitBtn1 = nullptr;  // Fechar

private:
    TdtmDAO* DAO() const;
    void CelulaFixa(int linha, int coluna, const QString& texto);

    TdtmDAO* m_dao;
    TSeqList m_lista;
    int m_ano = 0;
    bool m_sincronizando = false;
};

// The program's normals window, created at start-up.
extern TNormais* Normais;
