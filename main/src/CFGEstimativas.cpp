/*
 * Fills gaps in a target station's monthly series from one or more base stations, using linear
 * regression, a drainage-area ratio or multiple correlation, and provides the dialog that drives
 * the filling. The dialog's Executar loads the series list and fills the station lists, then calls
 * the dialog's AtualizarFormula. That method sets Metodo on the engine, rebuilds the base-station
 * grid, copies the chosen codes and asks the engine to refresh. The engine's refresh runs
 * PrepararRegressao or PrepararCoeficientes, which leave A, B, R, ValoresX/ValidosX and
 * EstatisticaArea behind and write Log. Preencher later uses that state only when it was prepared
 * for the same target series.
 */
#include "torvelin/CFGEstimativas.h"

#include "merrowin/Alertas.h"
#include "merrowin/Constantes.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "torvelin/dtmPersistencia.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

// Global handle to the dialog; the destructor resets it only when it still points at the instance
// being destroyed.
TfrmCFGEstimativas* frmCFGEstimativas = nullptr;

// ---------------------------------------------------------------- texts

QString TResultadoEstimativa::Texto() const
{
    // The lines are separated by a carriage return alone.
    return QStringLiteral("%1 Valores preenchidos e/ou estendidos\r%2 Valores indeterminados\r"
                          "%3 Valores Consolidados")
        .arg(Preenchidos)
        .arg(Indeterminados)
        .arg(Consolidados);
}

// btnInserirClick shows this text whenever InserirBase returns false.
QString TEstimativas::MensagemCoeficienteInvalido()
{
    return QStringLiteral("a Área de drenagem com valor inválido!!!");
}

QString TEstimativas::MensagemSelecionePosto()
{
    return QStringLiteral("Selecione o posto a ser preenchido ou estendido");
}

// A month takes part in a regression or correlation unless it is missing
// or was itself estimated.
static bool MesUsavel(const TSequencia* s, int i)
{
    // Observed months and any origin other than these two count as usable.
    const TOrigemCelula o = s->ObterOrigem(i);
    return o != ocAusente && o != ocEstimado;
}

// Only a shorter base is rejected; a longer one is accepted and its extra months are never read,
// because every loop stops at the target's count.
static void ChecarComprimento(const TSequencia* base, int meses)
{
    if (base->Quantidade() < meses)
        throw Exception(QStringLiteral("A série da estação base %1 é mais curta que a série preenchida")
                            .arg(base->Nome));
}

// General format with five significant digits, used for the regression line and r in the log.
static QString Geral5(double v)
{
    return FloatToStrF(v, TFloatFormat::ffGeneral, 5, 0);
}

// ---------------------------------------------------------------- bases

bool TEstimativas::InserirBase(const QString& codigo, const QString& textoCoeficiente)
{
    // For regression and drainage-area methods the coefficient text is ignored and Coeficiente1000
    // keeps the value TBaseAdicional was built with.
    TBaseAdicional base;
    base.Codigo = codigo;
    if (Metodo == TMetodoEstimativa::CorrelacaoMultipla) {
        long double coef = 0;
        if (!TryStrToFloat(textoCoeficiente, coef) || !std::isfinite(double(coef)))
            return false;
        try {
            // Stored as integer thousandths, so 0.4567 becomes 456.7, is rounded to 457 and is
            // read back later as 0.457; an EMathError from the rounding rejects the entry.
            base.Coeficiente1000 = RoundInt(coef * 1000.0L);
        } catch (const EMathError&) {
            return false;
        }
    }
    // No duplicate check: the same station can be added twice and is then summed or weighted
    // twice.
    BasesAdicionais.push_back(base);
    return true;
}

void TEstimativas::RemoverBase(int linha)
{
    // A row of -1 (no grid selection) or past the end is ignored.
    if (linha >= 0 && linha < static_cast<int>(BasesAdicionais.size()))
        BasesAdicionais.erase(BasesAdicionais.begin() + linha);
}

void TEstimativas::AtualizarBase(int linha, const QString& codigo)
{
    // Replaces the code and resets the coefficient to 0, so a multiple-correlation base loses its
    // coefficient on update.
    if (linha >= 0 && linha < static_cast<int>(BasesAdicionais.size()))
        BasesAdicionais[static_cast<size_t>(linha)] = TBaseAdicional{codigo, 0};
}

