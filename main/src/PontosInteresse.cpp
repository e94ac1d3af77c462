/*
 * Provides the Qt dialogs for points of interest on a drainage network and the rules they share.
 * The dialogs list, add and edit points, show monthly flow series for a range of years, place a
 * typed coordinate on the map, and turn a drainage area into characteristic flows with the
 * regional equations Q = a·A^b, whose coefficients can also be edited. The free functions at the
 * top hold the parsing, range and formatting rules, so the dialogs only move text between widgets
 * and those functions. Each dialog reaches the database through DAO(), which is the injected
 * object or else the global dtmDAO, and may be null. The point list hands adding and editing to a
 * TNovoPontoInteresse and reloads its list from the database afterwards.
 */
#include "torvelin/PontosInteresse.h"

#include "FormulariosComuns.h"
#include "halvium/Cores.h"
#include "halvium/CursorEspera.h"
#include "halvium/Seta.h"
#include "merrowin/DataHora.h"
#include "merrowin/Numeros.h"
#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"
#include "torvelin/BancoDeDados.h"
#include "torvelin/CFGEstimativas.h"
#include "torvelin/Montante.h"
#include "torvelin/dtmPersistencia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

// Global instances that other code can reach. TformAreaDrenagem::Dialogo falls back to
// NovoPontoInteresse when it has no dialog of its own, so that pointer may be used before or
// without being set.
TformAreaDrenagem* formAreaDrenagem = nullptr;
TNovoPontoInteresse* NovoPontoInteresse = nullptr;
TTelaEstacoesFluviometricas* TelaEstacoesFluviometricas = nullptr;
TLocalizarTrecho* LocalizarTrecho = nullptr;
TfrmEquacoes* frmEquacoes = nullptr;
TfrmCadastroEquacoes* frmCadastroEquacoes = nullptr;

// ---------------------------------------------------------------------------
// Rules

TFaixaArea VerificarFaixaArea(double area)
{
    // Written as a negated >= so that NaN also counts as below the range: a NaN area never reaches
    // the upper check. An infinite area is larger than any maximum and falls into Acima.
    if (!(area >= AreaMinimaEquacoes))
        return TFaixaArea::Abaixo;
    if (area > AreaMaximaEquacoes)
        return TFaixaArea::Acima;
    return TFaixaArea::Dentro;
}

QString MensagemFaixaArea(double area)
{
    // A NaN or infinite area is printed as "?" in the message, but it is still classified: NaN
    // lands in Abaixo and +inf lands in Acima.
    const QString a = std::isfinite(area) ? FloatToStrF(area, TFloatFormat::ffFixed, 10, 2) : QStringLiteral("?");
    switch (VerificarFaixaArea(area)) {
    case TFaixaArea::Abaixo:
        return QStringLiteral("Ponto com área de drenagem %1 Km2, abaixo do limite inferior para cálculo das "
                              "vazões características que é de 25 km2")
            .arg(a);
    case TFaixaArea::Acima:
        return QStringLiteral("Ponto com área de drenagem %1 Km2, acima do limite superior para cálculo das "
                              "vazões características que é de 597 km2")
            .arg(a);
    case TFaixaArea::Dentro:
        break;
    }
    // An area inside the range gives an empty string, which callers can treat as no warning.
    return QString();
}

QString TextoVazaoCaracteristica(double a, double b, double area)
{
    // A zero coefficient or a zero area gives the text "0" before any other check, so a zero area
    // never reaches pow.
    if (a == 0.0 || b == 0.0 || area == 0.0)
        return QStringLiteral("0");
    // Q = a·A^b, the form regionalisation studies publish and the windows
    // print; a negative or endless flow has no text.
    if (!(area > 0.0))
        return QString();
    // Worked example: a = 2, b = 0.5 and area = 100 give 2·100^0.5 = 20, which is printed with two
    // decimals. A negative a yields a negative q and therefore an empty text.
    const double q = a * std::pow(area, b);
    if (!std::isfinite(q) || q < 0.0)
        return QString();
    // Printed in fixed notation with two decimals, using whatever decimal separator the format
    // settings hold at that moment.
    return FloatToStrF(q, TFloatFormat::ffFixed, 5, 2);
}

QString TextoVazaoCaracteristica(const QString& a, const QString& b, double area)
{
    double va = 0.0, vb = 0.0;
    // A coefficient that does not parse gives an empty text, which is different from the "0"
    // returned for a zero coefficient.
    if (!TryStrToFloat(a, va) || !TryStrToFloat(b, vb))
        return QString();
    return TextoVazaoCaracteristica(va, vb, area);
}

bool LerEntradaPonto(const TEntradaPonto& e, TEstacaoDrenagem& ponto, QString& erro)
{
    // The work is done on a copy, and ponto is only overwritten after every check has passed. A
    // failed read therefore leaves the caller's point exactly as it was.
    TEstacaoDrenagem p = ponto;
    int codigo = 0;
    // Surrounding spaces are trimmed before parsing, but the error message quotes the text as it
    // was typed.
    if (!TryStrToInt(e.Codigo.trimmed(), codigo)) {
        erro = QStringLiteral("'%1' não é um código válido").arg(e.Codigo);
        return false;
    }
    p.Id = codigo;
    p.Nome = e.Nome;
    // Table that links each numeric text to its destination field in the copy and to its label for
    // messages. The fields are checked in the order listed, and only the first failure is
    // reported.
    struct Campo {
        const QString* texto;
        double* destino;
        const char* nome;
    };
    const Campo campos[] = {{&e.Area, &p.AreaDrenagem, "Área de Drenagem"},
                            {&e.Latitude, &p.Latitude, "Latitude"},
                            {&e.Longitude, &p.Longitude, "Longitude"},
                            {&e.Altitude, &p.Altitude, "Altitude"}};
    for (const Campo& c : campos) {
        double v = 0.0;
        // A text that parses as infinity or NaN is rejected in the same way as text that does not
        // parse.
        if (!TryStrToFloat(c.texto->trimmed(), v) || !std::isfinite(v)) {
            erro = QStringLiteral("'%1' não é um valor válido para %2").arg(*c.texto, QString::fromUtf8(c.nome));
            return false;
        }
        *c.destino = v;
    }
    // A start date is always required. An end date is required only when the point is marked as
    // deactivated, and an end date present without that mark is ignored.
    if (!e.Inicio.isValid() || (e.Desativado && !e.Fim.isValid())) {
        erro = QStringLiteral("Data inválida");
        return false;
    }
    p.PeriodoEscalaInicio = DateToSerial(e.Inicio);
    // A serial of 0.0 means there is no deactivation date. The list grid and Alterar both test for
    // this value.
    p.PeriodoEscalaFim = e.Desativado ? DateToSerial(e.Fim) : 0.0;
    p.Previsto = e.Previsto ? 1 : 0;
    // Only the exact labels "Posto" and "Barragem" map to a type. Any other text, including an
    // empty one, gives TTipoPonto(0).
    p.Tipo = e.Tipo == QLatin1String("Posto") ? tpPosto
           : e.Tipo == QLatin1String("Barragem") ? tpBarragem
                                                 : TTipoPonto(0);
    ponto = p;
    return true;
}

