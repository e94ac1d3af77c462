// The reader program's walks of .xlsx and .xls workbooks: each generated
// workbook gives exactly the cells it holds, in their places, or is refused
// with the reason; only the first sheet's part is read; a sparse sheet reads
// whatever its used range.
#include "QuadrosPlanilha.h"
#include "LeitorTeste.h"
#include "ZipTeste.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <functional>
#include <utility>
#include <vector>
#include <sys/resource.h>

namespace {

namespace qp = quadros_planilha;
using TEstado = qp::TDecodificadorQuadros::TEstado;

// Turns a column number counted from 1 into its letters, a base 26 without a zero digit: each step
// takes (c - 1) % 26 as the last letter still missing and (c - 1) / 26 as what is left. 28 gives
// 'B' and leaves 1, which gives 'A', so "AB"; 16384 gives "XFD", the last column; 0 or less gives
// an empty string.
QString Coluna(int c)
{
    QString letras;
    // Prepending builds the letters from the right, since each step's remainder is the rightmost
    // letter not yet placed.
    for (; c > 0; c = (c - 1) / 26)
        letras.prepend(QChar('A' + (c - 1) % 26));
    return letras;
}

// What the reader program sent for a file: its cells as "A1:7",
// "B1:\"texto\"", "C1:@39462" (a date serial), "D1:~0.25" (a time of day),
// separated by blanks, and the
// used range; or its error message.
struct TLeitura {
    // The cells in the order the decoder handed them over, joined by single blanks; empty when
    // none came.
    QString celulas;
    // Empty only when the decoder reached its end state; otherwise the decoder's reason, or a
    // fixed placeholder when it gave none.
    QString erro;
    // The used range as the decoder reports it after the whole reply, so tests can check it apart
    // from the cells.
    int linhas = 0, colunas = 0;
    bool terminou = false;  // ended normally (no signal) with a final record
};

// Runs the reader program on `arquivo` with `formato` ("xlsx" or "xls") as its first argument and
// feeds everything it prints to a TDecodificadorQuadros, whose callback turns each decoded cell
// into the text TLeitura holds. If the program cannot be started, the result is the default one:
// no cells, no message and `terminou` false. ConferirLeitura and the other tests then report a
// failure.
TLeitura LerNoLeitor(const char* formato, const QString& arquivo)
{
    TLeitura r;
    QStringList celulas;
    // Called once per cell as the decoder meets it, with its row and column counted from 1 (Coluna
    // takes the column as it comes), its kind, its number and its text.
    qp::TDecodificadorQuadros d([&](int l, int c, qp::TTipoValor tipo, double v, QString texto) {
        const QString ref = Coluna(c) + QString::number(l) + QLatin1Char(':');
        // The C locale keeps a dot as the decimal separator whatever the machine's locale. The
        // shortest form that round-trips gives 0.25 as "0.25" and -6512.913310185185 with every
        // digit the tables expect, with no trailing zeros.
        const QString numero = QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest);
        // Texts are quoted with no escaping of their own, so a quote or blank inside a text shows
        // as it is. Dates take "@", times of day "~" and other numbers nothing.
        celulas << ref + (tipo == qp::TTipoValor::Texto ? QLatin1Char('"') + texto + QLatin1Char('"')
                          : tipo == qp::TTipoValor::Data ? QLatin1Char('@') + numero
                          : tipo == qp::TTipoValor::Hora ? QLatin1Char('~') + numero
                                                          : numero);
    });
    QProcess leitor;
    leitor.start(ProgramaLeitor(), {QString::fromLatin1(formato), arquivo});
    if (!leitor.waitForStarted())
        return r;
    // waitForReadyRead returns false on timeout or once the program is gone, and the second test
    // drains what is still buffered then. Each block of up to 1 MiB goes to the decoder as it
    // comes, so the decoder must accept a reply cut at any byte.
    while (leitor.waitForReadyRead(60000) || leitor.bytesAvailable() > 0) {
        const QByteArray bloco = leitor.read(1 << 20);
        d.Acrescentar(bloco.constData(), std::size_t(bloco.size()));
    }
    // Waiting for the end after the output is drained lets exitStatus tell a crash from a normal
    // exit. After 60 seconds without an end, the status is taken as it stands.
    leitor.waitForFinished(60000);
    // Tells the decoder no more bytes come, so a reply cut short leaves it short of its end state
    // instead of waiting.
    d.Terminar();
    // A refusal the reader sent in full counts as a normal end, just as a completed reply does. A
    // signal, a cut reply or a reply the decoder could not parse does not.
    r.terminou = leitor.exitStatus() == QProcess::NormalExit &&
                 (d.Estado() == TEstado::Fim || d.Estado() == TEstado::ErroDoLeitor);
    // Any state but the end one yields a message, so an empty `erro` means the reply was complete
    // and accepted.
    if (d.Estado() != TEstado::Fim)
        r.erro = d.Motivo().isEmpty() ? QStringLiteral("(no reply)") : d.Motivo();
    r.celulas = celulas.join(QLatin1Char(' '));
    r.linhas = d.Linhas();
    r.colunas = d.Colunas();
    return r;
}

// A read that ended normally and gave `celulas`, or was refused with a
// message holding `erro` (then no library's internals, no stray output in
// the message).
void ConferirLeitura(const TLeitura& r, const char* celulas, const char* erro)
{
    // Every case, refused ones too, must end with a complete record from a program that exited
    // normally.
    EXPECT_TRUE(r.terminou);
    // `erro` is matched as a substring, so the tables give only the part of the message that
    // matters, often its opening words.
    if (erro) {
        EXPECT_TRUE(r.erro.contains(QString::fromUtf8(erro))) << r.erro.toStdString();
        // A "::" in the message would be a C++ scope sign, which the text of a refusal must not
        // carry.
        EXPECT_FALSE(r.erro.contains(QLatin1String("::"))) << r.erro.toStdString();
    } else {
        EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        // toStdString gives UTF-8, matching the UTF-8 literals of the tables, so texts like
        // "Vazão" compare byte for byte.
        EXPECT_EQ(r.celulas.toStdString(), celulas);
    }
}

// The transitional namespace of workbook, sheet, styles and shared strings. GravarXlsx swaps it
// for the strict one below when TLivro::estrito is set.
constexpr const char* NsPrincipal = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// The namespace of the r:id attribute in the workbook's sheet list, swapped the same way.
constexpr const char* NsRelacaoId = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* NsPrincipalEstrito = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr const char* NsRelacaoIdEstrito = "http://purl.oclc.org/ooxml/officeDocument/relationships";
// Prefix of the relationship types. GravarXlsx appends "officeDocument", "worksheet",
// "chartsheet", "sharedStrings", "styles" or "extended-properties" to it, and uses it in strict
// packages too for every type but the extended properties'.
constexpr const char* TipoRelacao = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A generated workbook: the rows of its first worksheet and what goes
// around them.
struct TLivro {
    QByteArray linhas;            // inside <sheetData>
    QByteArray textos;            // inside <sst>; no shared strings part when null
    QByteArray estilos;           // inside <styleSheet>; no styles part when null
    QByteArray propriedades;      // attributes of <workbookPr>
    int graficosAntes = 0;        // chart sheets listed before the worksheet
    int folhasDepois = 0;         // more worksheets, whose parts are not XML
    bool estrito = false;         // the strict namespaces
    // The shared strings part, when made piece by piece (as TZipTeste::Entrada takes it).
    std::function<bool(QByteArray&)> gerarTextos = {};
    qint64 textosComprimidos = 0;  // its compressed stream padded to this size
    QByteArray parteDaFolha = "dados.xml";  // in xl/worksheets/
    QByteArray extraLocal = {};  // in every local header, not in the directory
    QByteArray aplicacao = {};  // docProps/app.xml, the extended properties; none when null
    // More relationships of the package, after its own, and more parts.
    QByteArray relacoesDoPacote = {};
    // Each pair is a part's name and its bytes, written as given with no XML declaration added and
    // no relationship of its own; a relationship in relacoesDoPacote can point at them.
    std::vector<std::pair<QByteArray, QByteArray>> partes = {};
};

// Puts the XML declaration in front of a complete document. Extra parts, the extended properties
// and the stray worksheets are written without it.
QByteArray Xml(const QByteArray& corpo) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo; }

// Writes a package whose workbook lists `graficosAntes` chart sheets, then the worksheet holding
// `linhas`, then `folhasDepois` more worksheets, so the tests can tell that the reader takes the
// first worksheet and not the first sheet. Entries go in a fixed order: content types, package
// relationships, extended properties, extra parts, workbook, its relationships, chart sheets,
// shared strings, styles, the worksheet, the other worksheets. Returns what TZipTeste::Fechar
// returns; callers assert on it.
bool GravarXlsx(const QString& arquivo, const TLivro& l)
{
    // Only the namespaces change in a strict package; the part names stay, and so do the
    // relationship types, except the extended properties'.
    const QByteArray ns = l.estrito ? NsPrincipalEstrito : NsPrincipal;
    const QByteArray nsR = l.estrito ? NsRelacaoIdEstrito : NsRelacaoId;
    TZipTeste zip(arquivo);
    // Set before the first entry so every local header written after it carries the extra field.
    zip.ExtraLocal(l.extraLocal);
    zip.Entrada("[Content_Types].xml",
                Xml("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"));
    // The workbook's relationship is rId1. The extended properties' is rId2, present only when
    // `aplicacao` is not null. relacoesDoPacote goes after both, so a second officeDocument or
    // extended-properties relationship added there comes later than the first.
    zip.Entrada("_rels/.rels", Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                   "<Relationship Id=\"rId1\" Type=\"" +
                                   QByteArray(TipoRelacao) + "officeDocument\" Target=\"xl/workbook.xml\"/>" +
                                   (l.aplicacao.isNull()
                                        ? QByteArray()
                                        : "<Relationship Id=\"rId2\" Type=\"" +
                                              (l.estrito ? QByteArray("http://purl.oclc.org/ooxml/officeDocument/"
                                                                      "relationships/extendedProperties")
                                                         : TipoRelacao + QByteArray("extended-properties")) +
                                              "\" Target=\"docProps/app.xml\"/>") +
                                   l.relacoesDoPacote + "</Relationships>"));
    // isNull and not isEmpty: an empty but non-null value still writes an empty app.xml.
    if (!l.aplicacao.isNull())
        zip.Entrada("docProps/app.xml", l.aplicacao);
    for (const auto& [nome, conteudo] : l.partes)
        zip.Entrada(nome, conteudo);
    QByteArray folhas, relacoes;
    // Targets are written relative to xl/, where the workbook's relationships part belongs, except
    // the styles' absolute "/xl/styles.xml", so the package holds both forms of target.
    auto relacao = [&](const QByteArray& id, const QByteArray& tipo, const QByteArray& alvo) {
        relacoes += "<Relationship Id=\"" + id + "\" Type=\"" + TipoRelacao + tipo + "\" Target=\"" + alvo + "\"/>";
    };
    // sheetId counts the "<sheet" elements already listed plus one: after two chart sheets, the
    // worksheet gets 3. The name and the r:id are both the relationship id.
    auto folha = [&](const QByteArray& id) {
        folhas += "<sheet name=\"" + id + "\" sheetId=\"" + QByteArray::number(folhas.count("<sheet") + 1) +
                  "\" r:id=\"" + id + "\"/>";
    };
    // Chart sheets g0, g1, ... point at chartsheets/sheetN.xml, written further down as a bare
    // chartsheet with no cells.
    for (int i = 0; i < l.graficosAntes; ++i) {
        folha("g" + QByteArray::number(i));
        relacao("g" + QByteArray::number(i), "chartsheet", "chartsheets/sheet" + QByteArray::number(i) + ".xml");
    }
    // The worksheet whose cells are read. Its part name comes from parteDaFolha, "dados.xml"
    // unless a case changes it.
    folha("rIdDados");
    relacao("rIdDados", "worksheet", "worksheets/" + l.parteDaFolha);
    // Sheets f0, f1, ... point at outraN.xml, whose content, written last, is a cut-off fragment.
    // The case with 299 of them expecting "A1:9" holds only if none of those parts is parsed.
    for (int i = 0; i < l.folhasDepois; ++i) {
        folha("f" + QByteArray::number(i));
        relacao("f" + QByteArray::number(i), "worksheet", "worksheets/outra" + QByteArray::number(i) + ".xml");
    }
    // The shared strings relationship goes in with either way of making the part. With neither
    // there is none, as the "shared string without the table" case needs.
    if (!l.textos.isNull() || l.gerarTextos)
        relacao("rIdTextos", "sharedStrings", "sharedStrings.xml");
    if (!l.estilos.isNull())
        relacao("rIdEstilos", "styles", "/xl/styles.xml");
    // propriedades is pasted inside the tag as raw attributes, so it must start with a blank, as
    // in " date1904=\"1\""; empty leaves <workbookPr/>.
    zip.Entrada("xl/workbook.xml", Xml("<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + nsR + "\"><workbookPr" +
                                       l.propriedades + "/><sheets>" + folhas + "</sheets></workbook>"));
    zip.Entrada("xl/_rels/workbook.xml.rels",
                Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                    relacoes + "</Relationships>"));
    for (int i = 0; i < l.graficosAntes; ++i)
        zip.Entrada("xl/chartsheets/sheet" + QByteArray::number(i) + ".xml",
                    Xml("<chartsheet xmlns=\"" + ns + "\"><sheetPr/></chartsheet>"));
    // gerarTextos is checked before textos, so a streamed part wins when both are set.
    if (l.gerarTextos)
        zip.Entrada("xl/sharedStrings.xml", l.gerarTextos, l.textosComprimidos);
    else if (!l.textos.isNull())
        zip.Entrada("xl/sharedStrings.xml", Xml("<sst xmlns=\"" + ns + "\">" + l.textos + "</sst>"));
    if (!l.estilos.isNull())
        zip.Entrada("xl/styles.xml", Xml("<styleSheet xmlns=\"" + ns + "\">" + l.estilos + "</styleSheet>"));
    // The worksheet holds only <sheetData>; no dimension element is written.
    zip.Entrada("xl/worksheets/" + l.parteDaFolha,
                Xml("<worksheet xmlns=\"" + ns + "\"><sheetData>" + l.linhas + "</sheetData></worksheet>"));
    for (int i = 0; i < l.folhasDepois; ++i)
        zip.Entrada("xl/worksheets/outra" + QByteArray::number(i) + ".xml", "<worksheet><sheetData><row><c>");
    // Fechar finishes the archive; false means it was not completed.
    return zip.Fechar();
}

// Cell formats 0 to 9: general, the built-in date 14 and date-time 22, a
// custom date, an elapsed time (a duration, its days a number), a number
// with a quoted text holding a "d", a built-in number (2), a coloured
// number, the built-in time of day 20 (the fraction alone), and a format
// only a differential format defines (no date). The cell style formats
// before them must not shift their indexes.
const QByteArray EstilosComDatas =
    "<numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"0.00&quot; dias&quot;\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"[Red]0.00;[Blue]\\-0.00\"/></numFmts>"
    "<fonts count=\"1\"><font/></fonts>"
    "<cellStyleXfs count=\"2\"><xf numFmtId=\"14\"/><xf numFmtId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"10\"><xf numFmtId=\"0\" xfId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/>"
    "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"2\"/>"
    "<xf numFmtId=\"167\"/><xf numFmtId=\"20\"/><xf numFmtId=\"168\"/></cellXfs>"
    "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"168\" formatCode=\"yyyy\"/></dxf></dxfs>";

QByteArray CelulasComEstilos(const QByteArray& valor)
{
    QByteArray r = "<row r=\"1\">";
    for (int s = 0; s <= 9; ++s)
        r += "<c s=\"" + QByteArray::number(s) + "\"><v>" + valor + "</v></c>";
    return r + "</row>";
}

