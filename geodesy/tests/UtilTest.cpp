/*
 * Checks the general helpers of merrowin: number and address formatting, attribute letters, a
 * one-based tokenizer and a token reader over text files, XML and pattern-based date formatting,
 * file listing, tree deletion, copying, running programs, rotated fonts, image loading and host
 * lookup. The date tests share the process-wide settings returned by FormatSettings(), so each
 * test that changes them first creates a TFormatosTemporarios, whose destructor puts the saved
 * copy back. File tests build their trees with Escrever under a QTemporaryDir and read results
 * back with Ler.
 */
#include "merrowin/DataHora.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/util.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <array>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Creates any missing parent folders first, so callers can write "sub/h/i.SHP" in one call.
// ASSERT_TRUE on open only leaves this helper, so a failed open leaves the file absent and the
// calling test's later checks fail.
void Escrever(const QString& caminho, const QByteArray& dados)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

QByteArray Ler(const QString& caminho)
{
    QFile f(caminho);
    // A missing or unreadable file reads as "<ausente>", which no test writes, so a comparison
    // with expected contents fails instead of matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Restores the process's date settings after a test changes them.
struct TFormatosTemporarios {
    // The copy is taken at construction. FormatSettings() returns the live settings by reference,
    // which is why the destructor can assign the copy back when the test ends, whether its checks
    // passed or not.
    TFormatSettings salvo = FormatSettings();
    ~TFormatosTemporarios() { FormatSettings() = salvo; }
};

}  // namespace

TEST(StrZero, PadsToWidthAndKeepsLongNumbers)
{
    // The sign counts toward the width (-7 at width 3 is "-07"), numbers wider than the width are
    // kept whole, width 0 adds nothing, and INT_MIN, which has no positive int counterpart, still
    // formats in full.
    struct { int n, largura; const char* r; } casos[] = {
        {7, 3, "007"}, {-7, 3, "-07"}, {1234, 2, "1234"}, {0, 3, "000"}, {-1234, 3, "-1234"},
        {5, 0, "5"}, {-5, 1, "-5"}, {std::numeric_limits<int>::min(), 2, "-2147483648"}};
    for (auto c : casos)
        EXPECT_EQ(StrZero(c.n, c.largura), QLatin1String(c.r)) << c.n << " " << c.largura;
}

TEST(AjustarIP, NormalisesToFourThreeDigitParts)
{
    // Blanks are trimmed, missing parts become 000 and parts after the fourth are dropped.
    // Non-digits are ignored, so "a1b.2" reads as 1.2. Out-of-range parts match taking the value
    // modulo 256 (300 gives 044, 256 gives 000).
    struct { const char* entrada; const char* r; } casos[] = {
        {" 10.1.2.3 ", "010.001.002.003"}, {"", "000.000.000.000"}, {"300.1.1.1", "044.001.001.001"},
        {"192.168.0.10", "192.168.000.010"}, {"1.2.3.4.5.6", "001.002.003.004"},
        {"a1b.2", "001.002.000.000"}, {"255.255.255.256", "255.255.255.000"}};
    for (auto c : casos)
        EXPECT_EQ(AjustarIP(QLatin1String(c.entrada)), QLatin1String(c.r)) << c.entrada;
}

TEST(Atributos, TextAndBitsAreInverse)
{
    // One letter per bit in the order RHSVDA, with "-" for a clear bit: 1|32 sets the first and
    // last, giving R----A. The bit above the sixth (0x40) is ignored.
    EXPECT_EQ(AtrStr(1 | 32), QLatin1String("R----A"));
    EXPECT_EQ(AtrStr(0), QLatin1String("------"));
    EXPECT_EQ(AtrStr(0x3F | 0x40), QLatin1String("RHSVDA"));
    // Reading is case-insensitive and positional: a letter counts only in its own slot, so "A"
    // alone or "HR" give 0, and characters after the sixth are ignored ("R----AR" is 33).
    struct { const char* t; int bits; } casos[] = {
        {"R----A", 33}, {"", 0}, {"rhsvda", 63}, {"A", 0}, {"-----a", 32}, {"R----AR", 33}, {"HR", 0}};
    for (auto c : casos)
        EXPECT_EQ(StrAtr(QLatin1String(c.t)), c.bits) << c.t;
    // Every six-bit value survives the round trip.
    for (int b = 0; b < 64; ++b)
        EXPECT_EQ(StrAtr(AtrStr(b)), b);
}

