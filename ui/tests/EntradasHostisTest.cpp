// Hostile input for the readers of Halvium: colour texts and colour files,
// filter rules on odd values, typed positions and XML for the viewer. Each
// either works or throws one of our exceptions; a failed colour import
// leaves the table as it was; nothing crashes or hangs.
#include "halvium/Cores.h"
#include "halvium/Informacoes.h"
#include "halvium/InputLatLong.h"
#include "halvium/TabelaDeCores.h"
#include "halvium/VisualizadorInformacoesXML.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include "EntradasHostis.h"
#include "LimiteDeArquivo.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Characters for mutation and random text: hex digits, the mask's punctuation and letters,
// separators and whitespace, plus several non-ASCII characters and a NUL.
const QString kAlfabeto = QStringLiteral("0123456789abcdefABCDEF$xX+-., :/=\t\r\n\"'NSEW_")
    + QChar(0x00BA) + QChar(0x0661) + QChar(0x00FF) + QChar(0x20AC) + QChar(0);

}  // namespace

TEST(EntradasHostisUI, HexParaCorReadsOnlyColours)
{
    // Fixed seeds give every run the same inputs, so a failure can be reproduced.
    std::mt19937 rng(17);
    // Hand-picked edge cases: empty text, a lone $, a doubled $, signs, and nine hex digits that
    // overflow 32 bits. There are also an embedded space, a non-hex letter, a 100000-digit text
    // and a NUL.
    QStringList entradas = {QString(), QStringLiteral("$"), QStringLiteral("$$FF"), QStringLiteral("-1"),
                            QStringLiteral("$-1"), QStringLiteral("FFFFFFFFF"), QStringLiteral("1FFFFFFFF"),
                            QStringLiteral("$ FF"), QStringLiteral("G"), QString(100000, QLatin1Char('F')),
                            QStringLiteral("0x"), QString(QChar(0))};
    for (int i = 0; i < 3000; ++i)
        entradas << Mutar(rng, QStringLiteral("$00FF80"), kAlfabeto) << TextoAleatorio(rng, 10, kAlfabeto);
    for (const QString& t : entradas)
        SoExcecoesNossas(t, [&] { HexParaCor(t); });
    EXPECT_THROW(HexParaCor(QStringLiteral("1FFFFFFFF")), EConvertError);
    // Eight F digits fit exactly and read as all bits set, -1 as a TColor, while the nine-digit
    // text overflows and throws.
    EXPECT_EQ(HexParaCor(QStringLiteral("$FFFFFFFF")), TColor(-1));
}

