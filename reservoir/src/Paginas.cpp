/*
 * Builds the wizard's input pages for each plant and checks what they hold before handing it to
 * the plant. The first page takes reservoir volumes, curve coefficients and monthly evaporation.
 * It imports and saves them through the plant database, and on Next it validates the fields and
 * passes the numbers to CUsina::DefinirDados. The second page builds a year-by-month flow grid for
 * a period and fills it from the database. On Next it reads the series, runs the simulation and
 * writes the HTML report when no page follows. A refused field travels as ECampoRecusado with a
 * callback that focuses it, and COstrelPs activates each page as it becomes current.
 */
#include "ostrel/Paginas.h"

#include "ostrel/BancoUsinas.h"
#include "ostrel/Mensagens.h"
#include "ostrel/Relatorio.h"
#include "ostrel/Topologia.h"

#include <merrowin/Excecoes.h>
#include <merrowin/Numeros.h>

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shows the wait cursor for its lifetime. The destructor restores it even when the guarded call
// throws. Copying is deleted so the override is pushed and popped once.
class TCursorDeEspera {
public:
    TCursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorDeEspera() { QApplication::restoreOverrideCursor(); }
    TCursorDeEspera(const TCursorDeEspera&) = delete;
    TCursorDeEspera& operator=(const TCursorDeEspera&) = delete;
};

// A cell of a grid with one fixed row and one fixed column: the fixed cells
// hold labels and cannot be edited.
void DefinirCelula(QTableWidget* grade, int linha, int coluna, const QString& texto)
{
    QTableWidgetItem* it = grade->item(linha, coluna);
    if (!it) {
        it = new QTableWidgetItem;
        // Flags are set only when the item is created, so rewriting a label cell keeps it
        // read-only. ItemIsEnabled alone leaves out ItemIsEditable and ItemIsSelectable.
        if (linha == 0 || coluna == 0) {
            it->setFlags(Qt::ItemIsEnabled);
            it->setBackground(grade->palette().button());
        }
        grade->setItem(linha, coluna, it);
    }
    it->setText(texto);
}

// Gives every cell an item up front, so row 0 and column 0 become read-only labels and item()
// finds an item anywhere inside the starting size.
QTableWidget* NovaGrade(QWidget* pai, int linhas, int colunas)
{
    auto* g = new QTableWidget(linhas, colunas, pai);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < linhas; ++r)
        for (int c = 0; c < colunas; ++c)
            DefinirCelula(g, r, c, QString());
    return g;
}

// Only rows beyond the old count get fresh items. When shrinking, the loop does nothing and the
// kept rows keep their text.
void MudarLinhas(QTableWidget* g, int linhas)
{
    const int antes = g->rowCount();
    g->setRowCount(linhas);
    for (int r = antes; r < linhas; ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            DefinirCelula(g, r, c, QString());
}

// A grid as tall as its rows, without scrolling.
void AjustarAltura(QTableWidget* g)
{
    // Example: a 2-pixel frame and three 30-pixel rows give 4 + 90 = 94, fixed at 96. A hidden
    // horizontal scroll bar adds nothing.
    int altura = 2 * g->frameWidth();
    for (int r = 0; r < g->rowCount(); ++r)
        altura += g->rowHeight(r);
    if (g->horizontalScrollBar()->isVisible())
        altura += g->horizontalScrollBar()->sizeHint().height();
    g->setFixedHeight(altura + 2);
}

QLineEdit* NovoCampo(QWidget* pai, const QString& texto)
{
    auto* e = new QLineEdit(texto, pai);
    return e;
}

void TrocarVirgulas(QLineEdit* e)
{
    e->setText(TrocarVirgulaPorPonto(e->text()));
}

// What a typed number may be.
enum class TFaixa { Qualquer, NaoNegativo, Percentual };

// A typed number (comma or point; an empty text is 0), or ECampoRecusado
// naming the field `rotulo` and the text.
double LerNumero(const QString& texto, const QString& rotulo, TFaixa faixa, const std::function<void()>& focar)
{
    // A blank or whitespace-only text skips the range checks, so an empty field is never refused.
    if (texto.trimmed().isEmpty())
        return 0.0;
    double v;
    if (!TryStrToFloatLivre(texto, v))
        throw ECampoRecusado(QStringLiteral("%1: \"%2\" não é um número.").arg(rotulo, texto), focar);
    // Ranges are inclusive: 0 passes NaoNegativo, 0 and 100 pass Percentual, and -0.5 or 100.1
    // throw.
    if (faixa == TFaixa::NaoNegativo && v < 0)
        throw ECampoRecusado(QStringLiteral("%1: \"%2\" não pode ser negativo.").arg(rotulo, texto), focar);
    if (faixa == TFaixa::Percentual && (v < 0 || v > 100))
        throw ECampoRecusado(QStringLiteral("%1: \"%2\" deve estar entre 0 e 100.").arg(rotulo, texto), focar);
    return v;
}

std::function<void()> FocarCampo(QLineEdit* e)
{
    // The lambda keeps the raw pointer, so it must run while the field exists; Recusado calls it
    // right after the message.
    return [e] {
        e->setFocus();
        e->selectAll();
    };
}

std::function<void()> FocarCelula(QTableWidget* g, int linha, int coluna)
{
    // Makes the refused cell current before focusing the grid, so the cursor lands on it.
    return [g, linha, coluna] {
        g->setCurrentCell(linha, coluna);
        g->setFocus();
    };
}

double LerCampo(QLineEdit* e, const QString& rotulo, TFaixa faixa = TFaixa::Qualquer)
{
    return LerNumero(e->text(), rotulo, faixa, FocarCampo(e));
}

double LerCelula(QTableWidget* g, int linha, int coluna, const QString& rotulo, TFaixa faixa = TFaixa::Qualquer)
{
    return LerNumero(TextoCelula(g, linha, coluna), rotulo, faixa, FocarCelula(g, linha, coluna));
}

// Shows the refusal and puts the focus on the field.
bool Recusado(QWidget* pagina, const ECampoRecusado& e)
{
    MostrarMensagem(pagina, e.Mensagem());
    if (e.Focar)
        e.Focar();
    // Always false, so validatePage can return this result directly to keep the wizard on the
    // page.
    return false;
}

}  // namespace