TEST(Token, WalksTheTokensAndEndsWithMinusOne)
{
    // Positions are one-based, and Token moves i to the start of the next token. In "  ab,,cd ",
    // "ab" sits at 3-4 and both commas are skipped, so i becomes 7 at "c"; after the last token i
    // is -1.
    const TSeparadores sep = Separadores(QStringLiteral(" ,"));
    int i = 1;
    const QString s = QStringLiteral("  ab,,cd ");
    EXPECT_EQ(Token(s, i, sep), QLatin1String("ab"));
    EXPECT_EQ(i, 7);  // the "c" after the two commas
    EXPECT_EQ(Token(s, i, sep), QLatin1String("cd"));
    EXPECT_EQ(i, -1);

    // Runs of separators count as one. An all-separator or empty text gives an empty token and -1,
    // and starting mid-token ("ab" from 2) returns the rest, "b".
    struct { const char* s; int inicio; const char* token; int fim; } casos[] = {
        {"abc", 1, "abc", -1}, {",,,", 1, "", -1}, {"", 1, "", -1}, {"a b", 2, "b", -1},
        {"x,y", 1, "x", 3}, {"ab", 2, "b", -1}, {" ab,,cd ", 1, "ab", 6}};
    for (auto c : casos) {
        int p = c.inicio;
        EXPECT_EQ(Token(QLatin1String(c.s), p, sep), QLatin1String(c.token)) << c.s;
        EXPECT_EQ(p, c.fim) << c.s;
    }
    // A character beyond Latin-1 is never a separator.
    int p = 1;
    EXPECT_EQ(Token(QStringLiteral("a\u2013b c"), p, sep), QStringLiteral("a\u2013b"));

    // A position before the first character (the -1 of a finished walk, or 0)
    // reads nothing outside the text.
    for (int inicio : {-1, 0, -100}) {
        int q = inicio;
        EXPECT_EQ(Token(QStringLiteral("ab cd"), q, sep), QString()) << inicio;
        EXPECT_EQ(q, -1) << inicio;
    }
}

TEST(ReadSeparador, ReadsTokensOfATextFile)
{
    // Each case lists every token read, ending with the empty string ReadSeparador returns once
    // the file is exhausted, after which Eof must be true. A line end separates tokens like a
    // separator, and leading or trailing blanks and blank-only lines yield nothing.
    struct { const char* dados; const char* separadores; std::vector<const char*> tokens; } casos[] = {
        // the last character of a file without a final separator is kept
        {"ab cd\r\nef", " ", {"ab", "cd", "ef", ""}},
        {"x,y", ",", {"x", "y", ""}},
        {"x,y,", ",", {"x", "y", ""}},
        {"z", ",", {"z", ""}},
        {"", ",", {""}},
        {"  \r\n", ",", {""}},
        {"x ", ",", {"x", ""}},
        // quoted tokens keep their quotes; a line end closes an open quote
        {"\"xy\" z\r\n", " ", {"\"xy\"", "z", ""}},
        {"'a,b',c\r\n", ",", {"'a,b'", "c", ""}},
        {"\"ab\r\ncd,", ",", {"\"ab", "cd", ""}},
        {"\"ab", ",", {"\"ab", ""}},
        // control characters are dropped, blanks inside a token kept
        {"a\tb c;d\n", ";", {"ab c", "d", ""}},
        {"\xe7\xe3o;", ";", {"\xe7\xe3o", ""}},
    };
    for (const auto& c : casos) {
        QByteArray bytes(c.dados);
        QBuffer b(&bytes);
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        // The reader works on any open QIODevice, here a buffer over the case's bytes; bytes above
        // 127 come back as the matching Latin-1 characters.
        TArquivoTexto arq(&b);
        const TSeparadores sep = Separadores(QLatin1String(c.separadores));
        for (const char* esperado : c.tokens)
            EXPECT_EQ(ReadSeparador(arq, sep), QString::fromLatin1(esperado)) << c.dados;
        EXPECT_TRUE(arq.Eof());
    }
}

