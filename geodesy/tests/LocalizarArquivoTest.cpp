// Stored paths resolved without regard to case: what a lookup finds, and
// what it costs when the path names the same folder over and over.
#include "merrowin/Texto.h"

#include "EntradasHostis.h"
#include "PastasAssentadas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

void Criar(const QString& caminho)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
}

}  // namespace

// "." and ".." are taken out of the text before the walk, so a ".." after a
// component that exists only in another case (or not at all) leaves it
// again; the rest is matched without regard to case, and a path that
// matches nothing comes back joined and cleaned. Of names that differ only
// in case the smallest in byte order is taken, in whatever order the
// folder lists them (each set is made in two orders, in folders of their
// own); a path through a plain file is a missing path.
TEST(LocalizarArquivo, CleansThePathThenMatchesEachComponentWithoutCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raiz = dir.path();
    ASSERT_TRUE(QDir(raiz).mkpath(QStringLiteral("Dados/Fotos")));
    ASSERT_TRUE(QDir(raiz).mkpath(QStringLiteral("Sub")));
    Criar(raiz + QStringLiteral("/Dados/Fotos/Poco.BMP"));
    Criar(raiz + QStringLiteral("/a.txt"));
    const QString poco = raiz + QStringLiteral("/Dados/Fotos/Poco.BMP");
    struct TCaso {
        QString pasta, nome, esperado;
    };
    std::vector<TCaso> casos = {
        {raiz, QStringLiteral("dados\\fotos\\poco.bmp"), poco},
        {raiz, QStringLiteral(".\\DADOS\\.\\fotos\\..\\FOTOS\\POCO.bmp"), poco},
        {raiz, QStringLiteral("SUB\\..\\sub\\..\\Dados\\Fotos\\Poco.BMP"), poco},
        {raiz, QStringLiteral("nenhuma\\..\\dados\\fotos\\poco.bmp"), poco},
        {raiz + QStringLiteral("/Sub"), QStringLiteral("..\\dados\\Fotos\\POCO.BMP"), poco},
        {QString(), raiz + QStringLiteral("/DADOS/fotos/poco.bmp"), poco},
        {QString(), raiz + QStringLiteral("/sub/../Dados//Fotos/./poco.bmp"), poco},
        // Nothing matches: the joined path, cleaned, names what was asked for.
        {raiz, QStringLiteral("dados\\falta\\..\\fotos\\nada.bmp"), raiz + QStringLiteral("/dados/fotos/nada.bmp")},
        {raiz, QStringLiteral("outra\\poco.bmp"), raiz + QStringLiteral("/outra/poco.bmp")},
        // Through a plain file, as written or in another case.
        {raiz, QStringLiteral("a.txt\\b.xls"), raiz + QStringLiteral("/a.txt/b.xls")},
        {raiz, QStringLiteral("A.TXT\\B.XLS"), raiz + QStringLiteral("/A.TXT/B.XLS")},
        {raiz, QStringLiteral("dados\\fotos\\poco.bmp\\x"), raiz + QStringLiteral("/dados/fotos/poco.bmp/x")},
    };
    // Three names that differ only in case; "PAR0.txt" is the smallest in
    // byte order.
    for (int i = 0; i < 8; ++i) {
        const QString pasta = raiz + QStringLiteral("/Pares%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(pasta));
        QStringList nomes = {QStringLiteral("par%1.txt"), QStringLiteral("Par%1.TXT"), QStringLiteral("PAR%1.txt")};
        if (i % 2)
            std::reverse(nomes.begin(), nomes.end());
        for (const QString& n : nomes)
            Criar(pasta + QLatin1Char('/') + n.arg(i));
        casos.push_back({raiz, QStringLiteral("PARES%1\\pAr%1.txt").arg(i), pasta + QStringLiteral("/PAR%1.txt").arg(i)});
    }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        EXPECT_EQ(LocalizarArquivo(c.pasta, c.nome), c.esperado);
    }
}