QString TextoCelula(const QTableWidget* grade, int linha, int coluna)
{
    // Coordinates outside the grid, or a cell with no item, read as an empty string, which
    // LerNumero takes as 0.
    if (linha < 0 || coluna < 0 || linha >= grade->rowCount() || coluna >= grade->columnCount())
        return QString();
    const QTableWidgetItem* it = grade->item(linha, coluna);
    return it ? it->text() : QString();
}

double NumeroDigitado(const QString& texto)
{
    double v;
    // Lenient read used once validation has passed: text that does not parse gives 0 instead of an
    // error.
    return TryStrToFloatLivre(TrocarVirgulaPorPonto(texto), v) ? v : 0.0;
}

// ---------------------------------------------------------------- page 1

CDados1Page::CDados1Page(COstrelPs* ps, CUsina* usina)
    : m_ps(ps)
    , m_usina(usina)
{
    setTitle(QStringLiteral("Entrada de dados"));
    const QString zero = QStringLiteral("0");
    // Fields that start empty (coordinates, unavailability rate, levels, VMO) stay empty until an
    // import fills them. An empty field later reads as 0, or is skipped by the checks that test
    // for emptiness.
    Rio = NovoCampo(this, zero);
    Lat = NovoCampo(this, QString());
    Longitude = NovoCampo(this, QString());
    Nome = NovoCampo(this, usina ? usina->NomeUsina : QString());
    PotenciaInstalada = NovoCampo(this, zero);
    QuedaReferencia = NovoCampo(this, zero);
    VolumeTotal = NovoCampo(this, zero);
    VolumeMorto = NovoCampo(this, zero);
    PerdaHidraulica = NovoCampo(this, zero);
    Rendimento = NovoCampo(this, zero);
    VolumeUtilEngolimentoMaximo = NovoCampo(this, zero);
    EngolimentoMaximo = NovoCampo(this, zero);
    TaxaIndisponibilidade = NovoCampo(this, QString());
    NivelMinimo = NovoCampo(this, QString());
    NivelMaximo = NovoCampo(this, QString());
    VMO = NovoCampo(this, QString());
    VolumeUtil = NovoCampo(this, zero);
    // Read-only because AtualizarVolumeUtil writes total minus dead volume here.
    VolumeUtil->setReadOnly(true);
    DoisPeriodos = new QRadioButton(QStringLiteral("Dois períodos (1931-1960 e 1961-1990)"), this);
    UmPeriodo = new QRadioButton(QStringLiteral("Um período (1931-1990)"), this);
    Importar = new QPushButton(QStringLiteral("Importar"), this);
    Salvar = new QPushButton(QStringLiteral("Salvar"), this);

    // Header row with A0..A4 over columns 1 to 5 and a label column 0; rows 1 and 2 hold the
    // volume-level and level-area coefficients.
    Curvas = NovaGrade(this, 3, 6);
    Curvas->setColumnWidth(0, 80);
    for (int j = 1; j <= 5; ++j)
        Curvas->setColumnWidth(j, 110);
    DefinirCelula(Curvas, 1, 0, QString::fromUtf8(CurvaVolumeNivel));
    DefinirCelula(Curvas, 2, 0, QString::fromUtf8(CurvaNivelArea));
    for (int j = 1; j <= 5; ++j)
        DefinirCelula(Curvas, 0, j, QStringLiteral("A%1").arg(j - 1));
    Curvas->resizeColumnToContents(0);
    AjustarAltura(Curvas);

    // Month names across row 0 and one row of monthly evaporation. EscolherPeriodoEvaporacao
    // relabels row 1.
    Evaporacoes = NovaGrade(this, 2, 13);
    Evaporacoes->setColumnWidth(0, 150);
    for (int m = 1; m <= 12; ++m)
        DefinirCelula(Evaporacoes, 0, m, NomeDoMes(m));
    DefinirCelula(Evaporacoes, 1, 0, QStringLiteral("mm/mês"));
    for (int m = 1; m <= 12; ++m)
        Evaporacoes->setColumnWidth(m, 58);
    AjustarAltura(Evaporacoes);

    // Shown controls.
    auto* dados = new QFormLayout;
    dados->addRow(QStringLiteral("Reservatório:"), Nome);
    dados->addRow(QStringLiteral("Volume total:"), VolumeTotal);
    dados->addRow(QStringLiteral("Volume morto:"), VolumeMorto);
    dados->addRow(QStringLiteral("Volume útil:"), VolumeUtil);
    auto* grupoCurvas = new QGroupBox(QStringLiteral("Curvas características"), this);
    (new QVBoxLayout(grupoCurvas))->addWidget(Curvas);
    auto* grupoEvaporacao = new QGroupBox(QStringLiteral("Evaporação"), this);
    (new QVBoxLayout(grupoEvaporacao))->addWidget(Evaporacoes);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Importar);
    botoes->addWidget(Salvar);

    // Controls that exist, filled by the database import, and are not shown.
    auto* grupoCoordenadas = new QGroupBox(QStringLiteral("Coordenadas"), this);
    auto* coordenadas = new QFormLayout(grupoCoordenadas);
    coordenadas->addRow(QStringLiteral("Rio:"), Rio);
    coordenadas->addRow(QStringLiteral("Latitude:"), Lat);
    coordenadas->addRow(QStringLiteral("Longitude:"), Longitude);
    grupoCoordenadas->hide();
    // Hidden, but still children of the page, so ValidarDados and validatePage read and check them
    // like the shown fields.
    auto* ocultos = new QWidget(this);
    auto* formOcultos = new QFormLayout(ocultos);
    formOcultos->addRow(QStringLiteral("Potência instalada:"), PotenciaInstalada);
    formOcultos->addRow(QStringLiteral("Queda de referência:"), QuedaReferencia);
    formOcultos->addRow(QStringLiteral("Perda hidráulica:"), PerdaHidraulica);
    formOcultos->addRow(QStringLiteral("Rendimento:"), Rendimento);
    formOcultos->addRow(QStringLiteral("Volume útil p/ operação c/ engolimento máximo:"), VolumeUtilEngolimentoMaximo);
    formOcultos->addRow(QStringLiteral("Engolimento Máximo:"), EngolimentoMaximo);
    formOcultos->addRow(QStringLiteral("Taxa de Indisponibilidade:"), TaxaIndisponibilidade);
    formOcultos->addRow(QStringLiteral("Nível mínimo:"), NivelMinimo);
    formOcultos->addRow(QStringLiteral("Nível máximo:"), NivelMaximo);
    formOcultos->addRow(QStringLiteral("VMO:"), VMO);
    formOcultos->addRow(new QLabel(QStringLiteral("Periodo de evaporação:"), ocultos));
    formOcultos->addRow(DoisPeriodos);
    formOcultos->addRow(UmPeriodo);
    ocultos->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dados);
    layout->addWidget(grupoCurvas);
    layout->addWidget(grupoEvaporacao);
    layout->addLayout(botoes);
    layout->addWidget(grupoCoordenadas);
    layout->addWidget(ocultos);

    // editingFinished fires on Enter or on losing focus, so the useful volume follows either
    // volume field.
    connect(VolumeTotal, &QLineEdit::editingFinished, this, &CDados1Page::AtualizarVolumeUtil);
    connect(VolumeMorto, &QLineEdit::editingFinished, this, &CDados1Page::AtualizarVolumeUtil);
    // Import and save both use the fixed database file ArquivoBancoUsinas; only flows can come
    // from another file.
    connect(Importar, &QPushButton::clicked, this,
            [this] { ImportarDados(QString::fromLatin1(ArquivoBancoUsinas)); });
    connect(Salvar, &QPushButton::clicked, this, [this] { SalvarDados(QString::fromLatin1(ArquivoBancoUsinas)); });
    connect(DoisPeriodos, &QRadioButton::clicked, this, [this] { EscolherPeriodoEvaporacao(2); });
    connect(UmPeriodo, &QRadioButton::clicked, this, [this] { EscolherPeriodoEvaporacao(1); });
}