// A colour file that fails leaves the table's colours and labels as they were;
// a huge count in a short file is an error, not a long wait.
TEST(EntradasHostisUI, BrokenColourFilesLeaveTheTableAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath(QStringLiteral("cores.txt"));
    // A valid file: a count of 3, then one colour per line followed by its label, either in hex
    // with $ or in decimal.
    const QByteArray boa("3\r\n$0000FF vermelho\r\n$00FF00 verde\r\n255 azul\r\n");

    // Broken files: empty or blank files, counts far beyond the lines that follow, and counts that
    // are not numbers. There are also fewer lines than the count, colours that overflow 32 bits
    // either way, an embedded NUL, the label before the colour, and 50000 bytes of 0xFF.
    QList<QByteArray> ruins = {
        QByteArray(),
        QByteArray("\r\n"),
        QByteArray("2000000000\r\n$FF\r\n"),
        QByteArray("2147483647\r\n"),
        QByteArray("99999999999\r\n$FF\r\n"),
        QByteArray("x\r\n$FF\r\n"),
        QByteArray("2\r\n$FF um\r\n"),
        QByteArray("1\r\n$1FFFFFFFF\r\n"),
        QByteArray("1\r\n4294967296\r\n"),
        QByteArray("1\r\n-2147483649\r\n"),
        QByteArray("1\r\n$FF\x00\r\n", 8),
        QByteArray("1\r\nvermelho $FF\r\n"),
        QByteArray(50000, '\xff'),
    };
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> byte(0, 255);
    // Each mutation makes one to three edits, replacing a random byte and deleting one in turn,
    // and stops early if the bytes run out.
    for (int i = 0; i < 1500; ++i) {
        QByteArray b = boa;
        const int edicoes = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int e = 0; e < edicoes && !b.isEmpty(); ++e) {
            const int k = std::uniform_int_distribution<int>(0, int(b.size()) - 1)(rng);
            if (e % 2)
                b.remove(k, 1);
            else
                b[k] = char(byte(rng));
        }
        ruins << b;
    }

    // A fresh table holding one known colour and one label is the state that a failed import must
    // leave untouched.
    for (const QByteArray& b : ruins) {
        TTabelaDeCores tabela;
        tabela.Cores().Add(0x123456);
        tabela.AtribuirRotulos({QStringLiteral("antes")});
        GravarBytes(caminho, b);
        // The clock bounds each import, so a count that would keep the reader looping over a short
        // file shows as a failure.
        TRelogioCPU relogio;
        relogio.start();
        // A mutated file may still be valid. The import then succeeds, and the checks are that the
        // colour already at index 0 stays and that there is one label per colour.
        try {
            tabela.Importar(caminho);
            EXPECT_GE(tabela.Cores().Count(), 1);
            EXPECT_EQ(tabela.Cores()[0], 0x123456);
            EXPECT_EQ(tabela.Rotulos().size(), tabela.Cores().Count());
        } catch (const Exception&) {
            // ASSERT ends the case before the index below could fall outside a changed list.
            ASSERT_EQ(tabela.Cores().Count(), 1) << b.toHex().toStdString();
            EXPECT_EQ(tabela.Cores()[0], 0x123456);
            EXPECT_EQ(tabela.Rotulos(), QStringList{QStringLiteral("antes")});
        } catch (const std::exception& e) {
            ADD_FAILURE() << "foreign exception for " << b.toHex().toStdString() << ": " << e.what();
        }
        EXPECT_LT(relogio.elapsed(), LimiteSemTravar(1000)) << b.left(40).toHex().toStdString();
    }

    // A folder in place of the file is an error, not a crash.
    TTabelaDeCores tabela;
    EXPECT_THROW(tabela.Importar(dir.path()), Exception);
    EXPECT_EQ(tabela.Cores().Count(), 0);
}

// A colour file that cannot be written leaves the good file in place.
TEST(EntradasHostisUI, AFailedColourExportKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TTabelaDeCores tabela;
    tabela.Cores().Add(Cor::Vermelho);
    // A missing parent folder and a path that is a folder both throw EInOutError, and the folder
    // is still there afterwards.
    EXPECT_THROW(tabela.Exportar(dir.filePath(QStringLiteral("nao/existe/cores.txt"))), EInOutError);
    EXPECT_THROW(tabela.Exportar(dir.path()), EInOutError);
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());

    // The write itself fails part-way (a full disk) over a good file.
    const QString arquivo = dir.filePath(QStringLiteral("cores.txt"));
    // GravarArquivoBom writes a reference file and returns its bytes for the final comparison.
    const QByteArray bom = GravarArquivoBom(arquivo);
    for (int i = 0; i < 100; ++i)
        tabela.Cores().Add(Cor::Azul);
    {
        // While limite lives, a write past 256 bytes fails as it would on a full disk, so the
        // hundred added colours cannot all be written. Ativo confirms that the limit took effect.
        TLimiteDeArquivo limite(256);
        ASSERT_TRUE(limite.Ativo());
        EXPECT_THROW(tabela.Exportar(arquivo), EInOutError);
    }
    // The old file keeps its bytes, and no other entry is left beside it in the folder.
    EXPECT_EQ(BytesDe(arquivo), bom);
    EXPECT_EQ(EntradasDaPasta(dir.path()), QStringList{QStringLiteral("cores.txt")});
}

