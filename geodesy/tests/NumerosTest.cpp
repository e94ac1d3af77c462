/*
 * Tests of the numeric and text routines: rounding, formatting and parsing numbers under either
 * decimal separator, integer parsing, Latin-1 and guarded file writes, reading paths that are not
 * plain files, and date serials of both workbook systems. The parameterized suites run each case
 * once with '.' and once with ',' as the process separator, set by TSeparadorDecimalTemporario for
 * the life of the test. The write tests put a size cap on files with TLimiteDeArquivo so that
 * writes fail part-way, then check the old file bytes and the folder entries.
 */
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "merrowin/Performance.h"
#include "merrowin/util.h"
#include "LimiteDeArquivo.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <random>
#include <sys/stat.h>

TEST(Round, HalvesGoToEven)
{
    // Halves go to the even neighbour (2.5 to 2, 3.5 to 4), while -2.6 still goes to -3.
    struct { long double x; int64_t r; } casos[] = {
        {2.5L, 2}, {3.5L, 4}, {-0.5L, 0}, {-1.5L, -2}, {0.49999L, 0}, {-2.6L, -3}};
    for (auto c : casos)
        EXPECT_EQ(Round(c.x), c.r) << double(c.x);
    EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EMathError);
    // 1e12 is far beyond the int range, so RoundInt refuses it.
    EXPECT_THROW(RoundInt(1e12), EMathError);
}

struct CasoFormato {
    long double v;
    TFloatFormat f;
    int precisao, digitos;
    const char* ponto;
};

class FormatoTest : public ::testing::TestWithParam<char> {};

TEST_P(FormatoTest, FollowsTheProcessSeparator)
{
    // The thousands separator is set to whichever of '.' and ',' is not the decimal one, so the
    // two never coincide in the output.
    TSeparadorDecimalTemporario sep(QChar(GetParam()), GetParam() == ',' ? QChar('.') : QChar(','));
    // 2.675 is a double literal, whose stored value lies just below 2.675, hence "2.67"; 0.125L is
    // exact and rounds up to "0.13". -0.001 to two places gives "0.00" with no sign.
    const CasoFormato casos[] = {
        {12.5L, TFloatFormat::ffFixed, 15, 2, "12.50"},
        {2.675, TFloatFormat::ffFixed, 15, 2, "2.67"},
        {0.125L, TFloatFormat::ffFixed, 15, 2, "0.13"},
        {-0.001L, TFloatFormat::ffFixed, 15, 2, "0.00"},
        {1234567.891L, TFloatFormat::ffNumber, 15, 2, "1_234_567.89"},
        {0.5L, TFloatFormat::ffFixed, 15, 0, "1"},
        {1.0L / 3, TFloatFormat::ffGeneral, 15, 0, "0.333333333333333"},
        {1e20L, TFloatFormat::ffGeneral, 15, 0, "1E20"},
        {1.5e-7L, TFloatFormat::ffGeneral, 15, 0, "1.5E-7"},
        {0.0001L, TFloatFormat::ffGeneral, 15, 0, "0.0001"},
        {100.0L, TFloatFormat::ffGeneral, 15, 0, "100"},
        {1234.5L, TFloatFormat::ffExponent, 4, 3, "1.235E+003"},
        {123.456L, TFloatFormat::ffFixed, 6, 4, "123.4560"},
    };
    for (const auto& c : casos) {
        QString esperado = QString::fromLatin1(c.ponto);
        esperado.replace(QLatin1Char('.'), QChar(GetParam()));
        // '_' in the table marks where the process thousands separator goes.
        esperado.replace(QLatin1Char('_'), FormatSettings().ThousandSeparator);
        EXPECT_EQ(FloatToStrF(c.v, c.f, c.precisao, c.digitos), esperado) << c.ponto;
        // The Ponto variant always writes '.' and no thousands separator, whatever the process
        // setting.
        EXPECT_EQ(FloatToStrFPonto(c.v, c.f, c.precisao, c.digitos),
                  QString::fromLatin1(c.ponto).replace(QLatin1Char('_'), QString()))
            << c.ponto;
    }
}

