// Stored paths resolved without regard to case: what a lookup finds, and
// what it costs when the path names the same folder over and over.
#include "merrowin/Texto.h"

#include "EntradasHostis.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
// matches nothing comes back joined and cleaned.
TEST(LocalizarArquivo, CleansThePathThenMatchesEachComponentWithoutCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raiz = dir.path();
    ASSERT_TRUE(QDir(raiz).mkpath(QStringLiteral("Dados/Fotos")));
    ASSERT_TRUE(QDir(raiz).mkpath(QStringLiteral("Sub")));
    Criar(raiz + QStringLiteral("/Dados/Fotos/Poco.BMP"));
    const QString poco = raiz + QStringLiteral("/Dados/Fotos/Poco.BMP");
    const struct {
        QString pasta, nome, esperado;
    } casos[] = {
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
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        EXPECT_EQ(LocalizarArquivo(c.pasta, c.nome), c.esperado);
    }
}

// A layer path that goes into a folder and out again hundreds of times, in
// another case than the folder's, or goes round a link back to its own
// folder (a folder is known by its identity, not by its path), in a folder
// of 3,000 entries: each folder is listed at most once
// for one lookup, and the lookup takes milliseconds.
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
        EXPECT_EQ(PastasListadasAoLocalizar() - antes, c.listagens);
        EXPECT_LT(relogio.elapsed(), LimiteSemTravar(100));
    }
}
