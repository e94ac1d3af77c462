#include "merrowin/Performance.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

TTempo* TListaTempos::Localizar(const QString& nome) const
{
    for (const auto& t : m_itens)
        if (t->Nome == nome)
            return t.get();
    return nullptr;
}

TTempo& TListaTempos::Iniciar(const QString& nome, const QDateTime& instante)
{
    TTempo* t = Localizar(nome);
    if (t == nullptr) {
        m_itens.push_back(std::make_unique<TTempo>());
        t = m_itens.back().get();
        t->Nome = nome;
    }
    t->Inicio = instante;
    return *t;
}

void TListaTempos::Parar(const QString& nome, const QDateTime& instante)
{
    TTempo* t = Localizar(nome);
    if (t == nullptr)
        return;
    t->Fim = instante;
    t->Acumulado += t->Inicio.msecsTo(t->Fim) / 1000.0;
    ++t->Chamadas;
}

QString TListaTempos::Relatorio() const
{
    const QLatin1String fimDeLinha("\r\n");
    QString r = QStringLiteral("Nome") + QString(36, QLatin1Char(' ')) + QStringLiteral(" Chamadas  ")
                + QStringLiteral(" Tempo") + fimDeLinha;
    r += QString(40, QLatin1Char('=')) + QLatin1Char(' ') + QString(10, QLatin1Char('='))
         + QLatin1Char(' ') + QString(10, QLatin1Char('=')) + fimDeLinha;
    for (const auto& t : m_itens) {
        r += t->Nome.rightJustified(40, QLatin1Char(' ')) + QLatin1Char(' ')
             + QString::number(t->Chamadas).rightJustified(10, QLatin1Char(' ')) + QLatin1Char(' ')
             + FormatarPonto(t->Acumulado, 2).rightJustified(10, QLatin1Char(' ')) + fimDeLinha;
    }
    return r;
}

void TListaTempos::GravarRelatorio(const QString& caminho) const
{
    GravarArquivoLatin1(caminho, Relatorio());
}

QString CaminhoRelatorioDeTempos(const QString& caminhoPrograma)
{
    const int barra = caminhoPrograma.lastIndexOf(QLatin1Char('/'));
    const int ponto = caminhoPrograma.lastIndexOf(QLatin1Char('.'));
    const QString base = ponto > barra ? caminhoPrograma.left(ponto) : caminhoPrograma;
    return base + QStringLiteral(".per");
}

QString GravarRelatorioDeTemposAoTerminar(const TListaTempos& lista, const QString& caminhoPrograma,
                                          const QString& pastaDeTrabalho)
{
    QString primeiro;
    try {
        primeiro = CaminhoRelatorioDeTempos(caminhoPrograma);
        lista.GravarRelatorio(primeiro);
        return primeiro;
    } catch (...) {
    }
    try {
        const QString alternativo =
            QDir(pastaDeTrabalho).filePath(QFileInfo(CaminhoRelatorioDeTempos(caminhoPrograma)).fileName());
        if (alternativo != primeiro) {
            lista.GravarRelatorio(alternativo);
            return alternativo;
        }
    } catch (...) {
    }
    return QString();
}

namespace {

TListaTempos g_tempos;

// Writes the report when the library is unloaded (at program end). No
// QCoreApplication exists any more then: the program's path comes from the
// kernel.
struct TRelatorioAoTerminar {
    ~TRelatorioAoTerminar()
    {
        try {
            const QString programa = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
            if (programa.isEmpty())
                return;
            if (GravarRelatorioDeTemposAoTerminar(g_tempos, programa, QDir::currentPath()).isEmpty())
                std::fputs("Não foi possível gravar o relatório de tempos.\n", stderr);
        } catch (...) {
        }
    }
} g_relatorio;

}  // namespace

TListaTempos& ListaTempos() { return g_tempos; }

void IniciarCronometro(const QString& nome) { g_tempos.Iniciar(nome, QDateTime::currentDateTime()); }

void PararCronometro(const QString& nome) { g_tempos.Parar(nome, QDateTime::currentDateTime()); }
