#pragma once
// UTM settings of a CAD drawing: zone number and latitude band, reference
// ellipsoid and grid unit, kept beside the drawing in its ".geo" file
// ("Fuso=", "Zona=", "Elipsoide=", "Unidade=" lines).
#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfrmConfigurarDGN : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConfigurarDGN(QWidget* parent = nullptr);

    // The settings for importing `arquivo`, starting from zona ("22K"),
    // elipsoide (table number) and fator (1.0 metres, 1000.0 kilometres).
    // A readable ".geo" gives them without showing the dialog; otherwise
    // the dialog is shown and its settings are written to the ".geo" when
    // the user confirms. False, with nothing changed, when the user cancels.
    // The entry "[ Default ]" stands for the process-wide UTM_ELIPSOIDE.
    static bool Executar(const QString& arquivo, QString& zona, int& elipsoide, double& fator);

    // Fills the dialog from the drawing's ".geo". False, with the dialog
    // unchanged, when the file is missing or any value is not one the dialog
    // offers (zone number outside 1..60, an unknown band letter or
    // ellipsoid text).
    bool Ler();
    // Writes the dialog's settings as the drawing's ".geo" (Latin-1, CR LF).
    // Throws EInOutError.
    void Gravar();
    // The drawing's name with the extension ".geo".
    QString ArquivoGeo() const;

    // The ellipsoid table number of the selected entry (entry 0 gives
    // UTM_ELIPSOIDE).
    int ElipsoideSelecionado() const;
    // The zone number followed by the selected letter.
    QString ZonaSelecionada() const;
    // 1.0 for "Metros", 1000.0 for "Kilômetros".
    double FatorSelecionado() const;

    // The text of entry i of the ellipsoid list (0 is "     [ Default ]").
    static QString TextoElipsoide(int i);

    // How Executar shows the dialog (exec() by default); tests replace it.
    // Returns a QDialog::DialogCode. Setting an empty function restores the
    // default; the previous function is returned.
    using TExibir = std::function<int(TfrmConfigurarDGN&)>;
    static TExibir AtribuirExibicao(TExibir exibir);

    QComboBox* cbZona = nullptr;
    QSpinBox* seFuso = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* rgUnidade = nullptr;
    QRadioButton* rbKilometros = nullptr;
    QRadioButton* rbMetros = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancelar = nullptr;
    QString Arquivo;
};