TEST(ReadSeparador, OpensAFileByName)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("dados.txt"));
    Escrever(caminho, "10 20\r\n30");
    TArquivoTexto arq(caminho);
    const TSeparadores sep = Separadores(QStringLiteral(" "));
    EXPECT_EQ(ReadSeparador(arq, sep), QLatin1String("10"));
    EXPECT_EQ(ReadSeparador(arq, sep), QLatin1String("20"));
    EXPECT_EQ(ReadSeparador(arq, sep), QLatin1String("30"));
    // A missing file makes the constructor itself throw EInOutError.
    EXPECT_THROW(TArquivoTexto(dir.filePath(QStringLiteral("nao.txt"))), EInOutError);
}

// The parameter is the decimal separator; each test runs with "." and with "," to show the XML
// form does not depend on it.
class DataXMLTest : public ::testing::TestWithParam<char> {};

TEST_P(DataXMLTest, EncodesAndDecodesTheXmlForm)
{
    TFormatosTemporarios guarda;
    TSeparadorDecimalTemporario decimal{QChar(GetParam())};
    const QDateTime dt(QDate(2004, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(EncodeDateTimeXML(dt), QLatin1String("2004-03-05T14:07:09"));
    EXPECT_EQ(DecodeDateTimeXML(QStringLiteral("2004-03-05T14:07:09")), dt);
    // The colons follow the process's time separator; decoding skips them.
    FormatSettings().TimeSeparator = QLatin1Char('.');
    EXPECT_EQ(EncodeDateTimeXML(dt), QLatin1String("2004-03-05T14.07.09"));
    EXPECT_EQ(DecodeDateTimeXML(EncodeDateTimeXML(dt)), dt);
    // Any single non-digit may stand between the fields, and a fraction and zone suffix after the
    // seconds are ignored.
    EXPECT_EQ(DecodeDateTimeXML(QStringLiteral("2004x03x05 14x07x09.123Z")), dt);
}

INSTANTIATE_TEST_SUITE_P(Separadores, DataXMLTest, ::testing::Values('.', ','));

TEST(DataXML, RejectsWhatIsNotADateAndTime)
{
    // Empty text, a date without a time, 30 February, month 13, hour 24, minute 60 and a non-digit
    // in the year must all throw EConvertError.
    for (const char* t : {"", "2004-03-05", "2004-02-30T00:00:00", "2004-13-01T00:00:00",
                          "2004-03-05T24:00:00", "2004-03-05T12:60:00", "20a4-03-05T14:07:09"})
        EXPECT_THROW(DecodeDateTimeXML(QLatin1String(t)), EConvertError) << t;
}

TEST(FormatDateTime, OldNotationWithTheProcessNames)
{
    TFormatosTemporarios guarda;
    // Loads the Portuguese names, then changes the date separator, so a "/" in a pattern is seen
    // to print the process separator instead.
    ConfigurarFormatosDeData();
    FormatSettings().DateSeparator = QLatin1Char('-');
    const QDateTime dt(QDate(2004, 3, 5), QTime(14, 7, 9, 45));
    // In this notation, "mm" right after "h" or "hh" means minutes and elsewhere means months;
    // "nn" is always minutes. "ddddd" and "dddddd" are the short and long date formats, am/pm and
    // A/P switch to a 12-hour clock, and quoted text is literal. 5 March 2004 is a Friday, hence
    // SEX and Sexta.
    struct { const char* formato; const char* r; } casos[] = {
        {"dd/mm/yyyy", "05-03-2004"},
        {"d/m/yy", "5-3-04"},
        {"hh:mm", "14:07"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"mmm mmmm ddd dddd", "MAR Marco SEX Sexta"},
        {"ddddd", "05-03-2004"},
        {"dddddd", "Sexta, 05 de Marco de 2004"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn A/P", "2:07 P"},
        {"'dia' d \"de\" mmmm", "dia 5 de Marco"},
        {"yyyy-mm-dd hh:nn:ss", "2004-03-05 14:07:09"},
    };
    for (auto c : casos)
        EXPECT_EQ(FormatDateTime(QLatin1String(c.formato), dt), QLatin1String(c.r)) << c.formato;
    // A serial day number and a plain QDate are accepted as well as a QDateTime; 7 March 2004 is a
    // Sunday.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy"), DateToSerial(QDate(1899, 12, 30))),
              QLatin1String("30-12-1899"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd"), QDate(2004, 3, 7)), QLatin1String("Domingo"));
}

TEST(ConfigurarFormatosDeData, SetsThePortugueseFormatsAndNames)
{
    TFormatosTemporarios guarda;
    ConfigurarFormatosDeData();
    const TFormatSettings& fs = FormatSettings();
    // The names carry no accents (Marco, Terca, Sabado), and the long format quotes its literal
    // "de".
    EXPECT_EQ(fs.ShortDateFormat, QLatin1String("dd/mm/yyyy"));
    EXPECT_EQ(fs.LongDateFormat, QLatin1String("dddd, dd \"de\" MMMM \"de\" yyyy"));
    EXPECT_EQ(fs.ShortMonthNames.join(','), QLatin1String("JAN,FEV,MAR,ABR,MAI,JUN,JUL,AGO,SET,OUT,NOV,DEZ"));
    EXPECT_EQ(fs.LongMonthNames.join(','),
              QLatin1String("Janeiro,Fevereiro,Marco,Abril,Maio,Junho,Julho,Agosto,Setembro,Outubro,"
                            "Novembro,Dezembro"));
    EXPECT_EQ(fs.ShortDayNames.join(','), QLatin1String("DOM,SEG,TER,QUA,QUI,SEX,SAB"));
    EXPECT_EQ(fs.LongDayNames.join(','),
              QLatin1String("Domingo,Segunda,Terca,Quarta,Quinta,Sexta,Sabado"));
}

TEST(Texto, EscapesMarkupAndRemovesAmpersands)
{
    // Escapes <, >, & and the double quote; an existing entity is escaped again ("&lt;" becomes
    // "&amp;lt;").
    EXPECT_EQ(TextoParaURL(QStringLiteral("a<b & c>d")), QLatin1String("a&lt;b &amp; c&gt;d"));
    EXPECT_EQ(TextoParaURL(QStringLiteral("\"x\"")), QLatin1String("&quot;x&quot;"));
    EXPECT_EQ(TextoParaURL(QStringLiteral("&lt;")), QLatin1String("&amp;lt;"));
    // Every ampersand is removed, doubled ones included, so "&&" between two blanks leaves both
    // blanks.
    EXPECT_EQ(TiraEComercial(QStringLiteral("&Arquivo && x&")), QLatin1String("Arquivo  x"));
}

TEST(ObterArquivos, MaskListsAtNamesAndSubfolders)
{
    QTemporaryDir tmp;
    const QString raiz = tmp.path();
    // Builds a tree with mixed-case extensions, "@" names at the top and inside sub, a name with
    // no dot, a double extension and a nested folder. sub/volta is then a link from inside sub
    // back to sub, which would loop if followed.
    for (const char* n : {"a.shp", "b.DBF", "c.txt", "@d.shp", "sem", "sub/e.shp", "sub/@x/f.shp",
                          "sub/g.dbf.bak", "sub/h/i.SHP"})
        Escrever(raiz + QLatin1Char('/') + QLatin1String(n), "x");
    ASSERT_TRUE(QFile::link(raiz + QStringLiteral("/sub"), raiz + QStringLiteral("/sub/volta")));

    QStringList lista{QStringLiteral("antes")};
    // Results are appended, so the earlier "antes" stays first, and masks are separated by ";".
    // Without recursion only top-level names match: "b.DBF" matches "*.dbf", "@d.shp" is left out,
    // and "sub/g.dbf.bak" would not match in any case.
    ObterArquivos(raiz, QStringLiteral("*.shp;*.dbf"), lista, false);
    EXPECT_EQ(lista, QStringList({QStringLiteral("antes"), raiz + QStringLiteral("/a.shp"),
                                  raiz + QStringLiteral("/b.DBF")}));

    // One mask, case-insensitive; folders are searched most recent first and
    // the link back up is not followed; "@" folders are searched, "@" names never listed.
    lista.clear();
    // A trailing slash on the root is not doubled in the results.
    ObterArquivos(raiz + QLatin1Char('/'), QStringLiteral("*.SHP"), lista, true);
    EXPECT_EQ(lista, QStringList({raiz + QStringLiteral("/a.shp"), raiz + QStringLiteral("/sub/e.shp"),
                                  raiz + QStringLiteral("/sub/h/i.SHP"),
                                  raiz + QStringLiteral("/sub/@x/f.shp")}));

    // "*.*" lists everything, folders and names without a dot included.
    lista.clear();
    // The five are a.shp, b.DBF, c.txt, sem and sub; "@d.shp" stays out.
    ObterArquivos(raiz, QStringLiteral("*.*"), lista, false);
    EXPECT_EQ(lista.size(), 5);
    EXPECT_TRUE(lista.contains(raiz + QStringLiteral("/sem")));
    EXPECT_TRUE(lista.contains(raiz + QStringLiteral("/sub")));

    // "?" and an empty piece of a list.
    lista.clear();
    // The empty piece before ";" is ignored, and "?" matches exactly one character, so only c.txt
    // is listed.
    ObterArquivos(raiz, QStringLiteral(";?.txt"), lista, false);
    EXPECT_EQ(lista, QStringList{raiz + QStringLiteral("/c.txt")});
}

TEST(DeleteDir, RefusesWhatIsNotAFolder)
{
    QTemporaryDir tmp;
    const QString arquivo = tmp.filePath(QStringLiteral("arq"));
    Escrever(arquivo, "x");
    QDir().mkpath(tmp.filePath(QStringLiteral("alvo")));
    Escrever(tmp.filePath(QStringLiteral("alvo/dentro")), "y");
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("alvo")), tmp.filePath(QStringLiteral("elo"))));
    // Each target must throw EInOutError: empty or blank text, the root written as "/", "//" or
    // "/tmp/..", a plain file, a link to a folder, and a missing path. The two reads after the
    // loop show that nothing behind any of these targets was removed.
    for (const QString& p : {QString(), QStringLiteral("  "), QStringLiteral("/"), QStringLiteral("//"),
                             QStringLiteral("/tmp/.."), arquivo, tmp.filePath(QStringLiteral("elo")),
                             tmp.filePath(QStringLiteral("nao_existe"))})
        EXPECT_THROW(DeleteDir(p), EInOutError) << p.toStdString();
    EXPECT_EQ(Ler(arquivo), QByteArray("x"));
    EXPECT_EQ(Ler(tmp.filePath(QStringLiteral("alvo/dentro"))), QByteArray("y"));
}

TEST(DeleteDir, RemovesTheTreeButNeverFollowsLinks)
{
    QTemporaryDir tmp;
    const QString fora = tmp.filePath(QStringLiteral("fora"));
    Escrever(fora + QStringLiteral("/guardado.txt"), "guardado");
    const QString arvore = tmp.filePath(QStringLiteral("arvore"));
    Escrever(arvore + QStringLiteral("/a.txt"), "a");
    Escrever(arvore + QStringLiteral("/.oculto"), "o");
    Escrever(arvore + QStringLiteral("/sub/b.txt"), "b");
    Escrever(arvore + QStringLiteral("/sub/sub2/c.txt"), "c");
    // Adds a link to an outside folder, a link to an outside file and a link whose target does not
    // exist. DeleteDir must remove the links themselves and the hidden file, and leave the outside
    // folder with its one file.
    ASSERT_TRUE(QFile::link(fora, arvore + QStringLiteral("/sub/elo_pasta")));
    ASSERT_TRUE(QFile::link(fora + QStringLiteral("/guardado.txt"), arvore + QStringLiteral("/elo_arquivo")));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("sumido")), arvore + QStringLiteral("/elo_quebrado")));

    DeleteDir(arvore);
    EXPECT_FALSE(QFileInfo(arvore).exists());
    // exists() follows links, so this also checks that no link named arvore is left behind.
    EXPECT_FALSE(QFileInfo(arvore).isSymLink());
    EXPECT_EQ(Ler(fora + QStringLiteral("/guardado.txt")), QByteArray("guardado"));
    EXPECT_EQ(QDir(fora).entryList(QDir::Files).size(), 1);
}