int TEstimativas::ColunasGrade() const
{
    // Regression shows only station codes; the other methods add a second column with the area or
    // the coefficient.
    return Metodo == TMetodoEstimativa::RegressaoLinear ? 1 : 2;
}

int TEstimativas::LinhasGrade() const
{
    // At least one row, so the grid always has a row that can be current even with no base
    // stations.
    return std::max(1, static_cast<int>(BasesAdicionais.size()));
}

QString TEstimativas::TextoGrade(int coluna, int linha) const
{
    if (linha < 0 || linha >= static_cast<int>(BasesAdicionais.size()))
        return QString();
    const TBaseAdicional& b = BasesAdicionais[static_cast<size_t>(linha)];
    if (coluna == 0)
        return b.Codigo;
    if (coluna != 1)
        return QString();
    switch (Metodo) {
    // Area returns -1 when no lookup is set, which shows here as "-1Km2".
    case TMetodoEstimativa::AreaDrenagem: return FloatToStr(Area(b.Codigo)) + QStringLiteral("Km2");
    case TMetodoEstimativa::CorrelacaoMultipla: return FloatToStr(b.Coeficiente1000 / 1000.0L);
    default: return QString();
    }
}

double TEstimativas::Area(const QString& codigo) const
{
    // The station code is read as the numeric id passed to the area lookup.
    const int id = StrToInt(codigo);
    return ObterAreaDrenagem ? ObterAreaDrenagem(id) : -1.0;
}

// ---------------------------------------------------------------- refresh

void TEstimativas::LimparEstimador()
{
    // After this, Preencher sees neither RegressaoDeterminada nor a matching EstatisticaArea.Alvo,
    // so every non-observed month counts as indeterminate.
    ValoresX.clear();
    ValidosX.clear();
    EstatisticaArea.DefinirQuantidade(0);
    EstatisticaArea.Alvo = nullptr;
    Estatistica.DefinirTamanho(0);
    RegressaoDeterminada = false;
    m_correlacaoDeterminada = false;
    m_alvoRegressao = nullptr;
    A = B = R = 0.0;
}

void TEstimativas::AtualizarFormula()
{
    if (Metodo == TMetodoEstimativa::RegressaoLinear)
        AtualizarRegressao();
    else
        AtualizarCoeficientes();
}

void TEstimativas::PrepararRegressao()
{
    const TSequencia* y = Sequencias ? Sequencias->LocalizarPorNome(CodigoY) : nullptr;
    const TSequencia* x = Sequencias ? Sequencias->LocalizarPorNome(CodigoX) : nullptr;
    // An unknown station leaves the estimator as the caller already cleared it.
    if (!y || !x)
        return;
    // The target fixes the month count; every X series must be at least this long.
    const int n = y->Quantidade();
    ChecarComprimento(x, n);

    std::vector<double> valoresY(n), valoresX(n);
    std::vector<bool> validosY(n), validosX(n);
    for (int i = 0; i < n; ++i) {
        valoresY[i] = y->ObterValor(i);
        validosY[i] = MesUsavel(y, i);
        valoresX[i] = x->ObterValor(i);
        validosX[i] = MesUsavel(x, i);
    }
    // Further base stations are summed into X; a month missing in any of
    // them is not used.
    for (const TBaseAdicional& b : BasesAdicionais) {
        const TSequencia* s = Sequencias->LocalizarPorNome(b.Codigo);
        if (!s)
            continue;
        ChecarComprimento(s, n);
        for (int i = 0; i < n; ++i) {
            validosX[i] = validosX[i] && MesUsavel(s, i);
            valoresX[i] += s->ObterValor(i);
        }
    }

    // Pairs are counted first so Estatistica can be sized. For example, with 12 months, Y missing
    // in months 3 and 7, and X also missing in month 7, 10 pairs remain.
    int pares = 0;
    for (int i = 0; i < n; ++i)
        if (validosX[i] && validosY[i])
            ++pares;
    Estatistica.DefinirTamanho(pares);
    // k packs the usable pairs contiguously, skipping months where either side is unusable.
    for (int i = 0, k = 0; i < n; ++i)
        if (validosX[i] && validosY[i]) {
            Estatistica.AtribuirX(k, valoresX[i]);
            Estatistica.AtribuirY(k, valoresY[i]);
            ++k;
        }
    // The full per-month arrays are kept because Preencher computes A*X+B for months whose Y is
    // missing, which took no part in the fit.
    ValoresY = std::move(valoresY);
    ValidosY = std::move(validosY);
    ValoresX = std::move(valoresX);
    ValidosX = std::move(validosX);
    // Preencher compares this pointer with the series it fills, so a refresh for another station
    // is never applied.
    m_alvoRegressao = y;

    // Fewer than two common months give no line ("Postos com período não
    // coincidente"); a base that never varies gives none either.
    if (pares < 2)
        return;
    double a = 0, b = 0;
    try {
        Estatistica.CalcularRegressaoLinear(a, b);
    } catch (const EMathError& e) {
        // This message replaces the default text in the log.
        m_erroRegressao = e.Mensagem();
        return;
    }
    // The log prints Y = B + A X and Preencher computes A*X+B, so A is the slope and B the
    // intercept.
    A = a;
    B = b;
    RegressaoDeterminada = true;
    try {
        // A failure here still leaves RegressaoDeterminada true, so the line is used for filling
        // even without r.
        R = Estatistica.CalcularCorrelacao();
        m_correlacaoDeterminada = true;
    } catch (const EMathError&) {
        R = 0.0;  // the target never varies: the line is flat, r is undefined
    }
}

