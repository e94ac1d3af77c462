/*
 * Edits, saves and loads a plant cascade written as a list of names, one per line, and builds the
 * plant tree from it. Each group of four leading blanks is one level. A line is a tributary of the
 * nearest plant below it in the list that is one level less indented. CDlgTopologia keeps the
 * lines in a list widget, writes them with GravarArquivoTopologia and reads them with
 * LerArquivoTopologia. On OK, MontarArvore turns them into CUsina objects appended to Usinas, and
 * the dialog stays open if that throws.
 */
#include "ostrel/Topologia.h"

#include "ostrel/Mensagens.h"

#include <merrowin/Excecoes.h>
#include <merrowin/Texto.h>

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One level of indentation.
const QString Recuo = QStringLiteral("    ");

// Deeper cascades are refused: the plant tree is walked recursively.
constexpr int MaximoNiveisTopologia = 1000;

// The number of leading groups of four blanks.
int Nivel(const QString& linha)
{
    int n = 0;
    // A line with eight leading blanks gives 2. Counting stops at the first group that is not four
    // blanks, so six blanks give 1; the spare blanks are dropped by trimmed() when the plant is
    // named.
    while (QStringView(linha).mid(qsizetype(n) * Recuo.size()).startsWith(Recuo))
        ++n;
    return n;
}

}  // namespace

void MontarArvore(const QStringList& linhas, CUsinaArray& usinas)
{
    // Bottom up, with the arrays of the levels open so far (one per level, the
    // deepest last): a line of the current level goes into the current array,
    // a less indented one closes levels, a more indented one opens the
    // tributaries of the plant appended last. Kept without recursion so a
    // deeply indented file cannot exhaust the stack.
    CUsinaArray novas;
    // abertos[d] is the array receiving plants of level d. Plants are held through pointers, so a
    // pointer to a plant's Afluentes stays valid while the outer arrays grow.
    std::vector<CUsinaArray*> abertos{&novas};
    // The list is read from its last line up, since a plant's tributaries stand above it.
    for (qsizetype i = linhas.size() - 1; i >= 0; --i) {
        const int nivel = Nivel(linhas[i]);
        if (nivel > MaximoNiveisTopologia)
            throw Exception(QStringLiteral("A usina \"%1\" passa do limite de %2 níveis de afluentes.")
                                .arg(linhas[i].trimmed())
                                .arg(MaximoNiveisTopologia));
        // A less indented line closes every deeper level.
        while (int(abertos.size()) - 1 > nivel)
            abertos.pop_back();
        while (int(abertos.size()) - 1 < nivel) {
            CUsinaArray* atual = abertos.back();
            // A level can open only under a plant already placed. Jumping two levels at once finds
            // the newly opened array empty and throws, as does an indented last line.
            if (atual->empty())
                throw Exception(
                    QStringLiteral("A usina \"%1\" não tem, abaixo dela na lista, uma usina do nível acima.")
                        .arg(linhas[i].trimmed()));
            abertos.push_back(&atual->back()->Afluentes);
        }
        // Blanks around the name are trimmed.
        abertos.back()->push_back(CUsina::Criar(linhas[i].trimmed()));
    }
    // Plants reach usinas only after every line is placed, so a throw leaves usinas unchanged.
    for (auto& u : novas)
        usinas.push_back(std::move(u));
}

void GravarArquivoTopologia(const QString& arquivo, const QStringList& linhas)
{
    QString texto;
    for (const QString& l : linhas)
        if (!l.isEmpty())
            texto += l + QLatin1Char('\n');
    GravarArquivoLatin1(arquivo, texto);
}

QStringList LerArquivoTopologia(const QString& arquivo)
{
    const QString texto = LerArquivoLatin1(arquivo);
    QStringList r;
    for (QString l : texto.split(QLatin1Char('\n'))) {
        // Every trailing CR, blank or other control character goes (CR CR LF
        // endings, padded names); the leading blanks are the indentation. A
        // line of nothing else is no entry.
        qsizetype fim = l.size();
        // Stops at the first character above 0x20 from the end; leading blanks stay as
        // indentation.
        while (fim > 0 && l[fim - 1].unicode() <= 0x20)
            --fim;
        l.truncate(fim);
        if (!l.isEmpty())
            r << l;
    }
    return r;
}