// One .xlsx case. In the tables exactly one of `celulas` and `erro` is set, and ConferirLeitura
// checks `erro` whenever it is not null.
struct TCaso {
    const char* nome;
    TLivro livro;
    const char* celulas;  // what is read, as TLeitura gives it
    const char* erro;     // or a part of the refusal
};

// Four shared strings, indexes 0 to 3. They are a plain text; two rich runs whose texts join into
// "rich " with the phonetic run left out; an empty item; and one built from entities and character
// references.
const QByteArray Textos = "<si><t>plain</t></si>"
                          "<si><r><t>ri</t></r><r><rPr><b/><sz val=\"11\"/></rPr><t xml:space=\"preserve\">ch </t></r>"
                          "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh><phoneticPr fontId=\"1\"/></si>"
                          "<si/>"
                          "<si><t>Vaz&#227;o &amp; &lt;m&#179;/s&gt;</t></si>";

// Shorthand for the table.
TLivro Linhas(const QByteArray& linhas) { return TLivro{linhas, {}, {}, {}, 0, 0, false}; }
// The shared strings Textos, no styles, the default date system.
TLivro ComTextos(const QByteArray& linhas) { return TLivro{linhas, Textos, {}, {}, 0, 0, false}; }
// The styles EstilosComDatas, whose cell formats 0 to 9 the cases pick by "s"; propriedades goes
// into <workbookPr>.
TLivro ComEstilos(const QByteArray& linhas, const QByteArray& propriedades = {})
{
    return TLivro{linhas, {}, EstilosComDatas, propriedades, 0, 0, false};
}

// Cases that read come first, refusals after. In "the 1904 date system", s="1" (format 14) over 0
// reads 0 + 1462 = @1462. s="8" (clock 20) over 38000.5 holds more than a day and reads 38000.5 +
// 1462 = @39462.5, while the ISO date is the same in either system. A cell without "r" follows the
// one before it (C2, then D2), and a row without one follows the row before (5, then 6). Empty
// texts, errors, INF, NaN and 1e400 give no cell; 1e-400 reads 0.
const TCaso Casos[] = {
    {"shared strings: plain, rich runs without the phonetic run, empty, entities",
     ComTextos("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
               "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v> 3 </v></c></row>"),
     "A1:\"plain\" B1:\"rich \" D1:\"Vazão & <m³/s>\"", nullptr},
    {"inline strings, plain and rich",
     Linhas("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>in line</t></is></c>"
            "<c r=\"C2\" t=\"inlineStr\"><is><r><t>a</t></r><r><rPr><i/></rPr><t>b</t></r>"
            "<rPh><t>x</t></rPh></is></c><c r=\"D2\" t=\"inlineStr\"><is><t/></is></c></row>"),
     "B2:\"in line\" C2:\"ab\"", nullptr},
    {"formulas: their stored results; none stored is empty",
     Linhas("<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c><c r=\"B1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
            "<c r=\"C1\" t=\"b\"><f>TRUE()</f><v>1</v></c><c r=\"D1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
            "<c r=\"E1\"><f>A1*2</f></c><c r=\"F1\" t=\"str\"><f t=\"shared\" si=\"0\"/><v>  x </v></c></row>"),
     "A1:2 B1:\"ab\" C1:1 F1:\"  x \"", nullptr},
    {"booleans and errors",
     Linhas("<row r=\"1\"><c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c><c t=\"b\"><v>true</v></c>"
            "<c t=\"e\"><v>#N/A</v></c><c t=\"n\"><v>4</v></c></row>"),
     "A1:1 B1:0 C1:1 E1:4", nullptr},
    {"numbers as the format writes them",
     Linhas("<row r=\"1\"><c><v>1E3</v></c><c><v>-0.25</v></c><c><v> 7 </v></c><c><v>+5</v></c><c><v>.5</v></c>"
            "<c><v>1.5e-3</v></c><c><v>INF</v></c><c><v>NaN</v></c><c><v>1e400</v></c><c><v>1e-400</v></c>"
            "<c><v/></c><c/><c><v>3</v></c></row>"),
     "A1:1000 B1:-0.25 C1:7 D1:5 E1:0.5 F1:0.0015 J1:0 M1:3", nullptr},
    {"ISO dates",
     Linhas("<row r=\"1\"><c t=\"d\"><v>2008-01-15</v></c><c t=\"d\"><v>2008-01-15T18:00:00</v></c>"
            "<c t=\"d\"><v>2008-01-15T06:00:00.000Z</v></c><c t=\"d\"><v>06:00:00</v></c></row>"),
     "A1:@39462 B1:@39462.75 C1:@39462.25 D1:~0.25", nullptr},
    {"date formats of the styles",
     ComEstilos(CelulasComEstilos("39462.25")),
     "A1:39462.25 B1:@39462.25 C1:@39462.25 D1:@39462.25 E1:39462.25 F1:39462.25 G1:39462.25 H1:39462.25 "
     "I1:@39462.25 J1:39462.25",
     nullptr},
    {"only numbers take a date format",
     ComEstilos("<row r=\"1\"><c s=\"1\" t=\"str\"><v>5</v></c><c s=\"1\" t=\"b\"><v>1</v></c>"
                "<c s=\"1\"><f>NOW()</f><v>39462</v></c><c s=\"40\"><v>1</v></c><c s=\"x\"><v>2</v></c></row>"),
     "A1:\"5\" B1:1 C1:@39462 D1:1 E1:2", nullptr},
    {"the 1904 date system",
     ComEstilos("<row r=\"1\"><c s=\"1\"><v>0</v></c><c s=\"0\"><v>5</v></c><c t=\"d\"><v>2008-01-15</v></c>"
                "<c s=\"8\"><v>38000.5</v></c></row>",
                " date1904=\"1\""),
     "A1:@1462 B1:5 C1:@39462 D1:@39462.5", nullptr},
    {"the 1904 date system, as \"true\"", ComEstilos("<row><c s=\"3\"><v>1</v></c></row>", " date1904=\"true\""),
     "A1:@1463", nullptr},
    {"the 1900 date system, as \"false\"", ComEstilos("<row><c s=\"3\"><v>1</v></c></row>", " date1904=\"false\""),
     "A1:@2", nullptr},
    // The 1900 system counts a 29 February 1900 that never was: 1 is
    // 1900-01-01 (linear 2), 59 1900-02-28, 60 that day again, 61 1900-03-01;
    // below 1 a time of day alone. The 1904 system has no such day.
    {"serials of the 1900 date system",
     ComEstilos("<row><c s=\"1\"><v>1</v></c><c s=\"1\"><v>59</v></c><c s=\"1\"><v>60</v></c>"
                "<c s=\"1\"><v>61</v></c><c s=\"1\"><v>73110</v></c><c s=\"8\"><v>0.75</v></c>"
                "<c s=\"2\"><v>1.5</v></c><c s=\"2\"><v>59.25</v></c></row>"),
     "A1:@2 B1:@60 C1:@60 D1:@61 E1:@73110 F1:~0.75 G1:@2.5 H1:@60.25", nullptr},
    {"serials of the 1904 date system",
     ComEstilos("<row><c s=\"1\"><v>1</v></c><c s=\"1\"><v>59</v></c><c s=\"1\"><v>61</v></c>"
                "<c s=\"2\"><v>0.25</v></c></row>",
                " date1904=\"1\""),
     "A1:@1463 B1:@1521 C1:@1523 D1:@1462.25", nullptr},
    // Before 1899-12-30 the fraction is still the time of day: 06:00 on the
    // day before is -1 + 0.25.
    {"ISO dates before the origin, times alone and without seconds",
     Linhas("<row><c t=\"d\"><v>1899-12-29T06:00:00</v></c><c t=\"d\"><v>1882-03-01T02:04:50</v></c>"
            "<c t=\"d\"><v>1899-12-29</v></c><c t=\"d\"><v>T06:00:00</v></c><c t=\"d\"><v>18:00</v></c>"
            "<c t=\"d\"><v>2008-01-15T06:00</v></c><c t=\"d\"><v>2008-01-15T24:00:00</v></c>"
            "<c t=\"d\"><v>06:00:00-03:00</v></c></row>"),
     "A1:@-0.75 B1:@-6512.913310185185 C1:@-1 D1:~0.25 E1:~0.75 F1:@39462.25 G1:@39463 H1:~0.25", nullptr},
    // "_x" and four hexadecimal digits and "_" stand for that character; a
    // literal one is written with its "_" escaped as "_x005F_".
    {"escapes in shared strings, rich runs, inline strings and formula texts",
     TLivro{"<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c><c t=\"s\"><v>3</v></c>"
            "<c t=\"s\"><v>4</v></c><c t=\"inlineStr\"><is><r><t>a_x0041_</t></r><r><t>_x00</t></r>"
            "<r><t>42_</t></r></is></c><c t=\"str\"><f>A1</f><v>f_x000a_g</v></c>"
            "<c t=\"inlineStr\"><is><t>_x0041__x0042_</t></is></c></row>",
            "<si><t>cr_x000D_\nlf</t></si><si><t>literal _x005F_x0041_</t></si><si><t>bell_x0007_x</t></si>"
            "<si><r><t>no_x00G1_ _x0041 _X0041_ x0041_ _x0041</t></r><r><t>_ _x005F_x005F_</t></r></si>"
            "<si><t>ch_x00&#52;1_ref_x00e9_</t></si>",
            {}, {}, 0, 0, false},
     "A1:\"cr\r\nlf\" B1:\"literal _x0041_\" C1:\"bell\x07x\" D1:\"no_x00G1_ _x0041 _X0041_ x0041_ _x0041_ _x005F_\" "
     "E1:\"chAref\xC3\xA9\" F1:\"aA_x0042_\" G1:\"f\ng\" H1:\"AB\"",
     nullptr},
    {"rows and cells without references",
     Linhas("<row><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>"
            "<row r=\"5\"><c><v>5</v></c></row><row><c/><c><v>6</v></c></row><row/>"
            "<row><c r=\"b9\"><v>7</v></c></row><row><c><v>8</v></c></row>"),
     "A1:1 B1:2 C2:3 D2:4 A5:5 B6:6 B9:7 A10:8", nullptr},
    {"the far corner of a sheet",
     Linhas("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"), "XFD1048576:1", nullptr},
    {"the workbook in the strict namespaces",
     TLivro{"<row r=\"1\"><c r=\"A1\" s=\"1\"><v>2</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>",
            "<si><t>estrito</t></si>", EstilosComDatas, {}, 0, 0, true},
     "A1:@3 B1:\"estrito\"", nullptr},
    {"chart sheets before the first worksheet",
     TLivro{"<row r=\"1\"><c><v>9</v></c></row>", {}, {}, {}, 2, 0, false}, "A1:9", nullptr},
    {"local headers with an extra field the directory lacks, as zip tools write",
     [] {
         // Nine bytes of extra field, put in the local headers only. Since the directory lacks
         // them, where each entry's data starts follows from the local header's own lengths.
         TLivro l = ComTextos("<row><c t=\"s\"><v>0</v></c><c><v>2</v></c></row>");
         // An extended timestamp.
         l.extraLocal = QByteArray("UT\x05\x00\x01\x00\xf1\x53\x65", 9);
         return l;
     }(),
     "A1:\"plain\" B1:2", nullptr},
    {"300 sheets, the others' parts never opened",
     TLivro{"<row r=\"1\"><c><v>9</v></c></row>", {}, {}, {}, 0, 299, false}, "A1:9", nullptr},

    {"cells out of order in a row",
     Linhas("<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>"), nullptr,
     "as células da linha 1 estão fora de ordem no arquivo"},
    {"rows out of order",
     Linhas("<row r=\"3\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row>"), nullptr,
     "as células da linha 2 estão fora de ordem no arquivo"},
    {"a cell of another row", Linhas("<row r=\"2\"><c r=\"A3\"><v>1</v></c></row>"), nullptr,
     "a célula \"A3\" está dentro da linha 2 da planilha"},
    {"a cell of another row, after a cell without a reference",
     Linhas("<row><c><v>1</v></c><c r=\"B2\"><v>1</v></c></row>"), nullptr,
     "a célula \"B2\" está dentro da linha 1 da planilha"},
    {"a column past XFD", Linhas("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), nullptr,
     "a referência de célula \"XFE1\" na linha 1 é inválida"},
    {"row 0 in a reference", Linhas("<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>"), nullptr,
     "a referência de célula \"A0\" na linha 1 é inválida"},
    {"an absolute reference", Linhas("<row r=\"1\"><c r=\"$A$1\"><v>1</v></c></row>"), nullptr,
     "a referência de célula \"$A$1\" na linha 1 é inválida"},
    {"a reference without a row", Linhas("<row r=\"4\"><c r=\"B\"><v>1</v></c></row>"), nullptr,
     "a referência de célula \"B\" na linha 4 é inválida"},
    {"a row past the sheet", Linhas("<row r=\"1048577\"><c><v>1</v></c></row>"), nullptr,
     "a linha \"1048577\" da planilha não tem um número de linha válido (de 1 a 1048576)"},
    {"a row numbered 0", Linhas("<row r=\"0\"/>"), nullptr, "a linha \"0\" da planilha não tem um número de linha"},
    {"a row that is no number", Linhas("<row r=\"2x\"/>"), nullptr, "a linha \"2x\" da planilha não tem"},
    {"a cell past the last column, without a reference",
     Linhas("<row r=\"1\"><c r=\"XFD1\"/><c><v>1</v></c></row>"), nullptr,
     "a célula na linha 1, coluna 16385 fica fora dos limites de uma planilha"},
    {"a number with a comma", Linhas("<row r=\"3\"><c r=\"B3\"><v>1,5</v></c></row>"), nullptr,
     "o valor \"1,5\" da célula na linha 3, coluna 2 não é um número"},
    {"a number with a sign twice", Linhas("<row r=\"3\"><c r=\"B3\"><v>+-1</v></c></row>"), nullptr,
     "o valor \"+-1\" da célula na linha 3, coluna 2 não é um número"},
    {"a number that is a word", Linhas("<row r=\"3\"><c r=\"B3\"><v>infinity</v></c></row>"), nullptr,
     "o valor \"infinity\" da célula na linha 3, coluna 2 não é um número"},
    {"a shared string past the table", ComTextos("<row r=\"1\"><c t=\"s\"><v>4</v></c></row>"), nullptr,
     "a célula na linha 1, coluna 1 indica o texto compartilhado \"4\", que a pasta de trabalho não tem"},
    {"a shared string without the table", Linhas("<row r=\"1\"><c t=\"s\"><v>0</v></c></row>"), nullptr,
     "indica o texto compartilhado \"0\""},
    {"a negative shared string", ComTextos("<row r=\"1\"><c t=\"s\"><v>-1</v></c></row>"), nullptr,
     "indica o texto compartilhado \"-1\""},
    {"a boolean that is none", Linhas("<row r=\"1\"><c t=\"b\"><v>2</v></c></row>"), nullptr,
     "o valor \"2\" da célula na linha 1, coluna 1 não é um valor lógico"},
    {"a date that is none", Linhas("<row r=\"1\"><c t=\"d\"><v>2008-13-01</v></c></row>"), nullptr,
     "o valor \"2008-13-01\" da célula na linha 1, coluna 1 não é uma data"},
    {"a cell of an unknown kind", Linhas("<row r=\"1\"><c t=\"x%2\"><v>1</v></c></row>"), nullptr,
     "a célula na linha 1, coluna 1 tem um tipo que o leitor não conhece (\"x%2\")"},
    {"a malformed rich run in a shared string",
     TLivro{"<row r=\"1\"><c t=\"s\"><v>0</v></c></row>", "<si><r><rPr><b/></rPr><t>a</t></r><r><t>b</r></si>", {}, {},
            0, 0, false},
     nullptr, "o XML da parte \"xl/sharedStrings.xml\" é inválido na linha 1"},
    {"a row without a number or cells is a row all the same",
     Linhas("<row><c><v>6</v></c></row><row/><row><c><v>8</v></c></row>"), "A1:6 A3:8", nullptr},
    {"a cell at the place just read",
     Linhas("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>"), nullptr,
     "as células da linha 1 estão fora de ordem no arquivo"},
    {"a malformed sheet", Linhas("<row><c><v>1</c></row>"), nullptr,
     "o XML da parte \"xl/worksheets/dados.xml\" é inválido"},
    {"a malformed sheet whose part's name looks like a placeholder",
     [] {
         TLivro l = Linhas("<row><c><v>1</c></row>");
         // A name holding "%2", shaped like a QString::arg marker. The expected message must quote
         // it unchanged and still go on to its column.
         l.parteDaFolha = "d%2.xml";
         return l;
     }(),
     nullptr, "o XML da parte \"xl/worksheets/d%2.xml\" é inválido na linha 1, coluna "},
};

// Each case goes to its own numbered file in one temporary directory. An ASSERT on the write stops
// the whole test, since a case without its file tells nothing about the reader.
TEST(LeitorXlsx, EachWorkbookGivesTheCellsItHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const TCaso& caso : Casos) {
        // Adds the case's name to any failure reported inside the loop body.
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("caso%1.xlsx").arg(++n));
        ASSERT_TRUE(GravarXlsx(arquivo, caso.livro));
        ConferirLeitura(LerNoLeitor("xlsx", arquivo), caso.celulas, caso.erro);
    }
}