// Filter rules on values and patterns of every odd kind: numbers that do not
// fit, dates that do not exist, operators and kinds outside the lists.
TEST(EntradasHostisUI, FilterRulesOnOddValuesNeverFail)
{
    std::mt19937 rng(29);
    // The values include numbers beyond 64 bits and below int, an overflowing exponent, impossible
    // dates and times, and separators alone. They also include wrong field counts, a
    // 20000-character text and a NUL.
    QStringList valores = {QString(), QStringLiteral(" "), QStringLiteral("="), QStringLiteral("99999999999999999999"),
                           QStringLiteral("-2147483649"), QStringLiteral("1e99999"), QStringLiteral("nan"),
                           QStringLiteral("31/02/2024"), QStringLiteral("99/99/99999999"),
                           QStringLiteral("01/01/2147483647 25:61:61"), QStringLiteral("//"), QStringLiteral("::"),
                           QStringLiteral("1/1"), QStringLiteral("1/1/1/1"), QStringLiteral("12:00"),
                           QStringLiteral("00/00/0000"), QStringLiteral("01/01/-5"), QStringLiteral("+1/+1/+1"),
                           QString(20000, QLatin1Char('a')), QString(QChar(0))};
    for (int i = 0; i < 400; ++i)
        valores << Mutar(rng, QStringLiteral("15/06/2024 10:20:30"), kAlfabeto) << TextoAleatorio(rng, 8, kAlfabeto);
    // Every rule runs once under each decimal separator.
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        TSeparadorDecimalTemporario s{sep};
        for (int i = 0; i < 2500; ++i) {
            TItemComparacao regra;
            regra.Campo = QStringLiteral("c");
            // The kind is drawn from 0 to 5 and the operator from 0 to 12, so values outside the
            // defined lists are among the cases.
            regra.Tipo = static_cast<TTipoCampo>(std::uniform_int_distribution<int>(0, 5)(rng));
            regra.Operador = static_cast<TOperadoresRelacionais>(std::uniform_int_distribution<int>(0, 12)(rng));
            regra.Valor = valores[std::uniform_int_distribution<int>(0, int(valores.size()) - 1)(rng)];
            const QString v = valores[std::uniform_int_distribution<int>(0, int(valores.size()) - 1)(rng)];
            // The failure label joins the rule's value and the tested value, so both show.
            SoExcecoesNossas(regra.Valor + QLatin1Char('|') + v, [&] { regra.Avalia(v); });

            TComparacao lista;
            // i % 3 cycles through the first three combination rules.
            lista.Regra = static_cast<TRegraComparacao>(i % 3);
            auto* r = new TItemComparacao(regra);
            lista.Add(r);
            SoExcecoesNossas(v, [&] {
                // The list is evaluated on a line of the form c=value, the bare value, a lone =
                // and an empty text.
                lista.Avalia(QStringList{QStringLiteral("c=") + v, v, QStringLiteral("="), QString()});
            });
        }
    }
}

// Whatever is typed, the correction gives a text of the entry's shape that
// needs no further correction.
TEST(EntradasHostisUI, TypedPositionsAreAlwaysCorrectedIntoShape)
{
    std::mt19937 rng(31);
    const QString grau(QChar(0x00BA));
    // Edge entries: empty text, a lone underscore and 200 nines. Then come every field over its
    // limit in both shapes, non-ASCII characters in the digit places, and letters where digits go.
    QStringList entradas = {QString(), QStringLiteral("_"), QString(200, QLatin1Char('9')),
                            QStringLiteral("99") + grau + QStringLiteral("99'99''N"),
                            QStringLiteral("999") + grau + QStringLiteral("99'99''E"),
                            QStringLiteral("\u0661\u0662") + grau + QStringLiteral("00'00''S"),
                            QStringLiteral("ab") + grau + QStringLiteral("cd'ef''") + QChar(0xDF)};
    for (int i = 0; i < 3000; ++i) {
        entradas << Mutar(rng, QStringLiteral("23") + grau + QStringLiteral("15'45''S"), kAlfabeto)
                 << Mutar(rng, QStringLiteral("046") + grau + QStringLiteral("30'10''W"), kAlfabeto);
    }
    // For any text, the correction yields 11 characters for a latitude and 12 for a longitude.
    // Correcting the result again reports no error and changes nothing.
    for (const QString& t : entradas) {
        QString lat = t;
        SoExcecoesNossas(t, [&] { TfrmInputLatLong::CorrigirLatitude(lat); });
        EXPECT_EQ(lat.size(), 11) << t.toStdString();
        QString lat2 = lat;
        EXPECT_FALSE(TfrmInputLatLong::CorrigirLatitude(lat2)) << lat.toStdString();
        EXPECT_EQ(lat2, lat);

        QString lng = t;
        SoExcecoesNossas(t, [&] { TfrmInputLatLong::CorrigirLongitude(lng); });
        EXPECT_EQ(lng.size(), 12) << t.toStdString();
        QString lng2 = lng;
        EXPECT_FALSE(TfrmInputLatLong::CorrigirLongitude(lng2)) << lng.toStdString();
        EXPECT_EQ(lng2, lng);

        // UTMValido need only return, true or false, without a foreign exception.
        SoExcecoesNossas(t, [&] { TfrmInputLatLong::UTMValido(t); });
    }
    std::mt19937 rng2(37);
    for (int i = 0; i < 3000; ++i) {
        // A second seed mutates a valid UTM text, which reaches the zone, band and number checks
        // more often than the lat-long mutations do.
        const QString t = Mutar(rng2, QStringLiteral("23K 00500000 07000000"), kAlfabeto);
        SoExcecoesNossas(t, [&] { TfrmInputLatLong::UTMValido(t); });
    }
}