bool LerPosicaoDigitada(const QString& latitude, const QString& longitude, TGISPosicao& posicao, QString& erro)
{
    double lat = 0.0, lon = 0.0;
    // Both coordinates must parse and be finite before the range checks run. On any failure
    // posicao is left untouched and erro holds the reason.
    if (!TryStrToFloatLivre(latitude.trimmed(), lat) || !std::isfinite(lat)) {
        erro = QStringLiteral("'%1' não é uma latitude válida").arg(latitude);
        return false;
    }
    if (!TryStrToFloatLivre(longitude.trimmed(), lon) || !std::isfinite(lon)) {
        erro = QStringLiteral("'%1' não é uma longitude válida").arg(longitude);
        return false;
    }
    // The limits are inclusive, so exactly -90, 90, -180 and 180 degrees are accepted.
    if (lat < -90.0 || lat > 90.0) {
        erro = QStringLiteral("A latitude deve estar entre -90 e 90 graus");
        return false;
    }
    if (lon < -180.0 || lon > 180.0) {
        erro = QStringLiteral("A longitude deve estar entre -180 e 180 graus");
        return false;
    }
    // The map's positions stop one second short of the north pole and the
    // antimeridian.
    posicao.Lat = std::min<int>(RoundInt(lat * 3600.0), 323999);
    // Both values are in arc seconds. For example, a longitude of -46.5 degrees becomes
    // RoundInt(-167400.0) = -167400. Only the upper end is clamped, so 180 degrees gives 648000,
    // which is stored as 647999.
    posicao.Long = std::min<int>(RoundInt(lon * 3600.0), 647999);
    return true;
}

// ---------------------------------------------------------------------------
// Helpers of the forms

namespace {

// Writes a cell's text, reusing an item that already exists. When a cell has no item yet, a new
// one is handed to the table, which takes ownership of it.
void Celula(QTableWidget* g, int r, int c, const QString& t)
{
    if (QTableWidgetItem* i = g->item(r, c))
        i->setText(t);
    else
        g->setItem(r, c, new QTableWidgetItem(t));
}

// A cell that never received an item reads as an empty string instead of dereferencing null.
QString TextoCelula(const QTableWidget* g, int r, int c)
{
    const QTableWidgetItem* i = g->item(r, c);
    return i ? i->text() : QString();
}

// Turns a serial date value into the text shown in the grids. btnAlterarClick reads that text back
// with TryStrToDateTime.
QString TextoData(TDateTime d)
{
    return DateTimeToStr(SerialToDateTime(d));
}

}  // namespace

// ---------------------------------------------------------------------------
// Points of interest

TformAreaDrenagem::TformAreaDrenagem(QWidget* parent, TdtmDAO* dao)
    : QDialog(parent), m_dao(dao), m_pontos(std::make_unique<TEstacaoDrenagemList>())
{
    // Sets the decimal separator to a comma for the numbers this dialog prints and parses. Other
    // dialogs in this document may set it as well.
    AtribuirSeparadorDecimal(QLatin1Char(','));
    setObjectName(QStringLiteral("formAreaDrenagem"));
    setWindowTitle(QStringLiteral("Pontos de Interesse"));
    setWindowFlag(Qt::Tool);
    Mensagem = MensagemPadrao(this);
    auto* layout = new QVBoxLayout(this);
    // Row 0 holds the column titles as ordinary cells, and points start at row 1. Grid row r
    // therefore matches m_pontos item r - 1.
    StringGrid1 = GradeSomenteLeitura(1, 9, this);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    const int larguras[] = {80, 119, 100, 80, 80, 80, 80, 80, 80};
    for (int c = 0; c < 9; ++c)
        StringGrid1->setColumnWidth(c, larguras[c]);
    layout->addWidget(StringGrid1);
    auto* botoes = new QHBoxLayout;
    BitBtn2 = Botao(QStringLiteral("Novo"), "BitBtn2", this);
    btnAlterar = Botao(QStringLiteral("Alterar"), "btnAlterar", this);
    BitBtn1 = Botao(QStringLiteral("Fechar"), "BitBtn1", this);
    // Both buttons are created and wired but start hidden, so at first only Fechar is visible.
    BitBtn2->hide();
    btnAlterar->hide();
    botoes->addWidget(BitBtn2);
    botoes->addWidget(btnAlterar);
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    layout->addLayout(botoes);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(btnAlterar, &QPushButton::clicked, this, [this] { btnAlterarClick(); });
    resize(820, 420);
}

TformAreaDrenagem::~TformAreaDrenagem() = default;

TdtmDAO* TformAreaDrenagem::DAO() const
{
    // Callers get null when neither an injected DAO nor the global one exists, and every caller
    // here tests for that.
    return m_dao ? m_dao : dtmDAO;
}

TNovoPontoInteresse* TformAreaDrenagem::Dialogo() const
{
    // Prefers the dialog held in Entrada and otherwise uses the global NovoPontoInteresse. Either
    // may be null, in which case Novo and Alterar only reload the list.
    return Entrada ? Entrada : NovoPontoInteresse;
}

