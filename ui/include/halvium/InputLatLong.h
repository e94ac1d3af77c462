#pragma once
// "Posicionar Tela": entry of one position, either as latitude and
// longitude in degrees, minutes and seconds (DDºMM'SS''H, DDDºMM'SS''H) or as
// one UTM text "ZZB EEEEEEEE NNNNNNNN" (zone, band letter, easting,
// northing in fixed columns). The caller reads the edits' texts after OK.
#include "merrowin/GISUtils.h"

#include <QDialog>
#include <QString>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmInputLatLong : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputLatLong(QWidget* parent = nullptr);

    // Switches the entry kind; the edits are rebuilt when it changes.
    void AtribuirTipoEntradaPosicao(TUnidadePosicao tipo);
    TUnidadePosicao ObterTipoEntradaPosicao() const { return FTipo; }

    // Corrections applied when a latitude/longitude edit is left. They fix
    // the text in place and return true when something had to be corrected
    // (which is reported to the user as an error). Blank digits of an
    // incomplete entry count as errors and become 0.
    static bool CorrigirLatitude(QString& texto);
    static bool CorrigirLongitude(QString& texto);
    // A UTM entry is acceptable when its zone is 1..60, its band letter is
    // one of C..X except I and O, and easting and northing are complete.
    static bool UTMValido(const QString& texto);

    // Shows the error box; replaceable so that tests never block on it.
    std::function<void(QWidget* pai, const QString& texto)> MostrarErro;

    // The text of the error box.
    static const QString MSG_ERRO_MASCARA;

    QGroupBox* rgProjecao = nullptr;
    QRadioButton* rbLatLong = nullptr;
    QRadioButton* rbUTM = nullptr;
    QGroupBox* gpxDados = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtLatitude = nullptr;
    QLineEdit* edtLongitude = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancelar = nullptr;

public slots:
    // Checks the entries of the current kind; closes with OK only when they
    // are acceptable.
    void accept() override;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void rgProjecaoClick();
    void RefazerEdits();
    void edtLatitudeChange();
    // Applies the correction of a LatLong edit; true when it had to correct.
    bool VerificarEdit(QLineEdit* edit);
    void AvisarErro(QLineEdit* edit);

    TUnidadePosicao FTipo = uGraus;
    bool FVerificando = false;
};