TEST_P(FormatoTest, ParsesWithTheProcessSeparator)
{
    TSeparadorDecimalTemporario sep{QChar(GetParam())};
    QString t = QStringLiteral(" -12") + QChar(GetParam()) + QStringLiteral("15 ");
    EXPECT_DOUBLE_EQ(double(StrToFloat(t)), -12.15);
    EXPECT_DOUBLE_EQ(double(StrToFloat(QStringLiteral("1e3"))), 1000.0);
    // "1,2,3" and "1.2.3" each repeat a separator, so both are refused under either setting.
    for (const char* ruim : {"", "abc", "1,2,3", "1.2.3", "--1", "e5", "1e"})
        EXPECT_THROW(StrToFloat(QString::fromLatin1(ruim)), EConvertError) << ruim;
    EXPECT_DOUBLE_EQ(double(StrToFloatPonto(QStringLiteral("3.25"))), 3.25);
    // StrToFloatLivre takes either separator, independent of the process one.
    EXPECT_DOUBLE_EQ(double(StrToFloatLivre(QStringLiteral("3,25"))), 3.25);
    EXPECT_DOUBLE_EQ(double(StrToFloatLivre(QStringLiteral("3.25"))), 3.25);
}

INSTANTIATE_TEST_SUITE_P(Separadores, FormatoTest, ::testing::Values('.', ','));

TEST(Inteiros, ParseLikeTheOldRoutines)
{
    EXPECT_EQ(StrToInt(QStringLiteral("  -42")), -42);
    // A leading '$' reads the rest as hexadecimal: FF is 255.
    EXPECT_EQ(StrToInt(QStringLiteral("$FF")), 255);
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), std::numeric_limits<int>::min());
    // Leading spaces are accepted but trailing ones are not; 2147483648 is one past the int
    // maximum.
    for (const char* ruim : {"", "12 ", "1.5", "2147483648", "x"})
        EXPECT_THROW(StrToInt(QString::fromLatin1(ruim)), EConvertError) << ruim;
}

TEST(Texto, Latin1AndSafeWrites)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("a.txt"));
    // 'º' exists in Latin-1 as byte 0xBA, the euro sign does not and is written as '?'.
    GravarArquivoLatin1(arq, QStringLiteral("22º\u20AC"));
    EXPECT_EQ(LerArquivo(arq), QByteArray("22\xBA?"));
    // A write into a missing folder throws and leaves the earlier file as it was.
    EXPECT_THROW(GravarArquivo(dir.filePath(QStringLiteral("nao/existe.txt")), "x"), EInOutError);
    EXPECT_EQ(LerArquivo(arq), QByteArray("22\xBA?"));
    // A character outside Latin-1 becomes a numeric reference: U+20AC is 8364.
    EXPECT_EQ(EscaparXMLLatin1(QStringLiteral("a<b&\"\u20AC")), QStringLiteral("a&lt;b&amp;&quot;&#8364;"));
}

TEST(Texto, FindsStoredPathsWithoutCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Dados/Fotos"));
    GravarArquivo(dir.filePath(QStringLiteral("Dados/Fotos/Poco.BMP")), "x");
    EXPECT_EQ(LocalizarArquivo(dir.path(), QStringLiteral("dados\\fotos\\poco.bmp")),
              dir.filePath(QStringLiteral("Dados/Fotos/Poco.BMP")));
}

// A folder or a pipe named as a file is refused in words, and the pipe,
// which has no writer, never holds the reader up.
TEST(Texto, ReadingAPathThatIsNoPlainFileIsRefusedByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fila.txt"));
    // A FIFO with no writer would block an ordinary open for reading, so the reader must refuse it
    // by type before opening.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString pasta = dir.filePath(QStringLiteral("pasta.txt"));
    // The folder has a file-like name, so only its type tells it apart.
    ASSERT_TRUE(QDir().mkpath(pasta));
    const struct {
        QString caminho;
        const char* tipo;
    } casos[] = {{fifo, "é um pipe nomeado (FIFO), não um arquivo comum"},
                 {pasta, "é uma pasta, não um arquivo comum"}};
    for (const auto& c : casos) {
        try {
            LerArquivo(c.caminho);
            ADD_FAILURE() << "read " << c.caminho.toStdString();
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Mensagem().contains(c.caminho)) << e.Mensagem().toStdString();
            EXPECT_TRUE(e.Mensagem().contains(QString::fromUtf8(c.tipo))) << e.Mensagem().toStdString();
        }
    }
}

