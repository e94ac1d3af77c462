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

const QString Recuo = QStringLiteral("    ");

// Handles lines from `i` upwards at level `nivel` into `usinas`; returns when
// the first line is done or a line is less indented than `nivel`.
void Montar(const QStringList& linhas, int& i, CUsinaArray& usinas, int nivel)
{
    while (i >= 0) {
        QString linha = linhas[i];
        int grupos = 0;
        while (grupos < nivel && linha.startsWith(Recuo)) {
            linha.remove(0, Recuo.size());
            ++grupos;
        }
        if (grupos < nivel)
            return;
        if (!linha.startsWith(Recuo)) {
            usinas.push_back(CUsina::Criar(linha.trimmed()));
            --i;
        } else {
            if (usinas.empty())
                throw Exception(
                    QStringLiteral("A usina \"%1\" não tem, abaixo dela na lista, uma usina do nível acima.")
                        .arg(linha.trimmed()));
            Montar(linhas, i, usinas.back()->Afluentes, nivel + 1);
        }
    }
}

}  // namespace

void MontarArvore(const QStringList& linhas, CUsinaArray& usinas)
{
    CUsinaArray novas;
    int i = int(linhas.size()) - 1;
    Montar(linhas, i, novas, 0);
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
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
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
    if (QListWidgetItem* it = m_lista->currentItem(); it && it->isSelected())
        it->setText(Recuo + it->text());
}

void CDlgTopologia::MoverParaCima()
{
    const int i = m_lista->currentRow();
    if (i <= 0 || !m_lista->currentItem()->isSelected())
        return;
    QListWidgetItem* it = m_lista->takeItem(i);
    m_lista->insertItem(i - 1, it);
    m_lista->setCurrentRow(i - 1);
}

void CDlgTopologia::MoverParaBaixo()
{
    const int i = m_lista->currentRow();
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
        m_lista->clear();
        m_lista->addItems(linhas);
    } catch (const Exception& e) {
        MostrarMensagem(this, e.Mensagem());
    }
}

void CDlgTopologia::accept()
{
    if (m_lista->count() == 0)
        return;
    try {
        MontarArvore(Linhas(), Usinas);
    } catch (const Exception& e) {
        MostrarMensagem(this, e.Mensagem());
        return;
    }
    QDialog::accept();
}
