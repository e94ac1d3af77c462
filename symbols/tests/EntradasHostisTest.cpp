// Hostile symbol-table files: truncated files, absurd counts, binary garbage,
// missing pictures, pictures that are not pictures and composites nested
// without end. Importar either reads the file or throws one of our
// exceptions, with the table's labels and symbols in step; nothing crashes.
#include "merrowin/Excecoes.h"
#include "sondrik/TabelaDeSimbolos.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include "EntradasHostis.h"

#include <gtest/gtest.h>
#include <random>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class EntradasHostisSimbolos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage img(3, 2, QImage::Format_RGB32);
        img.fill(QColor(0, 255, 0));
        ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("b.png")), "PNG"));
        GravarBytes(dir.filePath(QStringLiteral("falso.png")), QByteArray("isto nao e uma figura"));
        GravarBytes(dir.filePath(QStringLiteral("falso.bmp")), QByteArray("BM\x10\x00\x00\x00garbage", 14));
    }

    // Imports `conteudo` into a fresh table; our exceptions are returned as
    // their message, anything else fails the test. The table's labels and
    // symbols must stay in step.
    QString Importar(const QByteArray& conteudo, int* quantos = nullptr)
    {
        const QString caminho = dir.filePath(QStringLiteral("tabela.sim"));
        GravarBytes(caminho, conteudo);
        TTabelaDeSimbolos t;
        QString erro;
        try {
            t.Importar(caminho);
        } catch (const Exception& e) {
            erro = e.Mensagem();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "foreign exception for " << conteudo.left(120).toHex().toStdString() << ": "
                          << e.what();
        }
        EXPECT_EQ(t.Rotulos().size(), t.Simbolos().Count());
        if (quantos)
            *quantos = t.Simbolos().Count();
        return erro;
    }

    QTemporaryDir dir;
};

const QByteArray kBoa(
    "    4\r\n"
    "Fonte      \"Posto\"  65     1 1.50 DejaVu Sans \r\n"
    "Grafico    'Acude'   b.png \r\n"
    "Composto   \"\"       2 \r\n"
    "Fonte         233     2 0.25 Serif \r\n"
    "Composto        1 \r\n"
    "Grafico     b.png \r\n"
    "Grafico    x   nao_existe.bmp \r\n");

}  // namespace

TEST_F(EntradasHostisSimbolos, TheValidSampleIsRead)
{
    int n = 0;
    EXPECT_EQ(Importar(kBoa, &n), QString());
    EXPECT_EQ(n, 4);
}

// A count far above the records that follow ends at the end of the file
// with the format error, without waiting on the count.
TEST_F(EntradasHostisSimbolos, CountsThatDoNotMatchTheFileAreFormatErrors)
{
    const QString formato = QStringLiteral("Arquivo em formato inválido!");
    EXPECT_EQ(Importar("2000000000\r\nFonte      \"a\" 65 1 1.0 Serif\r\n"), formato);
    EXPECT_EQ(Importar("2147483647\r\n"), formato);
    EXPECT_EQ(Importar("1\r\nComposto   \"\" 2000000000\r\nFonte     65 1 1.0 Serif\r\n"), formato);
    EXPECT_EQ(Importar("1\r\nComposto   \"\" 2147483647\r\n"), formato);
    EXPECT_EQ(Importar("-5\r\nFonte      \"a\" 65 1 1.0 Serif\r\n"), formato);
    EXPECT_EQ(Importar("1\r\nComposto   \"\" -3\r\nFonte     65 1 1.0 Serif\r\n"), formato);
    int n = 0;
    EXPECT_EQ(Importar("-5\r\n", &n), QString());
    EXPECT_EQ(n, 0);

    // Numbers that are not numbers, or do not fit.
    EXPECT_FALSE(Importar("99999999999\r\n").isEmpty());
    EXPECT_FALSE(Importar("x\r\n").isEmpty());
    EXPECT_FALSE(Importar("").isEmpty());
    EXPECT_FALSE(Importar("1\r\nFonte      \"a\" 65 1 1e400 Serif\r\n").isEmpty());
    EXPECT_FALSE(Importar("1\r\nFonte      \"a\" 99999999999 1 1.0 Serif\r\n").isEmpty());
    EXPECT_FALSE(Importar("1\r\nDesconhec  \"a\" 65 1 1.0 Serif\r\n").isEmpty());
}