// Escapes the text takes in pieces: an escape cut by a CDATA section or a
// character reference is one escape; each <t> of a rich text is a text of
// its own, so the start of an escape at the end of a run is text and never
// joins the next run; a formula's text result ending in the start of an
// escape keeps it, and it never joins the next cell's text.
const TCaso CasosDeEscapes[] = {
    {"an escape cut by CDATA, in a shared string, an inline string and a formula's text",
     TLivro{"<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>_x00<![CDATA[41_]]></t></is></c>"
            "<c t=\"str\"><f>A1</f><v>_x00<![CDATA[41_]]></v></c>"
            "<c t=\"inlineStr\"><is><t>a_<![CDATA[x]]>0<![CDATA[0]]>42_b</t></is></c></row>",
            "<si><t>_x00<![CDATA[41_]]></t></si>", {}, {}, 0, 0, false},
     "A1:\"A\" B1:\"A\" C1:\"A\" D1:\"aBb\"", nullptr},
    {"an escape cut by character references",
     TLivro{"<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>_x&#48;&#48;41_</t></is></c>"
            "<c t=\"str\"><f>A1</f><v>_x00&#52;1_&amp;</v></c></row>",
            "<si><t>_x00&#52;1_</t></si>", {}, {}, 0, 0, false},
     "A1:\"A\" B1:\"A\" C1:\"A&\"", nullptr},
    {"the start of an escape ending a rich run, in shared and inline strings",
     TLivro{"<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c>"
            "<c t=\"inlineStr\"><is><r><t>_x00</t></r><r><t>41_</t></r></is></c>"
            "<c t=\"inlineStr\"><is><r><t>_x</t></r><r><rPr><b/></rPr><t>0041_</t></r></is></c>"
            "<c t=\"s\"><v>3</v></c><c t=\"inlineStr\"><is><r><t>b_x00</t></r></is></c>"
            "<c t=\"s\"><v>4</v></c></row>",
            "<si><r><t>_x00</t></r><r><t>41_</t></r></si>"
            "<si><r><t>a_x004</t></r><r><rPr><i/></rPr><t>1_</t></r></si>"
            "<si><t>_x00</t><rPh sb=\"0\" eb=\"1\"><t>41_</t></rPh></si>"
            "<si><t>ab_x00</t></si><si><t>41_</t></si>",
            {}, {}, 0, 0, false},
     "A1:\"_x0041_\" B1:\"a_x0041_\" C1:\"_x00\" D1:\"_x0041_\" E1:\"_x0041_\" F1:\"ab_x00\" G1:\"b_x00\" "
     "H1:\"41_\"",
     nullptr},
    {"a formula's text ending in the start of an escape",
     Linhas("<row><c t=\"str\"><f>A2</f><v>ab_x00</v></c><c t=\"str\"><f>A2</f><v>41_</v></c>"
            "<c t=\"str\"><f>A2</f><v>x_x004</v></c><c t=\"str\"><f>A2</f><v>_</v></c>"
            "<c t=\"str\"><f>A2</f><v>_x</v></c><c><v>7</v></c></row>"),
     "A1:\"ab_x00\" B1:\"41_\" C1:\"x_x004\" D1:\"_\" E1:\"_x\" F1:7", nullptr},
};

// The same loop as the main table, over the escape cases. For example, "_x00" and "41_" in two
// runs read as the text "_x0041_", not "A", since each run is decoded alone.
TEST(LeitorXlsx, EscapesInPiecesRunsAndFormulaTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const TCaso& caso : CasosDeEscapes) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("escape%1.xlsx").arg(++n));
        ASSERT_TRUE(GravarXlsx(arquivo, caso.livro));
        ConferirLeitura(LerNoLeitor("xlsx", arquivo), caso.celulas, caso.erro);
    }
}

// A number format and a number stored under it, in either date system, as
// both .xlsx and .xls read them: dates and date-times as date serials
// (the 1900 system's missing leap day, the 1904 offset), a number below one
// day under a clock as a time of day in both systems and any other as the
// date-time it holds, an elapsed time as the number of days it holds; the
// kind of the section that shows the number. A custom format by its code, a
// built-in one (code null) by its number.
struct TCasoFormato {
    const char* nome;
    // Under 164 a custom code is written with it; the built-in numbers of the cases (14, 20, 22,
    // 46, ...) go with a null code.
    int id;              // the number format
    const char* codigo;  // its code; null for a built-in format
    // Written with 17 significant digits, so 0.999999999999 reaches the file unrounded.
    double valor;
    bool sistema1904;
    const char* lido;  // as TLeitura gives cell A1
};

// Under dd/mm/yyyy, 1 reads @2 (1 is 1900-01-01), and @1463 in the 1904 system, 1 + 1462. In "a
// number before the origin under a clock, 1904", -0.25 + 1462 = @1461.75. In "a date under hh:mm,
// 1904", 22719.25 + 1462 = @24181.25, the same day as the 1900 case. Under hh:mm:ss,
// 0.999999999999 rounds to midnight and reads ~0, while 1 under hh:mm reads @2. With "0;yyyy",
// 40000 takes the first section, a number, and -1 the second, a date, reading @-1.
const TCasoFormato CasosDeFormatos[] = {
    {"[h]:mm:ss 1.5", 164, "[h]:mm:ss", 1.5, false, "1.5"},
    {"[h]:mm:ss 2.25", 164, "[h]:mm:ss", 2.25, false, "2.25"},
    {"[h]:mm:ss 59.5", 164, "[h]:mm:ss", 59.5, false, "59.5"},
    {"[h]:mm:ss 1.5, 1904", 164, "[h]:mm:ss", 1.5, true, "1.5"},
    {"[h]:mm:ss 2.25, 1904", 164, "[h]:mm:ss", 2.25, true, "2.25"},
    {"[h]:mm:ss 59.5, 1904", 164, "[h]:mm:ss", 59.5, true, "59.5"},
    {"built-in [h]:mm:ss 59.5", 46, nullptr, 59.5, false, "59.5"},
    {"built-in [h]:mm:ss 1.5, 1904", 46, nullptr, 1.5, true, "1.5"},
    {"[mm]:ss", 164, "[mm]:ss", 2.25, false, "2.25"},
    {"[ss], 1904", 164, "[ss]", 1.5, true, "1.5"},
    {"a coloured [h]:mm", 164, "[Red][h]:mm;@", 30.5, false, "30.5"},
    {"hh:mm:ss 0.25, 1904", 164, "hh:mm:ss", 0.25, true, "~0.25"},
    {"hh:mm:ss 0.5, 1904", 164, "hh:mm:ss", 0.5, true, "~0.5"},
    {"hh:mm:ss 0.25", 164, "hh:mm:ss", 0.25, false, "~0.25"},
    {"hh:mm:ss of a date-time keeps its day", 164, "hh:mm:ss", 39462.75, false, "@39462.75"},
    {"hh:mm:ss of a date-time keeps its day, 1904", 164, "hh:mm:ss", 38000.25, true, "@39462.25"},
    {"built-in h:mm 0.25, 1904", 20, nullptr, 0.25, true, "~0.25"},
    {"built-in h:mm:ss AM/PM 0.5, 1904", 19, nullptr, 0.5, true, "~0.5"},
    {"built-in h:mm:ss of a date-time", 21, nullptr, 40000.5, false, "@40000.5"},
    {"built-in mm:ss", 45, nullptr, 0.5, false, "~0.5"},
    {"built-in mm:ss.0, 1904", 47, nullptr, 0.25, true, "~0.25"},
    {"minutes before seconds", 164, "mm:ss", 0.25, false, "~0.25"},
    {"minutes after an hour, a literal between", 164, "hh\"h\"mm", 0.25, false, "~0.25"},
    {"h:mm AM/PM", 164, "h:mm AM/PM", 0.75, false, "~0.75"},
    {"h:mm a/p in a locale", 164, "[$-416]h:mm a/p", 0.75, false, "~0.75"},
    {"a number before the origin under a clock is the date-time it stands for", 164, "hh:mm", -0.25, false,
     "@-0.25"},
    {"a number before the origin under a clock, 1904", 164, "hh:mm", -0.25, true, "@1461.75"},
    {"a time of day that rounds to midnight", 164, "hh:mm:ss", 0.999999999999, false, "~0"},
    {"a whole day under a clock is a date", 164, "hh:mm", 1, false, "@2"},
    {"a date under hh:mm keeps its day (15/03/1966 06:00)", 164, "hh:mm", 24181.25, false, "@24181.25"},
    {"a date under hh:mm keeps its day, 1904", 164, "hh:mm", 22719.25, true, "@24181.25"},
    {"built-in h:mm AM/PM", 18, nullptr, 0.25, false, "~0.25"},
    {"built-in h:mm AM/PM of a date-time", 18, nullptr, 40000.25, false, "@40000.25"},
    {"built-in 32, hours and minutes", 32, nullptr, 0.75, false, "~0.75"},
    {"built-in 33, hours, minutes and seconds", 33, nullptr, 0.5, true, "~0.5"},
    {"a coloured clock is no elapsed time", 164, "[Magenta]hh:mm", 0.25, false, "~0.25"},
    {"elapsed hours in mixed case", 164, "[hH]:mm", 1.5, false, "1.5"},
    {"elapsed minutes in mixed case", 164, "[mM]:ss", 1.5, false, "1.5"},
    {"minutes before elapsed seconds", 164, "mm:[ss]", 1.5, false, "1.5"},
    {"dd/mm/yyyy 1", 164, "dd/mm/yyyy", 1, false, "@2"},
    {"dd/mm/yyyy 1, 1904", 164, "dd/mm/yyyy", 1, true, "@1463"},
    {"a month alone", 164, "mm", 40000, false, "@40000"},
    {"a date-time", 164, "yyyy-mm-dd hh:mm", 1.5, false, "@2.5"},
    {"a date-time, 1904", 164, "d/m/yy h:mm", 0.25, true, "@1462.25"},
    {"built-in date-time, 1904", 22, nullptr, 0.25, true, "@1462.25"},
    {"built-in date", 14, nullptr, 59, false, "@60"},
    {"built-in 36 is a date", 36, nullptr, 40000, false, "@40000"},
    {"a number, then a date for negatives: a positive number", 164, "0;yyyy", 40000, false, "40000"},
    {"a number, then a date for negatives: a negative number", 164, "0;yyyy", -1, false, "@-1"},
    {"coloured sections: a positive number", 164, "[Red]0;[Blue]yyyy", 40000, false, "40000"},
    {"a date, then a number for negatives", 164, "yyyy;0", -5, false, "-5"},
    {"a date, then a number for negatives: zero is a date", 164, "dd/mm/yyyy;0", 0, false, "@0"},
    {"a third section shows zero", 164, "0;0;hh:mm", 0, false, "~0"},
    {"a third section does not show positives", 164, "0;0;hh:mm", 0.25, false, "0.25"},
    {"a quoted semicolon parts no sections", 164, "\"a;b\"0;yyyy", -1, false, "@-1"},
    {"an escaped semicolon parts no sections", 164, "0\\;0;yyyy", -1, false, "@-1"},
    {"a text section shows no number", 164, "hh:mm;@", 0.25, false, "~0.25"},
    {"a fourth section shows texts only", 164, "0;0;0;yyyy", 40000, false, "40000"},
    {"conditions: the first that holds", 164, "[>100]yyyy;[<=100]0", 40000, false, "@40000"},
    {"conditions: the second", 164, "[>100]yyyy;[<=100]0", 50, false, "50"},
    {"conditions: the rest by the section without one", 164, "[<0]0;[=0]0;yyyy", 40000, false, "@40000"},
    {"conditions: none holds, General", 164, "[>100]yyyy;[<0]yyyy", 50, false, "50"},
    {"a date with an elapsed hour is a date", 164, "d [h]", 2.5, false, "@3.5"},
    {"a number with quoted units", 164, "0.00\" h dias\"", 1.5, false, "1.5"},
    {"a number with escaped units", 164, "0.0\\h", 1.5, false, "1.5"},
    {"a scientific number", 164, "0.00E+00", 1.5, false, "1.5"},
    {"General", 164, "General", 1.5, false, "1.5"},
    {"built-in number", 2, nullptr, 1.5, false, "1.5"},
};

// '&' is replaced first, so the '&' of the entities added after it is not escaped again. Quotes
// matter because the code goes into the formatCode attribute: 0.00" h dias" becomes 0.00&quot; h
// dias&quot;.
QByteArray EscaparXml(const char* t)
{
    return QByteArray(t).replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;").replace('>', "&gt;");
}

// Each case writes its own styles. A numFmts entry is written only for a custom code, and cellXfs
// holds format 0 at index 0 and the case's format at index 1, which the one cell names with s="1".
TEST(LeitorXlsx, NumberFormatsGiveDatesTimesOfDayAndDurations)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const TCasoFormato& caso : CasosDeFormatos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("formato%1.xlsx").arg(++n));
        QByteArray estilos;
        if (caso.codigo)
            estilos = "<numFmts count=\"1\"><numFmt numFmtId=\"" + QByteArray::number(caso.id) + "\" formatCode=\"" +
                      EscaparXml(caso.codigo) + "\"/></numFmts>";
        // Index 0 stays general, so only the cell's s="1" brings the case's format in.
        estilos += "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"" + QByteArray::number(caso.id) +
                   "\"/></cellXfs>";
        // 'g' with 17 digits round-trips any double. The fourth field either turns date1904 on or
        // leaves <workbookPr/> empty.
        const TLivro l{"<row><c s=\"1\"><v>" + QByteArray::number(caso.valor, 'g', 17) + "</v></c></row>", {}, estilos,
                       caso.sistema1904 ? " date1904=\"1\"" : "", 0, 0, false};
        ASSERT_TRUE(GravarXlsx(arquivo, l));
        // The expected text is "A1:" plus the case's reading, and ConferirLeitura compares the
        // whole text, so the cell must land in A1 and be the only one.
        ConferirLeitura(LerNoLeitor("xlsx", arquivo), (QByteArray("A1:") + caso.lido).constData(), nullptr);
    }
}

