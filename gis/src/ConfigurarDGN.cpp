/*
 * Shows a dialog that picks the UTM zone (a number from 1 to 60 plus a band letter), the reference
 * ellipsoid and the unit (metres or kilometres) for a DGN file, and keeps these choices in a
 * ".geo" file beside it. Executar is the entry point. It seeds the controls from the caller's
 * zone, ellipsoid index and factor, then calls Ler. Only when Ler fails is the dialog shown,
 * through the hook set by AtribuirExibicao or through exec(). After the user accepts, Gravar
 * writes the choices back. Ler and Gravar share one name=value format, so a file that Gravar wrote
 * reads back into the same selections.
 */
#include "telvarn/ConfigurarDGN.h"

#include "merrowin/Alertas.h"
#include "merrowin/Conversao_UTM_LL.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Texto.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The combo's items follow this array's order, from X down to C.
const char* const LETRAS[] = {"X", "W", "V", "U", "T", "S", "R", "Q", "P", "N",
                              "M", "L", "K", "J", "H", "G", "F", "E", "D", "C"};

constexpr int FUSO_MINIMO = 1;
constexpr int FUSO_MAXIMO = 60;

// A function-local static shared by every dialog: when it holds a function, Executar calls it in
// place of exec(); an empty TExibir tests false, so exec() runs.
TfrmConfigurarDGN::TExibir& Exibicao()
{
    static TfrmConfigurarDGN::TExibir exibir;
    return exibir;
}

}  // namespace

// Returns the previous hook so that a caller can restore it; passing an empty TExibir brings back
// exec().
TfrmConfigurarDGN::TExibir TfrmConfigurarDGN::AtribuirExibicao(TExibir exibir)
{
    TExibir anterior = Exibicao();
    Exibicao() = std::move(exibir);
    return anterior;
}

// Index 0 is the default entry; any other index reads "i - name", with i right-aligned in two
// places, so 7 gives " 7 - " and then the name. Ler matches the Elipsoide values in .geo files
// against these texts, so a change of format stops those files from matching.
QString TfrmConfigurarDGN::TextoElipsoide(int i)
{
    if (i == 0)
        return QStringLiteral("     [ Default ]");
    // The list names the Córrego Alegre datum in its own words.
    const QString nome = i == 19 ? QStringLiteral("Hayford ( Datum: Córrego Alegre )") : elipsoide[i].Nome;
    return QStringLiteral("%1 - %2").arg(i, 2).arg(nome);
}

TfrmConfigurarDGN::TfrmConfigurarDGN(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Configuração da carta DGN"));

    auto* grupoUTM = new QGroupBox(QStringLiteral(" Reticulado UTM "), this);
    cbZona = new QComboBox(grupoUTM);
    cbZona->setObjectName(QStringLiteral("cbZona"));
    for (const char* letra : LETRAS)
        cbZona->addItem(QString::fromLatin1(letra));
    // Starting choices, band K and zone 33, which hold until Executar or Ler replaces them.
    cbZona->setCurrentIndex(cbZona->findText(QStringLiteral("K")));
    seFuso = new QSpinBox(grupoUTM);
    seFuso->setObjectName(QStringLiteral("seFuso"));
    seFuso->setRange(FUSO_MINIMO, FUSO_MAXIMO);
    seFuso->setValue(33);
    auto* gradeUTM = new QGridLayout(grupoUTM);
    gradeUTM->addWidget(new QLabel(QStringLiteral("Zona"), grupoUTM), 0, 0);
    gradeUTM->addWidget(cbZona, 1, 0);
    gradeUTM->addWidget(new QLabel(QStringLiteral("Fuso"), grupoUTM), 0, 1);
    gradeUTM->addWidget(seFuso, 1, 1);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (int i = 0; i <= ELIPSOIDE_ULTIMO; ++i)
        ComboBox1->addItem(TextoElipsoide(i));
    // Index 19 is the Córrego Alegre entry that TextoElipsoide names.
    ComboBox1->setCurrentIndex(19);

    rgUnidade = new QGroupBox(QStringLiteral(" Unidade "), this);
    rgUnidade->setObjectName(QStringLiteral("rgUnidade"));
    rbKilometros = new QRadioButton(QStringLiteral("Kilômetros"), rgUnidade);
    rbMetros = new QRadioButton(QStringLiteral("Metros"), rgUnidade);
    rbMetros->setChecked(true);
    auto* colunas = new QHBoxLayout(rgUnidade);
    colunas->addWidget(rbKilometros);
    colunas->addWidget(rbMetros);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grupoUTM);
    layout->addWidget(new QLabel(QStringLiteral("Elipsóide Referência"), this));
    layout->addWidget(ComboBox1);
    layout->addWidget(rgUnidade);
    layout->addLayout(botoes);
}


// Only the last extension of the file name itself is replaced, so a dot in a folder name is
// ignored: "c:/a.b/carta.dgn" gives "c:/a.b/carta.geo" and "c:/a.b/carta" gives
// "c:/a.b/carta.geo".
QString TfrmConfigurarDGN::ArquivoGeo() const
{
    const QString nome = QFileInfo(Arquivo).fileName();
    const int ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString base = ponto < 0 ? Arquivo : Arquivo.left(Arquivo.size() - (nome.size() - ponto));
    return base + QStringLiteral(".geo");
}

int TfrmConfigurarDGN::ElipsoideSelecionado() const
{
    const int i = ComboBox1->currentIndex();
    // Index 0 (the default entry) or -1 (no selection) yields UTM_ELIPSOIDE; any other combo index
    // is returned as the ellipsoid number.
    return i <= 0 ? UTM_ELIPSOIDE : i;
}

