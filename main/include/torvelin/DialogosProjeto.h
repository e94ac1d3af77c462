#pragma once
// Dialogs of the main window that work on the open project: the layers
// dialog around the map's layer manager with its category legend, and the
// database paths.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "halvium/Cores.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TGis;
class TGISCamada;
class TGISConfigurarCamadas;
class TProjeto;

// The category legend of one project layer, shared by the main window's
// legend panel and TfrmLegendaCamada: the categories of the descriptor's
// layer, one colour each, and its title. The descriptor is kept by name.
struct TLegendaCategorias {
    QString NomeCarta;
    QString Titulo;
    QStringList Categorias;
    QVector<TColor> Cores;
    // Fills from the descriptor named `nome`; false (and empty) when the
    // project has no such descriptor or its layer is not on the map.
    bool Carregar(TProjeto& projeto, TGis& gis, const QString& nome);
    // Colours the layer by category again, then the objects of category
    // `indice` red.
    void Destacar(TProjeto& projeto, TGis& gis, int indice) const;
    // Shows the legend in a two-column grid (colour, text) under a title row.
    void Preencher(QTableWidget* grade) const;
    // The names of the descriptors with categories whose layer is on the map.
    static QStringList NomesComCategorias(const TProjeto& projeto, const TGis& gis);
};

class TfrmLegendaCamada : public QDialog {
    Q_OBJECT
public:
    TfrmLegendaCamada(QWidget* parent, TProjeto* projeto, TGis* gis);
    void FormActivate();
    void ComboBox1Change();
    void DrawGrid1SelectCell(int linha);
    const TLegendaCategorias& Legenda() const { return m_legenda; }

    QComboBox* ComboBox1 = nullptr;
    QTableWidget* DrawGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    TProjeto* m_projeto;
    TGis* m_gis;
    TLegendaCategorias m_legenda;
};

class TTelaCartas : public QDialog {
    Q_OBJECT
public:
    explicit TTelaCartas(QWidget* parent = nullptr);
    void AtribuirGis(TGis* gis);
    void AtribuirProjeto(TProjeto* projeto) { m_projeto = projeto; }
    TProjeto* Projeto() const { return m_projeto; }

    void GISConfigurarCamadas1InserirCamada(const QString& nome, const QString& arquivo);
    void GISConfigurarCamadas1AfterInserirCamada();
    void GISConfigurarCamadas1AlterarCorCamada(const QString& nome, TColor cor);
    void GISConfigurarCamadas1RemoverCamada(const QString& nome);
    // "Legenda": a category legend owned by this dialog, shown modally.
    void BitBtn2Click();
    std::function<int(QDialog*)> MostrarLegenda;

    TGISConfigurarCamadas* GISConfigurarCamadas1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    TGis* m_gis = nullptr;
    TProjeto* m_projeto = nullptr;
};

class TTelaBancoDeDados : public QDialog {
    Q_OBJECT
public:
    explicit TTelaBancoDeDados(QWidget* parent = nullptr);
    void AtribuirProjeto(TProjeto* projeto) { m_projeto = projeto; }
    void FormShow();
    // OK: hands the four paths to the project; a path that fails does not
    // stop the others, and the failures are shown together. True when all
    // four were taken.
    bool BitBtn1Click();
    void LabelClick(QLabel* label);

    // The file chooser behind a path label (an open dialog by default);
    // empty when cancelled.
    std::function<QString(const QString& atual)> EscolherArquivo;
    std::function<void(const QString& texto)> MostrarErro;

    QLabel* Label3 = nullptr;
    QLabel* LabelVimbrel = nullptr;
    QLabel* LabelKestwin = nullptr;
    QLabel* LabelDolmir = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    TProjeto* m_projeto = nullptr;
};

extern TTelaCartas* TelaCartas;
extern TTelaBancoDeDados* TelaBancoDeDados;