void TformAreaDrenagem::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Loading runs after the base show event, so the window is already visible. A database
    // exception is reported as an error message instead of leaving the event handler.
    try {
        FormShow();
    } catch (const Exception& ex) {
        if (Mensagem)
            Mensagem(mtError, ex.Mensagem());
    }
}

void TformAreaDrenagem::FormShow()
{
    // Without a DAO the list is emptied, so the grid shows only its title row.
    if (TdtmDAO* dao = DAO())
        dao->CarregarPontos(*m_pontos);
    else
        m_pontos->Limpar();
    PreencherGrade();
}

void TformAreaDrenagem::PreencherGrade()
{
    StringGrid1->clearContents();
    // One row for the titles plus one for each point. clearContents has already removed the
    // previous texts.
    StringGrid1->setRowCount(m_pontos->Count() + 1);
    const QStringList titulos = {"Código", "Nome", "Tipo", "Área de Drenagem", "Latitude",
                                 "Longitude", "Altitude", "Ativação", "Desativação"};
    for (int c = 0; c < 9; ++c)
        Celula(StringGrid1, 0, c, titulos[c]);
    for (int i = 0; i < m_pontos->Count(); ++i) {
        const TEstacaoDrenagem* p = m_pontos->ObterItem(i);
        const int r = i + 1;
        Celula(StringGrid1, r, 0, QString::number(p->Id));
        Celula(StringGrid1, r, 1, p->Nome);
        Celula(StringGrid1, r, 2, RotuloTipoPonto(p->Tipo));
        Celula(StringGrid1, r, 3, FloatToStr(p->AreaDrenagem));
        Celula(StringGrid1, r, 4, FloatToStr(p->Latitude));
        Celula(StringGrid1, r, 5, FloatToStr(p->Longitude));
        Celula(StringGrid1, r, 6, FloatToStr(p->Altitude));
        // A zero date leaves the cell empty. btnAlterarClick depends on this to tell a missing
        // date apart from a real one.
        if (p->PeriodoEscalaInicio != 0.0)
            Celula(StringGrid1, r, 7, TextoData(p->PeriodoEscalaInicio));
        if (p->PeriodoEscalaFim != 0.0)
            Celula(StringGrid1, r, 8, TextoData(p->PeriodoEscalaFim));
    }
}

void TformAreaDrenagem::BitBtn2Click()
{
    // The list is reloaded whether or not the point was added, so the grid always mirrors the
    // database.
    if (TNovoPontoInteresse* d = Dialogo())
        d->Incluir();
    FormShow();
}

void TformAreaDrenagem::btnAlterarClick()
{
    // Row 0 is the title row, so it cannot be edited, and a grid with no selection gives -1.
    const int r = StringGrid1->currentRow();
    if (r < 1 || r >= StringGrid1->rowCount())
        return;
    // Only stations and reservoirs are edited here; the other kinds live
    // in other databases and tables.
    const QString tipo = TextoCelula(StringGrid1, r, 2);
    if (tipo != QLatin1String("Posto") && tipo != QLatin1String("Barragem")) {
        if (Mensagem)
            Mensagem(mtInformation, QStringLiteral("Somente postos e barragens podem ser alterados aqui."));
        return;
    }
    TEntradaPonto e;
    // The point is rebuilt from the grid's texts, not from m_pontos. Numbers go through FloatToStr
    // and back through LerEntradaPonto under the same separator.
    e.Codigo = TextoCelula(StringGrid1, r, 0);
    e.Nome = TextoCelula(StringGrid1, r, 1);
    e.Tipo = tipo;
    e.Area = TextoCelula(StringGrid1, r, 3);
    e.Latitude = TextoCelula(StringGrid1, r, 4);
    e.Longitude = TextoCelula(StringGrid1, r, 5);
    e.Altitude = TextoCelula(StringGrid1, r, 6);
    TEstacaoDrenagem ponto;
    QString erro;
    // The grid's date text is not in the form LerEntradaPonto expects. Today's date is therefore
    // passed only to get past its start-date check, and the real dates are read from columns 7 and
    // 8 below. Desativado stays false, so the end date starts at 0.0.
    e.Inicio = QDate::currentDate();
    if (!LerEntradaPonto(e, ponto, erro)) {
        if (Mensagem)
            Mensagem(mtError, erro);
        return;
    }
    // A start date that is empty or unreadable becomes 0.0, which means no date.
    ponto.PeriodoEscalaInicio = 0.0;
    TDateTime d = 0.0;
    if (!TextoCelula(StringGrid1, r, 7).isEmpty() && TryStrToDateTime(TextoCelula(StringGrid1, r, 7), d))
        ponto.PeriodoEscalaInicio = d;
    if (!TextoCelula(StringGrid1, r, 8).isEmpty() && TryStrToDateTime(TextoCelula(StringGrid1, r, 8), d))
        ponto.PeriodoEscalaFim = d;
    // Previsto does not appear in the grid, so it is copied from the loaded point in the matching
    // row.
    if (r - 1 < m_pontos->Count())
        ponto.Previsto = m_pontos->ObterItem(r - 1)->Previsto;
    // ponto is a local, and Alterar edits it in place through the pointer. Nothing is kept once
    // this method returns.
    if (TNovoPontoInteresse* dlg = Dialogo())
        dlg->Alterar(&ponto);
    FormShow();
}

// ---------------------------------------------------------------------------
// Point entry