TEST(Copiar, CopiesRefusesItselfAndIgnoresAMissingSource)
{
    QTemporaryDir tmp;
    const QString origem = tmp.filePath(QStringLiteral("origem.bin"));
    QByteArray dados;
    // Builds 3000 bytes of a repeating pattern (i*7 cut to a byte). The destination starts longer,
    // with 5000 "z" bytes, so equal contents afterwards prove it was truncated rather than
    // overwritten only at the front.
    for (int i = 0; i < 3000; ++i)
        dados += char(i * 7);
    Escrever(origem, dados);

    const QString destino = tmp.filePath(QStringLiteral("destino.bin"));
    Escrever(destino, QByteArray(5000, 'z'));
    Copiar(origem, destino);
    EXPECT_EQ(Ler(destino), dados);

    // The same file under its own name, another spelling or a link is refused
    // and left whole.
    ASSERT_TRUE(QFile::link(origem, tmp.filePath(QStringLiteral("elo.bin"))));
    // Copying a file onto itself, by its own name, by a "./" spelling or through a link, must
    // throw and leave the source whole.
    for (const QString& d : {origem, tmp.filePath(QStringLiteral("./origem.bin")),
                             tmp.filePath(QStringLiteral("elo.bin"))})
        EXPECT_THROW(Copiar(origem, d), EInOutError) << d.toStdString();
    EXPECT_EQ(Ler(origem), dados);

    const QString novo = tmp.filePath(QStringLiteral("novo.bin"));
    // A missing source is no error and creates nothing, but a destination in a missing folder
    // throws.
    Copiar(tmp.filePath(QStringLiteral("nao_existe")), novo);
    EXPECT_FALSE(QFileInfo::exists(novo));
    EXPECT_THROW(Copiar(origem, tmp.filePath(QStringLiteral("nao/existe/destino"))), EInOutError);
}