TEST(Texto, DateSerials)
{
    // The serial origin is 30 December 1899, and 1 January 2000 is day 36526.
    EXPECT_EQ(DateToSerial(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DateToSerial(QDate(2000, 1, 1)), 36526.0);
    // SerialToDate drops the fraction; 0.5 is noon.
    EXPECT_EQ(SerialToDate(36526.75), QDate(2000, 1, 1));
    EXPECT_EQ(SerialToDateTime(36526.5).time(), QTime(12, 0));
}

// Workbook serials: the 1900 system's phantom 29 February, the 1904 system,
// and date-times on both sides of the origin read the same way.
TEST(Texto, WorkbookSerials)
{
    const struct {
        double armazenado;
        bool sistema1904;
        QDateTime esperado;
    } casos[] = {
        {0.4375, false, QDateTime(QDate(1899, 12, 30), QTime(10, 30), Qt::UTC)},
        {1, false, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC)},
        {1.5, false, QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::UTC)},
        {59, false, QDateTime(QDate(1900, 2, 28), QTime(0, 0), Qt::UTC)},
        {60, false, QDateTime(QDate(1900, 2, 28), QTime(0, 0), Qt::UTC)},
        {61, false, QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC)},
        {73110, false, QDateTime(QDate(2100, 3, 1), QTime(0, 0), Qt::UTC)},
        {73415, false, QDateTime(QDate(2100, 12, 31), QTime(0, 0), Qt::UTC)},
        {0, true, QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC)},
        {35064.25, true, QDateTime(QDate(2000, 1, 1), QTime(6, 0), Qt::UTC)},
    };
    // In the 1900 system serials 1 to 59 are one less than the linear count (1 is 1 January 1900,
    // linear 2); 60 is the phantom 29 February, read as 28 February; from 61 both agree. In the
    // 1904 system 35064.25 plus 1462 gives linear 36526.25.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.armazenado);
        const double linear = SerialDoArquivo(c.armazenado, c.sistema1904);
        EXPECT_EQ(SerialLinearParaDataHora(linear), c.esperado);
        // Serial 60 cannot come back: 28 February maps to 59.
        if (!c.sistema1904 && c.armazenado != 60)
            EXPECT_EQ(SerialParaArquivo(DataHoraParaSerialLinear(c.esperado)), c.armazenado);
    }
    // A time of day alone (below 1, day 0 of the 1900 system) stays one both ways.
    EXPECT_EQ(SerialDoArquivo(0.75), 0.75);
    EXPECT_EQ(SerialParaArquivo(0.4375), 0.4375);
    EXPECT_EQ(SerialDoArquivo(0), 0.0);
    // LibreOffice's own count of the 1900 system: linear below 61 too.
    EXPECT_EQ(SerialLinearParaDataHora(SerialDoArquivo(1, TSistemaDeDatas::De1900Linear)).date(), QDate(1899, 12, 31));
    EXPECT_EQ(SerialLinearParaDataHora(SerialDoArquivo(32, TSistemaDeDatas::De1900Linear)).date(), QDate(1900, 1, 31));
    EXPECT_EQ(SerialDoArquivo(61, TSistemaDeDatas::De1900Linear), 61.0);
    // The bool form with true and TSistemaDeDatas::De1904 give the same value.
    EXPECT_EQ(SerialDoArquivo(1, TSistemaDeDatas::De1904), SerialDoArquivo(1, true));
    // Before the origin the fraction is still the time of day.
    const QDateTime antes(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
    // The day is the floor: -0.75 lies in day -1, 29 December, and the remaining 0.25 is 06:00.
    EXPECT_EQ(DataHoraParaSerialLinear(antes), -0.75);
    EXPECT_EQ(SerialLinearParaDataHora(-0.75), antes);
    const QDateTime antigo(QDate(1882, 3, 1), QTime(2, 4, 50), Qt::UTC);
    EXPECT_EQ(SerialLinearParaDataHora(DataHoraParaSerialLinear(antigo)), antigo);
    // A fraction that rounds to midnight moves to the next day.
    EXPECT_EQ(SerialLinearParaDataHora(36526.9999999999), QDateTime(QDate(2000, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(SerialLinearParaDataHora(std::nan("")).isValid());
    EXPECT_FALSE(SerialLinearParaDataHora(1e300).isValid());
}

// The fast rounding agrees with the exact extended-precision rounding on
// halves, near-halves and large values, and refuses what does not fit.
TEST(Round, AgreesWithExtendedNearbyintAndChecksItsRange)
{
    // A fixed seed makes every run draw the same 200,000 values.
    std::mt19937_64 gerador(42);
    // The range goes past the int limits on both sides, so both RoundInt branches are exercised.
    std::uniform_real_distribution<long double> faixa(-3e9L, 3e9L);
    for (int i = 0; i < 200000; ++i) {
        long double x = faixa(gerador);
        if (i % 3 == 0)
            x = std::trunc(x) + 0.5L;  // exact halves
        // std::nearbyint in the default rounding mode rounds halves to even and is the reference
        // here.
        EXPECT_EQ(Round(x), static_cast<int64_t>(std::nearbyint(x))) << double(x);
        const long double r = std::nearbyint(x);
        if (r >= -2147483648.0L && r <= 2147483647.0L)
            EXPECT_EQ(RoundInt(x), static_cast<int>(r));
        else
            EXPECT_THROW(RoundInt(x), EMathError);
    }
    // Halves at the edge go to even: 2147483646.5 becomes 2147483646, which fits.
    EXPECT_EQ(RoundInt(2147483646.5L), 2147483646);
    EXPECT_THROW(RoundInt(2147483647.5L), EMathError);  // rounds to 2^31
    // -2147483648.5 rounds to the even -2147483648, exactly the int minimum.
    EXPECT_EQ(RoundInt(-2147483648.5L), std::numeric_limits<int>::min());
    EXPECT_THROW(RoundInt(-2147483649.0L), EMathError);
    EXPECT_EQ(Round(9223372036854775807.0L), std::numeric_limits<int64_t>::max());
    // 2^63 is one past the int64 maximum.
    EXPECT_THROW(Round(9223372036854775808.0L), EMathError);
    EXPECT_THROW(Round(std::numeric_limits<long double>::infinity()), EMathError);
    EXPECT_THROW(RoundInt(std::numeric_limits<long double>::quiet_NaN()), EMathError);
}

// The safe writer and the stopwatch report, failing part-way over a good file
// (the disk fills up): the error is reported, the old bytes stay and no
// temporary file is left.
TEST(Texto, AWriteFailingPartWayKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arq = dir.filePath(QStringLiteral("bom.txt"));
    const QByteArray bom = GravarArquivoBom(arq);
    // Two hundred stopped stages make a report longer than 64 bytes, as checked further on; t0 is
    // fixed so the report is the same on every run.
    TListaTempos tempos;
    const QDateTime t0 = QDateTime::fromString(QStringLiteral("2024-01-01T00:00:00"), Qt::ISODate);
    for (int i = 0; i < 200; ++i) {
        tempos.Iniciar(QStringLiteral("etapa %1").arg(i), t0);
        tempos.Parar(QStringLiteral("etapa %1").arg(i), t0.addSecs(i));
    }
    const QString origem = dir.filePath(QStringLiteral("origem.bin"));
    GravarArquivo(origem, QByteArray(8192, 'o'));
    {
        // While the cap lives, writes that would grow a file beyond 4096 bytes fail; the assertion
        // stops the test if the cap could not be set.
        TLimiteDeArquivo limite(4096);
        ASSERT_TRUE(limite.Ativo());
        EXPECT_THROW(GravarArquivo(arq, QByteArray(64 * 1024, 'x')), EInOutError);
        EXPECT_EQ(BytesDe(arq), bom);
        // A buffered write that the disk cuts short.
        EXPECT_THROW(GravarArquivo(arq, QByteArray(6000, 'y')), EInOutError);
        EXPECT_EQ(BytesDe(arq), bom);

        // A copy over the good file.
        EXPECT_THROW(Copiar(origem, arq), EInOutError);
        EXPECT_EQ(BytesDe(arq), bom);
        // Only the two files remain, so the failed writes left no temporary file behind.
        EXPECT_EQ(EntradasDaPasta(dir.path()), QStringList({QStringLiteral("bom.txt"), QStringLiteral("origem.bin")}));

        // A smaller cap nested inside the first, so that even the short timing report overflows
        // it.
        TLimiteDeArquivo menor(64);
        ASSERT_TRUE(menor.Ativo());
        ASSERT_GT(tempos.Relatorio().size(), 64);
        EXPECT_THROW(tempos.GravarRelatorio(arq), EInOutError);
        EXPECT_EQ(BytesDe(arq), bom);
        EXPECT_EQ(EntradasDaPasta(dir.path()), QStringList({QStringLiteral("bom.txt"), QStringLiteral("origem.bin")}));
    }
    // Without the cap the same writes replace the file.
    GravarArquivo(arq, QByteArray(64 * 1024, 'x'));
    EXPECT_EQ(BytesDe(arq), QByteArray(64 * 1024, 'x'));
}