QString TfrmConfigurarDGN::ZonaSelecionada() const
{
    return QString::number(seFuso->value()) + cbZona->currentText();
}

double TfrmConfigurarDGN::FatorSelecionado() const { return rbKilometros->isChecked() ? 1000.0 : 1.0; }

// No control changes unless every check passes. It returns false when the file cannot be read,
// when Fuso, Zona or Elipsoide is missing, or when a value matches no control. Unidade is
// optional: any value but "kilometros" selects metres.
bool TfrmConfigurarDGN::Ler()
{
    QString texto;
    try {
        texto = LerArquivoLatin1(ArquivoGeo());
    } catch (const Exception&) {
        return false;
    }
    // name=value lines; names without case, the last of a name counts.
    QString fuso, zona, elips, unidade;
    bool temFuso = false, temZona = false, temElips = false;
    // Split on \n with a trailing \r dropped, so both CRLF and LF files read the same.
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString nome = linha.left(igual).trimmed();
        const QString valor = linha.mid(igual + 1);
        if (nome.compare(QLatin1String("Fuso"), Qt::CaseInsensitive) == 0) {
            fuso = valor;
            temFuso = true;
        } else if (nome.compare(QLatin1String("Zona"), Qt::CaseInsensitive) == 0) {
            zona = valor;
            temZona = true;
        } else if (nome.compare(QLatin1String("Elipsoide"), Qt::CaseInsensitive) == 0) {
            elips = valor;
            temElips = true;
        } else if (nome.compare(QLatin1String("Unidade"), Qt::CaseInsensitive) == 0) {
            unidade = valor;
        }
    }
    if (!temFuso || !temZona || !temElips)
        return false;

    bool ok = false;
    const int numeroFuso = fuso.trimmed().toInt(&ok);
    if (!ok || numeroFuso < FUSO_MINIMO || numeroFuso > FUSO_MAXIMO)
        return false;
    // MatchFixedString matches without regard to case, so "k" selects K.
    const int indiceZona = cbZona->findText(zona.trimmed(), Qt::MatchFixedString);
    if (indiceZona < 0)
        return false;
    int indiceElipsoide = -1;
    // The value must equal a whole item text as TextoElipsoide builds it, such as "19 - Hayford (
    // Datum: Córrego Alegre )", not the bare number.
    for (int i = 0; i < ComboBox1->count(); ++i)
        if (ComboBox1->itemText(i).trimmed().compare(elips.trimmed(), Qt::CaseInsensitive) == 0) {
            indiceElipsoide = i;
            break;
        }
    if (indiceElipsoide < 0)
        return false;

    seFuso->setValue(numeroFuso);
    cbZona->setCurrentIndex(indiceZona);
    ComboBox1->setCurrentIndex(indiceElipsoide);
    if (unidade.trimmed().toLower() == QLatin1String("kilometros"))
        rbKilometros->setChecked(true);
    else
        rbMetros->setChecked(true);
    return true;
}

void TfrmConfigurarDGN::Gravar()
{
    // Lines are CRLF, in the layout Ler reads back; Elipsoide is stored as the combo's text.
    // Executar catches the Exception this write may raise.
    const QString texto = QStringLiteral("Fuso=%1\r\nZona=%2\r\nElipsoide=%3\r\nUnidade=%4\r\n")
                              .arg(seFuso->value())
                              .arg(cbZona->currentText(), ComboBox1->currentText(),
                                   rbKilometros->isChecked() ? QStringLiteral("kilometros")
                                                             : QStringLiteral("metros"));
    GravarArquivoLatin1(ArquivoGeo(), texto);
}

// The in-out parameters seed the dialog and take the result only when it returns true; on cancel
// they keep the caller's values. Any fator other than exactly 1.0 selects kilometres.
bool TfrmConfigurarDGN::Executar(const QString& arquivo, QString& zona, int& elipsoide, double& fator)
{
    TfrmConfigurarDGN dialogo;
    if (fator == 1.0)
        dialogo.rbMetros->setChecked(true);
    else
        dialogo.rbKilometros->setChecked(true);
    const QString z = zona.trimmed();
    if (!z.isEmpty()) {
        bool ok = false;
        // Read as a number followed by one letter: "23K" gives 23 and K. A number that fails to
        // parse leaves 33, and an unknown letter leaves K.
        const int numero = z.left(z.size() - 1).toInt(&ok);
        if (ok)
            dialogo.seFuso->setValue(numero);  // held within 1..60 by the spin edit
        const int letra = dialogo.cbZona->findText(z.right(1), Qt::MatchFixedString);
        if (letra >= 0)
            dialogo.cbZona->setCurrentIndex(letra);
    }
    // An index out of range keeps the entry chosen in the constructor, 19.
    if (elipsoide >= 0 && elipsoide < dialogo.ComboBox1->count())
        dialogo.ComboBox1->setCurrentIndex(elipsoide);
    dialogo.Arquivo = arquivo;

    // A .geo file that reads well takes over from the seeds, and no dialog appears.
    const bool lido = dialogo.Ler();
    if (!lido) {
        const TExibir& exibir = Exibicao();
        const int resultado = exibir ? exibir(dialogo) : dialogo.exec();
        if (resultado != QDialog::Accepted)
            return false;
    }
    fator = dialogo.FatorSelecionado();
    zona = dialogo.ZonaSelecionada();
    elipsoide = dialogo.ElipsoideSelecionado();
    // Only choices made in the dialog are written; values just read from the file are not written
    // again.
    if (!lido) {
        // The settings serve this import even when the folder is read-only.
        try {
            dialogo.Gravar();
        } catch (const Exception& e) {
            MessageDlg(e.Mensagem(), mtWarning, mbOK, 0);
        }
    }
    return true;
}