TNovoPontoInteresse::TNovoPontoInteresse(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    setObjectName(QStringLiteral("NovoPontoInteresse"));
    setWindowTitle(QStringLiteral("Novo Ponto de Interesse"));
    Mensagem = MensagemPadrao(this);
    // Incluir and Alterar show the dialog only through Mostrar, which by default runs it modally
    // and returns its result. If it is replaced or cleared, both methods return false without
    // touching the database.
    Mostrar = [this] { return exec(); };
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EdCodigo = Edit("EdCodigo", this);
    EdNome = Edit("EdNome", this);
    EdArea = Edit("EdArea", this);
    EdLat = Edit("EdLat", this);
    EdLong = Edit("EdLong", this);
    EdAlt = Edit("EdAlt", this);
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    // The order matters: index 0 is Posto and index 1 is Barragem. Alterar selects by these
    // indexes.
    cbTipo->addItems({QStringLiteral("Posto"), QStringLiteral("Barragem")});
    cbData = new QDateEdit(QDate::currentDate(), this);
    cbData->setObjectName(QStringLiteral("cbData"));
    cbData->setCalendarPopup(true);
    cbDataFim = new QDateEdit(QDate::currentDate(), this);
    cbDataFim->setObjectName(QStringLiteral("cbDataFim"));
    cbDataFim->setCalendarPopup(true);
    Label9 = new QLabel(QStringLiteral("Data de Desativação"), this);
    CkBDesativado = new QCheckBox(QStringLiteral("Desativado"), this);
    CkBDesativado->setObjectName(QStringLiteral("CkBDesativado"));
    CkBPrevisto = new QCheckBox(QStringLiteral("Previsto"), this);
    CkBPrevisto->setObjectName(QStringLiteral("CkBPrevisto"));
    form->addRow(QStringLiteral("Código"), EdCodigo);
    form->addRow(QStringLiteral("Nome"), EdNome);
    form->addRow(QStringLiteral("Tipo"), cbTipo);
    form->addRow(QStringLiteral("Área de Drenagem"), EdArea);
    form->addRow(QStringLiteral("Latitude"), EdLat);
    form->addRow(QStringLiteral("Longitude"), EdLong);
    form->addRow(QStringLiteral("Altitude"), EdAlt);
    form->addRow(QStringLiteral("Data de Ativação"), cbData);
    form->addRow(CkBDesativado, CkBPrevisto);
    form->addRow(Label9, cbDataFim);
    layout->addLayout(form);
    auto* botoes = new QHBoxLayout;
    BitBtn1 = Botao(QStringLiteral("OK"), "BitBtn1", this);
    BitBtn2 = Botao(QStringLiteral("Cancelar"), "BitBtn2", this);
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    layout->addLayout(botoes);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(CkBDesativado, &QCheckBox::toggled, this, [this] { CheckDesativado(); });
    // Run once here so that the end date and its label start hidden while the box is unchecked.
    CheckDesativado();
}

TNovoPontoInteresse::~TNovoPontoInteresse() = default;

TdtmDAO* TNovoPontoInteresse::DAO() const
{
    return m_dao ? m_dao : dtmDAO;
}

void TNovoPontoInteresse::CheckDesativado()
{
    // The end date is only shown while the point is marked as deactivated. Entrada still reads it
    // either way, and LerEntradaPonto ignores it when the box is unchecked.
    const bool v = CkBDesativado->isChecked();
    Label9->setVisible(v);
    cbDataFim->setVisible(v);
}

TEntradaPonto TNovoPontoInteresse::Entrada() const
{
    TEntradaPonto e;
    e.Codigo = EdCodigo->text();
    e.Nome = EdNome->text();
    e.Area = EdArea->text();
    e.Latitude = EdLat->text();
    e.Longitude = EdLong->text();
    e.Altitude = EdAlt->text();
    // With no selection the type is empty, which LerEntradaPonto turns into TTipoPonto(0).
    e.Tipo = cbTipo->currentIndex() >= 0 ? cbTipo->currentText() : QString();
    e.Inicio = cbData->date();
    e.Desativado = CkBDesativado->isChecked();
    e.Fim = cbDataFim->date();
    e.Previsto = CkBPrevisto->isChecked();
    return e;
}

bool TNovoPontoInteresse::BitBtn1Click()
{
    QString erro;
    // Parsed values are written straight into m_ponto. That is the new point during Incluir and
    // the caller's point during Alterar. On an error the dialog stays open so the input can be
    // fixed.
    if (!m_ponto || !LerEntradaPonto(Entrada(), *m_ponto, erro)) {
        if (Mensagem)
            Mensagem(mtError, erro.isEmpty() ? QStringLiteral("Nenhum ponto em edição") : erro);
        return false;
    }
    // Accepting ends exec, so Mostrar returns Accepted and Incluir or Alterar goes on to the
    // database.
    accept();
    return true;
}

bool TNovoPontoInteresse::Incluir()
{
    AtribuirSeparadorDecimal(QLatin1Char(','));
    // The point made by the last Incluir goes; a point given to Alterar
    // belongs to its caller and is never freed here.
    m_proprio = std::make_unique<TEstacaoDrenagem>();
    // m_ponto now points at the dialog's own point, which BitBtn1Click fills in when OK is
    // pressed.
    m_ponto = m_proprio.get();
    setWindowTitle(QStringLiteral("Novo Ponto de Interesse"));
    EdCodigo->clear();
    EdCodigo->setEnabled(true);
    for (QLineEdit* e : {EdNome, EdArea, EdLat, EdLong, EdAlt})
        e->clear();
    cbData->setDate(QDate::currentDate());
    CkBDesativado->setChecked(false);
    CkBPrevisto->setChecked(false);
    CheckDesativado();
    cbTipo->setCurrentIndex(0);
    // Cancelling, closing the window, or an empty Mostrar all return false before the database is
    // touched.
    if (!Mostrar || Mostrar() != QDialog::Accepted)
        return false;
    try {
        TdtmDAO* dao = DAO();
        // A false result from InserirPonto, like a missing DAO, is reported as an existing code,
        // using the Id read from the form.
        if (!dao || !dao->InserirPonto(*m_ponto)) {
            if (Mensagem)
                Mensagem(mtError, QStringLiteral("O ponto %1 não foi incluído: o código já existe.").arg(m_ponto->Id));
            return false;
        }
    } catch (const Exception& e) {
        if (Mensagem)
            Mensagem(mtError, e.Mensagem());
        return false;
    }
    return true;
}