// Malformed, huge, deeply nested XML and entity tricks: the viewer shows what
// it can or reports the error; it never reads a file named by an entity.
TEST(EntradasHostisUI, TheXmlViewerSurvivesHostileXml)
{
    TVisualizadorInformacoesXML v;
    v.Rotulo = QStringLiteral("nome");
    // Each entity expands ten of the one before it. a is 10 characters and h lies seven levels
    // above it, so expanding h in full would give 10 × 10^7 = 10^8 characters.
    const QString risadas = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]><r><i nome=\"x\">&h;</i></r>");
    // An external entity naming a local file; the checks at the end confirm that its content never
    // reaches the information list.
    const QString externa = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY s SYSTEM \"file:///etc/passwd\">]>"
        "<r><i nome=\"x\">&s;</i></r>");
    QString funda;
    // 20000 nested elements, none of them closed.
    for (int i = 0; i < 20000; ++i)
        funda += QStringLiteral("<a nome=\"n\">");
    // One item with two million characters of text.
    QString enorme = QStringLiteral("<r><i nome=\"x\">") + QString(2000000, QLatin1Char('z'))
        + QStringLiteral("</i></r>");
    QStringList entradas = {QString(), QStringLiteral("<"), QStringLiteral("<r>"), QStringLiteral("</r>"),
                            QStringLiteral("<r><i nome=\"a\"></r>"), QStringLiteral("<r nome='x'/><r/>"),
                            QStringLiteral("<r><i nome=\"\x01\"/></r>"), QStringLiteral("<r>&undefined;</r>"),
                            QStringLiteral("<r><i nome=\"a\" nome=\"b\"/></r>"), risadas, externa, funda,
                            enorme, QString(QChar(0xFFFF)) + QStringLiteral("<r/>")};
    std::mt19937 rng(41);
    const QString boa = QStringLiteral("<raiz><item nome=\"A\" valor=\"1\">um<b>x</b></item>"
                                       "<item nome=\"B\">dois</item><!-- c --><![CDATA[z]]></raiz>");
    for (int i = 0; i < 2000; ++i)
        entradas << Mutar(rng, boa, kAlfabeto);
    // Every input runs once with Valor empty and once naming the attribute valor.
    for (const QString& valor : {QString(), QStringLiteral("valor")}) {
        v.Valor = valor;
        for (const QString& t : entradas) {
            TRelogioCPU relogio;
            relogio.start();
            SoExcecoesNossas(t, [&] { v.ProcessarXML(t); });
            EXPECT_LT(relogio.elapsed(), LimiteSemTravar(2000)) << t.left(80).toStdString();
        }
    }
    v.Valor.clear();
    // Parsing the external-entity text again with Valor empty leaves that run's information list
    // for inspection; a thrown exception of the program's own kind is allowed.
    try {
        v.ProcessarXML(externa);
    } catch (const Exception&) {
    }
    // No entry may hold text read from the file that the entity named.
    for (int i = 0; i < v.Informacoes().size(); ++i)
        EXPECT_FALSE(v.Informacoes()[i].contains(QStringLiteral("root:")));
}