void TEstimativas::AtualizarRegressao()
{
    // Regression shows no drainage areas, so both area labels are emptied.
    TextoArea1.clear();
    TextoArea2.clear();
    LimparEstimador();
    m_erroRegressao.clear();
    // Without both codes nothing is prepared and the log reports the periods as not coinciding.
    if (!CodigoY.isEmpty() && !CodigoX.isEmpty()) {
        try {
            PrepararRegressao();
        } catch (const Exception& e) {
            // Cleared again so nothing from a partly prepared run survives the length check's
            // exception.
            LimparEstimador();
            m_erroRegressao = e.Mensagem();
        }
    }

    QString linhaX = QStringLiteral("X =") + CodigoX;
    for (const TBaseAdicional& b : BasesAdicionais)
        linhaX += QStringLiteral(" + ") + b.Codigo;
    Log.clear();
    Log << QStringLiteral("Fórmula da Regressão:") << linhaX << QStringLiteral("Y =") + CodigoY
        << QString();
    // A correlation of exactly 0 is reported like periods that do not
    // coincide, even though a (flat) line was found.
    if (!RegressaoDeterminada || (m_correlacaoDeterminada && R == 0.0)) {
        Log << (m_erroRegressao.isEmpty() ? QStringLiteral("Postos com período não coincidente")
                                          : m_erroRegressao);
        return;
    }
    // With A = 2 and B = 1.5 the second line reads "Y = 1.5 + 2 X".
    Log << QStringLiteral("A Reta Interpolante é: ")
        << QStringLiteral("Y = ") + Geral5(B) + QStringLiteral(" + ") + Geral5(A) + QStringLiteral(" X")
        << QString()
        << QStringLiteral("Coeficiente de Correlação (R): ") +
               (m_correlacaoDeterminada ? Geral5(R) : QStringLiteral("indeterminado"));
}