// A layer path that goes into a folder and out again hundreds of times, in
// another case than the folder's, or goes round a link back to its own
// folder (a folder is known by its identity, not by its path), in a folder
// of 3,000 entries: each folder is listed at most once
// for one lookup (a folder that changed in the last seconds, as these did,
// is listed again by the next lookup), and the lookup takes milliseconds.
TEST(LocalizarArquivo, ALookupListsEachFolderAtMostOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raiz = dir.path();
    for (int i = 0; i < 3000; ++i)
        Criar(raiz + QStringLiteral("/arq%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    ASSERT_TRUE(QDir(raiz).mkdir(QStringLiteral("Sub")));
    ASSERT_TRUE(QFile::link(QStringLiteral("."), raiz + QStringLiteral("/laco")));

    const struct {
        const char* nome;
        QString caminho, esperado;
        qint64 listagens;
    } casos[] = {
        {"in and out of a folder 900 times", QStringLiteral("SUB\\..\\").repeated(900) + QStringLiteral("ARQ2999.TXT"),
         raiz + QStringLiteral("/arq2999.txt"), 1},
        {"the same, found as written", QStringLiteral("SUB\\..\\").repeated(900) + QStringLiteral("arq2999.txt"),
         raiz + QStringLiteral("/arq2999.txt"), 0},
        {"round a link to the folder 30 times", QStringLiteral("LACO\\").repeated(30) + QStringLiteral("arq0001.txt"),
         raiz + QStringLiteral("/laco").repeated(30) + QStringLiteral("/arq0001.txt"), 1},
        {"round the link, then a name in no case", QStringLiteral("LACO\\").repeated(30) + QStringLiteral("falta.txt"),
         raiz + QStringLiteral("/LACO").repeated(30) + QStringLiteral("/falta.txt"), 1},
        // Past the links the system follows in one path, nothing is found.
        {"round the link 600 times", QStringLiteral("LACO\\").repeated(600) + QStringLiteral("arq0001.txt"),
         raiz + QStringLiteral("/LACO").repeated(600) + QStringLiteral("/arq0001.txt"), 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const qint64 antes = PastasListadasAoLocalizar();
        TRelogioCPU relogio;
        EXPECT_EQ(LocalizarArquivo(raiz, c.caminho), c.esperado);
        EXPECT_LE(PastasListadasAoLocalizar() - antes, c.listagens);
        EXPECT_LT(relogio.elapsed(), LimiteSemTravar(100));
    }
}

// The listings are kept for the process: a folder that has not changed is
// listed once over many lookups, and one whose names changed since (a file
// added, renamed or removed) is listed again, so the next lookup finds what
// it holds now.
TEST(LocalizarArquivo, AKeptListingServesUntilTheFolderChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raiz = dir.path();
    for (int i = 0; i < 3000; ++i)
        Criar(raiz + QStringLiteral("/arq%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    Criar(raiz + QStringLiteral("/Um.txt"));
    EsperarPastasAssentarem({raiz});

    const struct {
        const char* nome;
        std::function<bool()> mudanca;  // made before the lookup
        QString caminho, esperado;
        qint64 listagens;  // at most
    } passos[] = {
        {"first lookup", nullptr, QStringLiteral("UM.TXT"), raiz + QStringLiteral("/Um.txt"), 1},
        {"the same again", nullptr, QStringLiteral("UM.TXT"), raiz + QStringLiteral("/Um.txt"), 0},
        {"a missing name", nullptr, QStringLiteral("NOVO.TXT"), raiz + QStringLiteral("/NOVO.TXT"), 0},
        {"another name of 3,000", nullptr, QStringLiteral("ARQ1234.TXT"), raiz + QStringLiteral("/arq1234.txt"), 0},
        {"a file added", [&] { return QFile(raiz + QStringLiteral("/Novo.txt")).open(QIODevice::WriteOnly); },
         QStringLiteral("NOVO.TXT"), raiz + QStringLiteral("/Novo.txt"), 1},
        {"a file renamed (its new name)",
         [&] { return QFile::rename(raiz + QStringLiteral("/Novo.txt"), raiz + QStringLiteral("/Outro.txt")); },
         QStringLiteral("OUTRO.TXT"), raiz + QStringLiteral("/Outro.txt"), 1},
        {"a file renamed (its old name)", nullptr, QStringLiteral("NOVO.TXT"), raiz + QStringLiteral("/NOVO.TXT"), 1},
        {"a file renamed to another case",
         [&] { return QFile::rename(raiz + QStringLiteral("/Um.txt"), raiz + QStringLiteral("/UM.txt")); },
         QStringLiteral("um.TXT"), raiz + QStringLiteral("/UM.txt"), 1},
        {"a file removed", [&] { return QFile::remove(raiz + QStringLiteral("/UM.txt")); }, QStringLiteral("um.TXT"),
         raiz + QStringLiteral("/um.TXT"), 1},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        if (p.mudanca) {
            ASSERT_TRUE(p.mudanca());
        }
        const qint64 antes = PastasListadasAoLocalizar();
        EXPECT_EQ(LocalizarArquivo(raiz, p.caminho), p.esperado);
        EXPECT_LE(PastasListadasAoLocalizar() - antes, p.listagens);
    }
}

// A folder that changed in the last two seconds may change again within the
// same tick of its clock, leaving its times as they were: its listing serves
// the lookup that made it and is not kept. Once the folder has settled, its
// listing is kept.
TEST(LocalizarArquivo, AListingOfAFolderThatJustChangedIsNotKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raiz = dir.path();
    Criar(raiz + QStringLiteral("/Um.txt"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(raiz).constData(), &st), 0);

    const qint64 antes = PastasListadasAoLocalizar();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(LocalizarArquivo(raiz, QStringLiteral("UM.TXT")), raiz + QStringLiteral("/Um.txt"));
    timespec agora{};
    clock_gettime(CLOCK_REALTIME, &agora);
    if (agora.tv_sec - st.st_ctim.tv_sec < 2) {  // still recent after both lookups (a busy machine may pass it)
        EXPECT_EQ(PastasListadasAoLocalizar() - antes, 2);
    }

    EsperarPastasAssentarem({raiz});
    const qint64 assentada = PastasListadasAoLocalizar();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(LocalizarArquivo(raiz, QStringLiteral("UM.TXT")), raiz + QStringLiteral("/Um.txt"));
    EXPECT_EQ(PastasListadasAoLocalizar() - assentada, 1);
}

// Lookups on several threads at once, while another thread adds files to
// the folder: each finds what the folder held (a lookup of a name added
// before it began finds it).
TEST(LocalizarArquivo, LookupsOnSeveralThreadsAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raiz = dir.path();
    for (int i = 0; i < 500; ++i)
        Criar(raiz + QStringLiteral("/arq%1.txt").arg(i));
    std::atomic<int> criados{0};
    std::atomic<int> erros{0};
    std::thread criador([&] {
        for (int i = 0; i < 200; ++i) {
            QFile f(raiz + QStringLiteral("/Novo%1.txt").arg(i));
            if (!f.open(QIODevice::WriteOnly))
                ++erros;
            f.close();
            criados = i + 1;
        }
    });
    std::vector<std::thread> leitores;
    for (int t = 0; t < 4; ++t)
        leitores.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const int n = (i * 7 + t) % 500;
                if (LocalizarArquivo(raiz, QStringLiteral("ARQ%1.TXT").arg(n)) != raiz + QStringLiteral("/arq%1.txt").arg(n))
                    ++erros;
                const int feitos = criados.load();
                if (feitos > 0 && LocalizarArquivo(raiz, QStringLiteral("NOVO%1.TXT").arg(feitos - 1)) !=
                                      raiz + QStringLiteral("/Novo%1.txt").arg(feitos - 1))
                    ++erros;
            }
        });
    criador.join();
    for (auto& l : leitores)
        l.join();
    EXPECT_EQ(erros.load(), 0);
}