TEST(WinExe32, ReportsAMissingTarget)
{
    try {
        // The message joins folder and name as given: "/nao/existe/" and "programa" give
        // "/nao/existe/programa".
        WinExe32(QStringLiteral("/nao/existe/"), QStringLiteral("programa"), {}, 1, false);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Não foi possível executar o programa /nao/existe/programa."));
    }
    // A name that cannot be found with an empty folder throws, and so does an empty program name.
    EXPECT_THROW(WinExe32(QString(), QStringLiteral("programa_que_nao_existe_xyz"), {}, 1, true), Exception);
    EXPECT_THROW(WinExe32(QStringLiteral("/bin/"), QString(), {}, 1, true), Exception);
}

TEST(WinExe32, RunsAProgramWithArgumentsAndNoShell)
{
    // The folder works with or without its trailing slash, and an empty folder still runs "true".
    WinExe32(QStringLiteral("/bin/"), QStringLiteral("true"), {}, 1, true);
    WinExe32(QStringLiteral("/bin"), QStringLiteral("true"), {}, 1, false);
    WinExe32(QString(), QStringLiteral("true"), {}, 1, true);

    // An argument with blanks and shell characters arrives as one argument.
    QTemporaryDir tmp;
    const QString nome = tmp.filePath(QStringLiteral("a b;c $(x)"));
    // touch must receive the name as one argument. A shell would split it at the blank and ";" and
    // expand $(x), so exactly one file with the literal name must appear.
    WinExe32(QStringLiteral("/usr/bin/"), QStringLiteral("touch"), {nome}, 1, true);
    EXPECT_TRUE(QFileInfo::exists(nome));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);
}