void TEstimativas::PrepararCoeficientes()
{
    // The area method also needs the main base; multiple correlation uses only the additional
    // bases.
    const bool area = Metodo == TMetodoEstimativa::AreaDrenagem;
    LimparEstimador();
    if (CodigoY.isEmpty() || (area && CodigoX.isEmpty()))
        return;

    auto serie = [this](const QString& codigo) {
        TSequencia* s = Sequencias ? Sequencias->LocalizarPorNome(codigo) : nullptr;
        if (!s)
            throw Exception(QStringLiteral("Série da estação %1 não encontrada").arg(codigo));
        return s;
    };
    // The area ratio needs two real drainage areas.
    auto razao = [this](const QString& codigo, double areaBase) {
        // The negated comparisons also reject NaN; a target area of 500 over a base area of 250
        // gives the coefficient 2.0.
        if (!(AreaY > 0.0))
            throw Exception(QStringLiteral("Área de drenagem inválida para a estação %1").arg(CodigoY));
        if (!(areaBase > 0.0))
            throw Exception(QStringLiteral("Área de drenagem inválida para a estação %1").arg(codigo));
        return AreaY / areaBase;
    };

    TSequencia* alvo = serie(CodigoY);
    const int n = alvo->Quantidade();
    std::vector<double> valoresY(n);
    std::vector<bool> validosY(n);
    for (int i = 0; i < n; ++i) {
        valoresY[i] = alvo->ObterValor(i);
        validosY[i] = MesUsavel(alvo, i);
    }

    const int k = static_cast<int>(BasesAdicionais.size());
    // In the area method slot 0 is CodigoX and additional base r sits in slot r+1 (two bases give
    // three slots); in multiple correlation base r sits in slot r.
    const int quantidade = area ? k + 1 : k;
    std::vector<double> coeficientes(quantidade);
    std::vector<TSequencia*> bases(quantidade);
    // Starts false, so with no slots (multiple correlation and no bases) no month is usable.
    std::vector<bool> validosX(n, false);
    if (quantidade > 0) {
        if (area) {
            bases[0] = serie(CodigoX);
            coeficientes[0] = razao(CodigoX, Area(CodigoX));
        } else {
            // Seeds month validity from the first additional base; the loop below stores the same
            // series in slot 0 again when r is 0.
            bases[0] = serie(BasesAdicionais[0].Codigo);
        }
        ChecarComprimento(bases[0], n);
        for (int i = 0; i < n; ++i)
            validosX[i] = MesUsavel(bases[0], i);
        for (int r = 0; r < k; ++r) {
            const TBaseAdicional& b = BasesAdicionais[static_cast<size_t>(r)];
            TSequencia* s = serie(b.Codigo);
            ChecarComprimento(s, n);
            if (area) {
                bases[r + 1] = s;
                coeficientes[r + 1] = razao(b.Codigo, Area(b.Codigo));
            } else {
                bases[r] = s;
                // Uses the stored thousandths, so the entry 0.4567 weighs 0.457.
                coeficientes[r] = b.Coeficiente1000 / 1000.0;
            }
            for (int i = 0; i < n; ++i)
                validosX[i] = validosX[i] && MesUsavel(s, i);
        }
    }

    // The estimator receives one series and one coefficient per slot, in the slot order set above,
    // with the target as Alvo.
    EstatisticaArea.DefinirQuantidade(quantidade);
    EstatisticaArea.Alvo = alvo;
    for (int j = 0; j < quantidade; ++j) {
        EstatisticaArea.AtribuirSequencia(j, bases[j]);
        EstatisticaArea.AtribuirCoeficiente(j, coeficientes[j]);
    }
    ValoresY = std::move(valoresY);
    ValidosY = std::move(validosY);
    // ValoresX is not set here; only the regression path in Preencher reads it.
    ValidosX = std::move(validosX);
}

void TEstimativas::AtualizarCoeficientes()
{
    const bool multipla = Metodo == TMetodoEstimativa::CorrelacaoMultipla;
    // Any error here ends the refresh quietly; the log keeps what was
    // written so far and the estimator keeps no usable month.
    try {
        try {
            // Areas are looked up only for the drainage-area method; with multiple correlation
            // both labels show 0 Km2.
            AreaX = (!CodigoX.isEmpty() && !multipla) ? Area(CodigoX) : 0.0;
            AreaY = (!CodigoY.isEmpty() && !multipla) ? Area(CodigoY) : 0.0;
            PrepararCoeficientes();
        } catch (...) {
            LimparEstimador();
            throw;
        }
        TextoArea2 = FloatToStr(AreaY) + QStringLiteral(" Km2");
        TextoArea1 = FloatToStr(AreaX) + QStringLiteral(" Km2");

        Log.clear();
        Log << (multipla ? QStringLiteral("Fórmula de Correlação Múltipla:")
                         : QStringLiteral("Fórmula da Área de Drenagem:"))
            << QString();
        QString formula;
        for (int j = 0; j < EstatisticaArea.Quantidade; ++j) {
            // Fixed format with two decimals: a coefficient of 2 for station 123 prints as "2.00
            // Q(123)".
            const QString termo = FloatToStrF(EstatisticaArea.ObterCoeficiente(j), TFloatFormat::ffFixed,
                                              15, 2) +
                                  QStringLiteral(" Q(") + EstatisticaArea.ObterSequencia(j)->Nome +
                                  QStringLiteral(")");
            formula += (j == 0 ? QStringLiteral("Y = ") : QStringLiteral(" + ")) + termo;
        }
        // With no slots the formula line is "Y = 0".
        Log << (formula.isEmpty() ? QStringLiteral("Y = 0") : formula) << QString();

        const double r = EstatisticaArea.CalcularCorrelacaoMultipla();
        // Only multiple correlation checks r; an r whose square exceeds 1 is replaced by the
        // advice text, while the area method always prints r.
        if (multipla && (r * r < 0.0 || r * r > 1.0))
            Log << QStringLiteral("Impossível Determinar Coeficiente de Correlação. Tente outro(s) "
                                  "valor(es) de coef.(s)");
        else
            Log << QStringLiteral("Coeficiente de Correlação: ") + FloatToStr(r);
    } catch (const Exception&) {
    }
}