void CDados1Page::EscolherPeriodoEvaporacao(int periodo)
{
    // Resets the grid to two rows and relabels row 1. In validatePage, PeriodoEvaporacao decides
    // whether the second monthly series comes from row 2 or copies row 1.
    Evaporacoes->setRowCount(2);
    DefinirCelula(Evaporacoes, 1, 0,
                  periodo == 2 ? QStringLiteral("mm/mes 1931-1960") : QStringLiteral("mm/mes 1931-1990"));
    PeriodoEvaporacao = periodo;
}

void CDados1Page::AtualizarVolumeUtil()
{
    TrocarVirgulas(VolumeTotal);
    TrocarVirgulas(VolumeMorto);
    // A volume that is not a number shows no useful volume (Next names it).
    double total = 0, morto = 0;
    // Example: total 500 and dead 120 give 380. An empty dead volume counts as 0, giving 500.
    // "abc" in either field leaves VolumeUtil empty and VolumeUtilValor 0.
    const bool lidos = (VolumeTotal->text().trimmed().isEmpty() || TryStrToFloatLivre(VolumeTotal->text(), total)) &&
                       (VolumeMorto->text().trimmed().isEmpty() || TryStrToFloatLivre(VolumeMorto->text(), morto));
    VolumeUtilValor = lidos ? total - morto : 0.0;
    VolumeUtil->setText(lidos ? FloatToStrPonto(VolumeUtilValor) : QString());
}

std::array<CDados1Page::TCampoColuna, 3> CDados1Page::CamposTexto() const
{
    // Pairs each field with its database column. ImportarDados and SalvarDados walk these lists,
    // so a field added here is loaded and also stored.
    return {{{Rio, "Rio"}, {Lat, "Lat"}, {Longitude, "Longitude"}}};
}

