// The file exchange: a request file beside the data file, a reply flag
// file written by a responder thread, time-outs, stale flags, deactivation
// and termination while an exchange runs.
#include "EntradasHostis.h"
#include "pexlor/Servidor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

// Waits (bounded) for the request file, then writes the data file and the
// flag file. With `portao`, it waits for the gate before answering.
class TRespondedor {
public:
    TRespondedor(const QString& pasta, QByteArray dados, QSemaphore* viuPedido = nullptr, QSemaphore* portao = nullptr,
                 qint64 tamanho = -1)
    {
        FThread = std::thread([=, this] {
            const QString pedido = pasta + "/estacao.pedido";
            QElapsedTimer t;
            t.start();
            while (!QFileInfo::exists(pedido) && !FParar && t.elapsed() < 30000)
                QThread::msleep(10);  // polling the file system, bounded
            if (!QFileInfo::exists(pedido) || FParar)
                return;
            if (viuPedido)
                viuPedido->release();
            if (portao && !portao->tryAcquire(1, 30000))
                return;
            QFile f(pasta + "/estacao.xml");
            if (f.open(QIODevice::WriteOnly)) {
                f.write(dados);
                if (tamanho >= 0)
                    f.resize(tamanho);  // sparse: no real bytes written
            }
            f.close();
            QFile r(pasta + "/estacao.resposta");
            if (r.open(QIODevice::WriteOnly))
                r.close();
        });
    }
    ~TRespondedor()
    {
        FParar = true;
        FThread.join();
    }

private:
    std::atomic<bool> FParar{false};
    std::thread FThread;
};

TEST(ServidorArquivo, RequestAndFlagFilesReplaceTheExtension)
{
    const struct {
        const char* arquivo;
        const char* pedido;
    } casos[] = {{"C:\\dados\\estacao.xml", "C:\\dados\\estacao.pedido"},
                 {"/dados/estacao.xml", "/dados/estacao.pedido"},
                 {"/dados/a.b.xml", "/dados/a.b.pedido"},
                 {"/dados.d/estacao", "/dados.d/estacao.pedido"},
                 {"estacao.xml", "estacao.pedido"}};
    for (const auto& c : casos)
        EXPECT_EQ(TServidorArquivo::ArquivoComExtensao(QString::fromLatin1(c.arquivo), QStringLiteral(".pedido")),
                  QString::fromLatin1(c.pedido));
}

TEST(ServidorArquivo, StaleFlagIsIgnoredAndTheDataFileIsRead)
{
    QTemporaryDir dir;
    GravarBytes(dir.filePath("estacao.xml"), "velho");
    GravarBytes(dir.filePath("estacao.resposta"), "");
    TServidorArquivo s;
    s.AtribuirArquivo(dir.filePath("estacao.xml"));
    s.AtribuirTimeout(30);
    QList<int> estados;
    s.AoTrocarEstadoConexao = [&](TServidor*, tEstadoConexao e) { estados.append(e); };
    {
        TRespondedor r(dir.path(), "<?xml version=\"1.0\"?><R DataHora=\"2006-05-01T12:00:00\"/>\xe7");
        ASSERT_TRUE(s.Comunicar());
    }
    EXPECT_EQ(s.Resposta(), QString::fromLatin1("<?xml version=\"1.0\"?><R DataHora=\"2006-05-01T12:00:00\"/>\xe7"));
    EXPECT_EQ(s.DataUltimaAtualizacao(), QDateTime(QDate(2006, 5, 1), QTime(12, 0)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("estacao.resposta")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("estacao.pedido")));
    EXPECT_EQ(estados, (QList<int>{1, 2, 3, 4, 5}));
}

TEST(ServidorArquivo, NoFlagWithinTheTimeoutGivesState6)
{
    QTemporaryDir dir;
    TServidorArquivo s;
    s.AtribuirArquivo(dir.filePath("estacao.xml"));
    s.AtribuirTimeout(1);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(s.Comunicar());
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
}

TEST(ServidorArquivo, FlagThatCannotBeDeletedFailsTheExchange)
{
    QTemporaryDir dir;
    GravarBytes(dir.filePath("estacao.xml"), "velho");
    ASSERT_TRUE(QDir(dir.path()).mkpath("estacao.resposta/dentro"));
    TServidorArquivo s;
    s.AtribuirArquivo(dir.filePath("estacao.xml"));
    s.AtribuirTimeout(30);
    s.AtribuirResposta(QStringLiteral("anterior"));
    EXPECT_FALSE(s.Comunicar());
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
    EXPECT_EQ(s.Resposta(), QStringLiteral("anterior"));
}

TEST(ServidorArquivo, ADataFileAboveTheCapFailsTheExchange)
{
    QTemporaryDir dir;
    TServidorArquivo s;
    s.AtribuirArquivo(dir.filePath("estacao.xml"));
    s.AtribuirTimeout(30);
    {
        TRespondedor r(dir.path(), "x", nullptr, nullptr, TAMANHO_MAXIMO_RESPOSTA + 1);
        EXPECT_FALSE(s.Comunicar());
    }
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("estacao.resposta")));
}