// ---------------------------------------------------------------- filling

bool TEstimativas::Preencher(TResultadoEstimativa& resultado)
{
    // Counters start at zero on every call, including the calls that return false.
    resultado = TResultadoEstimativa();
    TSequencia* alvo = Sequencias ? Sequencias->LocalizarPorNome(CodigoY) : nullptr;
    const TSequencia* base = Sequencias ? Sequencias->LocalizarPorNome(CodigoX) : nullptr;
    const bool regressao = Metodo == TMetodoEstimativa::RegressaoLinear;
    // False makes the dialog ask for a station to be selected; the area and multiple methods need
    // only the target here.
    if (!alvo || (regressao && !base))
        return false;

    // Only what the last refresh prepared for this very series is used.
    const bool preparado = regressao ? (RegressaoDeterminada && m_alvoRegressao == alvo)
                                     : (EstatisticaArea.Alvo == alvo && EstatisticaArea.Quantidade > 0);
    const int n = alvo->Quantidade();
    for (int i = 0; i < n; ++i) {
        TCelula* c = alvo->ObterCelula(i);
        // Observed cells are never overwritten; every other origin, including values estimated in
        // an earlier run, is recomputed.
        if (c->Origem == ocObservado) {
            ++resultado.Consolidados;
            continue;
        }
        // A month beyond the prepared arrays, or any month when nothing was prepared, is left as
        // it is and counted as indeterminate.
        const bool valido = preparado && i < static_cast<int>(ValidosX.size()) && ValidosX[i];
        bool feito = false;
        if (regressao) {
            // Regression further requires the main base month to be observed, on top of all bases
            // being usable.
            if (valido && i < base->Quantidade() && base->ObterOrigem(i) == ocObservado &&
                i < static_cast<int>(ValoresX.size())) {
                // With A = 2, B = 1.5 and the summed X of 10 the month receives 21.5.
                const double v = A * ValoresX[i] + B;
                // A non-finite result is not written and the month counts as indeterminate.
                if (std::isfinite(v)) {
                    c->Atribuir(ocEstimado, v);
                    feito = true;
                }
            }
        } else if (valido) {
            try {
                // An Exception from Estimar leaves the cell unchanged and counts it as
                // indeterminate.
                c->Atribuir(ocEstimado, EstatisticaArea.Estimar(i));
                feito = true;
            } catch (const Exception&) {
            }
        }
        if (feito)
            ++resultado.Preenchidos;
        else
            ++resultado.Indeterminados;
    }
    return true;
}

// ---------------------------------------------------------------- window