// LibreOffice stores the 1900 system's serials below 61 as its own count (1
// is 1899-12-31, 32 is 1900-01-31, 60 is 1900-02-28): a package whose
// extended properties name it as the writer is read that way; any other
// package, or one whose extended properties are too large to be its, by the
// format's count. Damaged properties refuse the package like any part.
TEST(LeitorXlsx, SerialsBeforeMarch1900AsTheirWriterCountsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The cells' formats in EstilosComDatas are s="1" date 14, s="2" date-time 22, s="8" clock 20
    // and s="4" the elapsed [h]:mm. The last one is a duration, no serial, and keeps 1.5 under
    // either count.
    const QByteArray linhas = "<row><c s=\"1\"><v>1</v></c><c s=\"1\"><v>32</v></c><c s=\"1\"><v>60</v></c>"
                              "<c s=\"1\"><v>61</v></c><c s=\"2\"><v>1.25</v></c><c s=\"8\"><v>1.25</v></c>"
                              "<c s=\"4\"><v>1.5</v></c></row>";
    // By the format's count, serial 1 is linear 2 and 32 is 33, and from 60 on the serial is
    // linear as it stands. 1.25 holds more than a day under both the date-time and the clock, so
    // both read @2.25.
    const char* formato = "A1:@2 B1:@33 C1:@60 D1:@61 E1:@2.25 F1:@2.25 G1:1.5";
    // By the other count, every serial below 60 is linear as it stands: 1 reads @1, 1.25 reads
    // @1.25. From 60 on, both counts agree.
    const char* libreOffice = "A1:@1 B1:@32 C1:@60 D1:@61 E1:@1.25 F1:@1.25 G1:1.5";
    // Builds docProps/app.xml with `aplicacao` as the text of <Application>, `antes` before it and
    // `ns` as the namespace, which defaults to the transitional one.
    auto propriedades = [](const QByteArray& aplicacao, const QByteArray& antes = {},
                           const char* ns = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties") {
        return Xml("<Properties xmlns=\"" + QByteArray(ns) + "\">" + antes + "<Application>" + aplicacao +
                   "</Application></Properties>");
    };
    const QByteArray lo = "LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2";
    // The extended properties padded to `tamanho` bytes before <Application>.
    auto comTamanho = [&](int tamanho) {
        // The same part with an empty <Template>, so tamanho - vazio.size() letters pad it to
        // exactly tamanho bytes. 65536 and 65537 put the part just at and just past 64 KiB.
        const QByteArray vazio = propriedades(lo, "<Template></Template>");
        return propriedades(lo, "<Template>" + QByteArray(tamanho - vazio.size(), 'm') + "</Template>");
    };
    // Guards the padding arithmetic: the boundary cases mean nothing if the part is off by a byte.
    ASSERT_EQ(comTamanho(65536).size(), 65536);
    // One case: the extended properties, the workbook's attributes, the namespaces, what is read
    // or the refusal, and extra package relationships and parts.
    const struct {
        const char* nome;
        QByteArray aplicacao;  // docProps/app.xml; none when null
        // Attributes of <workbookPr>. In the 1904 case, every serial reads plus 1462 (32 reads
        // @1494) whoever the properties name.
        const char* propriedadesDoLivro;
        bool estrito;
        const char* celulas;
        const char* erro;
        QByteArray relacoes = {};  // more relationships of the package
        // Parts the relationships in `relacoes` point at, such as a second properties part naming
        // another writer.
        std::vector<std::pair<QByteArray, QByteArray>> partes = {};
    } casos[] = {
        {"no extended properties", {}, "", false, formato, nullptr},
        {"written by LibreOffice", propriedades(lo), "", false, libreOffice, nullptr},
        {"written by LibreOffice, blanks around its name", propriedades("\n  " + lo + " "), "", false, libreOffice,
         nullptr},
        {"written by LibreOffice, in the strict namespaces",
         propriedades(lo, {}, "http://purl.oclc.org/ooxml/officeDocument/extendedProperties"), "", true, libreOffice,
         nullptr},
        {"written by LibreOffice, properties of 64 KiB", comTamanho(65536), "", false, libreOffice, nullptr},
        {"properties past 64 KiB name no writer", comTamanho(65537), "", false, formato, nullptr},
        {"written by LibreOffice in the 1904 system", propriedades(lo), " date1904=\"1\"", false,
         "A1:@1463 B1:@1494 C1:@1522 D1:@1523 E1:@1463.25 F1:@1463.25 G1:1.5", nullptr},
        {"written by Excel", propriedades("Microsoft Excel"), "", false, formato, nullptr},
        {"a name that only holds LibreOffice", propriedades("Not LibreOffice/7.4"), "", false, formato, nullptr},
        {"an Application outside the properties",
         Xml("<Outras xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
             "<Application>" + lo + "</Application></Outras>"),
         "", false, formato, nullptr},
        {"damaged properties", "<Properties><Application>LibreOffice/7.4</Properties>", "", false, nullptr,
         "o XML da parte \"docProps/app.xml\" é inválido"},
        {"written by a development build of LibreOffice", propriedades("LibreOfficeDev/24.8.0.0.alpha0$Linux_X86_64"),
         "", false, libreOffice, nullptr},
        {"an Application nested deeper names no writer",
         propriedades("Microsoft Excel", "<HeadingPairs><Application>" + lo + "</Application></HeadingPairs>"), "",
         false, formato, nullptr},
        {"only the first Application names the writer",
         Xml("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
             "<Application>Microsoft Excel</Application><Application>" + lo + "</Application></Properties>"),
         "", false, formato, nullptr},
        {"properties in another namespace name no writer",
         propriedades(lo, {}, "http://schemas.example.org/outras-propriedades"), "", false, formato, nullptr},
        {"only the first extended properties name the writer", propriedades(lo), "", false, libreOffice, nullptr,
         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "extended-properties\" Target=\"docProps/outras.xml\"/>",
         {{"docProps/outras.xml", propriedades("Microsoft Excel")}}},
        {"only the first workbook is read", propriedades(lo), "", false, libreOffice, nullptr,
         "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/outro.xml\"/>"},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("escritor%1.xlsx").arg(++n));
        // The cases differ only in the package around one and the same sheet and styles, so any
        // change in the cells comes from the package.
        TLivro l = ComEstilos(linhas, caso.propriedadesDoLivro);
        l.estrito = caso.estrito;
        l.aplicacao = caso.aplicacao;
        l.relacoesDoPacote = caso.relacoes;
        l.partes = caso.partes;
        ASSERT_TRUE(GravarXlsx(arquivo, l));
        ConferirLeitura(LerNoLeitor("xlsx", arquivo), caso.celulas, caso.erro);
    }
}

// Sheets holding two cells, whose far corner makes a used range many times
// the cell cap: read, with their range.
TEST(LeitorXlsx, SparseSheetsReadWhateverTheirUsedRange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        int linha, coluna;
    } cantos[] = {{36500, 120}, {200000, 26}, {100001, 40}, {1048576, 16384}};
    for (const auto& canto : cantos) {
        SCOPED_TRACE(canto.linha);
        const QString arquivo = dir.filePath(QStringLiteral("esparsa%1.xlsx").arg(canto.linha));
        // Coluna gives ASCII letters, so toLatin1 keeps them intact.
        const QByteArray ref = Coluna(canto.coluna).toLatin1() + QByteArray::number(canto.linha);
        // Two rows only: A1 holding 1 and the corner holding an inline string, nothing between.
        ASSERT_TRUE(GravarXlsx(arquivo, Linhas("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"" +
                                               QByteArray::number(canto.linha) + "\"><c r=\"" + ref +
                                               "\" t=\"inlineStr\"><is><t>nota</t></is></c></row>")));
        const TLeitura r = LerNoLeitor("xlsx", arquivo);
        EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(r.celulas, QStringLiteral("A1:1 %1:\"nota\"").arg(QString::fromLatin1(ref)));
        // The range runs from A1 to the farthest cell, so it equals the corner's row and column.
        EXPECT_EQ(r.linhas, canto.linha);
        EXPECT_EQ(r.colunas, canto.coluna);
    }
}

// A cell's text cap holds for the text its escapes stand for, which is
// shorter than what is written: a text of exactly the cap read, one
// character past it refused, in shared and inline strings; 1.4 MB of escapes
// that stand for 200,000 characters read.
TEST(LeitorXlsx, TheTextCapCountsTheDecodedText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Taken as a signed size, so cap - 1 and the letter counts compute in the same type as
    // QByteArray's sizes.
    const qsizetype cap = qsizetype(qp::MaximoTextoCelula);
    // Letters that do not compress past the zip check's ratio.
    auto letras = [](qsizetype n) {
        QByteArray t(n, 'a');
        std::mt19937 rng(7);
        for (char& c : t)
            c = char('a' + rng() % 26);
        return t;
    };
    QByteArray escapes;
    // Each letter becomes seven bytes: "_x00", two upper-case hex digits, "_". 'a' is "_x0061_",
    // and 200,000 letters make the 1,400,000 bytes of escapes.
    for (const char c : letras(200000))
        escapes += "_x00" + QByteArray::number(c, 16).toUpper() + '_';
    // At the cap, cap - 1 letters and one escape decode to cap characters, read with 'A' last. One
    // past it, cap letters and the escape decode to cap + 1 and are refused, though each is
    // written 6 bytes longer than it decodes to.
    const struct {
        const char* nome;
        QByteArray texto;
        QByteArray lido;  // the decoded text; null when refused
    } casos[] = {
        {"exactly the cap", letras(cap - 1) + "_x0041_", letras(cap - 1) + 'A'},
        {"one past the cap", letras(cap) + "_x0041_", QByteArray()},
        {"escapes far longer than what they stand for", escapes, letras(200000)},
    };
    for (const auto& c : casos) {
        // Each text goes once as shared string 0 and once inline, so the cap is checked in both
        // places a cell's text can come from.
        for (const bool compartilhado : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.nome << (compartilhado ? ", shared" : ", inline"));
            const QString arquivo = dir.filePath(QStringLiteral("limite.xlsx"));
            TLivro l = Linhas(compartilhado ? "<row><c t=\"s\"><v>0</v></c></row>"
                                            : "<row><c t=\"inlineStr\"><is><t>" + c.texto + "</t></is></c></row>");
            if (compartilhado)
                l.textos = "<si><t>" + c.texto + "</t></si>";
            ASSERT_TRUE(GravarXlsx(arquivo, l));
            const TLeitura r = LerNoLeitor("xlsx", arquivo);
            // A null expected text marks a refusal; only the phrase saying the text is too long is
            // matched.
            if (c.lido.isNull()) {
                EXPECT_TRUE(r.erro.contains(QStringLiteral("é longo demais"))) << r.erro.toStdString();
                continue;
            }
            EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
            // Checking the length first gives a short failure report. "A1:" is 3 characters and
            // the quotes 2, so 200,000 letters make 200,005.
            EXPECT_EQ(r.celulas.size(), 3 + 2 + c.lido.size());
            // On failure only the last 20 characters are printed, instead of a text of hundreds of
            // thousands.
            EXPECT_TRUE(r.celulas == QStringLiteral("A1:\"") + QString::fromLatin1(c.lido) + QLatin1Char('"'))
                << r.celulas.right(20).toStdString();
        }
    }
}

// The shared strings of a workbook are kept whole in the reader: more of
// them than the cell cap, or more text than the total text cap, is refused.
TEST(LeitorXlsx, SharedStringsPastTheCapsAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* nome;
        // The number of <si> items, each holding `tamanho` letters, or the 5-byte empty item <si/>
        // when `tamanho` is 0.
        qint64 quantos;
        qint64 tamanho;
        const char* erro;
    } casos[] = {
        {"many", qp::MaximoCelulas + 1, 0, "a pasta de trabalho tem mais textos compartilhados que o limite de"},
        {"long", qp::MaximoTextoTotal / (1 << 20) + 1, 1 << 20, "os textos compartilhados da pasta de trabalho "
                                                                "passam do limite de"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("%1.xlsx").arg(caso.nome));
        // Shared with the generator through the capture: -1 until the header is written, then the
        // number of items written so far across calls.
        qint64 feitos = -1;
        const QByteArray texto = "<si><t>" + QByteArray(caso.tamanho, 'x') + "</t></si>";
        TLivro livro = Linhas("<row><c t=\"s\"><v>0</v></c></row>");
        // Under the zip check's ratio.
        livro.textosComprimidos = caso.quantos * (caso.tamanho ? caso.tamanho : 5) / 200;
        // Called again and again for the part's pieces. The first call writes the declaration and
        // <sst> while feitos is still -1. Each call adds items until the piece reaches 1 MiB or
        // all are written, then returns true while items remain and false after closing </sst>.
        livro.gerarTextos = [&](QByteArray& b) {
            if (feitos < 0)
                b = Xml("<sst xmlns=\"" + QByteArray(NsPrincipal) + "\">");
            // max turns the header's -1 into 0, so counting starts at the first item.
            for (feitos = std::max<qint64>(feitos, 0); feitos < caso.quantos && b.size() < (1 << 20); ++feitos)
                b += caso.tamanho ? texto : QByteArray("<si/>");
            if (feitos < caso.quantos)
                return true;
            b += "</sst>";
            return false;
        };
        ASSERT_TRUE(GravarXlsx(arquivo, livro));
        const TLeitura r = LerNoLeitor("xlsx", arquivo);
        // Even for a part this large, a refusal must be a normal end, not a crash or a cut reply.
        EXPECT_TRUE(r.terminou);
        EXPECT_TRUE(r.erro.contains(QString::fromUtf8(caso.erro))) << r.erro.toStdString();
    }
}

// Workbooks whose relationships do not lead to a sheet are refused naming
// what is missing.
TEST(LeitorXlsx, AWorkbookWithoutItsFirstSheetIsRefusedNamingWhatIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The opening of every relationships part; the cases close it with their own relationships.
    const QByteArray relacoes = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Opens a workbook in the transitional namespaces; the cases add the sheet list. In "a sheet
    // whose part is missing", "../xl/./folhas/a.xml" resolved against xl/ gives "xl/folhas/a.xml",
    // the name the message gives.
    const QByteArray livro = "<workbook xmlns=\"" + QByteArray(NsPrincipal) + "\" xmlns:r=\"" + NsRelacaoId + "\">";
    const struct {
        const char* nome;
        QByteArray livro, relacoesDoLivro;
        const char* erro;
    } casos[] = {
        {"no sheets", livro + "<sheets/></workbook>", relacoes + "</Relationships>",
         "a pasta de trabalho não tem planilhas"},
        {"only a chart sheet", livro + "<sheets><sheet name=\"g\" sheetId=\"1\" r:id=\"g\"/></sheets></workbook>",
         relacoes + "<Relationship Id=\"g\" Type=\"" + TipoRelacao + "chartsheet\" Target=\"c.xml\"/></Relationships>",
         "a pasta de trabalho não tem planilhas"},
        {"a sheet without its relationship",
         livro + "<sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId9\"/></sheets></workbook>",
         relacoes + "</Relationships>", "a pasta de trabalho não indica a parte da primeira planilha"},
        {"a sheet whose part is missing",
         livro + "<sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
         relacoes + "<Relationship Id=\"rId1\" Type=\"" + TipoRelacao +
             "worksheet\" Target=\"../xl/./folhas/a.xml\"/></Relationships>",
         "falta no pacote a parte \"xl/folhas/a.xml\", da primeira planilha"},
        {"not a workbook", "<workbook/>", relacoes + "</Relationships>",
         "a parte \"xl/workbook.xml\" não é uma pasta de trabalho"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("livro.xlsx"));
        // The same name serves every case, so the last case's file is removed before a new archive
        // is written.
        QFile::remove(arquivo);
        TZipTeste zip(arquivo);
        // The workbook's target is absolute here, "/xl/workbook.xml"; the "not a workbook" message
        // names it without the slash.
        zip.Entrada("_rels/.rels", Xml(relacoes + "<Relationship Id=\"rId1\" Type=\"" + TipoRelacao +
                                       "officeDocument\" Target=\"/xl/workbook.xml\"/></Relationships>"));
        zip.Entrada("xl/workbook.xml", Xml(caso.livro));
        zip.Entrada("xl/_rels/workbook.xml.rels", Xml(caso.relacoesDoLivro));
        ASSERT_TRUE(zip.Fechar());
        const TLeitura r = LerNoLeitor("xlsx", arquivo);
        EXPECT_TRUE(r.terminou);
        EXPECT_TRUE(r.erro.contains(QString::fromUtf8(caso.erro))) << r.erro.toStdString();
    }
    // A package that is no workbook at all.
    const QString ods = dir.filePath(QStringLiteral("outro.xlsx"));
    {
        // A zip under an .xlsx name holding only a mimetype entry of another format and nothing of
        // a workbook.
        TZipTeste zip(ods);
        zip.Entrada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
        ASSERT_TRUE(zip.Fechar());
    }
    // The refusal must call the file no valid XLSX workbook.
    EXPECT_TRUE(LerNoLeitor("xlsx", ods).erro.contains(QStringLiteral("não é uma pasta de trabalho XLSX válida")));
}

