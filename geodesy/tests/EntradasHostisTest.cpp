// Hostile input for the text readers of Merrowin: every reader either gives
// a sound value or throws one of our own exceptions; nothing crashes, hangs or
// lets a foreign exception (std::out_of_range, std::bad_alloc, ...) escape.
#include "merrowin/Conversao_UTM_LL.h"
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"
#include "merrowin/util.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <functional>
#include "EntradasHostis.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Characters the readers treat specially, plus a few they should never see.
const QString kAlfabeto = QStringLiteral("0123456789+-.,eE$xX :/T'\"\t\r\nNSEWKmn")
    + QChar(0x00BA) + QChar(0x0660) + QChar(0x00FF) + QChar(0xFFFD) + QChar(0);

// Edge texts that every fuzzed run starts from: empty text and lone signs, bare prefixes and
// exponents, exponents past double and long double, NaN and infinity spellings, values at and just
// past the signed and unsigned 64-bit limits, 100000 nines, digit runs 5000 long around a decimal
// point, Arabic-Indic digits, a no-break space, a NUL, and texts holding two numbers or two
// separators.
const QStringList kTextosFeios = {
    QString(), QStringLiteral(" "), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("$"),
    QStringLiteral("0x"), QStringLiteral("e"), QStringLiteral("1e"), QStringLiteral("1e+"),
    QStringLiteral(".e1"), QStringLiteral("--1"), QStringLiteral("+-1"), QStringLiteral("1-"),
    QStringLiteral("1e99999"), QStringLiteral("-1e99999"), QStringLiteral("1e-99999"),
    QStringLiteral("1e400"), QStringLiteral("-1e400"), QStringLiteral("nan"), QStringLiteral("inf"),
    QStringLiteral("INF"), QStringLiteral("NAN"), QStringLiteral("9223372036854775807"),
    QStringLiteral("9223372036854775808"), QStringLiteral("-9223372036854775808"),
    QStringLiteral("-9223372036854775809"), QStringLiteral("18446744073709551616"),
    QStringLiteral("$FFFFFFFFFFFFFFFF"), QStringLiteral("$10000000000000000"),
    QStringLiteral("99999999999999999999999999999999999999"), QString(100000, QLatin1Char('9')),
    QStringLiteral("1") + QString(5000, QLatin1Char('0')) + QStringLiteral(".5"),
    QStringLiteral("0.") + QString(5000, QLatin1Char('0')) + QStringLiteral("1"),
    QString(QChar(0x0661)) + QChar(0x0662), QStringLiteral("1\u00A02"), QString(QChar(0)),
    QStringLiteral("1 2"), QStringLiteral("1,2,3"), QStringLiteral("1.2.3")};

// Parameterised by the process decimal separator; the instantiation below runs every test of the
// suite once with '.' and once with ','.
class EntradasHostisTest : public ::testing::TestWithParam<char> {};

}  // namespace

// Integers that do not fit 64 bits used to wrap around and come back as small
// numbers (2^64 read as 0).
TEST_P(EntradasHostisTest, IntegerTextsOutsideTheirRangeAreRejected)
{
    // Held for the whole test body, so every reader below sees GetParam() as the decimal
    // separator.
    TSeparadorDecimalTemporario sep{QChar(GetParam())};
    // Each text is just outside int64: 2^64 and its neighbours, 2^65, hex with 17 significant
    // digits, one past INT64_MAX and one past INT64_MIN, and a 23-digit run.
    const QStringList foraDeInt64 = {
        QStringLiteral("18446744073709551616"), QStringLiteral("18446744073709551617"),
        QStringLiteral("36893488147419103232"), QStringLiteral("$10000000000000000"),
        QStringLiteral("$1FFFFFFFFFFFFFFFF"), QStringLiteral("0x10000000000000001"),
        QStringLiteral("-18446744073709551616"), QStringLiteral("9223372036854775808"),
        QStringLiteral("-9223372036854775809"), QStringLiteral("99999999999999999999999")};
    for (const QString& t : foraDeInt64) {
        EXPECT_THROW(StrToInt64(t), EConvertError) << t.toStdString();
        // The 32-bit reader must refuse them too, not keep the low bits.
        EXPECT_THROW(StrToInt(t), EConvertError) << t.toStdString();
        int v = 7;
        EXPECT_FALSE(TryStrToInt(t, v)) << t.toStdString();
        // On any refusal the Def reader returns its default unchanged.
        EXPECT_EQ(StrToIntDef(t, 42), 42) << t.toStdString();
    }
    // The limits themselves still read, in decimal and as '$' hex, so the refusal sits exactly at
    // the boundary.
    EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(StrToInt64(QStringLiteral("$7FFFFFFFFFFFFFFF")), INT64_MAX);
}

