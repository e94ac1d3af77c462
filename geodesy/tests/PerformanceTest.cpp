#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Performance.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QDateTime kBase(QDate(2020, 1, 1), QTime(0, 0));

QString Cabecalho()
{
    return QStringLiteral("Nome") + QString(36, QLatin1Char(' ')) + QStringLiteral(" Chamadas   Tempo\r\n")
           + QString(40, QLatin1Char('=')) + QLatin1Char(' ') + QString(10, QLatin1Char('='))
           + QLatin1Char(' ') + QString(10, QLatin1Char('=')) + QStringLiteral("\r\n");
}

QByteArray Ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

}  // namespace

class RelatorioTest : public ::testing::TestWithParam<char> {};

TEST_P(RelatorioTest, LineOfAStopwatchByteForByte)
{
    TSeparadorDecimalTemporario sep{QChar(GetParam())};
    TListaTempos lista;
    lista.Iniciar(QStringLiteral("Ler"), kBase);
    lista.Parar(QStringLiteral("Ler"), kBase.addMSecs(1000));
    lista.Iniciar(QStringLiteral("Ler"), kBase.addSecs(10));
    lista.Parar(QStringLiteral("Ler"), kBase.addMSecs(10500));
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista[0].Chamadas, 2);
    EXPECT_DOUBLE_EQ(lista[0].Acumulado, 1.5);

    const QString linha = QString(37, QLatin1Char(' ')) + QStringLiteral("Ler ") + QString(9, QLatin1Char(' '))
                          + QStringLiteral("2 ") + QString(6, QLatin1Char(' ')) + QStringLiteral("1.50\r\n");
    EXPECT_EQ(lista.Relatorio(), Cabecalho() + linha);

    QTemporaryDir tmp;
    const QString caminho = tmp.filePath(QStringLiteral("prog.per"));
    lista.GravarRelatorio(caminho);
    EXPECT_EQ(Ler(caminho), (Cabecalho() + linha).toLatin1());
}

INSTANTIATE_TEST_SUITE_P(Separadores, RelatorioTest, ::testing::Values('.', ','));

TEST(Cronometro, NamesAreExactAndUnknownStopsIgnored)
{
    TListaTempos lista;
    EXPECT_EQ(lista.Relatorio(), Cabecalho());
    lista.Parar(QStringLiteral("nunca"), kBase);
    EXPECT_EQ(lista.Count(), 0);

    lista.Iniciar(QStringLiteral("Ler"), kBase);
    lista.Iniciar(QStringLiteral("ler"), kBase);
    // Starting again restarts: only the last span counts.
    lista.Iniciar(QStringLiteral("Ler"), kBase.addSecs(100));
    lista.Parar(QStringLiteral("Ler"), kBase.addSecs(102));
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista[0].Nome, QLatin1String("Ler"));
    EXPECT_DOUBLE_EQ(lista[0].Acumulado, 2.0);
    EXPECT_EQ(lista[1].Chamadas, 0);

    const QString longo(45, QLatin1Char('x'));
    lista.Iniciar(longo, kBase);
    lista.Parar(longo, kBase.addMSecs(123456));
    EXPECT_TRUE(lista.Relatorio().endsWith(longo + QStringLiteral("          1     123.46\r\n")));
}

TEST(Cronometro, ProcessWideStopwatch)
{
    // The list is process-wide: earlier runs of this test in the same process
    // may have used the name already, so only the change is checked.
    const QString nome = QStringLiteral("CronometroDeTeste");
    const TTempo* antes = ListaTempos().Localizar(nome);
    const int chamadas = antes ? antes->Chamadas : 0;
    const double acumulado = antes ? antes->Acumulado : 0.0;
    QElapsedTimer relogio;
    relogio.start();
    IniciarCronometro(nome);
    QThread::msleep(30);
    PararCronometro(nome);
    IniciarCronometro(nome);
    PararCronometro(nome);
    const double decorrido = relogio.elapsed() / 1000.0;
    const TTempo* t = ListaTempos().Localizar(nome);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Chamadas, chamadas + 2);
    // The two spans add up to at least the pause and at most the time the
    // whole sequence took (clock steps of a millisecond either way).
    EXPECT_GE(t->Acumulado - acumulado, 0.030 - 0.002);
    EXPECT_LE(t->Acumulado - acumulado, decorrido + 0.002);
}