// Excel 97-2003 workbooks of one sheet, as small as a reader reads them: a
// compound file holding the "Workbook" (BIFF8) or "Book" (BIFF5) stream of
// records: the global records (the 16 style formats and the cell formats,
// the sheet's place, what a case adds: shared strings, number formats, the
// date system), then the sheet's records.
QByteArray Le(quint64 v, int bytes)
{
    // Low byte first: byte i takes bits 8i to 8i+7, so Le(0x0809, 2) is 09 08 and Le(0xFFFFFFFE,
    // 4) is FE FF FF FF; bits past `bytes` are dropped.
    QByteArray r(bytes, 0);
    for (int i = 0; i < bytes; ++i)
        r[i] = char(v >> (8 * i));
    return r;
}

// The record header: the type, then the length of `dados`, two bytes each, low byte first, then
// the data.
QByteArray Registro(quint16 tipo, const QByteArray& dados) { return Le(tipo, 2) + Le(quint64(dados.size()), 2) + dados; }

// Copies the double's bits into an integer so Le writes them low byte first; NumeroXls and
// FormulaXls store their numbers through it.
QByteArray Duplo(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    return Le(bits, 8);
}

// A text as BIFF8 writes it in a cell or a STRING record: its length, a
// byte saying whether the characters are one byte (Latin-1) or two.
QByteArray TextoBiff8(const QString& t)
{
    // One byte per character when every character fits in Latin-1, else two bytes per character in
    // the string's UTF-16 units. The length counts characters, not bytes: "ab" is 02 00 00 'a'
    // 'b', and "水" is 01 00 01 followed by its two-byte unit.
    const bool largo = std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 0xFF; });
    return Le(quint64(t.size()), 2) + Le(largo ? 1 : 0, 1) +
           (largo ? QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2) : t.toLatin1());
}

// The cell records: row and column from 0, the cell format, the rest.
QByteArray CelulaXls(quint16 tipo, quint16 linha, quint16 coluna, quint16 xf, const QByteArray& resto)
{
    // Row and column counted from 0 and the cell format index, two bytes each, come before each
    // cell's own data.
    return Registro(tipo, Le(linha, 2) + Le(coluna, 2) + Le(xf, 2) + resto);
}
// xf 16 is the seventeenth XF record FluxoBiff writes, the cell format naming number format 0 in
// its bytes 2 and 3.
QByteArray NumeroXls(quint16 l, quint16 c, double v, quint16 xf = 16) { return CelulaXls(0x0203, l, c, xf, Duplo(v)); }
// A formula (=1+1, whatever its result) with its stored result: a number,
// or the kind of a special one (0 a text in the STRING record after it, 1 a
// boolean, 2 an error, 3 an empty text) and its value.
QByteArray FormulaXls(quint16 l, quint16 c, const QByteArray& resultado, quint16 xf = 16)
{
    // After the eight bytes of result come two bytes of flags, four zero bytes, the length 7 of
    // the parsed formula and its seven bytes. Only the stored result shows up in what the tables
    // expect.
    return CelulaXls(0x0006, l, c, xf, resultado + Le(0, 2) + Le(0, 4) + Le(7, 2) + QByteArray::fromHex("1E01001E010003"));
}
// Eight bytes in place of the number: the kind in the first two, the value in the third, three
// zeros, and 0xFFFF in the last two, the marking of a result that is not a double.
QByteArray ResultadoEspecial(int tipo, int valor = 0) { return Le(tipo, 2) + Le(valor, 1) + Le(0, 3) + Le(0xFFFF, 2); }

struct TBiff {
    // BIFF5 changes the BOF records and drops a byte from the sheet list; the tests name its
    // stream "Book".
    bool biff5 = false;
    std::vector<quint16> formatosDasCelulas;  // the number formats of cell formats 17, 18, ...
    QByteArray globais;                       // after the cell formats and the sheet's place
    QByteArray folha;                         // between the sheet's BOF and EOF
    qint64 inicioDaFolha = -1;                // the sheet's place as written, when not the true one
    // An XF record of this many bytes (0 to 4) before the cell formats, its
    // bytes 2 and 3 naming number format 14 when it has them.
    int xfCurto = -1;
    // Sheets listed and written before the worksheet: their kind in the
    // sheet list (1 a macro sheet, 2 a chart) and their records.
    std::vector<std::pair<quint8, QByteArray>> antes = {};
};

// A BOF record: 0x0005 the global records, 0x0010 a worksheet, 0x0020 a
// chart, 0x0040 a macro sheet.
QByteArray BofXls(quint16 tipo, bool biff5 = false)
{
    // The BIFF5 BOF has eight bytes of data with version 0x0500; the BIFF8 one has sixteen,
    // version 0x0600 and two more four-byte fields. The other two words are the same in both. The
    // hostile test finds the sheet's BIFF8 BOF by its first eight bytes.
    return Registro(0x0809, biff5 ? Le(0x0500, 2) + Le(tipo, 2) + Le(0x0DBB, 2) + Le(0x07CC, 2)
                                  : Le(0x0600, 2) + Le(tipo, 2) + Le(0x0DBB, 2) + Le(0x07CC, 2) + Le(0, 4) + Le(6, 4));
}

// Lays out the stream. The globals come first: BOF, the XF records, the sheet list, `globais`,
// EOF. Then each sheet of `antes` follows as its own BOF-to-EOF block, and the worksheet's comes
// last. Each sheet list record starts with four bytes for its BOF's offset in the stream; they are
// written as 0 and filled in once the place is known.
QByteArray FluxoBiff(const TBiff& b)
{
    QByteArray globais = BofXls(0x0005, b.biff5);
    // The 16 style formats and one cell format (17th) every workbook has.
    for (int i = 0; i <= 16; ++i)
        globais += Registro(0x00E0, Le(0, 4) + Le(i < 16 ? 0xFFF5 : 0x0001, 2) + Le(0x20, 4) + Le(0, 8) + Le(0x20C0, 2));
    // The short XF takes index 17 when present, pushing formatosDasCelulas to 18 on. With xfCurto
    // 4 and {0}, xf 17 carries format 14 in its last two bytes and reads 40000 as @40000, while xf
    // 18 reads plain.
    if (b.xfCurto >= 0)
        globais += Registro(0x00E0, (Le(0, 2) + Le(14, 2)).left(b.xfCurto));
    for (quint16 formato : b.formatosDasCelulas)
        globais += Registro(0x00E0, Le(0, 2) + Le(formato, 2) + Le(0x0001, 2) + Le(0x20, 4) + Le(0, 8) + Le(0x20C0, 2));
    // The data: four bytes for the BOF's offset, filled in later; a zero byte; the kind, 0 for the
    // worksheet; the name's length; in BIFF8 a zero byte saying one byte per character; then the
    // name.
    auto folhaNaLista = [&](quint8 tipo, const QByteArray& nome) {
        return Registro(0x0085, Le(0, 4) + Le(0, 1) + Le(tipo, 1) + Le(quint64(nome.size()), 1) +
                                    (b.biff5 ? QByteArray() : Le(0, 1)) + nome);
    };
    // Offsets of the earlier sheets' list records, one per entry of `antes`, kept for patching
    // once their BOFs are placed.
    std::vector<qsizetype> lugares;
    for (const auto& outra : b.antes) {
        lugares.push_back(globais.size());
        globais += folhaNaLista(outra.first, "Outra");
    }
    // The worksheet's list record comes after those of `antes`, in the order the sheets are
    // written.
    const qsizetype folha = globais.size();
    globais += folhaNaLista(0, "Dados");
    // The cases' global records come after the sheet list, then the EOF that closes the globals.
    globais += b.globais + Registro(0x000A, {});
    for (std::size_t i = 0; i < b.antes.size(); ++i) {
        // +4 skips the record header. The offset is the stream's size at this moment, which is
        // where this sheet's BOF is about to go.
        globais.replace(lugares[i] + 4, 4, Le(quint64(globais.size()), 4));
        // Kind 2 writes a chart BOF and any other kind a macro sheet's, each closed by its own
        // EOF.
        globais += BofXls(b.antes[i].first == 2 ? 0x0020 : 0x0040, b.biff5) + b.antes[i].second + Registro(0x000A, {});
    }
    // Patched last, after every other sheet, so the worksheet's BOF lands just after them. A set
    // inicioDaFolha, such as 100000 in a stream of a few hundred bytes, writes a place outside the
    // stream instead.
    globais.replace(folha + 4, 4, Le(quint64(b.inicioDaFolha < 0 ? globais.size() : b.inicioDaFolha), 4));
    return globais + BofXls(0x0010, b.biff5) + b.folha + Registro(0x000A, {});
}

// A BIFF8 sheet of NUMBER and LABELSST cells, its range declared.
struct TCelulaXls {
    quint16 linha, coluna;  // from 0
    double numero;
    int texto;  // index of a shared string, or -1 for the number
};

// Writes `textos` as the shared string table, one byte per character with both counts equal to
// their number. It declares the range with rows and columns from 0 to the exclusive ends `linhas`
// and `colunas`, so 65536 x 256 declares a whole BIFF8 sheet.
QByteArray FluxoXls(const std::vector<TCelulaXls>& celulas, quint32 linhas, quint16 colunas,
                    const QList<QByteArray>& textos)
{
    TBiff b;
    QByteArray sst = Le(quint64(textos.size()), 4) + Le(quint64(textos.size()), 4);
    for (const QByteArray& t : textos)
        sst += Le(quint64(t.size()), 2) + Le(0, 1) + t;
    b.globais = Registro(0x00FC, sst);
    b.folha = Registro(0x0200, Le(0, 4) + Le(linhas, 4) + Le(0, 2) + Le(colunas, 2) + Le(0, 2));
    for (const TCelulaXls& c : celulas)
        b.folha += c.texto < 0 ? NumeroXls(c.linha, c.coluna, c.numero)
                               : CelulaXls(0x00FD, c.linha, c.coluna, 16, Le(quint64(c.texto), 4));
    return FluxoBiff(b);
}

// Offsets of the compound file MontarXls writes: the allocation table is
// sector 0, the directory sector 1 (its second entry the workbook's
// stream), the stream from sector 2 on.
constexpr int TabelaXls = 512, DiretorioXls = 1024, EntradaDoLivroXls = 1024 + 128, FluxoDoArquivoXls = 1536;

// The compound file around one stream of at most 63 kB; a stream below 4096
// bytes goes to the mini stream when `mini` (sector 2 the mini allocation
// table, the mini stream from sector 3 on), else it is padded to 4096.
QByteArray MontarXls(QByteArray fluxo, bool mini = false, const QString& nomeDoFluxo = QStringLiteral("Workbook"))
{
    // Sentinels of the allocation table: a free sector, the end of a chain, and a sector holding
    // the table itself.
    constexpr quint32 Livre = 0xFFFFFFFF, FimDaCadeia = 0xFFFFFFFE, SetorDaTabela = 0xFFFFFFFD;
    // Only small streams go there: from 4096 bytes on, a stream stays in ordinary sectors whatever
    // `mini` says.
    mini = mini && fluxo.size() < 4096;
    // The size declared in the directory: the true size in the mini stream, else at least 4096,
    // since a declared size below the 4096-byte cutoff places a stream in the mini stream. `real`
    // keeps the true size.
    const qsizetype tamanho = mini ? fluxo.size() : std::max<qsizetype>(fluxo.size(), 4096);
    const qsizetype real = fluxo.size();
    QByteArray tabelaMini;
    if (mini) {
        // Padded to 64-byte mini sectors, chained one after another; the mini table is filled to a
        // full sector with free entries, all bytes 0xFF.
        fluxo.resize((fluxo.size() + 63) / 64 * 64, '\0');
        const int setoresMini = int(fluxo.size() / 64);
        for (int s = 0; s < setoresMini; ++s)
            tabelaMini += Le(s + 1 < setoresMini ? quint64(s + 1) : FimDaCadeia, 4);
        tabelaMini = tabelaMini.leftJustified(512, char(0xFF));
    }
    // The padded length, which the root entry declares as the mini stream's size.
    const qsizetype miniBytes = fluxo.size();
    // Padded to whole sectors. A 1,000-byte stream outside the mini stream becomes 4096 bytes, 8
    // sectors; one of 130 bytes inside it becomes 192, then 512, one sector.
    fluxo.resize((std::max<qsizetype>(fluxo.size(), mini ? 0 : tamanho) + 511) / 512 * 512, '\0');
    // The stream begins after the table (sector 0), the directory (1) and, with the mini stream,
    // its table (2).
    const int primeiro = mini ? 3 : 2;
    const int setores = int(fluxo.size() / 512);
    // One table sector has 128 entries, so sectors from 128 on cannot be described. Starting at
    // sector 2 that leaves 126 stream sectors, 64,512 bytes; an empty result makes GravarXls and
    // the tests fail.
    if (setores + primeiro > 128)
        return {};
    // The header fields the hostile test patches are 0x1E, the sector shift (9, 512-byte sectors);
    // 0x20, the mini sector shift (6, 64 bytes); 0x2C, the table's sector count (1); and 0x30, the
    // directory's first sector (1). Then come the 4096 cutoff, the mini table's start and count,
    // no index sectors, and the first table sector, 0.
    QByteArray cabecalho = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, 0) + Le(0x3E, 2) + Le(3, 2) +
                           Le(0xFFFE, 2) + Le(9, 2) + Le(6, 2) + QByteArray(6, 0) + Le(0, 4) + Le(1, 4) + Le(1, 4) +
                           Le(0, 4) + Le(4096, 4) + Le(mini ? 2 : FimDaCadeia, 4) + Le(mini ? 1 : 0, 4) +
                           Le(FimDaCadeia, 4) + Le(0, 4) + Le(0, 4);
    // The rest of the header's list of table sectors is marked free.
    while (cabecalho.size() < 512)
        cabecalho += Le(Livre, 4);
    // Entry 0 marks the table's own sector, entry 1 ends the directory's one-sector chain, and
    // entry 2 ends the mini table's when there is one. The stream's chain follows, each sector
    // pointing to the next. The hostile test patches entry k at TabelaXls + 4 × k.
    QByteArray tabela = Le(SetorDaTabela, 4) + Le(FimDaCadeia, 4) + (mini ? Le(FimDaCadeia, 4) : QByteArray());
    for (int s = primeiro; s < setores + primeiro; ++s)
        tabela += Le(s + 1 < setores + primeiro ? quint64(s + 1) : FimDaCadeia, 4);
    while (tabela.size() < 512)
        tabela += Le(Livre, 4);
    // One 128-byte directory entry. It holds the name in UTF-16 with its terminator in a 64-byte
    // field and its byte length (0 for an unused entry), the type and a colour byte. Left and
    // right siblings sit at 0x44 and 0x48 and the child at 0x4C, then 36 zero bytes. The first
    // sector is at 0x74, the size at 0x78 and its high half at 0x7C.
    auto entrada = [&](const QString& nome, int tipo, quint32 filho, quint32 inicio, quint32 bytes) {
        QByteArray n(reinterpret_cast<const char*>(nome.utf16()), nome.size() * 2);
        if (!nome.isEmpty())
            n += QByteArray(2, 0);
        return n.leftJustified(64, 0) + Le(quint64(n.size()), 2) + Le(quint64(tipo), 1) + Le(1, 1) + Le(Livre, 4) +
               Le(Livre, 4) + Le(filho, 4) + QByteArray(36, 0) + Le(inicio, 4) + Le(bytes, 4) + Le(0, 4);
    };
    // The root (type 5) has the stream as its child and, with the mini stream, owns it from sector
    // 3 with its padded length. The stream (type 2) starts at mini sector 0 or at sector 2. Two
    // unused entries fill the 512-byte sector.
    const QByteArray diretorio =
        entrada(QStringLiteral("Root Entry"), 5, 1, mini ? 3 : FimDaCadeia, mini ? quint32(miniBytes) : 0) +
        entrada(nomeDoFluxo, 2, Livre, mini ? 0 : 2, quint32(mini ? real : tamanho)) + entrada({}, 0, Livre, 0, 0) +
        entrada({}, 0, Livre, 0, 0);
    // The pieces follow the sector layout: the 512-byte header, sectors 0 and 1, the mini table
    // when there is one, then the stream.
    return cabecalho + tabela + diretorio + tabelaMini + fluxo;
}

