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

namespace {

const char* const kMeses[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

void Celula(QTableWidget* grade, int linha, int coluna, const QString& texto)
{
    auto* item = new QTableWidgetItem(texto);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The header row and the label column look fixed, as in the other grids.
    if (linha == 0 || coluna == 0)
        item->setBackground(grade->palette().button());
    grade->setItem(linha, coluna, item);
}

// Rows needed for `n` values at `porLinha` a row, the header row included;
// a partial last row counts.
int LinhasPara(qsizetype n, int porLinha)
{
    return int((n + porLinha - 1) / porLinha) + 1;
}

// Refuses a workbook that is this window's own export: the title in A1
// repeated up to D1, and the grid's header cell `cabecalho` in A2.
void RecusarGradeExportada(const QString& arquivo, const QString& cabecalho, const QString& leitura)
{
    const TPlanilha p(arquivo);
    const QString titulo = p.Celula(1, 1).Texto;
    if (titulo.isEmpty() || p.Celula(1, 4).Texto != titulo || p.Celula(2, 1).Texto != cabecalho)
        return;
    throw EConvertError(QStringLiteral("Linha 2, coluna A: \"%1\" não pode ser lido. A planilha é a grade exportada"
                                       " por esta janela, que não traz o código nem as datas gravadas e por isso"
                                       " não pode ser importada de volta. A importação lê, da linha 2 em diante, %2.")
                            .arg(cabecalho, leitura));
}

} // namespace

void PreencherGradeVazoesBarragem(QTableWidget* grade, const QStringList& valores)
{
    grade->clear();
    grade->setColumnCount(13);
    grade->setRowCount(LinhasPara(valores.size(), 12));
    Celula(grade, 0, 0, QStringLiteral("Ano"));
    for (int m = 0; m < 12; ++m) {
        Celula(grade, 0, m + 1, QString::fromLatin1(kMeses[m]));
        grade->setColumnWidth(m + 1, 64);
    }
    for (qsizetype i = 0; i < valores.size(); ++i) {
        const int linha = int(i / 12) + 1;
        if (i % 12 == 0)
            Celula(grade, linha, 0, QString::number(1931 + linha));
        Celula(grade, linha, int(i % 12) + 1, valores[i]);
    }
}

void PreencherGradeQualidadeAgua(QTableWidget* grade, const QStringList& parametros,
                                 const QStringList& valores)
{
    grade->clear();
    const int n = int(parametros.size());
    grade->setColumnCount(n + 1);
    grade->setRowCount(n == 0 ? 1 : LinhasPara(valores.size(), n));
    Celula(grade, 0, 0, QStringLiteral("Mês/Ano"));
    for (int j = 0; j < n; ++j) {
        Celula(grade, 0, j + 1, parametros[j]);
        grade->setColumnWidth(j + 1, 150);
    }
    if (n == 0)
        return;
    for (qsizetype i = 0; i < valores.size(); ++i) {
        const int linha = int(i / n) + 1;
        if (i % n == 0) {
            const int mes = 9 + (linha - 1); // months from September 2008
            Celula(grade, linha, 0, QStringLiteral("%1/%2").arg((mes - 1) % 12 + 1).arg(2008 + (mes - 1) / 12));
        }
        Celula(grade, linha, int(i % n) + 1, valores[i]);
    }
}

// ---------------------------------------------------------------------------

TFrmDetalhes::TFrmDetalhes(QWidget* parent, TdtmDAO* dao) : QDialog(parent), m_dao(dao)
{
    setObjectName(QStringLiteral("FrmDetalhes"));
    resize(760, 420);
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
    return m_dao ? m_dao : dtmDAO;
}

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
    RecusarGradeExportada(arquivo, QStringLiteral("Ano"),
                          QStringLiteral("na coluna A o código da barragem, na B a data e na C a vazão"));
    DAO()->ImportarVazoesBarragem(arquivo, total, importadas, substituidas);
}

void TFrmVazoesMedias::Mostrar(const QString& nome, int id)
{
    QStringList valores;
    DAO()->ListarVazoesBarragem(valores, id);
    PreencherGradeVazoesBarragem(StringGrid1, valores);
    setWindowTitle(nome + QStringLiteral(" - Vazões Médias Mensais"));
    TFrmDetalhes::Mostrar(nome, id);
}

void TFrmQualidadeAgua::Importar(const QString& arquivo, int& total, int& importadas, int* substituidas)
{
    RecusarGradeExportada(arquivo, QStringLiteral("Mês/Ano"),
                          QStringLiteral("na coluna A o código da estação, na B o do parâmetro, na C a data e"
                                         " na D o valor"));
    DAO()->ImportarQualidadeAgua(arquivo, total, importadas, substituidas);
}

void TFrmQualidadeAgua::Mostrar(const QString& nome, int id)
{
    QStringList parametros, valores;
    DAO()->ListarParametrosQualidadeAgua(parametros);
    DAO()->ListarQualidadeAgua(valores, id);
    PreencherGradeQualidadeAgua(StringGrid1, parametros, valores);
    setWindowTitle(nome + QStringLiteral(" - Qualidade de Água"));
    TFrmDetalhes::Mostrar(nome, id);
}