// A number that long double holds but double does not came back from the
// double readers as an infinity.
TEST_P(EntradasHostisTest, NumbersBeyondDoubleAreRejectedByTheDoubleReaders)
{
    TSeparadorDecimalTemporario sep{QChar(GetParam())};
    // The separator as text, used to write the third number as 1.8e308, just over the largest
    // double.
    const QString s(GetParam());
    for (const QString& t : {QStringLiteral("1e400"), QStringLiteral("-2e308"),
                             QStringLiteral("1") + s + QStringLiteral("8e308")}) {
        double d = 5;
        EXPECT_FALSE(TryStrToFloat(t, d)) << t.toStdString();
        // A refused read leaves the output variable at its earlier value of 5.
        EXPECT_EQ(d, 5);
        QString pontos = t;
        // The Ponto and Livre readers are given the same number with '.' in place of the process
        // separator.
        pontos.replace(s, QStringLiteral("."));
        EXPECT_FALSE(TryStrToFloatPonto(pontos, d)) << t.toStdString();
        EXPECT_FALSE(TryStrToFloatLivre(pontos, d)) << t.toStdString();
        EXPECT_THROW(StrToFloatLivre(pontos), EConvertError) << t.toStdString();
    }
    // Long double readers still take them, at their value.
    const long double grande = StrToFloat(QStringLiteral("1e400"));
    // A ratio of 1 to the long double 1e400 shows the long double reader kept the value itself,
    // not an infinity or a clamped maximum.
    EXPECT_NEAR(double(grande / 1e400L), 1.0, 1e-15);
    EXPECT_NEAR(double(StrToFloat(QStringLiteral("-2e308")) / -2e308L), 1.0, 1e-15);
}

TEST_P(EntradasHostisTest, NumberReadersGiveFiniteValuesOrOurErrors)
{
    TSeparadorDecimalTemporario sep{QChar(GetParam())};
    // Fixed seed, so every run fuzzes the same 3000 texts and any failure repeats.
    std::mt19937 rng(20240601);
    QStringList entradas = kTextosFeios;
    // Odd i gives 12 random characters from kAlfabeto; even i mutates a valid number written with
    // the current separator, so half the inputs lie close to what the readers accept.
    for (int i = 0; i < 3000; ++i)
        entradas << (i % 2 ? TextoAleatorio(rng, 12, kAlfabeto) : Mutar(rng, QStringLiteral("-12") + QChar(GetParam()) + "5e3", kAlfabeto));
    for (const QString& t : entradas) {
        SoExcecoesNossas(t, [&] {
            long double v = 0;
            if (TryStrToFloat(t, v)) {
                // Whenever a Try reader accepts a text, its value must be finite; NaN and infinity
                // spellings must be refused.
                EXPECT_TRUE(std::isfinite(v)) << t.toStdString();
            }
            double d = 0;
            if (TryStrToFloat(t, d)) {
                EXPECT_TRUE(std::isfinite(d)) << t.toStdString();
            }
            if (TryStrToFloatPonto(t, d)) {
                EXPECT_TRUE(std::isfinite(d)) << t.toStdString();
            }
            if (TryStrToFloatLivre(t, d)) {
                EXPECT_TRUE(std::isfinite(d)) << t.toStdString();
            }
            int n = 0;
            // The results of these three are not checked: they only have to return or throw inside
            // the wrapper.
            TryStrToInt(t, n);
            StrToIntDef(t, 0);
            StrToFloatDef(t, 0);
        });
        // Each throwing reader gets its own wrapper, so a throw from one does not skip the others.
        SoExcecoesNossas(t, [&] { StrToFloat(t); });
        SoExcecoesNossas(t, [&] { StrToFloatPonto(t); });
        SoExcecoesNossas(t, [&] { StrToFloatLivre(t); });
        SoExcecoesNossas(t, [&] { StrToInt(t); });
        SoExcecoesNossas(t, [&] { StrToInt64(t); });
    }
}

// Distances and angles typed beyond what a double holds are errors, not
// infinities that surface later as a failed rounding.
TEST_P(EntradasHostisTest, TypedDistancesAndAnglesAreFiniteOrRejected)
{
    TSeparadorDecimalTemporario sep{QChar(GetParam())};
    // 1e309 does not fit a double at all, whatever its unit.
    EXPECT_THROW(StrToDistancia(QStringLiteral("1e309 Km")), EConvertError);
    EXPECT_THROW(StrToDistancia(QStringLiteral("1e400")), EConvertError);
    EXPECT_THROW(StrToAngulo(QStringLiteral("1e400 Graus")), EConvertError);
    // 1e307 fits a double, but in degrees it is about 5.7e308, past the largest double, so the
    // unit conversion itself must be refused.
    EXPECT_THROW(StrToAngulo(QStringLiteral("1e307 Radianos")), EConvertError);

    std::mt19937 rng(7);
    QStringList entradas = kTextosFeios;
    for (int i = 0; i < 2000; ++i)
        entradas << Mutar(rng, QStringLiteral("1") + QChar(GetParam()) + QStringLiteral("5 Km"), kAlfabeto)
                 << TextoAleatorio(rng, 10, kAlfabeto) + QStringLiteral(" m");
    for (const QString& t : entradas) {
        SoExcecoesNossas(t, [&] { EXPECT_TRUE(std::isfinite(StrToDistancia(t))) << t.toStdString(); });
        SoExcecoesNossas(t, [&] { EXPECT_TRUE(std::isfinite(StrToAngulo(t))) << t.toStdString(); });
    }
}