// An empty result of MontarXls returns false before the file is opened.
bool GravarXls(const QString& arquivo, const QByteArray& fluxo)
{
    const QByteArray bytes = MontarXls(fluxo);
    QFile f(arquivo);
    return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An .xls sheet holding two cells, whose far corner makes a used range up to
// the format's largest: read, with its range; the cap is on the cells.
TEST(LeitorXls, SparseSheetsReadWhateverTheirUsedRange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared ranges whose corners are DP36500 and IV65536, the second the format's largest.
    for (const auto& [linhas, colunas] : {std::pair<quint32, quint16>{36500, 120}, {65536, 256}}) {
        SCOPED_TRACE(linhas);
        const QString arquivo = dir.filePath(QStringLiteral("esparsa%1.xls").arg(linhas));
        // A1 holds 1.5, and the corner (row linhas - 1, column colunas - 1, counted from 0) holds
        // shared string 1, "nota".
        ASSERT_TRUE(GravarXls(arquivo, FluxoXls({{0, 0, 1.5, -1}, {quint16(linhas - 1), quint16(colunas - 1), 0, 1}},
                                                linhas, colunas, {"x", "nota"})));
        const TLeitura r = LerNoLeitor("xls", arquivo);
        EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        // Coluna and the row count from 1, so the corner written at 65535, 255 reads as IV65536.
        EXPECT_EQ(r.celulas, QStringLiteral("A1:1.5 %1%2:\"nota\"").arg(Coluna(colunas)).arg(linhas));
        EXPECT_EQ(r.linhas, int(linhas));
        EXPECT_EQ(r.colunas, int(colunas));
    }
}

// The largest declared range the format has (65,536 x 256) costs nothing:
// the sheet reads within an address space of 96 MiB (a reader keeping 16
// bytes for each place of the range needs 268 MB).
TEST(LeitorXls, TheLargestDeclaredRangeReadsInLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime cannot start inside a limited address space";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("grande.xls"));
    // Only A1 and IV65536 hold cells. The declared range is 16,777,216 places, which is 268 MB at
    // 16 bytes each.
    ASSERT_TRUE(GravarXls(arquivo, FluxoXls({{0, 0, 1, -1}, {65535, 255, 2, -1}}, 65536, 256, {})));
    QProcess leitor;
    // Runs in the child between fork and exec. It lowers the soft address-space limit to 96 MiB
    // and keeps the hard limit read by getrlimit, so the reader starts already bound.
    leitor.setChildProcessModifier([] {
        rlimit r{};
        getrlimit(RLIMIT_AS, &r);
        r.rlim_cur = rlim_t(96) << 20;
        setrlimit(RLIMIT_AS, &r);
    });
    leitor.start(ProgramaLeitor(), {QStringLiteral("xls"), arquivo});
    // The whole reply is taken after the program ends, not as it comes.
    ASSERT_TRUE(leitor.waitForFinished(60000));
    const QByteArray resposta = leitor.readAllStandardOutput();
    QStringList celulas;
    // Here the kind and the text are ignored; arg(v) prints 1 and 2 as "1" and "2".
    qp::TDecodificadorQuadros d([&](int l, int c, qp::TTipoValor, double v, QString) {
        celulas << QStringLiteral("%1%2:%3").arg(Coluna(c)).arg(l).arg(v);
    });
    d.Acrescentar(resposta.constData(), std::size_t(resposta.size()));
    d.Terminar();
    // Compared as integers; on failure the decoder's reason is printed.
    EXPECT_EQ(int(d.Estado()), int(TEstado::Fim)) << d.Motivo().toStdString();
    EXPECT_EQ(celulas.join(QLatin1Char(' ')), QStringLiteral("A1:1 IV65536:2"));
}

// Small workbooks, each with the cells it must give ("@" a date's serial,
// days from 1899-12-30) or the refusal it must get.
QByteArray Utf16(const QString& t) { return QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2); }
// The RK value in four bytes. The tables build it as (n << 2) | 2 for the integer n and (n << 2) |
// 3 for n hundredths: (1234 << 2) | 3 reads 12.34. Otherwise it is the high bits of a double, as
// 0x3FE00000 for 0.5, and 0x3FF00001 for 1 divided by 100.
QByteArray Rk(quint16 l, quint16 c, quint32 rk, quint16 xf = 16) { return CelulaXls(0x027E, l, c, xf, Le(rk, 4)); }
// The record holding a formula's text result, its text as TextoBiff8 writes it.
QByteArray TextoXls(const QString& t) { return Registro(0x0207, TextoBiff8(t)); }
// A number format record: its index, then its code as TextoBiff8 writes it.
QByteArray FormatoXls(quint16 indice, const QString& codigo) { return Registro(0x041E, Le(indice, 2) + TextoBiff8(codigo)); }
// Both counts are set to `declarados`, which can differ from the texts really given, as in "fewer
// than declared".
QByteArray Sst(quint32 declarados, const QByteArray& textos) { return Registro(0x00FC, Le(declarados, 4) + Le(declarados, 4) + textos); }
// A cell referring to shared string `i`, in cell format 16.
QByteArray LabelSst(quint16 l, quint16 c, quint32 i) { return CelulaXls(0x00FD, l, c, 16, Le(i, 4)); }

// A text continued as the format lays it out: a piece of it in each record,
// the first after `antes` and the text's length, the others in CONTINUE
// records after the byte giving their width again; a piece two bytes a
// character when it says so. `depois` ends the last record.
QByteArray ComLarguras(quint16 tipo, const QByteArray& antes, const std::vector<std::pair<QString, bool>>& pedacos,
                       const QByteArray& depois = {})
{
    // The total length in characters, written once, at the head of the first record only.
    qsizetype caracteres = 0;
    for (const auto& p : pedacos)
        caracteres += p.first.size();
    QByteArray r;
    // Example: "abc", "d", "e" make a first record (count 5, width 0, "abc") and two CONTINUE
    // records (0x003C): width 0 then 'd', width 0 then 'e'. In the 8,224-byte case the first
    // record holds 2 + 1 + 8221 bytes and each continuation 1 + 8223.
    for (std::size_t i = 0; i < pedacos.size(); ++i) {
        const auto& [texto, largo] = pedacos[i];
        QByteArray corpo = (i == 0 ? antes + Le(quint64(caracteres), 2) : QByteArray()) + Le(largo ? 1 : 0, 1) +
                           (largo ? Utf16(texto) : texto.toLatin1()) + (i + 1 == pedacos.size() ? depois : QByteArray());
        r += Registro(i == 0 ? tipo : 0x003C, corpo);
    }
    return r;
}

// A record cut as Gnumeric cuts one longer than its records: pieces of
// `tamanho` bytes, the first in the record, the others in CONTINUE records,
// with no byte of their own.
QByteArray SemLarguras(quint16 tipo, const QByteArray& corpo, int tamanho)
{
    // The bytes are cut with no regard to characters. TextoBiff8("abcdefgh") is 11 bytes, cut at 4
    // into 4, 4 and 3. "水é水é水" is 13 bytes in four records, with two-byte characters split across
    // them.
    QByteArray r = Registro(tipo, corpo.left(tamanho));
    for (qsizetype i = tamanho; i < corpo.size(); i += tamanho)
        r += Registro(0x003C, corpo.mid(i, tamanho));
    return r;
}
// A BIFF8 text of two-byte characters, whatever they are.
QByteArray TextoLargo(const QString& t) { return Le(quint64(t.size()), 2) + Le(1, 1) + Utf16(t); }
// Row 0, the given column and cell format 16: the start of a cell record built by hand.
QByteArray Linha0(quint16 coluna) { return Le(0, 2) + Le(coluna, 2) + Le(16, 2); }

// Formula texts of 16,445 and 24,668 one-byte characters in the records of
// 8,224 bytes writers use, with their width bytes: the last record holds
// one character.
const std::string TextosDe8224 =
    "A1:\"" + std::string(16445, 'a') + "\" B1:\"" + std::string(24668, 'b') + "\" C1:1";

struct TCasoXls {
    const char* nome;
    // Turned into a stream by FluxoBiff and wrapped by MontarXls, named "Book" when biff5.
    TBiff livro;
    const char* celulas;  // when read
    const char* erro;     // part of the refusal, when refused
    bool mini = false;    // the stream in the mini stream
};

