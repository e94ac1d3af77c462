/*
 * A dialog for entering a screen position either as latitude and longitude in degrees or as one
 * UTM text. Choosing the mode resets the edits to the matching input masks and template texts.
 * When the user leaves a degree edit, its text is reshaped to its template and its values are
 * brought into range; the corrected text is written back with a warning. OK checks the UTM text,
 * or corrects both degree edits, before accepting. FTipo holds the mode, and FVerificando stops a
 * warning from triggering the check again.
 */
#include "halvium/InputLatLong.h"

#include "merrowin/Alertas.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QChar GRAU(0x00BA);  // º, the Latin-1 masculine ordinal sign
const QChar BRANCO('_');   // blank of the edit masks

// Masks of the edits. The digit "9" is a required digit, "A" a required
// letter, ">" turns what follows into upper case.
const QString MASCARA_LATITUDE = QStringLiteral("99") + GRAU + QStringLiteral("99'99''>A;_");
const QString MASCARA_LONGITUDE = QStringLiteral("999") + GRAU + QStringLiteral("99'99''>A;_");
// The UTM mask is two digits, a letter, then two groups of eight digits separated by spaces.
const QString MASCARA_UTM = QStringLiteral("99>A 99999999 99999999;_");

// The templates are both the initial texts and the shapes Moldar restores; their digit positions
// mark where digits belong.
const QString TEXTO_LATITUDE = QStringLiteral("00") + GRAU + QStringLiteral("00'00''S");
const QString TEXTO_LONGITUDE = QStringLiteral("000") + GRAU + QStringLiteral("00'00''W");
const QString TEXTO_UTM = QStringLiteral("00N 00000000 00000000");

// Brings a text to the shape of its template ("DDºMM'SS''H"): the literal
// characters of the template are put back, blank or wrong digits become 0,
// the letter is upper-cased. Returns true when anything had to change
// besides the letter's case.
bool Moldar(QString& texto, const QString& modelo)
{
    // A text whose length differs from the template counts as changed.
    bool erro = texto.size() != modelo.size();
    QString r = modelo;
    for (int i = 0; i < modelo.size(); ++i) {
        // Missing characters count as blanks. r starts as the template, so a bad digit keeps the
        // template's 0: "1_º30'00''s" becomes "10º30'00''S" and returns true.
        const QChar c = i < texto.size() ? texto.at(i) : BRANCO;
        const QChar m = modelo.at(i);
        if (m.isDigit()) {
            // Only ASCII digits are kept.
            if (c.isDigit() && c.unicode() < 128)
                r[i] = c;
            else
                erro = true;
        } else if (i == modelo.size() - 1) {
            r[i] = c.toUpper();
        } else if (c != m) {
            erro = true;
        }
    }
    texto = r;
    return erro;
}

bool LimitarDezena(QString& texto, int indice)
{
    // Caps a tens digit of minutes or seconds at 5, so 78 becomes 58.
    if (texto.at(indice) > QLatin1Char('5')) {
        texto[indice] = QLatin1Char('5');
        return true;
    }
    return false;
}

bool AlgumNaoZero(const QString& texto, std::initializer_list<int> indices)
{
    for (int i : indices)
        if (texto.at(i) != QLatin1Char('0'))
            return true;
    return false;
}

}  // namespace

const QString TfrmInputLatLong::MSG_ERRO_MASCARA =
    QStringLiteral("Erro de operação, A máscara será refeita para atingir o padrão correto!");