bool TNovoPontoInteresse::Alterar(TEstacaoDrenagem* ponto)
{
    if (!ponto)
        return false;
    // From here on, OK writes the typed values into the caller's object. This happens even if
    // AlterarPonto later fails or throws.
    m_ponto = ponto;
    setWindowTitle(QStringLiteral("Alterar Ponto de Interesse"));
    EdCodigo->setText(QString::number(ponto->Id));
    // The code is shown but locked, so the Id read back by LerEntradaPonto is the one the point
    // already had.
    EdCodigo->setEnabled(false);
    EdNome->setText(ponto->Nome);
    EdArea->setText(FloatToStr(ponto->AreaDrenagem));
    EdLat->setText(FloatToStr(ponto->Latitude));
    EdLong->setText(FloatToStr(ponto->Longitude));
    EdAlt->setText(FloatToStr(ponto->Altitude));
    // A point without a start date is shown with today's date. Confirming will store that date.
    cbData->setDate(ponto->PeriodoEscalaInicio != 0.0 ? SerialToDate(ponto->PeriodoEscalaInicio)
                                                      : QDate::currentDate());
    if (ponto->PeriodoEscalaFim != 0.0) {
        CkBDesativado->setChecked(true);
        cbDataFim->setDate(SerialToDate(ponto->PeriodoEscalaFim));
    } else {
        CkBDesativado->setChecked(false);
    }
    CheckDesativado();
    CkBPrevisto->setChecked(ponto->Previsto == 1);
    // Any other type leaves the combo with no selection (-1). Confirming then stores
    // TTipoPonto(0).
    cbTipo->setCurrentIndex(ponto->Tipo == tpPosto ? 0 : ponto->Tipo == tpBarragem ? 1 : -1);
    if (!Mostrar || Mostrar() != QDialog::Accepted)
        return false;
    try {
        TdtmDAO* dao = DAO();
        // Returns false when there is no DAO or when AlterarPonto reports failure. No message is
        // shown for those cases, only for exceptions.
        return dao && dao->AlterarPonto(*m_ponto);
    } catch (const Exception& e) {
        if (Mensagem)
            Mensagem(mtError, e.Mensagem());
        return false;
    }
}

// ---------------------------------------------------------------------------
// Flow stations