// The first case puts a record of another type between the formula and its STRING record, and the
// text still reaches B1. In "dates of the 1904 system", 35064.25 + 1462 = 36526.25, while the
// plain number under format 16 stays 1. In "dates of the 1900 system", 1 under the date format
// reads @2 and 59 reads @60.
const TCasoXls CasosXls[] = {
    {"formula results beside a number",
     {false, {}, {},
      FormulaXls(0, 0, Duplo(2)) + FormulaXls(0, 1, ResultadoEspecial(0)) + Registro(0x04BC, QByteArray(12, 'x')) +
          TextoXls(QStringLiteral("ab")) + NumeroXls(0, 2, 5)},
     "A1:2 B1:\"ab\" C1:5", nullptr},
    {"formula results of every kind",
     {false, {14}, {},
      FormulaXls(0, 0, ResultadoEspecial(1, 1)) + FormulaXls(0, 1, ResultadoEspecial(1, 0)) +
          FormulaXls(0, 2, ResultadoEspecial(2, 7)) + FormulaXls(0, 3, ResultadoEspecial(3)) +
          FormulaXls(0, 4, ResultadoEspecial(0)) + TextoXls({}) + FormulaXls(0, 5, ResultadoEspecial(0)) +
          NumeroXls(0, 6, 1) + FormulaXls(1, 0, ResultadoEspecial(0)) + TextoXls(QStringLiteral("Vazão €")) +
          FormulaXls(1, 1, Duplo(73110), 17) + FormulaXls(1, 2, Duplo(-0.5))},
     "A1:1 B1:0 G1:1 A2:\"Vazão €\" B2:@73110 C2:-0.5", nullptr},
    {"a formula's text continued in a record of two-byte characters",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + Registro(0x0207, Le(6, 2) + Le(0, 1) + "abc") +
          Registro(0x003C, Le(1, 1) + Utf16(QStringLiteral("déf"))) + NumeroXls(0, 1, 1)},
     "A1:\"abcdéf\" B1:1", nullptr},
    {"dates of the 1900 system, built-in and custom formats",
     {false, {14, 164, 165, 22, 47},
      FormatoXls(164, QStringLiteral("dd/mm/yyyy")) + FormatoXls(165, QStringLiteral("0.00\" dias\"")),
      NumeroXls(0, 0, 73110, 17) + NumeroXls(0, 1, 73415, 18) + NumeroXls(0, 2, 1.5, 19) +
          Rk(0, 3, (73110 << 2) | 2, 17) + NumeroXls(1, 0, 1, 17) + NumeroXls(1, 1, 59, 17) +
          NumeroXls(1, 2, 60, 17) + NumeroXls(1, 3, 61, 17) + NumeroXls(1, 4, 0.5, 20) + NumeroXls(1, 5, 0.25, 21)},
     "A1:@73110 B1:@73415 C1:1.5 D1:@73110 A2:@2 B2:@60 C2:@60 D2:@61 E2:@0.5 F2:~0.25", nullptr},
    {"dates of the 1904 system",
     {false, {14}, Registro(0x0022, Le(1, 2)),
      NumeroXls(0, 0, 0, 17) + NumeroXls(0, 1, 35064.25, 17) + NumeroXls(0, 2, 1)},
     "A1:@1462 B1:@36526.25 C1:1", nullptr},
    {"numbers of MULRK, RK and NUMBER records in one row",
     {false, {}, {},
      NumeroXls(0, 0, 1) +
          Registro(0x00BD, Le(0, 2) + Le(1, 2) + Le(16, 2) + Le((2 << 2) | 2, 4) + Le(16, 2) + Le((1234 << 2) | 3, 4) +
                               Le(16, 2) + Le(0x3FE00000, 4) + Le(3, 2)) +
          Rk(0, 4, (7 << 2) | 2) + Rk(1, 0, quint32(-1 << 2) | 2)},
     "A1:1 B1:2 C1:12.34 D1:0.5 E1:7 A2:-1", nullptr},
    {"shared strings continued mid-text, in their runs and phonetic parts",
     {false, {},
      Registro(0x00FC, Le(4, 4) + Le(4, 4) + Le(2, 2) + Le(0, 1) + "um" + Le(5, 2) + Le(0, 1) + "ab") +
          Registro(0x003C, Le(1, 1) + Utf16(QStringLiteral("çd€")) + Le(3, 2) + Le(0x08, 1) + Le(2, 2) + "xyz" +
                               Le(0, 4)) +
          Registro(0x003C, Le(0, 4) + Le(3, 2) + Le(0x04, 1) + Le(4, 4) + "fim" + "PHON"),
      LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(0, 2, 2) + LabelSst(0, 3, 3)},
     "A1:\"um\" B1:\"abçd€\" C1:\"xyz\" D1:\"fim\"", nullptr},
    {"shared strings fewer than declared",
     {false, {}, Sst(1000, Le(1, 2) + Le(0, 1) + "a" + Le(1, 2) + Le(0, 1) + "b"),
      LabelSst(0, 0, 1) + LabelSst(0, 1, 2)},
     nullptr, "a célula na linha 1, coluna 2 indica o texto compartilhado \"2\", que a pasta de trabalho não tem"},
    {"a BIFF5 workbook in its code page",
     {true, {164}, Registro(0x0042, Le(1252, 2)) + Registro(0x041E, Le(164, 2) + Le(10, 1) + "dd/mm/yyyy"),
      CelulaXls(0x0204, 0, 0, 16, Le(7, 2) + "Vaz\xe3o \x80") + NumeroXls(0, 1, 73110, 17) +
          FormulaXls(0, 2, ResultadoEspecial(0)) + Registro(0x0207, Le(2, 2) + "ab") + Rk(0, 3, (5 << 2) | 2) +
          CelulaXls(0x00D6, 0, 4, 16, Le(3, 2) + "rst" + Le(1, 1) + Le(0, 2))},
     "A1:\"Vazão €\" B1:@73110 C1:\"ab\" D1:5 E1:\"rst\"", nullptr},
    {"a BIFF5 workbook in another code page",
     {true, {}, Registro(0x0042, Le(1251, 2)), CelulaXls(0x0204, 0, 0, 16, Le(3, 2) + "\xc4\xe0\xed")},
     "A1:\"Дан\"", nullptr},
    {"a workbook in the mini stream", {false, {}, {}, NumeroXls(0, 0, 1.5) + NumeroXls(2, 1, 2)},
     "A1:1.5 B3:2", nullptr, true},
    {"a MULRK of 2,000 cells past the last column",
     {false, {}, {},
      Registro(0x00BD, Le(0, 2) + Le(16000, 2) + [] {
          // 2,000 entries of cell format 16 holding the RK integer i, from column 16,000 (counted
          // from 0) to 17,999. Entry 384 reaches column 16,384 from 0, the 16,385th column the
          // message names.
          QByteArray b;
          for (int i = 0; i < 2000; ++i)
              b += Le(16, 2) + Le((quint32(i) << 2) | 2, 4);
          return b;
      }() + Le(17999, 2))},
     nullptr, "a célula na linha 1, coluna 16385 fica fora dos limites"},
    {"a protected workbook", {false, {}, Registro(0x002F, Le(1, 2) + QByteArray(52, 'k')), NumeroXls(0, 0, 1)},
     nullptr, "a pasta de trabalho está protegida por senha"},
    {"a sheet placed outside the stream", {false, {}, {}, NumeroXls(0, 0, 1), 100000}, nullptr,
     "a primeira planilha começa fora do fluxo da pasta de trabalho"},
    {"a record longer than the stream", {false, {}, {}, NumeroXls(0, 0, 1) + Le(0x0203, 2) + Le(0xFFFF, 2)},
     nullptr, "um registro passa do fim do fluxo"},
    // Records as other writers lay them out.
    {"an XF record of no bytes before the formats the cells use",
     {false, {14, 0}, {}, NumeroXls(0, 0, 40000, 18) + NumeroXls(0, 1, 1.5, 19) + NumeroXls(0, 2, 2.5, 17), -1, 0},
     "A1:@40000 B1:1.5 C1:2.5", nullptr},
    {"an XF record of four bytes, a date format in its last two",
     {false, {0}, {}, NumeroXls(0, 0, 40000, 17) + NumeroXls(0, 1, 1.5, 18), -1, 4}, "A1:@40000 B1:1.5", nullptr},
    {"a formula's text continued without its width byte, as Gnumeric writes it",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + Registro(0x0207, Le(5, 2) + Le(0, 1) + "abc") +
          Registro(0x003C, "de") + NumeroXls(0, 1, 1)},
     "A1:\"abcde\" B1:1", nullptr},
    {"a two-byte character cut between a text and its continuation",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + Registro(0x0207, Le(3, 2) + Le(1, 1) + Utf16(QStringLiteral("水水")).left(3)) +
          Registro(0x003C, Utf16(QStringLiteral("水水水")).mid(3)) + NumeroXls(0, 1, 1)},
     "A1:\"水水水\" B1:1", nullptr},
    {"the last character continued after a width byte of 0",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + Registro(0x0207, Le(2, 2) + Le(1, 1) + Utf16(QStringLiteral("水"))) +
          Registro(0x003C, Le(0, 1) + "x")},
     "A1:\"水x\"", nullptr},
    // With their width bytes, a record holding as many bytes as the
    // characters left: one of them is the width byte, one character is left
    // for the next record.
    {"a formula's text continued with width bytes, one character left for the last record",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) +
          ComLarguras(0x0207, {}, {{QStringLiteral("abc"), false}, {QStringLiteral("d"), false}, {QStringLiteral("e"), false}}) +
          NumeroXls(0, 1, 1)},
     "A1:\"abcde\" B1:1", nullptr},
    {"formula texts in records of 8,224 bytes with width bytes, one character left for the last record",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) +
          ComLarguras(0x0207, {},
                      {{QString(8221, QLatin1Char('a')), false}, {QString(8223, QLatin1Char('a')), false},
                       {QStringLiteral("a"), false}}) +
          FormulaXls(0, 1, ResultadoEspecial(0)) +
          ComLarguras(0x0207, {},
                      {{QString(8221, QLatin1Char('b')), false}, {QString(8223, QLatin1Char('b')), false},
                       {QString(8223, QLatin1Char('b')), false}, {QStringLiteral("b"), false}}) +
          NumeroXls(0, 2, 1)},
     TextosDe8224.c_str(), nullptr},
    {"a label of two-byte characters continued with width bytes",
     {false, {}, {},
      ComLarguras(0x0204, Linha0(0), {{QStringLiteral("水"), true}, {QStringLiteral("水é"), true}, {QStringLiteral("水"), true}}) +
          NumeroXls(0, 1, 1)},
     "A1:\"水水é水\" B1:1", nullptr},
    {"a one-byte label continued at two bytes with width bytes, one character left for the last record",
     {false, {}, {},
      ComLarguras(0x0204, Linha0(0), {{QStringLiteral("ab"), false}, {QStringLiteral("水"), true}, {QStringLiteral("水é"), true}}) +
          NumeroXls(0, 1, 1)},
     "A1:\"ab水水é\" B1:1", nullptr},
    {"a rich-text cell continued with width bytes, its runs after the text",
     {false, {}, {},
      ComLarguras(0x00D6, Linha0(0), {{QStringLiteral("ab"), false}, {QStringLiteral("c"), false}, {QStringLiteral("d"), false}},
                  Le(1, 2) + Le(0, 2) + Le(0, 2)) +
          NumeroXls(0, 1, 1)},
     "A1:\"abcd\" B1:1", nullptr},
    {"a number format continued with width bytes, one character left for the last record",
     {false, {164}, ComLarguras(0x041E, Le(164, 2), {{QStringLiteral("0.0"), false}, {QStringLiteral(" "), false}, {QStringLiteral("d"), false}}),
      NumeroXls(0, 0, 40000, 17)},
     "A1:@40000", nullptr},
    // Without width bytes, as Gnumeric cuts a record: over one continuation
    // and more, a two-byte character cut where a record ends.
    {"a formula's text cut without width bytes into three records",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + SemLarguras(0x0207, TextoBiff8(QStringLiteral("abcdefgh")), 4) +
          NumeroXls(0, 1, 1)},
     "A1:\"abcdefgh\" B1:1", nullptr},
    {"a formula's two-byte text cut without width bytes into four records, characters cut in two",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + SemLarguras(0x0207, TextoBiff8(QStringLiteral("水é水é水")), 4) +
          NumeroXls(0, 1, 1)},
     "A1:\"水é水é水\" B1:1", nullptr},
    {"a label cut without width bytes into three records, characters cut in two",
     {false, {}, {}, SemLarguras(0x0204, Linha0(0) + TextoLargo(QStringLiteral("ção水ção")), 10) + NumeroXls(0, 1, 1)},
     "A1:\"ção水ção\" B1:1", nullptr},
    {"a rich-text cell cut without width bytes into records, its runs in the last",
     {false, {}, {},
      SemLarguras(0x00D6, Linha0(0) + TextoLargo(QStringLiteral("水水水水水")) + Le(2, 2) + Le(0, 2) + Le(5, 2) + Le(2, 2) + Le(0, 2), 6) +
          NumeroXls(0, 1, 1)},
     "A1:\"水水水水水\" B1:1", nullptr},
    {"a two-byte character cut before a continuation that begins with its high byte 0",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + Registro(0x0207, TextoLargo(QStringLiteral("éé")).left(4)) +
          Registro(0x003C, TextoLargo(QStringLiteral("éé")).mid(4)) + NumeroXls(0, 1, 1)},
     "A1:\"éé\" B1:1", nullptr},
    {"a two-byte character cut before a width byte",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + Registro(0x0207, Le(3, 2) + Le(1, 1) + Utf16(QStringLiteral("水水")).left(3)) +
          Registro(0x003C, Le(1, 1) + Utf16(QStringLiteral("水水水")).mid(3)) + NumeroXls(0, 1, 1)},
     nullptr, "célula ilegível na linha 1, coluna 1"},
    {"a shared string continued with its width byte, another after it, whose bytes make its characters at two bytes",
     {false, {},
      Sst(2, Le(6, 2) + Le(1, 1) + Utf16(QStringLiteral("水"))) +
          Registro(0x003C, Le(0, 1) + "cdefg" + Le(1, 2) + Le(0, 1) + "h"),
      LabelSst(0, 0, 0) + LabelSst(0, 1, 1)},
     "A1:\"水cdefg\" B1:\"h\"", nullptr},
    {"a chart sheet listed before the worksheet",
     {false, {}, {}, NumeroXls(0, 0, 1), -1, false, {{2, Registro(0x1002, QByteArray(16, 0))}}},
     "A1:1", nullptr},
    {"a macro sheet listed before the worksheet",
     {false, {}, {}, NumeroXls(0, 0, 1), -1, false, {{1, NumeroXls(0, 0, 99) + NumeroXls(4, 4, 99)}}},
     "A1:1", nullptr},
    {"a shared string's phonetic part before the next string",
     {false, {},
      Sst(3, Le(3, 2) + Le(0x04, 1) + Le(6, 4) + "fon" + "PHONET" + Le(3, 2) + Le(0x0C, 1) + Le(1, 2) + Le(2, 4) +
                 "dep" + Le(0, 4) + "PH" + Le(3, 2) + Le(0, 1) + "fim"),
      LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(0, 2, 2)},
     "A1:\"fon\" B1:\"dep\" C1:\"fim\"", nullptr},
    {"RK doubles in hundredths",
     {false, {}, {},
      Rk(0, 0, 0x3FF00001) +
          Registro(0x00BD, Le(1, 2) + Le(0, 2) + Le(16, 2) + Le(0x3FF00001, 4) + Le(16, 2) + Le(0x40240001, 4) + Le(1, 2))},
     "A1:0.01 A2:0.01 B2:0.1", nullptr},
    {"a formula without its STRING, a stray STRING after other cells",
     {false, {}, {},
      FormulaXls(0, 0, ResultadoEspecial(0)) + NumeroXls(0, 1, 5) + TextoXls(QStringLiteral("tarde")) + NumeroXls(0, 2, 6)},
     "B1:5 C1:6", nullptr},
    {"booleans and errors",
     {false, {}, {},
      CelulaXls(0x0205, 0, 0, 16, Le(1, 1) + Le(0, 1)) + CelulaXls(0x0205, 0, 1, 16, Le(0, 1) + Le(0, 1)) +
          CelulaXls(0x0205, 0, 2, 16, Le(0x07, 1) + Le(1, 1)) + CelulaXls(0x0205, 0, 3, 16, Le(0x2A, 1) + Le(1, 1)) +
          CelulaXls(0x0205, 0, 4, 16, Le(0, 1) + Le(1, 1))},
     "A1:1 B1:0", nullptr},
    {"a chart drawn on the sheet between two cells",
     {false, {}, {},
      NumeroXls(0, 0, 1) + BofXls(0x0020) + Registro(0x1002, QByteArray(16, 0)) + NumeroXls(7, 7, 99) +
          Registro(0x000A, {}) + NumeroXls(1, 0, 2)},
     "A1:1 A2:2", nullptr},
    {"BIFF5 bytes 0x80 to 0x9F in code page 1252",
     {true, {}, Registro(0x0042, Le(1252, 2)), CelulaXls(0x0204, 0, 0, 16, Le(32, 2) + [] {
          // The 32 bytes 0x80 to 0x9F. The expected text has U+FFFD where the code page names no
          // character and the code page's own characters elsewhere.
          QByteArray b;
          for (int c = 0x80; c < 0xA0; ++c)
              b += char(c);
          return b;
      }())},
     "A1:\"€\uFFFD‚ƒ„…†‡ˆ‰Š‹Œ\uFFFDŽ\uFFFD\uFFFD‘’“”•–—˜™š›œ\uFFFDžŸ\"", nullptr},
    {"BIFF5 byte 0x9F with no code page named",
     {true, {}, {}, CelulaXls(0x0204, 0, 0, 16, Le(2, 2) + "\x9f\xff")}, "A1:\"Ÿÿ\"", nullptr},
    {"unpaired surrogates",
     {false, {}, {},
      CelulaXls(0x0204, 0, 0, 16,
                Le(7, 2) + Le(1, 1) + Le(0xD800, 2) + Utf16(QStringLiteral("a")) + Le(0xDC00, 2) + Le(0xD83D, 2) +
                    Le(0xDE00, 2) + Le(0xDBFF, 2) + Le(0xD800, 2))},
     "A1:\"\uFFFDa\uFFFD😀\uFFFD\uFFFD\"", nullptr},
};

// Each case is built, wrapped and written here rather than by GravarXls, so the mini layout and
// the stream's name can be chosen.
TEST(LeitorXls, EachWorkbookGivesTheCellsItHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const TCasoXls& caso : CasosXls) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("caso%1.xls").arg(++n));
        const QByteArray bytes =
            MontarXls(FluxoBiff(caso.livro), caso.mini, caso.livro.biff5 ? QStringLiteral("Book") : QStringLiteral("Workbook"));
        ASSERT_FALSE(bytes.isEmpty());
        if (caso.mini) {
            // A file outside the mini stream is at least 512 × 3 + 4096 = 5,632 bytes, so a size
            // under 4096 shows the mini layout was written.
            ASSERT_LT(bytes.size(), 4096);
        }
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        // Closed so the bytes are on disk before the reader opens the file.
        f.close();
        ConferirLeitura(LerNoLeitor("xls", arquivo), caso.celulas, caso.erro);
    }
}

// The number formats of the .xlsx table, in an .xls: its FORMAT records and
// the date system of its DATEMODE record.
TEST(LeitorXls, NumberFormatsGiveDatesTimesOfDayAndDurations)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const TCasoFormato& caso : CasosDeFormatos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("formato%1.xls").arg(++n));
        TBiff b;
        // The case's number format becomes xf 17, the format the one cell names.
        b.formatosDasCelulas = {quint16(caso.id)};
        // A FORMAT record is written only for a custom code; built-in formats are known by their
        // number alone.
        if (caso.codigo)
            b.globais += FormatoXls(quint16(caso.id), QString::fromUtf8(caso.codigo));
        // The same record the 1904 case of the main .xls table uses for the date system.
        if (caso.sistema1904)
            b.globais += Registro(0x0022, Le(1, 2));
        b.folha = NumeroXls(0, 0, caso.valor, 17);
        ASSERT_TRUE(GravarXls(arquivo, FluxoBiff(b)));
        ConferirLeitura(LerNoLeitor("xls", arquivo), (QByteArray("A1:") + caso.lido).constData(), nullptr);
    }
}