// Every test of EntradasHostisTest runs twice, with '.' and with ',' as the decimal separator.
INSTANTIATE_TEST_SUITE_P(Separadores, EntradasHostisTest, ::testing::Values('.', ','));

TEST(EntradasHostis, PositionTextsGiveOurErrorsOnly)
{
    std::mt19937 rng(11);
    QStringList entradas = kTextosFeios;
    // A hemisphere letter alone, degree texts whose digits overflow int, a hex text, zones without
    // grid numbers, an all-zero zone, a zone number far out of range, and negative grid values.
    entradas << QStringLiteral("N") << QStringLiteral("99999999999999N") << QStringLiteral("-0000001S")
             << QStringLiteral("2147483647595959N") << QStringLiteral("$FFFFFFFF0000E")
             << QStringLiteral("22K") << QStringLiteral("22K 99999999 99999999")
             << QStringLiteral("0K  00000000 00000000") << QStringLiteral("K 1 2")
             << QStringLiteral("99999999999Z 00500000 07000000") << QStringLiteral("22K -9999999 -9999999");
    for (int i = 0; i < 3000; ++i) {
        // Mutations of a valid degree text and of a valid UTM text of zone, easting and northing.
        entradas << Mutar(rng, QStringLiteral("0231545S"), kAlfabeto) << Mutar(rng, QStringLiteral("22K 00500000 07000000"), kAlfabeto);
    }
    for (const QString& t : entradas) {
        SoExcecoesNossas(t, [&] { GrauToInt(t); });
        SoExcecoesNossas(t, [&] { StrUTMToLatLong(t); });
        SoExcecoesNossas(t, [&] {
            double lat = 0, lng = 0;
            // Fixed grid values, with only the zone text t varying.
            ConverteGradeUTM_para_LatLong(7000000, 500000, t, lat, lng, ELIPSOIDE_WGS84);
        });
        SoExcecoesNossas(t, [&] {
            // UTM_ZONA is global state read by UTMToLatLong; it is put back on the normal path and
            // before rethrowing, so a bad zone never leaks into the next input or a later test.
            const QString antes = UTM_ZONA;
            UTM_ZONA = t;
            try {
                UTMToLatLong(500000, 7000000);
            } catch (...) {
                UTM_ZONA = antes;
                throw;
            }
            UTM_ZONA = antes;
        });
    }
}

TEST(EntradasHostis, SmallTextRoutinesTakeAnything)
{
    std::mt19937 rng(3);
    QStringList entradas = kTextosFeios;
    entradas << QStringLiteral("9999-99-99T99:99:99") << QStringLiteral("0000-00-00T00:00:00")
             << QStringLiteral("2024-02-30T10:00:00") << QStringLiteral("-001-01-01T00:00:00")
             << QStringLiteral("2024-01-01") << QStringLiteral("$7E8-01-01T00:00:00")
             << QStringLiteral("999.999.999.999.999") << QString(10000, QLatin1Char('.'));
    for (int i = 0; i < 3000; ++i)
        entradas << Mutar(rng, QStringLiteral("2024-05-06T07:08:09"), kAlfabeto) << Mutar(rng, QStringLiteral("10.1.2.3"), kAlfabeto);
    // Separators blank, comma, semicolon and U+00BA, one outside ASCII.
    const TSeparadores separadores = Separadores(QStringLiteral(" ,;") + QChar(0xBA));
    for (const QString& t : entradas) {
        SoExcecoesNossas(t, [&] {
            const QDateTime d = DecodeDateTimeXML(t);
            // DecodeDateTimeXML must give a valid QDateTime for any text that does not throw, even
            // "9999-99-99T99:99:99".
            EXPECT_TRUE(d.isValid()) << t.toStdString();
        });
        SoExcecoesNossas(t, [&] {
            const QString ip = AjustarIP(t);
            // 15 characters is four groups of three digits joined by three dots, the width
            // AjustarIP must give for any input it accepts.
            EXPECT_EQ(ip.size(), 15) << t.toStdString();
        });
        // Start positions at both int extremes, below zero, at the start, inside, at the end and
        // past it.
        for (int inicio : {INT_MIN, -1, 0, 1, 2, int(t.size()), int(t.size()) + 1, INT_MAX}) {
            SoExcecoesNossas(t, [&] {
                int posicao = inicio;
                int passos = 0;
                do {
                    Token(t, posicao, separadores);
                } while (posicao != -1 && ++passos <= t.size() + 1);
                EXPECT_EQ(posicao, -1) << t.toStdString();
            });
        }
    }
}