TTelaEstacoesFluviometricas::TTelaEstacoesFluviometricas(QWidget* parent, TdtmDAO* dao)
    : QDialog(parent), m_dao(dao), m_lista(std::make_unique<TSeqList>())
{
    setObjectName(QStringLiteral("TelaEstacoesFluviometricas"));
    setWindowTitle(QStringLiteral("Estações Fluviométricas"));
    auto* layout = new QVBoxLayout(this);
    auto* intervalo = new QGroupBox(QStringLiteral("Intervalo"), this);
    auto* li = new QHBoxLayout(intervalo);
    cbxAnoInicio = new QComboBox(intervalo);
    cbxAnoInicio->setObjectName(QStringLiteral("cbxAnoInicio"));
    cbxAnoTermino = new QComboBox(intervalo);
    cbxAnoTermino->setObjectName(QStringLiteral("cbxAnoTermino"));
    // The years a flow series of the basin may hold.
    for (int a = 1931; a <= QDate::currentDate().year(); ++a) {
        cbxAnoInicio->addItem(QString::number(a));
        cbxAnoTermino->addItem(QString::number(a));
    }
    // The end year defaults to the last entry, which is the current year, while the start year
    // defaults to 1931.
    cbxAnoTermino->setCurrentIndex(cbxAnoTermino->count() - 1);
    btnAtualizar = Botao(QStringLiteral("Atualizar"), "btnAtualizar", intervalo);
    btnAtualizar->setDefault(true);
    li->addWidget(new QLabel(QStringLiteral("Inicio"), intervalo));
    li->addWidget(cbxAnoInicio);
    li->addWidget(new QLabel(QStringLiteral("Término"), intervalo));
    li->addWidget(cbxAnoTermino);
    li->addWidget(btnAtualizar);
    layout->addWidget(intervalo);
    StringGrid1 = new QTableWidget(1, 13, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    layout->addWidget(StringGrid1);
    auto* botoes = new QHBoxLayout;
    btnEstimar = Botao(QStringLiteral("Preencher"), "btnEstimar", this);
    btnPersistir = Botao(QStringLiteral("&Persistir"), "btnPersistir", this);
    BitBtn1 = Botao(QStringLiteral("Fechar"), "BitBtn1", this);
    botoes->addWidget(btnEstimar);
    botoes->addStretch();
    botoes->addWidget(btnPersistir);
    botoes->addWidget(BitBtn1);
    layout->addLayout(botoes);
    // Exceptions from loading are caught here and shown in a message box, so a failed query does
    // not escape the click handler.
    connect(btnAtualizar, &QPushButton::clicked, this, [this] {
        try {
            btnAtualizarClick();
        } catch (const Exception& e) {
            MessageDlg(e.Mensagem(), mtError, mbOK, 0);
        }
    });
    connect(btnEstimar, &QPushButton::clicked, this, [this] { btnEstimarClick(); });
    // Storing is left to the gap-filling window: this button only closes.
    connect(btnPersistir, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 500);
}

TTelaEstacoesFluviometricas::~TTelaEstacoesFluviometricas() = default;

TdtmDAO* TTelaEstacoesFluviometricas::DAO() const
{
    return m_dao ? m_dao : dtmDAO;
}

void TTelaEstacoesFluviometricas::btnAtualizarClick()
{
    // The wait cursor lasts for the scope of this method and covers both loading and filling the
    // grid.
    TCursorEspera espera;
    // The chosen years are stored because PreencherGrade uses them to lay out its columns,
    // including after btnEstimarClick.
    m_anoInicio = cbxAnoInicio->currentText().toInt();
    m_anoFim = cbxAnoTermino->currentText().toInt();
    // The old series are dropped even when there is no DAO, in which case the grid is left with
    // titles only.
    m_lista->Limpar();
    if (TdtmDAO* dao = DAO())
        dao->CarregarVazoesPeriodo(*m_lista, m_anoInicio, m_anoFim);
    PreencherGrade();
}

void TTelaEstacoesFluviometricas::btnEstimarClick()
{
    // The estimation window works on m_lista in place. If the global window does not exist, the
    // grid is only redrawn.
    if (frmCFGEstimativas)
        frmCFGEstimativas->Executar(m_lista.get());
    PreencherGrade();
}

void TTelaEstacoesFluviometricas::PreencherGrade()
{
    // clear also removes the previous titles. The column count is reset to 13 and then grows below
    // for multi-year ranges.
    StringGrid1->clear();
    StringGrid1->setColumnCount(13);
    StringGrid1->setRowCount(m_lista->Count() + 1);
    // With the start year after the end year, or before any load when both are 0, rows are created
    // but left blank.
    if (m_anoFim < m_anoInicio || m_anoInicio <= 0)
        return;
    const TFormatSettings& fs = FormatSettings();
    for (int y = m_anoInicio; y <= m_anoFim; ++y)
        for (int m = 1; m <= 12; ++m) {
            // Column 0 is left free for the row's own label. With a start year of 2000, January
            // 2000 is column 1, December 2000 is 12 and January 2001 is 13.
            const int coluna = m + 12 * (y - m_anoInicio);
            if (coluna >= StringGrid1->columnCount())
                StringGrid1->setColumnCount(coluna + 1);
            // Uses the short month name from the format settings and falls back to the month
            // number if that list has no entry.
            const QString mes = fs.ShortMonthNames.value(m - 1, QString::number(m));
            Celula(StringGrid1, 0, coluna, mes + QStringLiteral(" - ") + QString::number(y));
        }
    // Every row runs from January of the first year, under the headings: a
    // station whose first value is in March shows it under March.
    const TDateTime inicio = DateToSerial(QDate(m_anoInicio, 1, 1));
    // The range ends on the first day of December of the last year, the same day-1 convention as
    // the start.
    const TDateTime fim = DateToSerial(QDate(m_anoFim, 12, 1));
    for (int i = 0; i < m_lista->Count(); ++i) {
        TSequencia* s = m_lista->ObterItem(i);
        s->PreencherLinhaGrade(StringGrid1, i + 1, inicio, fim);
        // Colour by origin, as the mean-flow window shows them.
        for (int k = 0; k < s->Quantidade(); ++k) {
            const TCelula* c = s->ObterCelula(k);
            // Values before January of the first year have no column and are skipped.
            if (c->Data < inicio)
                continue;
            // The column comes from the months counted from the start. A value past the last
            // column finds no item and is left uncoloured.
            QTableWidgetItem* item = StringGrid1->item(i + 1, ContarMeses(inicio, c->Data));
            if (item)
                item->setForeground(CorParaQColor(CorDaOrigem(c->Origem)));
        }
    }
    if (m_lista->Count() > 0)
        StringGrid1->setVerticalHeaderItem(0, nullptr);
}

// ---------------------------------------------------------------------------
// Locate a point

TLocalizarTrecho::TLocalizarTrecho(QWidget* parent) : QDialog(parent)
{
    AtribuirSeparadorDecimal(QLatin1Char(','));
    setObjectName(QStringLiteral("LocalizarTrecho"));
    setWindowTitle(QStringLiteral("Localizar Ponto de Interesse"));
    Mensagem = MensagemPadrao(this);
    // The marker is owned here by unique_ptr. Map layers only hold a raw pointer to it, which is
    // why RetirarMarcador must run before it is freed.
    m_marcador = std::make_unique<TGISPonto>();
    m_marcador->Forma = TForma(1);
    m_marcador->TamanhoNaTela(TPoint{8, 8});
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edLat = Edit("edLat", this);
    EdLong = Edit("EdLong", this);
    form->addRow(QStringLiteral("Latitude"), edLat);
    form->addRow(QStringLiteral("Longitude"), EdLong);
    layout->addLayout(form);
    auto* botoes = new QHBoxLayout;
    btnOk = Botao(QStringLiteral("OK"), "btnOk", this);
    btnOk->setDefault(true);
    btnOk->setEnabled(false);
    btnCancelar = Botao(QStringLiteral("Cancelar"), "btnCancelar", this);
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    // Either edit changes whether OK is enabled. Only emptiness is checked here, and the values
    // are validated when OK is pressed.
    connect(edLat, &QLineEdit::textChanged, this, [this] { EdChange(); });
    connect(EdLong, &QLineEdit::textChanged, this, [this] { EdChange(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TLocalizarTrecho::~TLocalizarTrecho()
{
    // The layers hold a raw pointer to the marker, which unique_ptr frees right after this
    // destructor runs. Taking it out first keeps no layer pointing at freed memory.
    RetirarMarcador();
}

void TLocalizarTrecho::AtribuirGis(TGis* gis)
{
    // The marker is taken off the old map before the pointer changes. Once m_gis holds the new
    // map, it can no longer be reached.
    if (gis != m_gis)
        RetirarMarcador();
    m_gis = gis;
}

void TLocalizarTrecho::EdChange()
{
    btnOk->setEnabled(!edLat->text().isEmpty() && !EdLong->text().isEmpty());
}

void TLocalizarTrecho::RetirarMarcador()
{
    // Without a map there is no layer to clean. Also, m_marcador is created in the constructor, so
    // the second test only guards a null marker.
    if (!m_gis || !m_marcador)
        return;
    // The marker belongs to this dialog: it leaves every layer unfreed.
    m_gis->EsquecerObjetoSelecionado(m_marcador.get());
    // Extract removes without freeing. The loop repeats until it finds no more copies, so a marker
    // inserted more than once leaves completely.
    for (TGISCamada* c : m_gis->Camadas())
        while (c->Objetos.Extract(m_marcador.get()))
            ;
}

bool TLocalizarTrecho::btnOkClick()
{
    if (!m_gis)
        return false;
    TGISPosicao posicao{};
    QString erro;
    if (!LerPosicaoDigitada(edLat->text(), EdLong->text(), posicao, erro)) {
        if (Mensagem)
            Mensagem(mtError, erro);
        return false;
    }
    // Any marker from an earlier search is removed before the new one is placed, so only one point
    // is ever marked.
    RetirarMarcador();
    // Centres the view on the position and keeps the current zoom.
    m_gis->Visao(posicao, m_gis->Projecao()->Zoom());
    // Computed after the view has moved, so the screen point matches the new centring that the hit
    // test and arrow use.
    const TPoint tela = m_gis->Projecao()->MundoParaTela(posicao);
    // The hit test may find nothing. In that case the selection is cleared and the marker is not
    // placed in any layer.
    TGISObjeto* objeto = m_gis->ObterObjeto(tela);
    m_gis->SelecionarObjeto(objeto);
    // The arrow marks the located point, whatever object is selected (a
    // reach read from a shapefile keeps (0, 0) as its position).
    m_gis->ApontarSeta(posicao);
    if (TSeta* seta = m_gis->Seta()) {
        seta->AtribuirVisivel(true);
        seta->Mover(tela);
    }
    m_marcador->AtribuirPosicao(posicao);
    m_marcador->AtribuirCor(0x000000);
    // The marker joins the layer of the object found, at index 0 of its object list.
    if (objeto)
        if (TGISCamada* camada = m_gis->Camadas().ObterCamadaPeloObjeto(objeto))
            camada->Objetos.Insert(0, m_marcador.get());
    m_gis->Desenhar();
    return true;
}

void TLocalizarTrecho::FormClose()
{
    RetirarMarcador();
    if (m_gis) {
        // Clears where the arrow points and hides it, undoing what btnOkClick set up.
        m_gis->ApontarSeta(std::nullopt);
        if (m_gis->Seta())
            m_gis->Seta()->AtribuirVisivel(false);
        // The arrow and the marker are drawn in the map's picture: it is
        // drawn again so that both leave the screen with the window.
        m_gis->Desenhar();
    }
}

// Accept, reject, Esc and closing the window all pass through done, so the marker and arrow are
// always removed before the dialog ends.
void TLocalizarTrecho::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// ---------------------------------------------------------------------------
// Regional equations of a point

TfrmEquacoes::TfrmEquacoes(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    setObjectName(QStringLiteral("frmEquacoes"));
    setWindowTitle(QStringLiteral("Equações de Regionalização"));
    Mensagem = MensagemPadrao(this);
    // Each showing first reloads the equations and refreshes the area, so changes made in the
    // register appear the next time the window opens.
    Mostrar = [this] {
        FormActivate();
        return exec();
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Área de Drenagem à montante do ponto selecionado (Km<sup>2</sup>) : "), this));
    edArea = Edit("edArea", this);
    edArea->setReadOnly(true);
    layout->addWidget(edArea);
    layout->addWidget(new QLabel(QStringLiteral("Equações do tipo Q = aA<sup>b</sup>"), this));
    StringGrid1 = GradeSomenteLeitura(2, 2, this);
    layout->addWidget(StringGrid1);
    BitBtn1 = Botao(QStringLiteral("Fechar"), "BitBtn1", this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    layout->addLayout(botoes);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 200);
}

TdtmDAO* TfrmEquacoes::DAO() const
{
    return m_dao ? m_dao : dtmDAO;
}

void TfrmEquacoes::VerificarArea(const TPoint& ponto, std::optional<double> area)
{
    // An empty area means the point is not on the drainage network. Only a message is shown, and
    // the stored area and point are not touched.
    if (!area) {
        if (Mensagem)
            Mensagem(mtInformation, QStringLiteral("Ponto localizado fora da hidrografia"));
        return;
    }
    // The area is stored even when it is out of range, but the point and the dialog are only
    // updated once it passes the range check.
    m_area = *area;
    if (VerificarFaixaArea(m_area) != TFaixaArea::Dentro) {
        if (Mensagem)
            Mensagem(mtInformation, MensagemFaixaArea(m_area));
        return;
    }
    // Only points whose area is inside the equations' range get this far before the window is
    // shown.
    m_ponto = ponto;
    if (Mostrar)
        Mostrar();
}

void TfrmEquacoes::FormActivate()
{
    m_equacoes.clear();
    if (TdtmDAO* dao = DAO())
        dao->ListarVazaoCaracteristica(m_equacoes);
    edArea->setText(FloatToStrF(m_area, TFloatFormat::ffFixed, 10, 2));
    PreencherGrade();
}

void TfrmEquacoes::PreencherGrade()
{
    // The DAO returns one flat list, with each equation taking four entries in a row. Entries 1
    // and 2 of each group are the a and b used for the flow.
    const int n = int(m_equacoes.size());
    StringGrid1->clearContents();
    // Column 0 holds the row titles and each equation takes one column. For example, 8 entries
    // give two equations and 3 columns.
    StringGrid1->setColumnCount(n / 4 + 1);
    StringGrid1->setRowCount(2);
    Celula(StringGrid1, 0, 0, QStringLiteral("Nome"));
    Celula(StringGrid1, 1, 0, QStringLiteral("Vazão (m3/s)"));
    // Stops at the last complete group of four, so a shorter remainder at the end is not shown.
    for (int k = 0; 4 * k + 3 < n; ++k) {
        Celula(StringGrid1, 0, k + 1, m_equacoes[4 * k]);
        Celula(StringGrid1, 1, k + 1, TextoVazaoCaracteristica(m_equacoes[4 * k + 1], m_equacoes[4 * k + 2], m_area));
    }
}

// ---------------------------------------------------------------------------
// Equation register

TfrmCadastroEquacoes::TfrmCadastroEquacoes(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    setObjectName(QStringLiteral("frmCadastroEquacoes"));
    setWindowTitle(QStringLiteral("Cadastro de Equações de Regionalização"));
    Mensagem = MensagemPadrao(this);
    auto* layout = new QVBoxLayout(this);
    auto* texto = new QLabel(QStringLiteral("Equações para cálculo das vazões características em locais com área de "
                                            "drenagem de 25 a 597 km<sup>2</sup>. Equações do tipo Q = aA<sup>b</sup>"),
                             this);
    texto->setWordWrap(true);
    layout->addWidget(texto);
    auto* form = new QFormLayout;
    edNome = Edit("edNome", this);
    // The equation name cannot be edited. Each row is saved under the name it was loaded with.
    edNome->setReadOnly(true);
    edA = Edit("edA", this);
    edB = Edit("edB", this);
    edAnos = Edit("edAnos", this);
    edAnos->setText(QStringLiteral("0"));
    form->addRow(QStringLiteral("Vazão:"), edNome);
    form->addRow(QStringLiteral("a:"), edA);
    form->addRow(QStringLiteral("b:"), edB);
    form->addRow(new QLabel(QStringLiteral("R<sup>2</sup> :"), this), edAnos);
    layout->addLayout(form);
    btnAlterar = Botao(QStringLiteral("Alterar"), "btnAlterar", this);
    layout->addWidget(btnAlterar, 0, Qt::AlignRight);
    StringGrid1 = GradeSomenteLeitura(1, 4, this);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    const int larguras[] = {187, 94, 96, 95};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(c, larguras[c]);
    layout->addWidget(StringGrid1);
    auto* botoes = new QHBoxLayout;
    BitBtn1 = Botao(QStringLiteral("OK"), "BitBtn1", this);
    BitBtn2 = Botao(QStringLiteral("Cancelar"), "BitBtn2", this);
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    layout->addLayout(botoes);
    connect(btnAlterar, &QPushButton::clicked, this, [this] { btnAlterarClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (BitBtn1Click())
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Moving the selection copies that row into the edit boxes. Only the new row is used, and the
    // title row 0 is copied too.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int linha, int, int, int) { StringGrid1SelectCell(linha); });
    resize(520, 360);
}

TdtmDAO* TfrmCadastroEquacoes::DAO() const
{
    return m_dao ? m_dao : dtmDAO;
}

void TfrmCadastroEquacoes::FormActivate()
{
    QStringList lista;
    if (TdtmDAO* dao = DAO())
        dao->ListarVazaoCaracteristica(lista);
    const int n = int(lista.size());
    // Blocks currentCellChanged while the grid is rebuilt, so the edit boxes are not filled from
    // half-written rows. They are filled once, explicitly, at the end.
    const QSignalBlocker bloqueio(StringGrid1);
    StringGrid1->clearContents();
    StringGrid1->setRowCount(n / 4 + 1);
    const QStringList titulos = {"Vazão", "a", "b", "R2"};
    for (int c = 0; c < 4; ++c)
        Celula(StringGrid1, 0, c, titulos[c]);
    // Same grouping of four as in TfrmEquacoes, in the order name, a, b, R2. An incomplete last
    // group is left out.
    for (int r = 1; r <= n / 4; ++r)
        for (int c = 0; c < 4; ++c)
            Celula(StringGrid1, r, c, lista[4 * (r - 1) + c]);
    // Selects the first equation when the grid has any and no data row is current. This runs while
    // signals are blocked, so the call below does the copying.
    if (StringGrid1->rowCount() > 1 && StringGrid1->currentRow() < 1)
        StringGrid1->setCurrentCell(1, 0);
    StringGrid1SelectCell(StringGrid1->currentRow());
}

void TfrmCadastroEquacoes::StringGrid1SelectCell(int linha)
{
    if (linha < 0 || linha >= StringGrid1->rowCount())
        return;
    edNome->setText(TextoCelula(StringGrid1, linha, 0));
    edA->setText(TextoCelula(StringGrid1, linha, 1));
    edB->setText(TextoCelula(StringGrid1, linha, 2));
    edAnos->setText(TextoCelula(StringGrid1, linha, 3));
}

void TfrmCadastroEquacoes::btnAlterarClick()
{
    // Edits only the grid row and never the title row. Nothing reaches the database until OK.
    const int r = StringGrid1->currentRow();
    if (r < 1)
        return;
    Celula(StringGrid1, r, 0, edNome->text());
    Celula(StringGrid1, r, 1, edA->text());
    Celula(StringGrid1, r, 2, edB->text());
    Celula(StringGrid1, r, 3, edAnos->text());
}

bool TfrmCadastroEquacoes::BitBtn1Click()
{
    struct Linha {
        QString nome, a, b, r2;
    };
    std::vector<Linha> linhas;
    for (int r = 1; r < StringGrid1->rowCount(); ++r) {
        // Commas become points before checking and saving, so "0,35" is stored as "0.35". The name
        // is kept as it is.
        Linha l{TextoCelula(StringGrid1, r, 0), TextoCelula(StringGrid1, r, 1).replace(',', '.'),
                TextoCelula(StringGrid1, r, 2).replace(',', '.'), TextoCelula(StringGrid1, r, 3).replace(',', '.')};
        for (const QString* t : {&l.a, &l.b, &l.r2}) {
            double v = 0.0;
            // Every row is checked before anything is written. The first bad value, with its
            // equation name, stops the save and keeps the dialog open.
            if (!TryStrToFloatPonto(t->trimmed(), v) || !std::isfinite(v)) {
                if (Mensagem)
                    Mensagem(mtError, QStringLiteral("A equação %1 tem um valor inválido: '%2'").arg(l.nome, *t));
                return false;
            }
        }
        linhas.push_back(l);
    }
    try {
        TdtmDAO* dao = DAO();
        if (!dao)
            return false;
        // All rows are written inside one transaction, and Confirmar is reached only after every
        // update has run without throwing.
        TTransacao transacao(dao->Conexao());
        for (const Linha& l : linhas)
            dao->AlterarVazaoCaracteristica(l.nome, l.a, l.b, l.r2);
        // Returning true makes the OK handler accept the dialog. Any exception above is shown and
        // returns false, so the dialog stays open.
        transacao.Confirmar();
    } catch (const Exception& e) {
        if (Mensagem)
            Mensagem(mtError, e.Mensagem());
        return false;
    }
    return true;
}

void TfrmEquacoes::VerificarPonto(const TPoint& ponto, TMontante* montante)
{
    // Without an upstream object the point is handled as outside the drainage network. Otherwise
    // the check goes by that object's drainage area.
    if (!montante) {
        VerificarArea(ponto, std::nullopt);
        return;
    }
    VerificarArea(ponto, montante->AreaDrenagem);
}