TfrmInputLatLong::TfrmInputLatLong(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Posicionar Tela"));

    rgProjecao = new QGroupBox(QStringLiteral(" Tipo de Entrada de Posição "), this);
    rgProjecao->setObjectName(QStringLiteral("rgProjecao"));
    rbLatLong = new QRadioButton(QStringLiteral("LatLong"), rgProjecao);
    rbUTM = new QRadioButton(QStringLiteral("UTM"), rgProjecao);
    rbLatLong->setChecked(true);
    auto* colunas = new QHBoxLayout(rgProjecao);
    colunas->addWidget(rbLatLong);
    colunas->addWidget(rbUTM);

    gpxDados = new QGroupBox(QStringLiteral(" Dados "), this);
    gpxDados->setObjectName(QStringLiteral("gpxDados"));
    Label1 = new QLabel(QStringLiteral("Latitude"), gpxDados);
    Label2 = new QLabel(QStringLiteral("Longitude"), gpxDados);
    edtLatitude = new QLineEdit(gpxDados);
    edtLatitude->setObjectName(QStringLiteral("edtLatitude"));
    edtLongitude = new QLineEdit(gpxDados);
    edtLongitude->setObjectName(QStringLiteral("edtLongitude"));
    Label1->setBuddy(edtLatitude);
    Label2->setBuddy(edtLongitude);
    auto* grade = new QGridLayout(gpxDados);
    grade->addWidget(Label1, 0, 0);
    grade->addWidget(edtLatitude, 0, 1, Qt::AlignLeft);
    grade->addWidget(Label2, 1, 0);
    grade->addWidget(edtLongitude, 1, 1, Qt::AlignLeft);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgProjecao);
    layout->addWidget(gpxDados);
    layout->addLayout(botoes);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The default warning shows a message box and ignores the widget passed in; the member can be
    // replaced.
    MostrarErro = [](QWidget*, const QString& texto) {
        MessageDlg(texto, mtError, mbOK, 0);
    };

    // Only rbUTM is connected; since the two buttons are exclusive, its toggled signal fires on a
    // change in either direction.
    connect(rbUTM, &QRadioButton::toggled, this, [this] { rgProjecaoClick(); });
    connect(edtLatitude, &QLineEdit::textChanged, this, [this] { edtLatitudeChange(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmInputLatLong::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    edtLatitude->installEventFilter(this);
    edtLongitude->installEventFilter(this);

    // Sets up the edits for the starting value of FTipo.
    RefazerEdits();
}

void TfrmInputLatLong::AtribuirTipoEntradaPosicao(TUnidadePosicao tipo)
{
    // The same type does nothing, so the edits keep their text.
    if (tipo == FTipo)
        return;
    FTipo = tipo;
    {
        // Signals are blocked so rgProjecaoClick does not run; the edits are rebuilt once, below.
        const QSignalBlocker bloqueio(rbUTM);
        const QSignalBlocker bloqueio2(rbLatLong);
        (tipo == uUTM ? rbUTM : rbLatLong)->setChecked(true);
    }
    Label1->setText(tipo == uUTM ? QStringLiteral("UTM") : QStringLiteral("Latitude"));
    RefazerEdits();
}

void TfrmInputLatLong::showEvent(QShowEvent* evento)
{
    {
        // On every show, the mode is reset from UNIDADE_POSICAO and the edits are rebuilt,
        // replacing any typed text and any type set earlier through AtribuirTipoEntradaPosicao.
        const QSignalBlocker bloqueio(rbUTM);
        const QSignalBlocker bloqueio2(rbLatLong);
        (UNIDADE_POSICAO == uUTM ? rbUTM : rbLatLong)->setChecked(true);
    }
    rgProjecaoClick();
    QDialog::showEvent(evento);
    // Centred on the screen, whoever the parent is.
    if (const QScreen* tela = screen()) {
        QRect r = frameGeometry();
        r.moveCenter(tela->availableGeometry().center());
        move(r.topLeft());
    }
}

void TfrmInputLatLong::rgProjecaoClick()
{
    if (rbUTM->isChecked()) {
        FTipo = uUTM;
        Label1->setText(QStringLiteral("UTM"));
    } else {
        FTipo = uGraus;
        Label1->setText(QStringLiteral("Latitude"));
    }
    edtLatitude->setFocus();
    RefazerEdits();
}

void TfrmInputLatLong::RefazerEdits()
{
    // textChanged is blocked while masks and texts are reset; the OK state is updated once at the
    // end instead.
    const QSignalBlocker bloqueio(edtLatitude);
    auto largura = [](QLineEdit* edit, int minima, const QString& texto) {
        // The width fits the template plus two extra characters, but is never below the given
        // minimum.
        const int texto_px = edit->fontMetrics().horizontalAdvance(texto + QStringLiteral("__"));
        edit->setFixedWidth(qMax(minima, texto_px));
    };
    if (FTipo == uUTM) {
        // Both edits get the UTM mask, but the longitude edit is hidden and only the latitude text
        // is checked.
        for (QLineEdit* edit : {edtLatitude, edtLongitude}) {
            edit->setInputMask(MASCARA_UTM);
            edit->setText(TEXTO_UTM);
            largura(edit, 130, TEXTO_UTM);
        }
        edtLongitude->setVisible(false);
        Label2->setVisible(false);
    } else {
        edtLatitude->setInputMask(MASCARA_LATITUDE);
        edtLatitude->setText(TEXTO_LATITUDE);
        // The latitude width is measured with the longer longitude template, so both edits have
        // the same width.
        largura(edtLatitude, 75, TEXTO_LONGITUDE);
        edtLongitude->setInputMask(MASCARA_LONGITUDE);
        edtLongitude->setText(TEXTO_LONGITUDE);
        largura(edtLongitude, 75, TEXTO_LONGITUDE);
        edtLongitude->setVisible(true);
        Label2->setVisible(true);
    }
    edtLatitudeChange();
}

void TfrmInputLatLong::edtLatitudeChange()
{
    if (FTipo == uUTM) {
        // A UTM entry is checked when OK is pressed.
        btnOK->setEnabled(true);
        return;
    }
    const QString texto = edtLatitude->displayText();
    // OK stays disabled until a hemisphere letter is typed, since a blank shows as '_'.
    btnOK->setEnabled(texto.endsWith(QLatin1Char('N')) || texto.endsWith(QLatin1Char('S')));
}

bool TfrmInputLatLong::CorrigirLatitude(QString& texto)
{
    // DDºMM'SS''H; indices from 0.
    bool erro = Moldar(texto, TEXTO_LATITUDE);
    // Index 10 holds the hemisphere letter; anything else there becomes S.
    QChar hemisferio = texto.at(10);
    if (hemisferio != QLatin1Char('N') && hemisferio != QLatin1Char('S')) {
        hemisferio = QLatin1Char('S');
        texto[10] = hemisferio;
        erro = true;
    }
    // At 90 degrees, a nonzero unit digit, minute or second resets the text, so "95º10'00''N"
    // becomes "90º00'00''N". Below 90, only the tens of minutes and seconds are capped:
    // "45º70'80''S" becomes "45º50'50''S".
    if (texto.at(0) == QLatin1Char('9')) {
        if (AlgumNaoZero(texto, {1, 3, 4, 6, 7})) {
            texto = QStringLiteral("90") + GRAU + QStringLiteral("00'00''") + hemisferio;
            erro = true;
        }
    } else {
        erro = LimitarDezena(texto, 3) || erro;
        erro = LimitarDezena(texto, 6) || erro;
    }
    return erro;
}

bool TfrmInputLatLong::CorrigirLongitude(QString& texto)
{
    // DDDºMM'SS''H; indices from 0.
    bool erro = Moldar(texto, TEXTO_LONGITUDE);
    QChar letra = texto.at(11);
    if (letra != QLatin1Char('E') && letra != QLatin1Char('W')) {
        letra = QLatin1Char('W');
        texto[11] = letra;
        erro = true;
    }
    const QString antimeridiano = QStringLiteral("180") + GRAU + QStringLiteral("00'00''") + letra;
    const QChar d1 = texto.at(0);
    const QChar d2 = texto.at(1);
    // From 180 to 189 degrees, any nonzero unit digit, minute or second gives exactly 180:
    // "185º00'00''E" becomes "180º00'00''E".
    if (d1 == QLatin1Char('1') && d2 == QLatin1Char('8')) {
        if (AlgumNaoZero(texto, {2, 4, 5, 7, 8})) {
            texto = antimeridiano;
            erro = true;
        }
    } else if (d1 == QLatin1Char('0') || (d1 == QLatin1Char('1') && d2 <= QLatin1Char('7'))) {
        erro = LimitarDezena(texto, 4) || erro;
        erro = LimitarDezena(texto, 7) || erro;
    } else {
        // 19x or 2xx..9xx degrees.
        texto = antimeridiano;
        erro = true;
    }
    return erro;
}

bool TfrmInputLatLong::UTMValido(const QString& texto)
{
    // ZZB EEEEEEEE NNNNNNNN
    if (texto.size() != TEXTO_UTM.size())
        return false;
    // Positions 2 (the band letter), 3 and 12 (the spaces) are skipped; every other position must
    // be an ASCII digit. For example, "23K 00712345 07456789" passes.
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (i == 2 || i == 3 || i == 12)
            continue;
        if (!(c.isDigit() && c.unicode() < 128))
            return false;
    }
    if (texto.at(3) != QLatin1Char(' ') || texto.at(12) != QLatin1Char(' '))
        return false;
    const int zona = texto.left(2).toInt();
    if (zona < 1 || zona > 60)
        return false;
    const QChar banda = texto.at(2).toUpper();
    return banda >= QLatin1Char('C') && banda <= QLatin1Char('X') && banda != QLatin1Char('I') &&
           banda != QLatin1Char('O');
}

bool TfrmInputLatLong::eventFilter(QObject* objeto, QEvent* evento)
{
    // FVerificando is set while a warning is up, so a focus loss caused by the message box does
    // not start another check.
    if (evento->type() == QEvent::FocusOut && FTipo == uGraus && !FVerificando &&
        (objeto == edtLatitude || objeto == edtLongitude)) {
        const auto razao = static_cast<QFocusEvent*>(evento)->reason();
        // Only leaving the edit inside the form counts, not the form losing
        // the focus to another window or a pop-up.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            // The edit handles its focus loss first (it clears its
            // selection); then the correction may select the text again.
            static_cast<QObject*>(objeto)->event(evento);
            // The event was already delivered above, so returning true stops it being delivered
            // twice.
            VerificarEdit(static_cast<QLineEdit*>(objeto));
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

bool TfrmInputLatLong::VerificarEdit(QLineEdit* edit)
{
    QString texto = edit->displayText();
    const bool erro = edit == edtLatitude ? CorrigirLatitude(texto) : CorrigirLongitude(texto);
    if (erro) {
        edit->setText(texto);
        AvisarErro(edit);
    }
    return erro;
}

void TfrmInputLatLong::AvisarErro(QLineEdit* edit)
{
    FVerificando = true;
    // The warning is parented to the active window, or to this form when there is none.
    QWidget* pai = QApplication::activeWindow();
    if (MostrarErro)
        MostrarErro(pai ? pai : this, MSG_ERRO_MASCARA);
    // Focus goes back to the corrected edit with all its text selected, ready to retype.
    edit->setFocus();
    edit->selectAll();
    FVerificando = false;
}

void TfrmInputLatLong::accept()
{
    // The UTM text is checked only here; invalid text warns and keeps the dialog open.
    if (FTipo == uUTM) {
        if (!UTMValido(edtLatitude->displayText())) {
            AvisarErro(edtLatitude);
            return;
        }
    } else {
        // Enter may confirm without leaving the edit: check both here too.
        if (VerificarEdit(edtLatitude) || VerificarEdit(edtLongitude))
            return;
    }
    // Reached only when neither edit needed a correction. Because the test short-circuits, a
    // corrected latitude leaves the longitude unchecked until the next OK.
    QDialog::accept();
}