TEST(RelatorioAoTerminar, PathAndFallbackToTheUsersDataFolder)
{
    EXPECT_EQ(CaminhoRelatorioDeTempos(QStringLiteral("/a/b/prog")), QLatin1String("/a/b/prog.per"));
    EXPECT_EQ(CaminhoRelatorioDeTempos(QStringLiteral("/a/b/prog.exe")), QLatin1String("/a/b/prog.per"));
    EXPECT_EQ(CaminhoRelatorioDeTempos(QStringLiteral("/a.b/prog")), QLatin1String("/a.b/prog.per"));

    QTemporaryDir tmp;
    TListaTempos lista;
    lista.Iniciar(QStringLiteral("Ler"), kBase);
    lista.Parar(QStringLiteral("Ler"), kBase.addSecs(1));

    const QString programa = tmp.filePath(QStringLiteral("bin/prog"));
    QDir().mkpath(tmp.filePath(QStringLiteral("bin")));
    QDir().mkpath(tmp.filePath(QStringLiteral("dados")));
    EXPECT_EQ(GravarRelatorioDeTemposAoTerminar(lista, programa, tmp.filePath(QStringLiteral("dados"))),
              tmp.filePath(QStringLiteral("bin/prog.per")));
    EXPECT_EQ(Ler(tmp.filePath(QStringLiteral("bin/prog.per"))), lista.Relatorio().toLatin1());

    // The program's folder cannot be written: the user's data folder gets
    // it, made when missing.
    const QString semPasta = tmp.filePath(QStringLiteral("sumida/prog"));
    EXPECT_EQ(GravarRelatorioDeTemposAoTerminar(lista, semPasta, tmp.filePath(QStringLiteral("dados/prog"))),
              tmp.filePath(QStringLiteral("dados/prog/prog.per")));
    EXPECT_EQ(Ler(tmp.filePath(QStringLiteral("dados/prog/prog.per"))), lista.Relatorio().toLatin1());

    // Neither can be written: nothing is thrown.
    QFile(tmp.filePath(QStringLiteral("arquivo"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(GravarRelatorioDeTemposAoTerminar(lista, semPasta, tmp.filePath(QStringLiteral("arquivo/dados"))),
              QString());
    EXPECT_THROW(lista.GravarRelatorio(semPasta), EInOutError);
}

TEST(RelatorioAoTerminar, UsersDataFolderIsTheProgramsOwnUnderTheDataLocation)
{
    const QString pasta = PastaDeDadosDoRelatorio(QStringLiteral("/opt/bacia/bin/prog.exe"));
    EXPECT_TRUE(pasta.endsWith(QLatin1String("/prog"))) << pasta.toStdString();
    EXPECT_TRUE(pasta.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)))
        << pasta.toStdString();
}

namespace {

// Collects the warnings written to the log while it lives.
class TAvisos {
public:
    TAvisos()
    {
        s_avisos.clear();
        m_anterior = qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
            if (tipo == QtWarningMsg)
                s_avisos << texto;
        });
    }
    ~TAvisos() { qInstallMessageHandler(m_anterior); }
    const QStringList& Avisos() const { return s_avisos; }

private:
    static inline QStringList s_avisos;
    QtMessageHandler m_anterior;
};

}  // namespace

TEST(RelatorioAoTerminar, NeverWritesThroughALinkWhereTheReportGoes)
{
    // A folder someone else prepared: the report's name in it is a link to
    // a file of the user's. The report is not written through the link, the
    // link and its target stay as they were, and the log says why.
    QTemporaryDir tmp;
    TListaTempos lista;
    lista.Iniciar(QStringLiteral("Ler"), kBase);
    lista.Parar(QStringLiteral("Ler"), kBase.addSecs(1));
    const QByteArray conteudo("dados do usuário\n");
    const QString vitima = tmp.filePath(QStringLiteral("vitima.txt"));
    {
        QFile f(vitima);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    QDir().mkpath(tmp.filePath(QStringLiteral("bin")));
    QDir().mkpath(tmp.filePath(QStringLiteral("dados")));
    const QString programa = tmp.filePath(QStringLiteral("bin/prog"));
    const QString noPrograma = tmp.filePath(QStringLiteral("bin/prog.per"));
    const QString nosDados = tmp.filePath(QStringLiteral("dados/prog.per"));

    // The writer itself refuses the link.
    ASSERT_TRUE(QFile::link(vitima, noPrograma));
    EXPECT_THROW(lista.GravarRelatorio(noPrograma), EInOutError);
    EXPECT_EQ(Ler(vitima), conteudo);

    // Beside the program: refused and logged, the data folder gets it.
    {
        TAvisos avisos;
        EXPECT_EQ(GravarRelatorioDeTemposAoTerminar(lista, programa, tmp.filePath(QStringLiteral("dados"))), nosDados);
        ASSERT_EQ(avisos.Avisos().size(), 1);
        EXPECT_TRUE(avisos.Avisos()[0].contains(noPrograma)) << avisos.Avisos()[0].toStdString();
    }
    EXPECT_EQ(Ler(vitima), conteudo);
    EXPECT_EQ(QFileInfo(noPrograma).symLinkTarget(), vitima);
    EXPECT_EQ(Ler(nosDados), lista.Relatorio().toLatin1());

    // A link in both places (also a dangling one): nothing is written.
    ASSERT_TRUE(QFile::remove(nosDados));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("nova.txt")), nosDados));
    {
        TAvisos avisos;
        EXPECT_EQ(GravarRelatorioDeTemposAoTerminar(lista, programa, tmp.filePath(QStringLiteral("dados"))), QString());
        EXPECT_EQ(avisos.Avisos().size(), 2);
    }
    EXPECT_EQ(Ler(vitima), conteudo);
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("nova.txt"))));
    EXPECT_EQ(QFileInfo(nosDados).symLinkTarget(), tmp.filePath(QStringLiteral("nova.txt")));
}