CDlgTopologia::CDlgTopologia(QWidget* pai)
    : QDialog(pai)
    , m_lista(new QListWidget(this))
    , m_nome(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Topologia"));
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* botoes = new QVBoxLayout;
    // Buttons are not auto-default, so Enter triggers only OK, which is set as the default.
    auto botao = [&](const char* texto, void (CDlgTopologia::*acao)()) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, acao);
        botoes->addWidget(b);
        return b;
    };
    botao("Inserir Usina", &CDlgTopologia::InserirUsina);
    botao("Tornar Afluente", &CDlgTopologia::TornarAfluente);
    botao("Mover p/ Cima", &CDlgTopologia::MoverParaCima);
    botao("Mover p/ Baixo", &CDlgTopologia::MoverParaBaixo);
    botao("Renomear", &CDlgTopologia::Renomear);
    botao("Remover", &CDlgTopologia::Remover);
    botao("Salvar", &CDlgTopologia::SalvarTopologia);
    botao("Abrir", &CDlgTopologia::AbrirTopologia);
    botoes->addStretch();
    botao("OK", &CDlgTopologia::accept)->setDefault(true);
    botao("Cancelar", &CDlgTopologia::reject);
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(m_nome);
    esquerda->addWidget(m_lista);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(esquerda, 1);
    layout->addLayout(botoes);
}

void CDlgTopologia::showEvent(QShowEvent* e)
{
    // The list starts empty each time the dialog is shown; earlier lines are not kept.
    m_lista->clear();
    QDialog::showEvent(e);
}

QStringList CDlgTopologia::Linhas() const
{
    QStringList r;
    for (int i = 0; i < m_lista->count(); ++i)
        r << m_lista->item(i)->text();
    return r;
}

void CDlgTopologia::InserirUsina()
{
    if (!m_nome->text().isEmpty())
        m_lista->addItem(m_nome->text());
}

void CDlgTopologia::TornarAfluente()
{
    // Adds one level to the selected line; nothing happens without a selected current item.
    if (QListWidgetItem* it = m_lista->currentItem(); it && it->isSelected())
        it->setText(Recuo + it->text());
}

void CDlgTopologia::MoverParaCima()
{
    const int i = m_lista->currentRow();
    // The first row cannot move up, and nothing moves unless the current row is selected.
    if (i <= 0 || !m_lista->currentItem()->isSelected())
        return;
    QListWidgetItem* it = m_lista->takeItem(i);
    m_lista->insertItem(i - 1, it);
    m_lista->setCurrentRow(i - 1);
}

void CDlgTopologia::MoverParaBaixo()
{
    const int i = m_lista->currentRow();
    // The last row cannot move down.
    if (i < 0 || i + 1 >= m_lista->count() || !m_lista->currentItem()->isSelected())
        return;
    QListWidgetItem* it = m_lista->takeItem(i);
    m_lista->insertItem(i + 1, it);
    m_lista->setCurrentRow(i + 1);
}

void CDlgTopologia::Renomear()
{
    if (QListWidgetItem* it = m_lista->currentItem(); it && it->isSelected())
        it->setText(m_nome->text());
}

void CDlgTopologia::Remover()
{
    if (QListWidgetItem* it = m_lista->currentItem(); it && it->isSelected())
        delete m_lista->takeItem(m_lista->currentRow());
}

void CDlgTopologia::SalvarTopologia()
{
    const QString pasta = QDir::currentPath();
    const QString arquivo = EscolherArquivo(this, TipoDialogoArquivo::Salvar, QString(),
                                            QString::fromUtf8(FiltroTopologia));
    // The working directory is restored after the chooser.
    QDir::setCurrent(pasta);
    if (arquivo.isEmpty())
        return;
    try {
        GravarArquivoTopologia(arquivo, Linhas());
    } catch (const Exception& e) {
        MostrarMensagem(this, e.Mensagem());
    }
}

void CDlgTopologia::AbrirTopologia()
{
    const QString pasta = QDir::currentPath();
    const QString arquivo = EscolherArquivo(this, TipoDialogoArquivo::Abrir, QString(),
                                            QString::fromUtf8(FiltroTopologia));
    QDir::setCurrent(pasta);
    if (arquivo.isEmpty())
        return;
    try {
        const QStringList linhas = LerArquivoTopologia(arquivo);
        // The list is replaced only after the file was read; a failed read keeps it.
        m_lista->clear();
        m_lista->addItems(linhas);
    } catch (const Exception& e) {
        MostrarMensagem(this, e.Mensagem());
    }
}

void CDlgTopologia::MontarArvore()
{
    ::MontarArvore(Linhas(), Usinas);
}

void CDlgTopologia::accept()
{
    // OK does nothing while the list is empty.
    if (m_lista->count() == 0)
        return;
    try {
        // On an exception the message is shown and the dialog stays open for corrections.
        MontarArvore();
    } catch (const Exception& e) {
        MostrarMensagem(this, e.Mensagem());
        return;
    }
    QDialog::accept();
}