TEST(RotacionarFonte, ReducesTheAngleAndKeepsTheStyle)
{
    // Angles are tenths of a degree reduced to 0..3599: -900 gives 2700, 7250 gives 50, and 65535
    // gives 65535 - 18*3600 = 735. For INT_MIN, 2147483648 % 3600 is 848, so the result is 3600 -
    // 848 = 2752.
    struct { int entrada, r; } casos[] = {
        {0, 0}, {900, 900}, {-900, 2700}, {3600, 0}, {3700, 100}, {-1, 3599}, {7250, 50}, {-7200, 0},
        {65535, 735}, {std::numeric_limits<int>::min(), 3600 - 2147483648LL % 3600}};
    for (auto c : casos) {
        EXPECT_EQ(NormalizarAnguloDecimos(c.entrada), c.r) << c.entrada;
        EXPECT_EQ(RotacionarFonte(QFont(), c.entrada).Angulo, c.r) << c.entrada;
    }
    QFont f(QStringLiteral("Sans"), 12);
    f.setWeight(QFont::DemiBold);
    f.setItalic(true);
    f.setUnderline(true);
    const TFonteRotacionada r = RotacionarFonte(f, 450);
    // Weights come back as one of two values: DemiBold becomes Bold and Light becomes Normal.
    // Italic, underline, strike-out and family are kept.
    EXPECT_EQ(r.Fonte.weight(), QFont::Bold);
    EXPECT_TRUE(r.Fonte.italic());
    EXPECT_TRUE(r.Fonte.underline());
    EXPECT_FALSE(r.Fonte.strikeOut());
    EXPECT_EQ(r.Fonte.family(), f.family());
    f.setWeight(QFont::Light);
    EXPECT_EQ(RotacionarFonte(f, 0).Fonte.weight(), QFont::Normal);
    // The characters are made as wide as the font is high.
    if (QFontMetricsF(f).averageCharWidth() > 0) {
        EXPECT_GT(RotacionarFonte(f, 0).Fonte.stretch(), 100);
    }
}