TEST(ServidorArquivo, WithoutAFileNothingIsAsked)
{
    TServidorArquivo s;
    EXPECT_FALSE(s.Comunicar());
}

// Unticking "Ativo" while the worker waits for the flag: the call returns at
// once and the cut exchange is neither a reply nor a failure.
TEST(ServidorArquivo, DeactivationCancelsTheRunningExchange)
{
    QTemporaryDir dir;
    QSemaphore viuPedido, portao;
    TServidorArquivo s;
    s.AtribuirArquivo(dir.filePath("estacao.xml"));
    s.AtribuirTimeout(100);
    int respostas = 0, erros = 0;
    s.AoReceberResposta = [&](TServidor*) { ++respostas; };
    s.AoDarErroConexao = [&](TServidor*) { ++erros; };
    TRespondedor r(dir.path(), "dados", &viuPedido, &portao);
    s.AtribuirAtivo(true);
    s.Inicializar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viuPedido.tryAcquire(); }, 60000));
    QElapsedTimer t;
    t.start();
    s.AtribuirAtivo(false);
    // Far below the 100 s the exchange would wait for the flag (the
    // responder answers only after this call).
    EXPECT_LT(t.elapsed(), 20000);
    portao.release();
    QTest::qWait(300);  // events the worker queued before it stopped
    EXPECT_EQ(respostas, 0);
    EXPECT_EQ(erros, 0);
    EXPECT_FALSE(s.ObterAtivo());
    EXPECT_EQ(s.EstadoConexao(), ecDesativado);
}

// The data file is a pipe whose writer goes on past the cap (as a file that
// grows after its size was seen): the read stops at the cap.
TEST(ServidorArquivo, ADataFileThatGrowsIsReadNoFurtherThanTheCap)
{
    QTemporaryDir dir;
    const QString dados = dir.filePath("estacao.xml");
    ASSERT_EQ(mkfifo(QFile::encodeName(dados).constData(), 0600), 0);
    struct sigaction ignorar {}, antes {};
    ignorar.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignorar, &antes);  // the writer sees EPIPE when the reader stops
    TServidorArquivo s;
    s.AtribuirArquivo(dados);
    s.AtribuirTimeout(30);
    std::atomic<qint64> escritos{0};
    std::thread escritor([&] {
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(dir.filePath("estacao.pedido")) && t.elapsed() < 30000)
            QThread::msleep(10);  // polling the file system, bounded
        QFile(dir.filePath("estacao.resposta")).open(QIODevice::WriteOnly);
        const int fd = open(QFile::encodeName(dados).constData(), O_WRONLY);
        if (fd < 0)
            return;
        const QByteArray bloco(1024 * 1024, 'a');
        while (escritos < TAMANHO_MAXIMO_RESPOSTA + 8 * bloco.size() && t.elapsed() < 30000) {
            const ssize_t n = write(fd, bloco.constData(), size_t(bloco.size()));
            if (n <= 0)
                break;
            escritos += n;
        }
        close(fd);
    });
    EXPECT_FALSE(s.Comunicar());
    escritor.join();
    sigaction(SIGPIPE, &antes, nullptr);
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
    EXPECT_LE(escritos.load(), TAMANHO_MAXIMO_RESPOSTA + 2 * 1024 * 1024 + 65536);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("estacao.resposta")));
}

TEST(ServidorArquivo, TerminarReturnsQuicklyWhileWaitingForTheFlag)
{
    QTemporaryDir dir;
    auto s = std::make_unique<TServidorArquivo>();
    s->AtribuirArquivo(dir.filePath("estacao.xml"));
    s->AtribuirTimeout(100);
    int erros = 0;
    s->AoDarErroConexao = [&](TServidor*) { ++erros; };
    s->AtribuirAtivo(true);
    s->Inicializar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(dir.filePath("estacao.pedido")); }, 60000));
    QElapsedTimer t;
    t.start();
    s.reset();
    // Far below the 100 s the exchange would wait for the flag.
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_EQ(erros, 0);
}

TEST(ServidorArquivo, TimeoutOnTheWorkerRaisesTheErrorEvent)
{
    QTemporaryDir dir;
    TServidorArquivo s;
    s.AtribuirArquivo(dir.filePath("estacao.xml"));
    s.AtribuirTimeout(1);
    int erros = 0;
    s.AoDarErroConexao = [&](TServidor* quem) {
        EXPECT_EQ(quem, &s);
        ++erros;
    };
    s.AtribuirAtivo(true);
    s.Inicializar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return erros == 1; }, 60000));
    EXPECT_EQ(s.EstadoConexao(), ecSemConexao);
}

}  // namespace