std::array<CDados1Page::TCampoColuna, 9> CDados1Page::CamposNumericos() const
{
    // Column names go to the database exactly as written, so spellings such as QuedadeReferencia
    // must stay as they are.
    return {{{VMO, "VMO"},
             {PotenciaInstalada, "PotenciaInstalada"},
             {QuedaReferencia, "QuedadeReferencia"},
             {VolumeTotal, "VolumeTotal"},
             {VolumeMorto, "VolumeMorto"},
             {VolumeUtilEngolimentoMaximo, "VolumeUtilEngolimentoMaximo"},
             {PerdaHidraulica, "PerdaHidraulica"},
             {Rendimento, "Rendimento"},
             {EngolimentoMaximo, "EngolimentoMaximo"}}};
}

std::array<CDados1Page::TCampoColuna, 2> CDados1Page::CamposNiveis() const
{
    // Levels are only read on import; SalvarDados does not write these columns.
    return {{{NivelMinimo, "MinimoNivelDeAguaReservatorio"}, {NivelMaximo, "MaximoNivelDeAguaReservatorio"}}};
}

void CDados1Page::ImportarDados(const QString& arquivo)
{
    QHash<QString, QString> c;
    try {
        TBancoUsinas banco(arquivo);
        // The plant is looked up by the name typed in Nome. When it is missing, or the query
        // throws, every field keeps what it held.
        if (!banco.LerUsina(Nome->text(), c)) {
            MostrarMensagem(this, QStringLiteral("Aproveitamento ainda não cadastrado. É preciso informar os dados."));
            return;
        }
    } catch (const Exception& e) {
        MostrarMensagem(this, QStringLiteral("Erro ao processar a consulta: ") + e.Mensagem());
        return;
    }
    // A column the record lacks gives an empty QHash value, so absent data clears the field
    // instead of keeping an old value.
    for (const auto& [campo, coluna] : CamposTexto())
        campo->setText(c.value(QString::fromLatin1(coluna)));
    for (const auto& [campo, coluna] : CamposNumericos())
        campo->setText(c.value(QString::fromLatin1(coluna)));
    for (const auto& [campo, coluna] : CamposNiveis())
        campo->setText(c.value(QString::fromLatin1(coluna)));
    // Columns A<j>_<i> for i = 2 and 3 land in grid rows 1 and 2, column j+1. For example A0_2
    // goes to row 1 column 1, and A4_3 to row 2 column 5.
    for (int i = 2; i <= 3; ++i)
        for (int j = 0; j <= 4; ++j)
            DefinirCelula(Curvas, i - 1, j + 1, TrocarVirgulaPorPonto(c.value(QStringLiteral("A%1_%2").arg(j).arg(i))));
    // Month columns are looked up by the same names the header row shows.
    for (int m = 1; m <= 12; ++m)
        DefinirCelula(Evaporacoes, 1, m, c.value(NomeDoMes(m)));
    // Recomputes the useful volume from the imported volumes and rewrites their commas as points.
    AtualizarVolumeUtil();
}

void CDados1Page::SalvarDados(const QString& arquivo)
{
    try {
        // Checks only the fields and volumes (false skips curves, evaporation and the area check),
        // matching what is stored below.
        ValidarDados(false);
    } catch (const ECampoRecusado& e) {
        Recusado(this, e);
        return;
    }
    QHash<QString, QVariant> valores;
    for (const auto& [campo, coluna] : CamposTexto())
        valores.insert(QString::fromLatin1(coluna), campo->text());
    // An empty text is stored as NULL; the others were checked above.
    for (const auto& [campo, coluna] : CamposNumericos())
        valores.insert(QString::fromLatin1(coluna),
                       campo->text().trimmed().isEmpty() ? QVariant() : QVariant(NumeroDigitado(campo->text())));
    try {
        TBancoUsinas banco(arquivo);
        // The record key is the Nome text, so saving under a new name stores a new plant or
        // overwrites one with that name.
        banco.SalvarUsina(Nome->text(), valores);
    } catch (const Exception& e) {
        MostrarMensagem(this, QStringLiteral("Erro ao processar a atualização: ") + e.Mensagem());
    }
}