// Compound files whose tables, directory or sizes lie, and files of other
// kinds: each is refused in words, or read within bounds.
TEST(LeitorXls, HostileContainersAreRefusedInWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A stream of one number, 1.5 in A1: sound files read "A1:1.5", and damaged ones must not.
    const QByteArray fluxo = FluxoXls({{0, 0, 1.5, -1}}, 1, 1, {});
    const QByteArray som = MontarXls(fluxo);
    const QByteArray mini = MontarXls(fluxo, true);
    // Returns a copy of `b` with `bytes` bytes at `onde` replaced by `valor`, low byte first.
    auto trocar = [](QByteArray b, int onde, quint64 valor, int bytes = 4) {
        b.replace(onde, bytes, Le(valor, bytes));
        return b;
    };
    // The global records without their EOF (just before the sheet's BOF).
    const qsizetype bofDaFolha = fluxo.indexOf(Le(0x0809, 2) + Le(16, 2) + Le(0x0600, 2) + Le(0x0010, 2));
    ASSERT_GT(bofDaFolha, 4);
    // Drops the 4 bytes of the globals' EOF, a record with no data, so the globals never end.
    const QByteArray globais = fluxo.left(bofDaFolha - 4);
    QByteArray continuacoes = globais;
    // 104-byte CONTINUE records up to 60,000 bytes keep the stream inside what MontarXls can wrap.
    while (continuacoes.size() < 60000)
        continuacoes += Registro(0x003C, QByteArray(100, 'c'));
    // The stream's chain goes on to sector 128: in the file, one past what
    // the one table sector (128 entries) tells.
    QByteArray alem = trocar(som, TabelaXls + 4 * 2, 128);
    alem.resize(512 * 131, '\0');
    // TabelaXls + 4 × k is table entry k: 3 → 3 loops the stream, 1 → 1 the directory.
    // EntradaDoLivroXls + 0x78 is the stream's size; 4096 + 512 needs a ninth sector its chain
    // lacks. EntradaDoLivroXls + 0x44 is its left sibling and + 0x7C the size's high half.
    // DiretorioXls + 0x4C is the root's child. In the mini file, FluxoDoArquivoXls is the mini
    // table's first entry.
    const struct {
        const char* nome;
        QByteArray bytes;
        const char* erro;  // nullptr: reads A1
    } casos[] = {
        {"sound", som, nullptr},
        {"sound, in the mini stream", mini, nullptr},
        {"a FAT sector count that lies", trocar(som, 0x2C, 0xFFFFFFFF), nullptr},
        {"a sector chain that loops", trocar(som, TabelaXls + 4 * 3, 3), "a cadeia de setores do fluxo da pasta de trabalho volta sobre si"},
        {"a sector chain out of the file", trocar(som, TabelaXls + 4 * 2, 5000), "aponta para fora do arquivo"},
        {"a chain shorter than its stream", trocar(som, EntradaDoLivroXls + 0x78, 4096 + 512), "termina antes do tamanho declarado"},
        {"a stream size past the file", trocar(som, EntradaDoLivroXls + 0x78, 0x40000000), "declara mais bytes do que o arquivo tem"},
        {"a directory chain that loops", trocar(som, TabelaXls + 4 * 1, 1), "a cadeia de setores do diretório volta sobre si"},
        {"a directory out of the file", trocar(som, 0x30, 9999), "a cadeia de setores do diretório aponta para fora do arquivo"},
        {"a directory tree that loops", trocar(som, EntradaDoLivroXls + 0x44, 1), "o diretório aponta para fora de si ou volta sobre si"},
        {"a directory tree out of the directory", trocar(som, DiretorioXls + 0x4C, 99), "o diretório aponta para fora de si ou volta sobre si"},
        {"a mini chain that loops", trocar(mini, FluxoDoArquivoXls, 0), "no minifluxo é inválida"},
        {"an unknown sector size", trocar(som, 0x1E, 30, 2), "não é uma pasta de trabalho do Excel 97-2003 válida"},
        {"no workbook stream", MontarXls(fluxo, false, QStringLiteral("Outro")), "falta o fluxo \"Workbook\""},
        {"a file cut short", som.left(som.size() - 100), "o arquivo termina antes do fim da pasta de trabalho"},
        {"a continuation that never ends", MontarXls(continuacoes), "os registros globais não terminam"},
        {"an Excel 4.0 workbook", Registro(0x0409, Le(0, 2) + Le(0x0010, 2) + Le(0, 2)) + Registro(0x000A, {}),
         "a pasta de trabalho é de uma versão do Excel anterior à 5.0, que não é lida"},
        {"an Excel 4.0 sheet in a compound file", MontarXls(Registro(0x0409, Le(0, 2) + Le(0x0010, 2) + Le(0, 2))),
         "a pasta de trabalho é de uma versão do Excel anterior à 5.0, que não é lida"},
        {"a text", "Id;Data;Valor\r\n", "o arquivo não é uma pasta de trabalho do Excel 97-2003 válida"},
        {"a mini sector shift of 7", trocar(som, 0x20, 7, 2), "não é uma pasta de trabalho do Excel 97-2003 válida"},
        {"a mini sector shift of 7, in the mini stream", trocar(mini, 0x20, 7, 2),
         "não é uma pasta de trabalho do Excel 97-2003 válida"},
        {"a sector just past the allocation table's reach", alem, "um setor fica fora da tabela de alocação"},
        {"the stream's name in capitals", MontarXls(fluxo, false, QStringLiteral("WORKBOOK")), nullptr},
        {"a stream size's high half in a version 3 file", trocar(som, EntradaDoLivroXls + 0x7C, 1), nullptr},
        {"a stream size's high half in a version 3 file, in the mini stream",
         trocar(trocar(mini, EntradaDoLivroXls + 0x7C, 1), DiretorioXls + 0x7C, 1), nullptr},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("hostil%1.xls").arg(++n));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(caso.bytes) == caso.bytes.size());
        f.close();
        const TLeitura r = LerNoLeitor("xls", arquivo);
        EXPECT_TRUE(r.terminou);
        if (caso.erro) {
            EXPECT_TRUE(r.erro.contains(QString::fromUtf8(caso.erro))) << r.erro.toStdString();
        } else {
            // Joining cells and message makes one comparison show whichever of them the reader
            // gave.
            EXPECT_EQ(r.celulas.toStdString() + r.erro.toStdString(), "A1:1.5");
        }
    }
}

// A compound file of 512-byte sectors holding the streams given, written
// sector by sector: the directory in sector 0 (the streams as right
// siblings in their order), the streams from sector `primeiro` on (the
// sectors before them free and never written), then the allocation table
// and, past the header's 109 table sectors, the index (DIFAT) sectors that
// list the rest.
bool GravarComposto(const QString& arquivo, const std::vector<std::pair<QString, QByteArray>>& fluxos,
                    quint32 primeiro = 1)
{
    // As in MontarXls, plus the mark of an index sector.
    constexpr quint32 Livre = 0xFFFFFFFF, FimDaCadeia = 0xFFFFFFFE, SetorDaTabela = 0xFFFFFFFD,
                      SetorDoIndice = 0xFFFFFFFC;
    // Each stream is sized to at least 4096 bytes, so none belongs in the mini stream, and takes
    // sectors one after another from `primeiro`. Sector 0 is the directory.
    std::vector<quint32> inicios, tamanhos;
    quint32 fim = primeiro;
    for (const auto& f : fluxos) {
        inicios.push_back(fim);
        tamanhos.push_back(quint32(std::max<qsizetype>(f.second.size(), 4096)));
        fim += (tamanhos.back() + 511) / 512;
    }
    // Table and index sectors count themselves, so their numbers are found by repeating until they
    // settle. With primeiro 30,218 and one stream of 8 sectors, fim is 30,226. The first pass
    // gives 237 tables and 2 index sectors, the second 239 and 2, the third the same. The stream's
    // entries (30,218 / 128) fall in table sector 236, the first of the 3 in the second index
    // sector.
    quint32 tabelas = 1, indices = 0;
    for (;;) {
        const quint32 total = fim + tabelas + indices;
        const quint32 t = (total + 127) / 128;
        // Past the header's 109 table sectors, each index sector lists 127, its last four bytes
        // linking to the next.
        const quint32 i = t > 109 ? (t - 109 + 126) / 127 : 0;
        if (t == tabelas && i == indices)
            break;
        tabelas = t;
        indices = i;
    }
    std::vector<quint32> fat(std::size_t(tabelas) * 128, Livre);
    // The directory's one sector ends its chain at once.
    fat[0] = FimDaCadeia;
    for (std::size_t k = 0; k < fluxos.size(); ++k) {
        const quint32 n = (tamanhos[k] + 511) / 512;
        for (quint32 j = 0; j < n; ++j)
            fat[inicios[k] + j] = j + 1 < n ? inicios[k] + j + 1 : FimDaCadeia;
    }
    // The table sectors come right after the streams, then the index sectors.
    for (quint32 t = 0; t < tabelas; ++t)
        fat[fim + t] = SetorDaTabela;
    for (quint32 i = 0; i < indices; ++i)
        fat[fim + tabelas + i] = SetorDoIndice;
    // The header: `tabelas` table sectors, the directory at sector 0, no mini table, the first
    // index sector right after the tables (or none) and their count.
    QByteArray cabecalho = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, 0) + Le(0x3E, 2) + Le(3, 2) +
                           Le(0xFFFE, 2) + Le(9, 2) + Le(6, 2) + QByteArray(6, 0) + Le(0, 4) + Le(tabelas, 4) +
                           Le(0, 4) + Le(0, 4) + Le(4096, 4) + Le(FimDaCadeia, 4) + Le(0, 4) +
                           Le(indices ? fim + tabelas : FimDaCadeia, 4) + Le(indices, 4);
    // The header names the first 109 table sectors; the rest of its list is free.
    for (quint32 t = 0; t < 109; ++t)
        cabecalho += Le(t < tabelas ? fim + t : Livre, 4);
    QByteArray indice;
    for (quint32 i = 0; i < indices; ++i) {
        for (quint32 j = 0; j < 127; ++j) {
            const quint32 t = 109 + 127 * i + j;
            // Index sector i lists table sectors from 109 + 127 i on, free past the last.
            indice += Le(t < tabelas ? fim + t : Livre, 4);
        }
        // The chain of index sectors, ended in the last one.
        indice += Le(i + 1 < indices ? fim + tabelas + i + 1 : FimDaCadeia, 4);
    }
    // Like MontarXls's entry, with a right sibling. Stream k is entry k + 1 and points to entry k
    // + 2, so the streams hang from the root as a row of right siblings.
    auto entrada = [&](const QString& nome, int tipo, quint32 direito, quint32 filho, quint32 inicio, quint32 bytes) {
        const QByteArray n = Utf16(nome) + QByteArray(2, 0);
        return n.leftJustified(64, 0) + Le(quint64(n.size()), 2) + Le(quint64(tipo), 1) + Le(1, 1) + Le(Livre, 4) +
               Le(direito, 4) + Le(filho, 4) + QByteArray(36, 0) + Le(inicio, 4) + Le(bytes, 4) + Le(0, 4);
    };
    QByteArray diretorio = entrada(QStringLiteral("Root Entry"), 5, Livre, 1, FimDaCadeia, 0);
    for (std::size_t k = 0; k < fluxos.size(); ++k)
        diretorio += entrada(fluxos[k].first, 2, k + 1 < fluxos.size() ? quint32(k + 2) : Livre, Livre, inicios[k],
                             tamanhos[k]);
    // One directory sector holds four 128-byte entries: the root and at most three streams.
    if (diretorio.size() > 512)
        return false;
    QFile f(arquivo);
    // The file is sized first, so the sectors never written stay zeros, those before `primeiro`
    // among them. The +1 is the header.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(fim + tabelas + indices + 1) * 512))
        return false;
    // Sector s sits at file offset (s + 1) × 512, past the header.
    auto gravar = [&f](quint32 setor, const QByteArray& bytes) {
        return f.seek(qint64(setor + 1) * 512) && f.write(bytes) == bytes.size();
    };
    // The table goes out as its entries lie in memory, after the directory and before the streams.
    bool ok = f.seek(0) && f.write(cabecalho) == cabecalho.size() && gravar(0, diretorio) &&
              gravar(fim, QByteArray(reinterpret_cast<const char*>(fat.data()), qsizetype(fat.size() * 4))) &&
              gravar(fim + tabelas, indice);
    for (std::size_t k = 0; k < fluxos.size(); ++k)
        ok = ok && gravar(inicios[k], fluxos[k].second);
    return ok;
}

// Where a file holds both a BIFF8 "Workbook" and a BIFF5 "Book" (as
// Gnumeric can write), the Workbook is read, whatever their order; a table
// too large for the header's list is followed through its index sectors to
// the last.
TEST(LeitorXls, StreamsAndTablesAsOtherWritersLayThemOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The BIFF8 stream's A1 reads 1.5 and the BIFF5 one's reads 9, so the cells tell which stream
    // was read.
    const QByteArray livro = FluxoXls({{0, 0, 1.5, -1}}, 1, 1, {});
    TBiff biff5;
    biff5.biff5 = true;
    biff5.folha = NumeroXls(0, 0, 9);
    const QByteArray livro5 = FluxoBiff(biff5);
    const struct {
        const char* nome;
        std::vector<std::pair<QString, QByteArray>> fluxos;
        quint32 primeiro;
        const char* celulas;
    } casos[] = {
        {"Workbook, then Book", {{QStringLiteral("Workbook"), livro}, {QStringLiteral("Book"), livro5}}, 1, "A1:1.5"},
        {"Book, then Workbook", {{QStringLiteral("Book"), livro5}, {QStringLiteral("Workbook"), livro}}, 1, "A1:1.5"},
        {"Book alone", {{QStringLiteral("Book"), livro5}}, 1, "A1:9"},
        // 239 table sectors: 109 in the header, 127 in the first index
        // sector, 3 in the second; the stream's sectors are told by the
        // first of these 3 (a 15.6 MB file, written sparse).
        {"a table listed by two index sectors", {{QStringLiteral("Workbook"), livro}}, 236 * 128 + 10, "A1:1.5"},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = dir.filePath(QStringLiteral("composto%1.xls").arg(++n));
        ASSERT_TRUE(GravarComposto(arquivo, caso.fluxos, caso.primeiro));
        ConferirLeitura(LerNoLeitor("xls", arquivo), caso.celulas, nullptr);
    }
}

// The reader maps an .xls whole: a file above 512 MiB is refused naming its
// size and the limit, one of 512 MiB is read (sparse files: a sound
// workbook, then nothing up to the size).
TEST(LeitorXls, AFileAboveTheSizeLimitIsRefusedWithItsSizeAndTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A sound workbook, later extended with zeros.
    const QByteArray som = MontarXls(FluxoXls({{0, 0, 1.5, -1}}, 1, 1, {}));
    const struct {
        qint64 tamanho;
        const char* erro;  // nullptr: reads A1
    } casos[] = {
        {qint64(512) << 20, nullptr},
        {(qint64(512) << 20) + 1,
         "o arquivo é grande demais para uma pasta de trabalho do Excel 97-2003: tem 536870913 bytes (513 MiB), e o "
         "limite é de 512 MiB"},
        {1288490189, "tem 1288490189 bytes (1229 MiB), e o limite é de 512 MiB"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tamanho);
        const QString arquivo = dir.filePath(QStringLiteral("tamanho%1.xls").arg(caso.tamanho));
        QFile f(arquivo);
        // resize extends the file with zeros past the workbook, which file systems can keep
        // sparse.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(som) == som.size() && f.resize(caso.tamanho));
        f.close();
        // "A1:1.5" counts only when the case expects no refusal.
        ConferirLeitura(LerNoLeitor("xls", arquivo), "A1:1.5", caso.erro);
        // Removed at once, so two large files never sit on the disk together.
        QFile::remove(arquivo);
    }
}

}  // namespace
