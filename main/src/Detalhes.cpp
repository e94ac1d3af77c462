/*
 * Fills a read-only grid with a site's dated values and lets the user import a spreadsheet into
 * the database or export the grid to one. TFrmDetalhes owns the grid and buttons, plus replaceable
 * hooks for choosing files, showing messages and running the dialog. TFrmVazoesMedias and
 * TFrmQualidadeAgua each supply Mostrar and Importar. Mostrar reads parallel lists from the DAO,
 * builds the grid with the matching PreencherGrade function and sets the window title, then lets
 * the base Mostrar run the dialog. Importar refuses a workbook that is this window's own export
 * before handing the file to the DAO.
 */
#include "torvelin/Detalhes.h"

#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Planilha.h"
#include "torvelin/Exportar.h"
#include "torvelin/dtmPersistencia.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

namespace {

const char* const kMeses[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

// Puts a non-editable item at (linha, coluna). Row 0 and column 0 act as headers because the grids
// hide Qt's own headers.
void Celula(QTableWidget* grade, int linha, int coluna, const QString& texto)
{
    auto* item = new QTableWidgetItem(texto);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The header row and the label column look fixed, as in the other grids.
    if (linha == 0 || coluna == 0)
        item->setBackground(grade->palette().button());
    grade->setItem(linha, coluna, item);
}

// Refuses a workbook that is this window's own export: the title in A1
// repeated up to D1, and the grid's header cell `cabecalho` in A2.
void RecusarGradeExportada(const QString& arquivo, const QString& cabecalho, const QString& leitura)
{
    // Rows and columns are 1-based here, so (1, 4) is D1 and (2, 1) is A2. The text expected in A2
    // is the corner text that PreencherGrade writes at grid cell (0, 0).
    const TPlanilha p(arquivo);
    const QString titulo = p.Celula(1, 1).Texto;
    // An empty A1, or any of the three cells not matching, lets the workbook through to the normal
    // import.
    if (titulo.isEmpty() || p.Celula(1, 4).Texto != titulo || p.Celula(2, 1).Texto != cabecalho)
        return;
    throw EConvertError(QStringLiteral("Linha 2, coluna A: \"%1\" não pode ser lido. A planilha é a grade exportada"
                                       " por esta janela, que não traz o código nem as datas gravadas e por isso"
                                       " não pode ser importada de volta. A importação lê, da linha 2 em diante, %2.")
                            .arg(cabecalho, leitura));
}

} // namespace

void PreencherGradeVazoesBarragem(QTableWidget* grade, const QList<TValorDatado>& valores)
{
    // ultimo < primeiro marks that no dated value has been seen yet. The first valid date sets
    // both ends, later ones widen the range, and invalid dates are ignored.
    int primeiro = 0, ultimo = -1;
    for (const TValorDatado& v : valores) {
        if (!v.Data.isValid())
            continue;
        if (ultimo < primeiro) {
            primeiro = ultimo = v.Data.year();
        } else {
            primeiro = std::min(primeiro, v.Data.year());
            ultimo = std::max(ultimo, v.Data.year());
        }
    }
    const int anos = ultimo - primeiro + 1; // 0 without dated values
    grade->clear();
    grade->setColumnCount(13);
    // There is one row per year from primeiro to ultimo, plus the header row. For example, dates
    // in 2001 and 2003 give anos = 3 and four rows, with 2002 left blank.
    grade->setRowCount(anos + 1);
    Celula(grade, 0, 0, QStringLiteral("Ano"));
    for (int m = 0; m < 12; ++m) {
        Celula(grade, 0, m + 1, QString::fromLatin1(kMeses[m]));
        grade->setColumnWidth(m + 1, 64);
    }
    for (int k = 0; k < anos; ++k)
        Celula(grade, k + 1, 0, QString::number(primeiro + k));
    // The year picks the row and the month (1 to 12) picks the column, since column 0 holds the
    // year. A value dated July 2003 with primeiro 2001 lands at row 3, column 7. A second value
    // for the same month replaces the first.
    for (const TValorDatado& v : valores)
        if (v.Data.isValid())
            Celula(grade, v.Data.year() - primeiro + 1, v.Data.month(), v.Texto);
}

void PreencherGradeQualidadeAgua(QTableWidget* grade, const QList<TParametroQualidade>& parametros,
                                 const QList<TValorDatado>& valores)
{
    const int n = int(parametros.size());
    // try_emplace keeps the first column when a parameter id repeats in parametros.
    std::map<qint64, int> colunas; // parameter id -> grid column
    for (int j = 0; j < n; ++j)
        colunas.try_emplace(parametros[j].Id, j + 1);
    // The sampling dates that have a value to show, in date order, and how
    // many of them each month holds.
    std::map<QDate, int> linhas;
    std::map<std::pair<int, int>, int> datasDoMes;
    // A date counts only if it is valid and its parameter has a column. try_emplace succeeds once
    // per date, so datasDoMes counts distinct dates, not values.
    for (const TValorDatado& v : valores)
        if (v.Data.isValid() && colunas.count(v.Parametro) && linhas.try_emplace(v.Data, 0).second)
            ++datasDoMes[{v.Data.year(), v.Data.month()}];

    grade->clear();
    grade->setColumnCount(n + 1);
    grade->setRowCount(int(linhas.size()) + 1);
    Celula(grade, 0, 0, QStringLiteral("Mês/Ano"));
    for (int j = 0; j < n; ++j) {
        Celula(grade, 0, j + 1, parametros[j].Nome);
        grade->setColumnWidth(j + 1, 150);
    }
    int linha = 0;
    // std::map iterates dates in ascending order, so numbering rows here sorts them. l keeps each
    // date's row for the fill loop below.
    for (auto& [data, l] : linhas) {
        l = ++linha;
        // A date alone in its month is shown as month/year; otherwise the day is included. For
        // example, 5 and 19 March 2020 give 5/3/2020 and 19/3/2020, while a lone 2 April 2020
        // gives 4/2020.
        const bool sozinha = datasDoMes[{data.year(), data.month()}] == 1;
        Celula(grade, l, 0,
               sozinha ? QStringLiteral("%1/%2").arg(data.month()).arg(data.year())
                       : QStringLiteral("%1/%2/%3").arg(data.day()).arg(data.month()).arg(data.year()));
    }
    // at() cannot miss, because every valid date with a known parameter was entered in linhas
    // above. When a date and parameter repeat, the last value wins.
    for (const TValorDatado& v : valores) {
        const auto c = colunas.find(v.Parametro);
        if (v.Data.isValid() && c != colunas.end())
            Celula(grade, linhas.at(v.Data), c->second, v.Texto);
    }
}

// ---------------------------------------------------------------------------

TFrmDetalhes::TFrmDetalhes(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    setObjectName(QStringLiteral("FrmDetalhes"));
    resize(760, 420);
    // Celula draws row 0 and column 0 as headers, so Qt's headers are hidden.
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(13);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    BitBtn1 = new QPushButton(QStringLiteral("Fechar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Importar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("Exportar"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BitBtn2);
    botoes->addWidget(BitBtn3);
    botoes->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addLayout(botoes);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmDetalhes::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmDetalhes::BitBtn3Click);

    // These are the default hooks, and callers may replace them. The button handlers reach the
    // file choosers, messages and dialog only through them.
    EscolherArquivoImportacao = [this] {
        return QFileDialog::getOpenFileName(
            this, QString(), QString(),
            FiltroPlanilhas() + QStringLiteral(";;Arquivos do Excel (*.xls);;Todos os arquivos (*.*)"));
    };
    EscolherArquivoExportacao = [this] {
        QFileDialog dialogo(this);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setNameFilter(QStringLiteral("Pasta de trabalho do Excel (*.xlsx)"));
        dialogo.setDefaultSuffix(QStringLiteral("xlsx"));
        // Returns an empty path when the dialog is cancelled, which BitBtn3Click takes as nothing
        // to do.
        return dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty()
                   ? dialogo.selectedFiles().first()
                   : QString();
    };
    Mensagem = [](const QString& texto, bool erro) {
        MessageDlg(texto, erro ? mtError : mtInformation, {mbOK}, 0);
    };
    Exibir = [this] { return exec(); };
}

TdtmDAO* TFrmDetalhes::DAO() const
{
    // Falls back to the global dtmDAO when the constructor got no DAO.
    return m_dao ? m_dao : dtmDAO;
}

// Only runs the dialog. The subclasses fill the grid and set the title first, then call this.
void TFrmDetalhes::Mostrar(const QString& /*nome*/, int /*id*/)
{
    if (Exibir)
        Exibir();
}

void TFrmDetalhes::BitBtn2Click()
{
    const QString arquivo = EscolherArquivoImportacao ? EscolherArquivoImportacao() : QString();
    if (arquivo.isEmpty())
        return;
    int total = 0, importadas = 0, substituidas = 0;
    try {
        // Importar comes from the subclass. The counts it fills are reported only when it returns
        // without throwing.
        Importar(arquivo, total, importadas, &substituidas);
    } catch (const Exception& e) {
        Mensagem(e.Mensagem(), true);
        return;
    }
    Mensagem(MensagemImportacaoPlanilha(total, importadas, substituidas), false);
}

void TFrmDetalhes::BitBtn3Click()
{
    const QString arquivo = EscolherArquivoExportacao ? EscolherArquivoExportacao() : QString();
    if (arquivo.isEmpty())
        return;
    try {
        TExportar local;
        // An injected Exportar is used when set, otherwise a local one. The window title goes into
        // the sheet, and the success message appears only when ExportarGrade returns true.
        TExportar* exportar = Exportar ? Exportar : &local;
        if (exportar->ExportarGrade(arquivo, windowTitle(), StringGrid1))
            Mensagem(QStringLiteral("Arquivo exportado"), false);
    } catch (const Exception& e) {
        Mensagem(e.Mensagem(), true);
    }
}

// ---------------------------------------------------------------------------

void TFrmVazoesMedias::Importar(const QString& arquivo, int& total, int& importadas, int* substituidas)
{
    // "Ano" is what PreencherGradeVazoesBarragem writes at (0, 0), so only an exported yearly grid
    // is refused here.
    RecusarGradeExportada(arquivo, QStringLiteral("Ano"),
                          QStringLiteral("na coluna A o código da barragem, na B a data e na C a vazão"));
    DAO()->ImportarVazoesBarragem(arquivo, total, importadas, substituidas);
}

void TFrmVazoesMedias::Mostrar(const QString& nome, int id)
{
    QStringList textos;
    QList<QDate> datas;
    // datas comes back parallel to textos; the loop below indexes it by each text's position.
    DAO()->ListarVazoesBarragem(textos, id, &datas);
    QList<TValorDatado> valores;
    valores.reserve(textos.size());
    // The parameter field is left at its default, since the yearly grid does not read it.
    for (qsizetype i = 0; i < textos.size(); ++i)
        valores.append({datas[i], textos[i]});
    PreencherGradeVazoesBarragem(StringGrid1, valores);
    setWindowTitle(nome + QStringLiteral(" - Vazões Médias Mensais"));
    TFrmDetalhes::Mostrar(nome, id);
}

void TFrmQualidadeAgua::Importar(const QString& arquivo, int& total, int& importadas, int* substituidas)
{
    // "Mês/Ano" is the corner text of the grid built by PreencherGradeQualidadeAgua.
    RecusarGradeExportada(arquivo, QStringLiteral("Mês/Ano"),
                          QStringLiteral("na coluna A o código da estação, na B o do parâmetro, na C a data e"
                                         " na D o valor"));
    DAO()->ImportarQualidadeAgua(arquivo, total, importadas, substituidas);
}

void TFrmQualidadeAgua::Mostrar(const QString& nome, int id)
{
    QStringList nomes, textos;
    QList<qint64> ids, parametrosValores;
    QList<QDate> datas;
    // ids is parallel to nomes, and datas and parametrosValores are parallel to textos. Each list
    // is indexed by its partner's position in the loops below.
    DAO()->ListarParametrosQualidadeAgua(nomes, &ids);
    DAO()->ListarQualidadeAgua(textos, id, &datas, &parametrosValores);
    QList<TParametroQualidade> parametros;
    parametros.reserve(nomes.size());
    for (qsizetype j = 0; j < nomes.size(); ++j)
        parametros.append({ids[j], nomes[j]});
    QList<TValorDatado> valores;
    valores.reserve(textos.size());
    for (qsizetype i = 0; i < textos.size(); ++i)
        valores.append({datas[i], textos[i], parametrosValores[i]});
    PreencherGradeQualidadeAgua(StringGrid1, parametros, valores);
    setWindowTitle(nome + QStringLiteral(" - Qualidade de Água"));
    TFrmDetalhes::Mostrar(nome, id);
}