// Throws ECampoRecusado on the first refused field, so one message is shown and the focus goes to
// that field. completo adds the curve and evaporation grids and the area check.
void CDados1Page::ValidarDados(bool completo)
{
    // In the order the page shows them, then the fields the import fills.
    const double volumeTotal = LerCampo(VolumeTotal, QStringLiteral("Volume total"), TFaixa::NaoNegativo);
    const double volumeMorto = LerCampo(VolumeMorto, QStringLiteral("Volume morto"), TFaixa::NaoNegativo);
    if (completo) {
        const char* const linhas[] = {CurvaVolumeNivel, CurvaNivelArea};
        for (int i = 1; i <= 2; ++i)
            for (int k = 1; k <= 5; ++k)
                LerCelula(Curvas, i, k, RotuloCoeficiente(QString::fromUtf8(linhas[i - 1]), k - 1));
        // Reads every evaporation row after the header, one or two, whatever the grid holds.
        for (int r = 1; r < Evaporacoes->rowCount(); ++r)
            for (int m = 1; m <= 12; ++m)
                LerCelula(Evaporacoes, r, m, RotuloEvaporacao(m), TFaixa::NaoNegativo);
    }
    LerCampo(PotenciaInstalada, QStringLiteral("Potência instalada"));
    LerCampo(QuedaReferencia, QStringLiteral("Queda de referência"));
    LerCampo(PerdaHidraulica, QStringLiteral("Perda hidráulica"));
    LerCampo(Rendimento, QStringLiteral("Rendimento"), TFaixa::Percentual);
    LerCampo(TaxaIndisponibilidade, QStringLiteral("Taxa de Indisponibilidade"), TFaixa::Percentual);
    LerCampo(VolumeUtilEngolimentoMaximo, QStringLiteral("Volume útil p/ operação c/ engolimento máximo"));
    LerCampo(EngolimentoMaximo, QStringLiteral("Engolimento Máximo"), TFaixa::NaoNegativo);
    const double nivelMinimo = LerCampo(NivelMinimo, QStringLiteral("Nível mínimo"));
    const double nivelMaximo = LerCampo(NivelMaximo, QStringLiteral("Nível máximo"));
    LerCampo(VMO, QStringLiteral("VMO"), TFaixa::NaoNegativo);
    // Runs after both volumes parse, so a bad number is named before the comparison. Equal volumes
    // are refused too, e.g. total 100 and dead 100.
    if (volumeTotal <= volumeMorto)
        throw ECampoRecusado(QStringLiteral("Volume total: \"%1\" deve ser maior que o volume morto (\"%2\").")
                                 .arg(VolumeTotal->text(), VolumeMorto->text()),
                             FocarCampo(VolumeTotal));
    if (!completo)
        return;
    // The surface at the levels the plant gave: the area curve must not
    // make water out of evaporation.
    std::vector<double> nivelArea(5);
    // Coefficients A0..A4 of the level-area curve. The LerCelula pass above has already refused
    // any that do not parse.
    for (int k = 1; k <= 5; ++k)
        nivelArea[size_t(k - 1)] = NumeroDigitado(TextoCelula(Curvas, 2, k));
    // Maximum first, so a negative area at the top level is reported before the bottom one. Empty
    // level fields are skipped, not taken as 0.
    const std::pair<QLineEdit*, double> niveis[] = {{NivelMaximo, nivelMaximo}, {NivelMinimo, nivelMinimo}};
    for (const auto& [campo, nivel] : niveis) {
        if (campo->text().trimmed().isEmpty())
            continue;
        // Area at the typed level from CUsina::Polinomio over the five coefficients.
        const double area = CUsina::Polinomio(nivelArea, nivel);
        if (area < 0)
            throw ECampoRecusado(QStringLiteral("NA reservatório X Área: a área no nível \"%1\" é negativa (%2 km²).")
                                     .arg(campo->text(), FloatToStrPonto(area)),
                                 FocarCelula(Curvas, 2, 1));
    }
}

void CDados1Page::Ativar()
{
    // The controls are the fields; the first activation keeps them as they are.
    m_ativada = true;
}

