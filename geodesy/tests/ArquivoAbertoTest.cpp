// The one open of a file a user or a project names: what is no plain file is
// refused in words, whatever took the file's place at the open is what is
// refused (and a pipe is never waited on), and no file is read past its bound.
#include "merrowin/Planilha.h"
#include "merrowin/Texto.h"
#include "EntradasHostis.h"
#include "TrocaNaAbertura.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString Gravar(const QTemporaryDir& dir, const char* nome, const QByteArray& bytes)
{
    const QString caminho = dir.filePath(QString::fromUtf8(nome));
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return caminho;
}

// A file of `tamanho` bytes that takes no room on the disk.
QString Esparso(const QTemporaryDir& dir, const char* nome, qint64 tamanho)
{
    const QString caminho = dir.filePath(QString::fromUtf8(nome));
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, off_t(tamanho)), 0);
    ::close(fd);
    return caminho;
}

QString Recusa(const std::function<void()>& leitura)
{
    try {
        leitura();
    } catch (const EInOutError& e) {
        return e.Mensagem();
    }
    return QString();
}

} // namespace

// Each kind is named, by stat, before anything is opened; a device is a
// device (opening one may do something of its own).
TEST(ArquivoAberto, WhatIsNoPlainFileIsRefusedByWhatItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("cores.tab"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString pasta = dir.filePath(QStringLiteral("camada.xml"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString socket = dir.filePath(QStringLiteral("s.txt"));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    const QByteArray nomeSocket = QFile::encodeName(socket);
    ASSERT_LT(size_t(nomeSocket.size()), sizeof endereco.sun_path);
    std::memcpy(endereco.sun_path, nomeSocket.constData(), size_t(nomeSocket.size()));
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    const struct {
        QString caminho;
        const char* tipo;
    } casos[] = {{fifo, "é um pipe nomeado (FIFO), não um arquivo comum"},
                 {pasta, "é uma pasta, não um arquivo comum"},
                 {socket, "é um socket, não um arquivo comum"},
                 {QStringLiteral("/dev/null"), "é um dispositivo, não um arquivo comum"},
                 {QStringLiteral("/dev/zero"), "é um dispositivo, não um arquivo comum"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        const QString m = Recusa([&] { LerArquivo(c.caminho); });
        EXPECT_TRUE(m.contains(QLatin1Char('"') + c.caminho + QLatin1Char('"'))) << m.toStdString();
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.tipo))) << m.toStdString();
        try {
            TArquivoAberto a(c.caminho);
            ADD_FAILURE() << "opened";
        } catch (const EArquivoRecusado& e) {
            EXPECT_EQ(e.Tipo(), EArquivoRecusado::TTipo::NaoComum);
        }
    }
    ::close(s);
}

// A plain file when the path is looked at, a pipe with no writer or a device
// when it is opened: the read neither waits nor reads what came in.
TEST(ArquivoAberto, WhatTookTheFilesPlaceAtTheOpenIsRefusedWithoutWaiting)
{
    for (const auto& c : TTrocaNaAbertura::Casos) {
        SCOPED_TRACE(c.tipo);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString caminho = Gravar(dir, "simbolos.tab", "1 2 3\n");
        TTrocaNaAbertura troca(caminho, c.por);
        const auto r = TTrocaNaAbertura::Ler(caminho, [&] { LerArquivoLatin1(caminho); });
        EXPECT_EQ(troca.Trocas(), 1);
        EXPECT_FALSE(r.esperou) << "the read waited on the pipe";
        EXPECT_TRUE(r.falhou);
        EXPECT_TRUE(r.mensagem.contains(caminho)) << r.mensagem.toStdString();
        EXPECT_TRUE(r.mensagem.contains(QString::fromUtf8(c.tipo))) << r.mensagem.toStdString();
    }
}

// A 2 GiB file named as a colour table is refused by its size, before any of
// it is read; the largest file the bound allows reads whole.
TEST(ArquivoAberto, AFileAboveTheBoundIsRefusedAtOnceWithItsSizeAndTheLargestBelowReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString enorme = Esparso(dir, "cores.tab", qint64(2) << 30);
    TRelogioCPU relogio;
    const QString m = Recusa([&] { LerArquivoLatin1(enorme); });
    EXPECT_LT(relogio.elapsed(), LimiteSemTravar(100));
    EXPECT_TRUE(m.contains(enorme)) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("tem 2147483648 bytes, mais que o limite de %1 bytes")
                               .arg(MAXIMO_BYTES_LER_ARQUIVO)))
        << m.toStdString();

    const QString acima = Esparso(dir, "acima.xml", MAXIMO_BYTES_LER_ARQUIVO + 1);
    EXPECT_TRUE(Recusa([&] { LerArquivo(acima); }).contains(QStringLiteral("mais que o limite")));
    const QString limite = Esparso(dir, "limite.xml", MAXIMO_BYTES_LER_ARQUIVO);
    EXPECT_EQ(LerArquivo(limite).size(), MAXIMO_BYTES_LER_ARQUIVO);
    // A bound of the caller's own.
    const QString pequeno = Gravar(dir, "mundo.bpw", QByteArray(10, 'x'));
    EXPECT_EQ(LerArquivo(pequeno, 10), QByteArray(10, 'x'));
    EXPECT_FALSE(Recusa([&] { LerArquivo(pequeno, 9); }).isEmpty());
    EXPECT_EQ(LerArquivoLatin1(pequeno, 10), QString(10, QLatin1Char('x')));
    EXPECT_TRUE(Recusa([&] { LerArquivoLatin1(pequeno, 9); }).contains(QStringLiteral("mais que o limite de 9 bytes")));
}