TfrmCFGEstimativas::TfrmCFGEstimativas(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    setObjectName(QStringLiteral("frmCFGEstimativas"));
    setWindowTitle(QStringLiteral("Preenchimento e/ou Extensão"));

    // Without a DAO the lookup yields -1, which the area ratio rejects as invalid.
    m_motor.ObterAreaDrenagem = [this](int id) {
        TdtmDAO* d = DAO();
        return d ? d->ObterAreaDrenagem(id) : -1.0;
    };
    Mensagem = [this](const QString& titulo, const QString& texto) {
        // Information and error titles use the standard dialogs; any other title gets the plain
        // box below.
        if (titulo == SMsgDlgInformation()) {
            MessageDlg(texto, mtInformation, mbOK, 0);
        } else if (titulo == SMsgDlgError()) {
            MessageDlg(texto, mtError, mbOK, 0);
        } else {
            // A plain box: the caption given, an OK button, no icon; a
            // carriage return starts a new line.
            QString linhas = texto;
            linhas.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // The unique_ptr owns the box and deletes it once exec returns.
            std::unique_ptr<QMessageBox> caixa(CreateMessageDialog(linhas, mtCustom, mbOK));
            caixa->setWindowTitle(titulo);
            caixa->exec();
        }
    };
    // Executar opens the dialog through this hook and compares the result with QDialog::Accepted.
    Mostrar = [this] { return exec(); };

    auto nomear = [](QWidget* w, const char* nome) {
        w->setObjectName(QString::fromLatin1(nome));
        return w;
    };
    auto* grade = new QGridLayout;
    // l is the current grid row; each l++ moves the next controls one row down.
    int l = 0;
    grade->addWidget(new QLabel(QStringLiteral("Estação Preenchida e/ou Estendido")), l, 0);
    cbxRioY = new QComboBox;
    nomear(cbxRioY, "cbxRioY");
    grade->addWidget(cbxRioY, l, 1);
    lblArea2 = new QLabel;
    nomear(lblArea2, "lblArea2");
    grade->addWidget(lblArea2, l++, 2);

    Label4 = new QLabel(QStringLiteral("Estação Base"));
    nomear(Label4, "Label4");
    grade->addWidget(Label4, l, 0);
    cbxRioX = new QComboBox;
    nomear(cbxRioX, "cbxRioX");
    grade->addWidget(cbxRioX, l, 1);
    lblArea1 = new QLabel;
    nomear(lblArea1, "lblArea1");
    grade->addWidget(lblArea1, l++, 2);

    grade->addWidget(new QLabel(QStringLiteral("Outras Estações Base")), l, 0);
    cbxRiosX = new QComboBox;
    nomear(cbxRiosX, "cbxRiosX");
    grade->addWidget(cbxRiosX, l, 1);
    Label6 = new QLabel(QStringLiteral("Coef."));
    nomear(Label6, "Label6");
    // This edit holds the multiple-correlation coefficient and is visible only while RadioButton3
    // is checked.
    edtAreaDrenagem = new QLineEdit;
    nomear(edtAreaDrenagem, "edtAreaDrenagem");
    auto* coef = new QHBoxLayout;
    coef->addWidget(Label6);
    coef->addWidget(edtAreaDrenagem);
    grade->addLayout(coef, l++, 2);

    auto* botoesBase = new QHBoxLayout;
    btnInserir = new QPushButton(QStringLiteral("Inserir"));
    nomear(btnInserir, "btnInserir");
    btnRemover = new QPushButton(QStringLiteral("Remover"));
    nomear(btnRemover, "btnRemover");
    btnAtualizar = new QPushButton(QStringLiteral("Atualizar"));
    nomear(btnAtualizar, "btnAtualizar");
    botoesBase->addWidget(btnInserir);
    botoesBase->addWidget(btnRemover);
    botoesBase->addWidget(btnAtualizar);
    grade->addLayout(botoesBase, l++, 1);

    // Read-only grid with single-row selection; its current row is the one Remover and Atualizar
    // act on.
    sgdRiosX = new QTableWidget(1, 1);
    nomear(sgdRiosX, "sgdRiosX");
    sgdRiosX->horizontalHeader()->hide();
    sgdRiosX->verticalHeader()->hide();
    sgdRiosX->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdRiosX->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdRiosX->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->addWidget(sgdRiosX, l++, 0, 1, 3);

    auto* metodos = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("Regressão Linear"));
    nomear(RadioButton1, "RadioButton1");
    RadioButton2 = new QRadioButton(QStringLiteral("Área  de Drenagem"));
    nomear(RadioButton2, "RadioButton2");
    RadioButton3 = new QRadioButton(QStringLiteral("Correlação Multipla"));
    nomear(RadioButton3, "RadioButton3");
    // Regression is the method selected when the dialog is built.
    RadioButton1->setChecked(true);
    metodos->addWidget(RadioButton1);
    metodos->addWidget(RadioButton2);
    metodos->addWidget(RadioButton3);
    grade->addLayout(metodos, l++, 0, 1, 3);

    GroupBox2 = new QGroupBox(QStringLiteral("Intervalo"));
    nomear(GroupBox2, "GroupBox2");
    auto* intervalo = new QHBoxLayout(GroupBox2);
    cbxAnoInicio = new QComboBox;
    nomear(cbxAnoInicio, "cbxAnoInicio");
    cbxAnoTermino = new QComboBox;
    nomear(cbxAnoTermino, "cbxAnoTermino");
    Button1 = new QPushButton(QStringLiteral("Atualizar"));
    nomear(Button1, "Button1");
    intervalo->addWidget(cbxAnoInicio);
    intervalo->addWidget(cbxAnoTermino);
    intervalo->addWidget(Button1);
    // The year interval group is never shown.
    GroupBox2->hide();
    grade->addWidget(GroupBox2, l++, 0, 1, 3);

    fLog = new QPlainTextEdit;
    nomear(fLog, "fLog");
    fLog->setReadOnly(true);
    grade->addWidget(fLog, l++, 0, 1, 3);

    auto* botoes = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Executar"));
    nomear(BitBtn1, "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Fechar"));
    nomear(BitBtn2, "BitBtn2");
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(grade);
    principal->addLayout(botoes);

    // Every handler catches: an error ends the command and is shown.
    auto protegido = [this](void (TfrmCFGEstimativas::*f)()) {
        return [this, f] {
            try {
                (this->*f)();
            } catch (const Exception& e) {
                MostrarErro(e);
            }
        };
    };
    connect(btnInserir, &QPushButton::clicked, this, protegido(&TfrmCFGEstimativas::btnInserirClick));
    connect(btnRemover, &QPushButton::clicked, this, protegido(&TfrmCFGEstimativas::btnRemoverClick));
    connect(btnAtualizar, &QPushButton::clicked, this,
            protegido(&TfrmCFGEstimativas::btnAtualizarClick));
    const auto mudou = protegido(&TfrmCFGEstimativas::cbxRioXChange);
    // During Executar the lists are cleared and refilled; the flag keeps each of those changes
    // from starting a refresh.
    connect(cbxRioX, &QComboBox::currentIndexChanged, this, [this, mudou] {
        if (!m_preenchendoListas)
            mudou();
    });
    connect(cbxRioY, &QComboBox::currentIndexChanged, this, [this, mudou] {
        if (!m_preenchendoListas)
            mudou();
    });
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
        connect(r, &QRadioButton::toggled, this, [mudou](bool marcado) {
            if (marcado)
                mudou();
        });
    connect(BitBtn1, &QPushButton::clicked, this, [this, f = protegido(&TfrmCFGEstimativas::BitBtn1Click)] {
        f();
        // The dialog always closes with reject after a fill attempt, so Executar then returns
        // false.
        reject();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCFGEstimativas::~TfrmCFGEstimativas()
{
    if (frmCFGEstimativas == this)
        frmCFGEstimativas = nullptr;
}

TdtmDAO* TfrmCFGEstimativas::DAO() const
{
    // A DAO given at construction takes precedence over the global dtmDAO.
    return m_dao ? m_dao : dtmDAO;
}

void TfrmCFGEstimativas::MostrarErro(const Exception& e)
{
    if (Mensagem)
        Mensagem(SMsgDlgError(), e.Mensagem());
}

bool TfrmCFGEstimativas::Executar(TSeqList* sequencias)
{
    AtribuirSeparadorDecimal(QLatin1Char(','));
    m_motor.AtribuirSequencias(sequencias);

    // The grid goes back to one empty cell before the new lists are loaded.
    sgdRiosX->clearContents();
    sgdRiosX->setColumnCount(1);
    sgdRiosX->setRowCount(1);

    // The year range is shown by no control; it is filled all the same.
    QStringList anos;
    if (TdtmDAO* d = DAO())
        d->ListarAnosVazoes(anos);
    cbxAnoInicio->clear();
    cbxAnoInicio->addItems(anos);
    cbxAnoInicio->setCurrentIndex(anos.isEmpty() ? -1 : 0);
    cbxAnoTermino->clear();
    cbxAnoTermino->addItems(anos);
    // With no years the size minus one is -1, leaving nothing selected, like the start list.
    cbxAnoTermino->setCurrentIndex(static_cast<int>(anos.size()) - 1);

    QStringList nomes;
    if (sequencias)
        for (int i = 0; i < sequencias->Count(); ++i)
            nomes << sequencias->ObterItem(i)->Nome;
    m_preenchendoListas = true;
    for (QComboBox* c : {cbxRiosX, cbxRioY, cbxRioX}) {
        c->clear();
        c->addItems(nomes);
        // Index -1 leaves currentText empty, so no target or base is chosen.
        c->setCurrentIndex(-1);
    }
    m_preenchendoListas = false;
    // The formula is refreshed once the lists are filled and show no
    // station, so no station chosen in an earlier opening is filled by an
    // Executar pressed before anything is chosen.
    AtualizarFormula();
    fLog->clear();
    // Returns false when no Mostrar hook is set.
    return Mostrar && Mostrar() == QDialog::Accepted;
}

void TfrmCFGEstimativas::AtualizarFormula()
{
    // Multiple correlation hides the main base and the area labels and shows the coefficient entry
    // instead.
    const bool multipla = RadioButton3->isChecked();
    Label6->setVisible(multipla);
    edtAreaDrenagem->setVisible(multipla);
    Label4->setVisible(!multipla);
    lblArea1->setVisible(!multipla);
    cbxRioX->setVisible(!multipla);
    lblArea2->setVisible(!multipla);

    m_motor.Metodo = multipla                    ? TMetodoEstimativa::CorrelacaoMultipla
                     : RadioButton2->isChecked() ? TMetodoEstimativa::AreaDrenagem
                                                 : TMetodoEstimativa::RegressaoLinear;

    const int colunas = m_motor.ColunasGrade();
    const int linhas = m_motor.LinhasGrade();
    // The row is read before clearContents and resizing, so it can be restored after the rebuild.
    const int linhaAtual = sgdRiosX->currentRow();
    sgdRiosX->clearContents();
    sgdRiosX->setColumnCount(colunas);
    sgdRiosX->setRowCount(linhas);
    for (int r = 0; r < linhas; ++r)
        for (int c = 0; c < colunas; ++c)
            sgdRiosX->setItem(r, c, new QTableWidgetItem(m_motor.TextoGrade(c, r)));
    // Like any grid of the program, one row is always selected: the same
    // row when it still exists, else the nearest one.
    sgdRiosX->setCurrentCell(std::clamp(linhaAtual, 0, linhas - 1), 0);

    // Empty when the list has no selection, which stops either preparation early.
    m_motor.CodigoY = cbxRioY->currentText();
    m_motor.CodigoX = cbxRioX->currentText();
    m_motor.AtualizarFormula();
    lblArea1->setText(m_motor.TextoArea1);
    lblArea2->setText(m_motor.TextoArea2);
    fLog->setPlainText(m_motor.Log.join(QLatin1Char('\n')));
}

void TfrmCFGEstimativas::btnInserirClick()
{
    const QString codigo = cbxRiosX->currentText();
    // Nothing is inserted when no station is chosen in the list.
    if (cbxRiosX->currentIndex() < 0 || codigo.isEmpty())
        return;
    if (!m_motor.InserirBase(codigo, edtAreaDrenagem->text())) {
        Mensagem(SMsgDlgInformation(), TEstimativas::MensagemCoeficienteInvalido());
        return;
    }
    AtualizarFormula();
}

void TfrmCFGEstimativas::btnRemoverClick()
{
    // With no current row the engine receives -1 and changes nothing; the grid is rebuilt anyway.
    m_motor.RemoverBase(sgdRiosX->currentRow());
    AtualizarFormula();
}

void TfrmCFGEstimativas::btnAtualizarClick()
{
    const QString codigo = cbxRiosX->currentText();
    // Without a chosen station the base row is kept, but the formula is still refreshed.
    if (cbxRiosX->currentIndex() >= 0 && !codigo.isEmpty())
        m_motor.AtualizarBase(sgdRiosX->currentRow(), codigo);
    AtualizarFormula();
}

void TfrmCFGEstimativas::cbxRioXChange()
{
    AtualizarFormula();
}

void TfrmCFGEstimativas::BitBtn1Click()
{
    TResultadoEstimativa resultado;
    // False means no target (or, for regression, no main base) was found among the series.
    if (!m_motor.Preencher(resultado)) {
        Mensagem(SMsgDlgInformation(), TEstimativas::MensagemSelecionePosto());
        return;
    }
    // This title matches neither standard one, so the plain box shows the result, turning its
    // carriage returns into line breaks.
    Mensagem(QStringLiteral("Resultados"), resultado.Texto());
}

void TfrmCFGEstimativas::cbxAnoInicioChange()
{
    // The year range has no effect on the filling.
}