TEST_F(EntradasHostisSimbolos, PicturesThatAreMissingOrNotPictures)
{
    int n = 0;
    EXPECT_EQ(Importar("1\r\nGrafico    \"a\" sumiu/nao_existe.png\r\n", &n), QString());
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(Importar("1\r\nGrafico    \"a\" falso.png\r\n").isEmpty());
    EXPECT_FALSE(Importar("1\r\nGrafico    \"a\" falso.bmp\r\n").isEmpty());
    EXPECT_FALSE(Importar("1\r\nComposto   \"\" 1\r\nGrafico   falso.png\r\n").isEmpty());
    // A folder, the root and names with odd characters.
    EXPECT_EQ(Importar("1\r\nGrafico    \"a\" .\r\n"), QString());
    EXPECT_EQ(Importar("1\r\nGrafico    \"a\" /\r\n"), QString());
    EXPECT_EQ(Importar("1\r\nGrafico    \"a\" ..\\..\\..\\..\\\r\n"), QString());
    EXPECT_EQ(Importar(QByteArray("1\r\nGrafico    \"a\" \x01\x02\xff\r\n")), QString());
}

// Composites nested deeper than any real symbol are refused before the
// reading runs out of stack.
TEST_F(EntradasHostisSimbolos, EndlesslyNestedCompositesAreRefused)
{
    for (int profundidade : {20, 100000}) {
        QByteArray b("1\r\nComposto   \"\" 1\r\n");
        for (int i = 1; i < profundidade; ++i)
            b += "Composto   1\r\n";
        b += "Fonte     65 1 1.0 Serif\r\n";
        int n = 0;
        const QString erro = Importar(b, &n);
        if (profundidade == 20) {
            EXPECT_EQ(erro, QString());
            EXPECT_EQ(n, 1);
        } else {
            EXPECT_FALSE(erro.isEmpty());
            EXPECT_EQ(n, 0);
        }
    }
}

TEST_F(EntradasHostisSimbolos, GarbageAndMutationsGiveOurErrorsOnly)
{
    std::mt19937 rng(43);
    std::uniform_int_distribution<int> byte(0, 255);
    QList<QByteArray> entradas = {QByteArray(1, '\0'), QByteArray(20000, '\xff'), QByteArray("\r\n\r\n\r\n"),
                                  kBoa.left(kBoa.size() / 2), kBoa.left(10), kBoa + kBoa};
    for (int i = 0; i < 200; ++i) {
        QByteArray b;
        const int n = std::uniform_int_distribution<int>(0, 200)(rng);
        for (int k = 0; k < n; ++k)
            b += char(byte(rng));
        entradas << b;
    }
    const QByteArray pecas[] = {"Composto ", "Fonte ", "Grafico ", "\"", "'", "\r\n", " 2000000000 ",
                                " -1 ", " 1.5 ", "b.png", "falso.png", "//", "="};
    for (int i = 0; i < 1500; ++i) {
        QByteArray b = kBoa;
        const int edicoes = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int e = 0; e < edicoes; ++e) {
            const int k = std::uniform_int_distribution<int>(0, int(b.size()) - 1)(rng);
            switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
            case 0: b[k] = char(byte(rng)); break;
            case 1: b.remove(k, std::uniform_int_distribution<int>(1, 8)(rng)); break;
            case 2: b.insert(k, pecas[std::uniform_int_distribution<int>(0, 12)(rng)]); break;
            default: b.truncate(k); break;
            }
            if (b.isEmpty())
                break;
        }
        entradas << b;
    }
    TRelogioCPU relogio;
    for (const QByteArray& b : entradas) {
        relogio.start();
        Importar(b);
        EXPECT_LT(relogio.elapsed(), LimiteSemTravar(1000)) << b.left(60).toHex().toStdString();
    }
}

// A size factor from the file far beyond any font size draws at the largest
// size instead of failing inside a paint.
TEST_F(EntradasHostisSimbolos, HugeSizeFactorsStillDraw)
{
    const QString caminho = dir.filePath(QStringLiteral("grande.sim"));
    // A "+" (43): at any size its strokes cross the middle of the box, where
    // the target rectangle sits.
    GravarBytes(caminho, "3\r\nFonte      \"a\" 43 1 1e300 Serif\r\nFonte      \"b\" 43 1 -1e300 Serif\r\n"
                    "Fonte      \"c\" 43 1 1.7e308 Serif\r\n");
    TTabelaDeSimbolos t;
    ASSERT_NO_THROW(t.Importar(caminho));
    ASSERT_EQ(t.Simbolos().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Drawn into the middle of a larger picture: the glyph reaches the
        // target rectangle and ink lands there.
        QImage img(120, 120, QImage::Format_ARGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            EXPECT_NO_THROW(t.Desenhar(i, p, QRect(40, 40, 40, 40))) << i;
        }
        int tinta = 0;
        for (int y = 40; y < 80; ++y)
            for (int x = 40; x < 80; ++x)
                tinta += img.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(tinta, 0) << i;
    }
}