// A file that grows after it was looked at is read no further than one byte
// past the bound, and refused, never cut at the bound and taken as whole.
TEST(ArquivoAberto, AFileThatGrowsPastTheBoundAfterTheOpenIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        qint64 antes, depois;
        bool recusado;
    } casos[] = {{10, 1000, false}, {10, 1001, true}, {1000, 1001, true}, {1000, 100000, true}, {0, 1000, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.antes << " -> " << c.depois);
        const QString caminho = Gravar(dir, "cresce.xml", QByteArray(qsizetype(c.antes), 'a'));
        TArquivoAberto aberto(caminho, 1000);
        EXPECT_EQ(aberto.Tamanho(), c.antes);
        {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(QByteArray(qsizetype(c.depois - c.antes), 'b'));
        }
        if (c.recusado) {
            try {
                aberto.Ler();
                ADD_FAILURE() << "read a file past its bound";
            } catch (const EArquivoRecusado& e) {
                EXPECT_EQ(e.Tipo(), EArquivoRecusado::TTipo::GrandeDemais);
                EXPECT_TRUE(e.Mensagem().contains(caminho)) << e.Mensagem().toStdString();
                EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("tem mais de 1000 bytes"))) << e.Mensagem().toStdString();
            }
        } else {
            EXPECT_EQ(aberto.Ler().size(), c.depois);
        }
    }
}

// The spreadsheet import opens the workbook once and hands it to the reader
// program: a pipe put in its place at that open holds up neither.
TEST(ArquivoAberto, APipeInTheWorkbooksPlaceAtTheOpenHoldsUpNeitherTheImportNorTheReader)
{
    for (const char* nome : {"planilha.xls", "planilha.ods"}) {
        SCOPED_TRACE(nome);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString caminho = dir.filePath(QString::fromUtf8(nome));
        ASSERT_TRUE(QFile::copy(QStringLiteral(BASIN_TEST_DATA "/") + QString::fromUtf8(nome), caminho));
        // Read as it is first: the descriptor handed over is read whole.
        const TPlanilha lida(caminho);
        EXPECT_GT(lida.Linhas(), 0);
        TTrocaNaAbertura troca(caminho, TTrocaNaAbertura::TPor::Fifo);
        const auto r = TTrocaNaAbertura::Ler(caminho, [&] { TPlanilha p(caminho); });
        EXPECT_EQ(troca.Trocas(), 1);
        EXPECT_FALSE(r.esperou) << "the import waited on the pipe";
        EXPECT_TRUE(r.falhou);
        EXPECT_EQ(r.mensagem, QStringLiteral("Não foi possível ler a planilha \"%1\": é um pipe nomeado (FIFO), não "
                                             "um arquivo comum")
                                  .arg(caminho));
    }
}

// A plain file whose read would wait is refused at its first empty read,
// never waited on: the descriptor stays non-blocking after the checks, for
// our reads and for whatever reader it is handed to.
TEST(ArquivoAberto, TheDescriptorStaysNonBlockingSoAReadThatWouldWaitIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = Gravar(dir, "camada.xml", "<Camada/>");
    const TArquivoAberto aberto(caminho);
    EXPECT_NE(::fcntl(aberto.Descritor(), F_GETFL) & O_NONBLOCK, 0);
}

// The kernel's message log is a plain file whose read waits for the next
// message once the pending ones are read (root only; it takes the pending
// messages from the log's reader).
TEST(ArquivoAberto, AFileWhoseReadWaitsIsRefusedNamingIt)
{
    const QString kmsg = QStringLiteral("/proc/kmsg");
    const int fd = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "/proc/kmsg cannot be read here";
    ::close(fd);
    // In a thread of its own, left behind if it waits (no writer can end
    // this read): a generous 20 s is a hang detector only.
    auto promessa = std::make_shared<std::promise<QString>>();
    std::future<QString> fim = promessa->get_future();
    std::thread([promessa, kmsg] {
        try {
            LerArquivo(kmsg);
            promessa->set_value(QString());
        } catch (const Exception& e) {
            promessa->set_value(e.Mensagem());
        }
    }).detach();
    ASSERT_EQ(fim.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the read waited";
    EXPECT_EQ(fim.get(), QStringLiteral("Erro ao ler o arquivo \"/proc/kmsg\": a leitura ficaria esperando por mais "
                                         "dados (não é um arquivo de dados comum)"));
}