// ReadSeparador ends on any byte stream: every call consumes at least one
// byte, so the walk is bounded by the size of the text.
TEST(EntradasHostis, ReadSeparadorEndsOnAnyBytes)
{
    std::mt19937 rng(5);
    // Random byte strings of 0 to 64 bytes, any byte value.
    std::uniform_int_distribution<int> byte(0, 255), tamanho(0, 64);
    // Empty input, lone quotes of both kinds, an unterminated quote, two 0x1A bytes, a thousand
    // NULs, a thousand separators, and mixed line ends with quotes.
    QList<QByteArray> entradas = {QByteArray(), QByteArray("\""), QByteArray("'"), QByteArray("\"abc"),
                                  QByteArray("\x1a\x1a"), QByteArray(1000, '\0'), QByteArray(1000, ','),
                                  QByteArray("a\r\n\r\n\"b\r'c")};
    for (int i = 0; i < 2000; ++i) {
        QByteArray b;
        const int n = tamanho(rng);
        for (int k = 0; k < n; ++k)
            b += char(byte(rng));
        entradas << b;
    }
    const TSeparadores separadores = Separadores(QStringLiteral(",;"));
    // Taken by value so QBuffer can be given a pointer to a non-const array.
    for (QByteArray b : entradas) {
        QBuffer buffer(&b);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        TArquivoTexto arquivo(&buffer);
        int passos = 0;
        // If a call consumed nothing, the cap ends the loop and the Eof expectation below fails,
        // rather than the loop hanging.
        while (!arquivo.Eof() && passos <= b.size() + 1) {
            ReadSeparador(arquivo, separadores);
            ++passos;
        }
        EXPECT_TRUE(arquivo.Eof());
    }
}

// Pictures that are not pictures, or are cut short, are reported as unread.
TEST(EntradasHostis, LerImagemRefusesBrokenPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A small valid PNG gives real picture bytes to cut short and corrupt.
    QImage boa(8, 8, QImage::Format_RGB32);
    boa.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("boa.png"));
    ASSERT_TRUE(boa.save(png));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    std::mt19937 rng(9);
    std::uniform_int_distribution<int> byte(0, 255);
    // The fifth entry, 4096 bytes of 0xFF, is checked only for consistency between ok and the
    // image.
    QList<QByteArray> ruins = {QByteArray(), QByteArray("not a picture at all"), bytes.left(20),
                               bytes.left(bytes.size() / 2), QByteArray(4096, '\xff')};
    for (int i = 0; i < 200; ++i) {
        QByteArray b = bytes;
        // Each of the 200 copies has one byte replaced at a random index; such a file may still
        // decode, so only consistency is checked.
        const int k = std::uniform_int_distribution<int>(0, int(b.size()) - 1)(rng);
        b[k] = char(byte(rng));
        ruins << b;
    }
    // The first four are no picture at all: empty, text, and the good picture
    // cut short. Whatever the name says, they are refused.
    const int kNenhumaImagem = 4;
    int i = 0;
    // The same bytes are written under four extensions, so whether a file is refused cannot hang
    // on its name.
    for (const QString& ext : {QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpg"),
                              QStringLiteral("gif")}) {
        for (int n = 0; n < ruins.size(); ++n) {
            const QByteArray& b = ruins[n];
            // i counts across all extensions, so every file gets a name of its own.
            const QString caminho = dir.filePath(QStringLiteral("r%1.%2").arg(i++).arg(ext));
            QFile s(caminho);
            ASSERT_TRUE(s.open(QIODevice::WriteOnly));
            s.write(b);
            s.close();
            QImage img;
            bool ok = false;
            EXPECT_NO_THROW(ok = LerImagem(caminho, img, QImage::Format_ARGB32));
            if (n < kNenhumaImagem) {
                EXPECT_FALSE(ok) << ext.toStdString() << " " << n;
                EXPECT_TRUE(img.isNull()) << ext.toStdString() << " " << n;
            }
            // Any success must come with a non-null image.
            if (ok) {
                EXPECT_FALSE(img.isNull());
            }
        }
    }
    QImage img;
    // A missing file and a directory are both reported as unread.
    EXPECT_FALSE(LerImagem(dir.filePath(QStringLiteral("naoexiste.png")), img));
    EXPECT_FALSE(LerImagem(dir.path(), img));
}