TEST(RotacionarFonte, TurnsTheTextCounterClockwise)
{
    // At 90 degrees the text runs upward from the anchor; at 270 downward.
    auto desenhar = [](int angulo) {
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(Qt::black);
        QFont f(QStringLiteral("Sans"));
        f.setPixelSize(20);
        RotacionarFonte(f, angulo).DesenharTexto(p, QPointF(100, 100), QStringLiteral("MMMMMM"));
        p.end();
        int acima = 0, abaixo = 0, direita = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    acima += y < 95;
                    abaixo += y > 105;
                    direita += x > 130;
                }
        return std::array<int, 3>{acima, abaixo, direita};
    };
    const auto horizontal = desenhar(0);
    if (horizontal[2] == 0)
        GTEST_SKIP() << "no font to draw with";
    // At 900 the text must go up, with nothing below or far to the right; at -900 (2700) it must
    // go down, with nothing above.
    const auto a90 = desenhar(900);
    EXPECT_GT(a90[0], 0);
    EXPECT_EQ(a90[1], 0);
    EXPECT_EQ(a90[2], 0);
    const auto a270 = desenhar(-900);
    EXPECT_EQ(a270[0], 0);
    EXPECT_GT(a270[1], 0);
}

TEST(LerImagem, LoadsAndConvertsOrReportsFalse)
{
    QTemporaryDir tmp;
    QImage origem(7, 5, QImage::Format_ARGB32);
    origem.fill(Qt::red);
    const QString png = tmp.filePath(QStringLiteral("figura.png"));
    ASSERT_TRUE(origem.save(png));

    QImage lida;
    // The image is converted to the requested format, keeping its size and colour.
    ASSERT_TRUE(LerImagem(png, lida, QImage::Format_RGB32));
    EXPECT_EQ(lida.format(), QImage::Format_RGB32);
    EXPECT_EQ(lida.size(), QSize(7, 5));
    EXPECT_EQ(QColor(lida.pixel(3, 2)), QColor(Qt::red));

    QImage intocada(2, 2, QImage::Format_RGB32);
    Escrever(tmp.filePath(QStringLiteral("ruim.png")), "nao e imagem");
    ASSERT_TRUE(QFile::copy(png, tmp.filePath(QStringLiteral("figura.xyz"))));
    // Bad content, valid PNG content under an unknown extension and a missing file all return
    // false, and the target keeps its earlier 2x2 image.
    for (const char* n : {"ruim.png", "figura.xyz", "nao_existe.png"})
        EXPECT_FALSE(LerImagem(tmp.filePath(QLatin1String(n)), intocada)) << n;
    EXPECT_EQ(intocada.size(), QSize(2, 2));
}

TEST(GetIPFromHost, GivesTheHostNameAndADottedAddress)
{
    // The address starts as "velho" so a failed lookup is seen to clear it; a successful lookup
    // gives a non-empty host name and a dotted four-part address. Either branch passes, since the
    // result depends on the machine's network.
    QString nome, endereco = QStringLiteral("velho"), erro;
    if (GetIPFromHost(nome, endereco, erro)) {
        EXPECT_FALSE(nome.isEmpty());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$")).match(endereco).hasMatch())
            << endereco.toStdString();
    } else {
        EXPECT_TRUE(endereco.isEmpty());
    }
}

TEST(Temporario, NamesExistingFolders)
{
    // Temporario ends with "/" so names can be appended directly, and all three folders must
    // exist.
    EXPECT_TRUE(Temporario().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(Temporario()).isDir());
    EXPECT_TRUE(QFileInfo(Windows()).isDir());
    EXPECT_TRUE(QFileInfo(System()).isDir());
}