bool CDados1Page::validatePage()
{
    // Checked first, so a refusal shows the texts as typed.
    try {
        ValidarDados(true);
    } catch (const ECampoRecusado& e) {
        return Recusado(this, e);
    }
    // Commas become points only after validation passes, so the texts read below and passed to the
    // plant use points.
    for (QLineEdit* e : {PotenciaInstalada, QuedaReferencia, PerdaHidraulica, Rendimento,
                         VolumeUtilEngolimentoMaximo, EngolimentoMaximo, NivelMinimo, NivelMaximo})
        TrocarVirgulas(e);
    // Also rewrites the volume fields and refreshes VolumeUtilValor before it is passed on.
    AtualizarVolumeUtil();
    // Each curve holds five coefficients A0..A4 and each evaporation series twelve months.
    std::vector<double> jusante(5), volumeNivel(5), nivelArea(5), evaporacao(12), evaporacao2(12);
    for (int k = 1; k <= 5; ++k) {
        jusante[size_t(k - 1)] = NumeroDigitado(TextoCelula(Curvas, 3, k));
        volumeNivel[size_t(k - 1)] = NumeroDigitado(TextoCelula(Curvas, 1, k));
        nivelArea[size_t(k - 1)] = NumeroDigitado(TextoCelula(Curvas, 2, k));
    }
    for (int m = 1; m <= 12; ++m) {
        evaporacao[size_t(m - 1)] = NumeroDigitado(TextoCelula(Evaporacoes, 1, m));
        // With one period, the second series copies the first month by month.
        evaporacao2[size_t(m - 1)] = PeriodoEvaporacao == 2 ? NumeroDigitado(TextoCelula(Evaporacoes, 2, m))
                                                            : evaporacao[size_t(m - 1)];
    }
    const double volumeTotal = NumeroDigitado(VolumeTotal->text());
    const double volumeMorto = NumeroDigitado(VolumeMorto->text());
    // Efficiency reduced by the unavailability rate in percent: 90 with a rate of 5 gives 90 -
    // 90*5/100 = 85.5. It is computed in float and widened to double for DefinirDados.
    float e = float(NumeroDigitado(Rendimento->text()));
    if (!TaxaIndisponibilidade->text().isEmpty()) {
        const float taxa = float(NumeroDigitado(TaxaIndisponibilidade->text()));
        e = e - e * taxa / 100.0f;
    }
    // DefinirDados may still refuse the data with an Exception; its message is shown and the
    // wizard stays on this page.
    try {
        m_usina->DefinirDados(Rio->text(), Nome->text(), Lat->text(), Longitude->text(),
                              NumeroDigitado(PotenciaInstalada->text()), NumeroDigitado(QuedaReferencia->text()),
                              volumeTotal, volumeMorto, VolumeUtilValor, NumeroDigitado(PerdaHidraulica->text()),
                              double(e), NumeroDigitado(VolumeUtilEngolimentoMaximo->text()),
                              NumeroDigitado(VMO->text()), NumeroDigitado(NivelMinimo->text()),
                              NumeroDigitado(NivelMaximo->text()), NumeroDigitado(EngolimentoMaximo->text()), jusante,
                              volumeNivel, nivelArea, evaporacao, evaporacao2);
    } catch (const Exception& ex) {
        MostrarMensagem(this, ex.Mensagem());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- page 2

CDados2Page::CDados2Page(COstrelPs* ps, CUsina* usina, bool primeira)
    : m_ps(ps)
    , m_usina(usina)
    , m_primeira(primeira)
{
    setTitle(QStringLiteral("Entrada de dados"));
    MesInicio = NovoCampo(this, QString());
    AnoInicio = NovoCampo(this, QString());
    MesFim = NovoCampo(this, QString());
    AnoFim = NovoCampo(this, QString());
    VMO = NovoCampo(this, QStringLiteral("0"));
    Usos = NovoCampo(this, QStringLiteral("0"));
    Definir = new QPushButton(QStringLiteral("Definir período"), this);
    // Checkable, and unchecked again by Recusar and Ativar. autoDefault is off so the button does
    // not become the dialog's default.
    Definir->setCheckable(true);
    Definir->setAutoDefault(false);
    // Created disabled and hidden, and DefinirPeriodo disables it again, so flows from another
    // file are not reachable from the shown page.
    ImportarVazoesBotao = new QPushButton(QStringLiteral("Importar vazões"), this);
    ImportarVazoesBotao->setEnabled(false);
    ImportarVazoesBotao->hide();
    UsosSim = new QRadioButton(QStringLiteral("Sim"), this);
    UsosNao = new QRadioButton(QStringLiteral("Não"), this);
    CascataSim = new QRadioButton(QStringLiteral("Sim"), this);
    CascataNao = new QRadioButton(QStringLiteral("Não"), this);
    // Starts with only the header row; DefinirPeriodo adds one row per year.
    Vazoes = NovaGrade(this, 1, 13);
    for (int m = 1; m <= 12; ++m)
        DefinirCelula(Vazoes, 0, m, NomeDoMes(m));
    Vazoes->resizeColumnsToContents();

    // Builds a titled month/year box for the start or the end of the period.
    auto periodo = [this](const QString& titulo, QLineEdit* mes, QLineEdit* ano) {
        auto* g = new QGroupBox(titulo, this);
        auto* l = new QFormLayout(g);
        l->addRow(QStringLiteral("Mês"), mes);
        l->addRow(QStringLiteral("Ano"), ano);
        return g;
    };
    auto* topo = new QHBoxLayout;
    topo->addWidget(periodo(QStringLiteral("Inicio"), MesInicio, AnoInicio));
    topo->addWidget(periodo(QStringLiteral("Fim"), MesFim, AnoFim));
    topo->addWidget(Definir, 0, Qt::AlignBottom);
    topo->addStretch();

    auto* ocultos = new QWidget(this);
    auto* formOcultos = new QFormLayout(ocultos);
    formOcultos->addRow(QStringLiteral("VMO Incremental"), VMO);
    formOcultos->addRow(QStringLiteral("Os usos se referem a que percentagem da VMO?"), Usos);
    auto* usos = new QWidget(ocultos);
    auto* usosLayout = new QHBoxLayout(usos);
    usosLayout->addWidget(UsosSim);
    usosLayout->addWidget(UsosNao);
    formOcultos->addRow(QStringLiteral("No estirão do montante existem usos?"), usos);
    auto* cascata = new QWidget(ocultos);
    auto* cascataLayout = new QHBoxLayout(cascata);
    cascataLayout->addWidget(CascataSim);
    cascataLayout->addWidget(CascataNao);
    formOcultos->addRow(QStringLiteral("Outra usina na cascata?"), cascata);
    formOcultos->addRow(ImportarVazoesBotao);
    ocultos->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(Vazoes, 1);
    layout->addWidget(ocultos);

    connect(Definir, &QPushButton::clicked, this, [this] { DefinirPeriodo(); });
    connect(ImportarVazoesBotao, &QPushButton::clicked, this, &CDados2Page::EscolherBancoVazoes);
    connect(UsosSim, &QRadioButton::clicked, this, [this] { Usos->setReadOnly(false); });
    connect(UsosNao, &QRadioButton::clicked, this, [this] {
        Usos->setReadOnly(true);
        Usos->setText(QStringLiteral("0"));
    });
    // Another plant in the cascade makes this page non-final, so validatePage writes the report
    // only when no page follows.
    connect(CascataSim, &QRadioButton::clicked, this, [this] { setFinalPage(false); });
    connect(CascataNao, &QRadioButton::clicked, this, [this] { setFinalPage(true); });
}

bool CDados2Page::Recusar(QLineEdit* campo, const QString& mensagem)
{
    // Unchecks Definir so the button does not stay down after a refused period, and returns false
    // for DefinirPeriodo to pass on.
    MostrarMensagem(this, mensagem);
    campo->setFocus();
    Definir->setChecked(false);
    return false;
}

bool CDados2Page::DefinirPeriodo()
{
    const QString mesInvalido = QStringLiteral("Entre com um mês válido");
    const QString anoInvalido = QStringLiteral("Entre com um ano válido");
    int m0 = 0, y0 = 0, m1 = 0, y1 = 0;
    // Checked in the order start month, end month, start year, end year, so the first bad field
    // gets the focus.
    if (!TryStrToInt(MesInicio->text().trimmed(), m0) || m0 < 1 || m0 > 12)
        return Recusar(MesInicio, mesInvalido);
    if (!TryStrToInt(MesFim->text().trimmed(), m1) || m1 < 1 || m1 > 12)
        return Recusar(MesFim, mesInvalido);
    if (!TryStrToInt(AnoInicio->text().trimmed(), y0) || y0 < 1 || y0 > 9999)
        return Recusar(AnoInicio, anoInvalido);
    // Years run from 1 to 9999, and the end year may not come before the start year.
    if (!TryStrToInt(AnoFim->text().trimmed(), y1) || y1 < 1 || y1 > 9999 || y1 < y0)
        return Recusar(AnoFim, anoInvalido);
    // An end month before the start month of the same year gives no month.
    if (y1 == y0 && m1 < m0)
        return Recusar(MesFim, mesInvalido);

    ImportarVazoesBotao->setEnabled(false);
    // Once a period is set, the cascade answer can no longer change.
    CascataSim->setEnabled(false);
    CascataNao->setEnabled(false);
    // The period goes to the sheet, where later plants' pages read it in Ativar, and to m_periodo
    // for this page's grid and series.
    m_ps->MesInicio = m0;
    m_ps->AnoInicio = y0;
    m_ps->MesFim = m1;
    m_ps->AnoFim = y1;
    m_periodo = TPeriodo{m0, y0, m1, y1, true};
    // Clearing and emptying first drops the old items, so MudarLinhas recreates every row with
    // fresh, correctly flagged items.
    Vazoes->clearContents();
    Vazoes->setRowCount(0);
    // Header row plus one row per year: 2001 to 2003 gives 2003 - 2001 + 2 = 4 rows, with rows 1
    // to 3 labelled 2001, 2002 and 2003.
    MudarLinhas(Vazoes, y1 - y0 + 2);
    for (int m = 1; m <= 12; ++m)
        DefinirCelula(Vazoes, 0, m, NomeDoMes(m));
    for (int r = 1; r < Vazoes->rowCount(); ++r) {
        DefinirCelula(Vazoes, r, 0, QString::number(y0 + r - 1));
        for (int m = 1; m <= 12; ++m)
            DefinirCelula(Vazoes, r, m, QStringLiteral("0"));
    }
    Vazoes->resizeColumnsToContents();
    // Fills the grid from the default database right away.
    ImportarVazoes(QString::fromLatin1(ArquivoBancoUsinas));
    return true;
}

void CDados2Page::ImportarVazoes(const QString& arquivo)
{
    // Without a defined period there is no grid to fill.
    if (!m_periodo.Valido)
        return;
    try {
        TBancoUsinas banco(arquivo);
        // Flows for the plant named in the CUsina, in whole years from the start year to the end
        // year.
        const auto vazoes = banco.LerVazoes(m_usina->NomeUsina, m_periodo.AnoInicio, m_periodo.AnoFim);
        for (const auto& [data, vazao] : vazoes) {
            // Each value goes to the cell of its own month; a gap leaves its cell alone.
            const int linha = data.year() - m_periodo.AnoInicio + 1;
            if (linha < 1 || linha >= Vazoes->rowCount())
                continue;
            DefinirCelula(Vazoes, linha, data.month(), FloatToStrPonto(vazao));
        }
    } catch (const Exception& e) {
        // An error keeps the values already written; the rest of the grid stays at 0.
        MostrarMensagem(this, QStringLiteral("Erro: ") + e.Mensagem());
    }
    Vazoes->resizeColumnsToContents();
}

void CDados2Page::EscolherBancoVazoes()
{
    // The working directory is restored after the dialog, so a folder change made while choosing
    // does not carry over.
    const QString pasta = QDir::currentPath();
    const QString arquivo =
        EscolherArquivo(this, TipoDialogoArquivo::Abrir, QString(), QStringLiteral("Microsoft Access (*.mdb)"));
    QDir::setCurrent(pasta);
    // An empty answer means nothing was chosen, and nothing is imported.
    if (!arquivo.isEmpty())
        ImportarVazoes(arquivo);
}

void CDados2Page::LerSerieVazoes()
{
    // Cleared first, so an undefined period leaves an empty series and a refused read leaves no
    // stale values past the ones already read.
    Serie.clear();
    if (!m_periodo.Valido)
        return;
    const int linhas = m_periodo.AnoFim - m_periodo.AnoInicio + 1;
    for (int r = 1; r <= linhas; ++r)
        for (int m = 1; m <= 12; ++m) {
            // Skips months before MesInicio in the first year and stops after MesFim in the last:
            // 3/2001 to 2/2002 gives 10 + 2 = 12 values. Through LerCelula, the first bad or
            // negative flow throws.
            if (r == 1 && m < m_periodo.MesInicio)
                continue;
            if (r == linhas && m > m_periodo.MesFim)
                break;
            Serie.push_back(
                LerCelula(Vazoes, r, m, RotuloVazao(m, m_periodo.AnoInicio + r - 1), TFaixa::NaoNegativo));
        }
}

void CDados2Page::Ativar()
{
    // VMO comes from the plant and is rewritten on each activation.
    VMO->setText(Formatar2(m_usina->VMO));
    // Pages after the first reuse the period stored on the sheet and lock it, so every plant is
    // simulated over the same months.
    if (!m_primeira) {
        MesInicio->setText(QString::number(m_ps->MesInicio));
        AnoInicio->setText(QString::number(m_ps->AnoInicio));
        MesFim->setText(QString::number(m_ps->MesFim));
        AnoFim->setText(QString::number(m_ps->AnoFim));
        // Rebuilds the grid and re-imports flows each time the page is shown, replacing what was
        // typed on an earlier visit.
        DefinirPeriodo();
        for (QLineEdit* e : {MesInicio, AnoInicio, MesFim, AnoFim})
            e->setReadOnly(true);
        Definir->setEnabled(false);
    }
    // Neither cascade answer is checked on entry, so the final-page state stays as setFinalPage
    // last left it.
    CascataSim->setChecked(false);
    CascataNao->setChecked(false);
    Definir->setChecked(false);
}

bool CDados2Page::validatePage()
{
    // The flows are read from the grid that "Definir período" builds; typed
    // months and years alone build none.
    if (!m_periodo.Valido) {
        MostrarMensagem(this, QStringLiteral("Defina o período com o botão \"Definir período\" antes de continuar."));
        Definir->setFocus();
        return false;
    }
    // All three reads share one try: the grid is checked first, then VMO, then usos, and only the
    // first refusal is shown.
    double vmo = 0, usos = 0;
    try {
        LerSerieVazoes();
        vmo = LerCampo(VMO, QStringLiteral("VMO Incremental"), TFaixa::NaoNegativo);
        usos = LerCampo(Usos, QStringLiteral("Os usos se referem a que percentagem da VMO?"), TFaixa::NaoNegativo);
    } catch (const ECampoRecusado& e) {
        return Recusado(this, e);
    }
    // Commas become points only after the reads succeed.
    TrocarVirgulas(VMO);
    TrocarVirgulas(Usos);
    m_usina->MesInicio = m_periodo.MesInicio;
    m_usina->AnoInicio = m_periodo.AnoInicio;
    m_usina->MesFim = m_periodo.MesFim;
    m_usina->AnoFim = m_periodo.AnoFim;
    try {
        // The wait cursor covers only the simulation and is restored by the destructor even if
        // Simular throws.
        TCursorDeEspera espera;
        m_usina->Simular(Serie, vmo, usos);
    } catch (const Exception& e) {
        MostrarMensagem(this, e.Mensagem());
        return false;
    }
    // nextId -1 means no later page, so the report's result decides whether Finish succeeds.
    if (wizard() && wizard()->nextId() == -1)
        return GerarRelatorioHtml(*m_ps);
    return true;
}

// ---------------------------------------------------------------- sheet

COstrelPs::COstrelPs(QWidget* pai)
    : QWizard(pai)
    , RefUsinas(Usinas)
    , m_topologia(new CDlgTopologia(this))
{
    setWindowTitle(QStringLiteral("inicio"));
    setOption(QWizard::HaveHelpButton, false);
    // IndependentPages keeps typed values when the user goes Back, since QWizard then does not
    // clean up the pages it leaves.
    setOption(QWizard::IndependentPages, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setWizardStyle(QWizard::ClassicStyle);
    setButtonText(QWizard::BackButton, QStringLiteral("< Voltar"));
    setButtonText(QWizard::NextButton, QStringLiteral("Avançar >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Concluir"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancelar"));
    setMinimumSize(960, 640);
    // One plant is created here. VisitarUsinas then adds a page pair for each plant it visits, in
    // visiting order, and m_ordem records that order.
    Usinas.push_back(CUsina::Criar());
    // Only the first visited plant's second page may define the period; the others take it from
    // the sheet.
    bool primeira = true;
    CUsina::VisitarUsinas(Usinas, [this, &primeira](CUsina& u) {
        auto* p1 = new CDados1Page(this, &u);
        auto* p2 = new CDados2Page(this, &u, primeira);
        u.Pagina1 = p1;
        u.Pagina2 = p2;
        addPage(p1);
        addPage(p2);
        m_ordem.push_back(&u);
        primeira = false;
    });
    // Pages are activated on every change of current page, forward or back, not only on the first
    // visit.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (auto* p1 = qobject_cast<CDados1Page*>(page(id)))
            p1->Ativar();
        else if (auto* p2 = qobject_cast<CDados2Page*>(page(id)))
            p2->Ativar();
    });
}

COstrelPs::~COstrelPs() = default;

std::vector<const CUsina*> COstrelPs::UsinasDoRelatorio() const
{
    std::vector<const CUsina*> r;
    // Takes the first ContarUsinas plants in page order, capped by how many got pages.
    const int n = CUsina::ContarUsinas(Usinas);
    for (int k = 0; k < n && size_t(k) < m_ordem.size(); ++k)
        r.push_back(m_ordem[size_t(k)]);
    return r;
}

// Pages were added in pairs from id 0, so plant k has ids 2k and 2k+1. An id with no page gives
// null.
CDados1Page* COstrelPs::Pagina1(int k) const { return qobject_cast<CDados1Page*>(page(2 * k)); }
CDados2Page* COstrelPs::Pagina2(int k) const { return qobject_cast<CDados2Page*>(page(2 * k + 1)); }

int COstrelApp::InitInstance()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ortavia"));
    QCoreApplication::setApplicationName(QStringLiteral("Ostrel"));
    // Runs the wizard modally and returns 0 whatever the user chose.
    COstrelPs ps;
    ps.exec();
    return 0;
}
