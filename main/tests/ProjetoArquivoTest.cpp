// Project (".fxh") and arrangement ("mnt") files: the bytes written, the
// contents read back, the relative paths, and hostile bytes.
#include "torvelin/ArquivoProjeto.h"

#include "EntradasHostis.h"
#include "TrocaNaAbertura.h"
#include "../../geodesy/tests/MemoriaTeste.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "sondrik/DocumentoXML.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString kPasta = QStringLiteral("/opt/torvelin");

// Latin-1 bytes: \xF3 = ó, \xE7 = ç, \xE3 = ã, \xC1 = Á.
const QByteArray kProjeto =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<Quelvo>\r\n"
    "<Camada Nome=\"Hidrografia\" Arquivo=\".\\Dados\\trechos.shp\" Cor=\"$FF0000\" Visivel=\"True\" "
    "Degrade=\"\" Categoria=\"\" grupo=\"Hidrologia\" />\r\n"
    "<Camada Nome=\"Capta\xE7\xF5" "es &amp; Po\xE7os\" Arquivo=\"/srv/mapas/usos.shp\" Cor=\"$FFFFFFFF\" "
    "Visivel=\"False\" Degrade=\"classe\" Categoria=\"Vaz\xE3o &lt;m3/s&gt;\" grupo=\"\" />\r\n"
    "<Visao Zoom=\"1.500\" Latitude=\"143000S\" Longitude=\"0443000W\" />\r\n"
    "<Banco Caminho=\".\\db\\quelvo.mdb\" />\r\n"
    "<BancoVimbrel Caminho=\".\\db\\vimbrel.mdb\" />\r\n"
    "<BancoKestwin Caminho=\"/srv/kestwin/db.mdb\" />\r\n"
    "<BancoDolmir Caminho=\"\" />\r\n"
    "<Montante Nome=\"Cen\xE1rio &quot;A&quot;\" />\r\n"
    "<Montante Nome=\"Seca\" />\r\n"
    "</Quelvo>\r\n";

// Builds the contents that kProjeto holds, for a given program folder. The first layer and two
// databases lie under `pasta`, so the writer gives them as ".\" paths; the second layer stays
// absolute. The Dolmir database is left unset and still comes out as an empty Caminho.
TConteudoProjeto ConteudoDoFixture(const QString& pasta)
{
    TConteudoProjeto p;
    // Cor 0xFF0000 is written as "$FF0000"; Visivel true as "True"; the empty Degrade and
    // Categoria are still written as empty attributes.
    p.Cartas.append(TCarta{QStringLiteral("Hidrografia"), pasta + QStringLiteral("/Dados/trechos.shp"), 0xFF0000,
                           true, QString(), QString(), QStringLiteral("Hidrologia")});
    // A Cor of -1 is written "$FFFFFFFF", and the "&", "<" and ">" of the names are escaped, as
    // kProjeto shows.
    p.Cartas.append(TCarta{QStringLiteral("Captações & Poços"), QStringLiteral("/srv/mapas/usos.shp"), -1, false,
                           QStringLiteral("classe"), QStringLiteral("Vazão <m3/s>"), QString()});
    // The center is in seconds, with S and W negative: "143000S" is 14°30'00", so -(14·3600 +
    // 30·60) = -52200; "0443000W" gives -(44·3600 + 1800) = -160200. Zoom 1.5 is written with
    // three decimals, "1.500".
    p.Visao = TVisao{1.5, TGISPosicao{-52200, -160200}};
    p.CaminhoBanco = pasta + QStringLiteral("/db/quelvo.mdb");
    p.CaminhoBancoVimbrel = pasta + QStringLiteral("/db/vimbrel.mdb");
    p.CaminhoBancoKestwin = QStringLiteral("/srv/kestwin/db.mdb");
    // The double quotes in the first arrangement name come out as "&quot;"; the names keep their
    // order as Montante elements.
    p.Arranjos = QStringList{QStringLiteral("Cenário \"A\""), QStringLiteral("Seca")};
    return p;
}

TEST(ProjetoArquivoTest, ProjectFileBytes)
{
    // Compared byte for byte, so CRLF line ends, attribute order and Latin-1 encoding are all part
    // of what is checked.
    const QByteArray b = GravarTextoProjeto(ConteudoDoFixture(kPasta), kPasta);
    EXPECT_EQ(b, kProjeto) << b.toStdString();
}

// Visao comes first, then each layer with its points as child Ponto elements (an empty layer still
// opens and closes), then one Montante holding a Ponto with no name, Forma or Cor.
const QByteArray kArranjo =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<Quelvo>\r\n"
    "<Visao Zoom=\"12.250\" Latitude=\"140102S\" Longitude=\"0440203W\" />\r\n"
    "<Camada Nome=\"Est. Climatol\xF3gicas\">\r\n"
    "<Ponto Nome=\"Posto &apos;Velho&apos; &amp; Cia\" Latitude=\"140000S\" Longitude=\"0440000W\" Forma=\"3\" Cor=\"$008000\" />\r\n"
    "</Camada>\r\n"
    "<Camada Nome=\"Capta\xE7\xF5" "es\">\r\n"
    "</Camada>\r\n"
    "<Montante>\r\n"
    "<Ponto Latitude=\"143000S\" Longitude=\"0443000W\" />\r\n"
    "</Montante>\r\n"
    "</Quelvo>\r\n";

TEST(ProjetoArquivoTest, ArrangementFileBytesAndBack)
{
    TConteudoArranjo a;
    // "140102S" is 14°01'02", that is 14·3600 + 62 seconds, negative for S; the longitude likewise
    // gives "0440203W".
    a.Visao = TVisao{12.25, TGISPosicao{-(14 * 3600 + 62), -(44 * 3600 + 123)}};
    // Forma 3 and Cor 0x008000 become Forma="3" and Cor="$008000"; the point name's double quotes
    // are written as "&apos;" and its "&" as "&amp;".
    a.Camadas.append(TCamadaArranjo{QStringLiteral("Est. Climatológicas"),
                                    {TPontoArranjo{QStringLiteral("Posto \"Velho\" & Cia"),
                                                   TGISPosicao{-50400, -158400}, 3, 0x008000}}});
    a.Camadas.append(TCamadaArranjo{QStringLiteral("Captações"), {}});
    a.Montante = TGISPosicao{-52200, -160200};
    const QByteArray b = GravarTextoArranjo(a);
    EXPECT_EQ(b, kArranjo) << b.toStdString();

    // Reads the expected bytes rather than `b`, so a reader fault cannot be hidden by a matching
    // writer fault.
    const TConteudoArranjo lido = LerTextoArranjo(kArranjo);
    // TemVisao and TemMontante tell whether those elements were present; Visao and Montante mean
    // nothing without them.
    ASSERT_TRUE(lido.TemVisao);
    EXPECT_EQ(lido.Visao, a.Visao);
    ASSERT_EQ(lido.Camadas.size(), 2);
    EXPECT_EQ(lido.Camadas[0].Nome, QStringLiteral("Est. Climatológicas"));
    ASSERT_EQ(lido.Camadas[0].Pontos.size(), 1);
    // The point name does not come back as written: its double quotes return as single quotes.
    EXPECT_EQ(lido.Camadas[0].Pontos[0].Nome, QStringLiteral("Posto 'Velho' & Cia"));
    EXPECT_EQ(lido.Camadas[0].Pontos[0].Posicao, (TGISPosicao{-50400, -158400}));
    EXPECT_EQ(lido.Camadas[0].Pontos[0].Forma, 3);
    EXPECT_EQ(lido.Camadas[0].Pontos[0].Cor, 0x008000);
    EXPECT_TRUE(lido.Camadas[1].Pontos.isEmpty());
    ASSERT_TRUE(lido.TemMontante);
    EXPECT_EQ(lido.Montante, (TGISPosicao{-52200, -160200}));
    EXPECT_TRUE(lido.Avisos.isEmpty());
}

// Reading needs the layer files to exist: the fixture is copied under a
// temporary program folder.
class ProjetoLeituraTest : public ::testing::Test {
protected:
    // Makes Dados/trechos.shp under the temporary folder, so the ".\Dados\trechos.shp" layer of
    // kProjeto has a file to resolve to.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pasta = dir.path();
        ASSERT_TRUE(QDir(pasta).mkpath("Dados"));
        GravarBytes(pasta + "/Dados/trechos.shp", "x");
    }
    // Removed with all it holds when the fixture is destroyed; `pasta` is its path and serves as
    // the program folder.
    QTemporaryDir dir;
    QString pasta;
};

TEST_F(ProjetoLeituraTest, ReadsTheFixture)
{
    // Pointed at a real file in another temporary folder, the second layer must resolve and keep
    // its absolute path, since it is not under `pasta`.
    QTemporaryDir outra;  // a layer outside the program folder keeps its absolute path
    ASSERT_TRUE(outra.isValid());
    GravarBytes(outra.path() + "/usos.shp", "x");
    QByteArray bytes = kProjeto;
    // The fixture is Latin-1, so the replacing path is converted to Latin-1 before it goes into
    // the bytes.
    bytes.replace("/srv/mapas/usos.shp", ParaLatin1(outra.path() + "/usos.shp"));
    const TConteudoProjeto p = LerTextoProjeto(bytes, pasta);
    TConteudoProjeto esperado = ConteudoDoFixture(pasta);
    esperado.Cartas[1].Arquivo = outra.path() + "/usos.shp";
    EXPECT_EQ(p.Cartas, esperado.Cartas);
    // Every layer resolved, so none was kept aside for writing back as read.
    EXPECT_TRUE(p.CamadasPreservadas.isEmpty());
    EXPECT_TRUE(p.TemVisao);
    EXPECT_EQ(p.Visao, esperado.Visao);
    EXPECT_EQ(p.CaminhoBanco, esperado.CaminhoBanco);
    EXPECT_EQ(p.CaminhoBancoVimbrel, esperado.CaminhoBancoVimbrel);
    EXPECT_EQ(p.CaminhoBancoKestwin, esperado.CaminhoBancoKestwin);
    EXPECT_FALSE(p.TemBancoDolmir);
    EXPECT_EQ(p.Arranjos, esperado.Arranjos);
    // Written again, the same bytes.
    EXPECT_EQ(GravarTextoProjeto(p, pasta), bytes);
}

// Elements in another order, LF line ends, indentation, and an unknown element whose nested Camada
// must not count as a layer.
TEST_F(ProjetoLeituraTest, AnyOrderUnknownElementsLineFeedsMissingAttributes)
{
    const QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<Quelvo>\n"
        "  <Montante Nome=\"Um\"/>\n"
        "  <Desconhecido A=\"1\"><Camada Nome=\"dentro\" Arquivo=\".\\Dados\\trechos.shp\" Cor=\"1\" Visivel=\"1\"/></Desconhecido>\n"
        "  <Banco/>\n"
        "  <Camada Nome=\"H\" Arquivo=\".\\DADOS\\Trechos.SHP\" Cor=\"255\" Visivel=\"0\"/>\n"
        "  <Visao Zoom=\"2,5\" Latitude=\"100000N\" Longitude=\"0200000E\"/>\n"
        "</Quelvo>\n";
    // "100000N" is 10° = 36000 seconds and "0200000E" is 20° = 72000, positive for N and E; the
    // Zoom "2,5" is read with a comma.
    const TConteudoProjeto p = LerTextoProjeto(bytes, pasta);
    ASSERT_EQ(p.Cartas.size(), 1);
    EXPECT_EQ(p.Cartas[0].Nome, "H");
    // ".\DADOS\Trechos.SHP" finds the file by its real case on disk, and the result carries the
    // real names.
    EXPECT_EQ(p.Cartas[0].Arquivo, pasta + "/Dados/trechos.shp");  // found without regard to case
    EXPECT_EQ(p.Cartas[0].Cor, 255);
    EXPECT_FALSE(p.Cartas[0].Visivel);
    EXPECT_TRUE(p.Cartas[0].Degrade.isEmpty());
    EXPECT_TRUE(p.Cartas[0].grupo.isEmpty());
    // Cor "255" is read as decimal and Visivel "0" as false; the missing Degrade and grupo read as
    // empty.
    EXPECT_DOUBLE_EQ(p.Visao.Zoom, 2.5);
    EXPECT_EQ(p.Visao.Centro, (TGISPosicao{36000, 72000}));
    EXPECT_FALSE(p.TemBanco);  // an empty path is no path
    EXPECT_EQ(p.Arranjos, QStringList{"Um"});
}

// The Quelvo root is looked for below an enclosing element; a document without it gives empty
// contents rather than an error.
TEST_F(ProjetoLeituraTest, RootFoundBelowAnotherElement)
{
    const QByteArray bytes = "<Envelope><Quelvo><Montante Nome=\"X\"/></Quelvo></Envelope>";
    EXPECT_EQ(LerTextoProjeto(bytes, pasta).Arranjos, QStringList{"X"});
    EXPECT_TRUE(LerTextoProjeto("<Outro><Montante Nome=\"X\"/></Outro>", pasta).Arranjos.isEmpty());
}

// A layer that cannot be used is kept as read and written back at its place.
TEST_F(ProjetoLeituraTest, SkippedLayersAreWrittenBackUnchanged)
{
    // Five layers: a missing file, a good one, a Cor that is no number, a Visivel that is no
    // boolean, and a drive-letter path. Only the second becomes a TCarta.
    const QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
        "<Quelvo>\r\n"
        "<Camada Nome=\"Falta\" Arquivo=\".\\Dados\\falta.shp\" Cor=\"$0000FF\" Visivel=\"True\" Degrade=\"\" Categoria=\"\" grupo=\"\" />\r\n"
        "<Camada Nome=\"Hidrografia\" Arquivo=\".\\Dados\\trechos.shp\" Cor=\"$FF0000\" Visivel=\"True\" Degrade=\"\" Categoria=\"\" grupo=\"\" />\r\n"
        "<Camada Nome=\"Cor ruim\" Arquivo=\".\\Dados\\trechos.shp\" Cor=\"azul\" Visivel=\"True\" />\r\n"
        "<Camada Nome=\"Vis ruim\" Arquivo=\".\\Dados\\trechos.shp\" Cor=\"$00\" Visivel=\"talvez\" />\r\n"
        "<Camada Nome=\"Windows\" Arquivo=\"C:\\mapas\\x.shp\" Cor=\"$00\" Visivel=\"True\" />\r\n"
        "<Visao Zoom=\"1.000\" Latitude=\"000000S\" Longitude=\"0000000W\" />\r\n"
        "<Banco Caminho=\"\" />\r\n"
        "<BancoVimbrel Caminho=\"\" />\r\n"
        "<BancoKestwin Caminho=\"\" />\r\n"
        "<BancoDolmir Caminho=\"\" />\r\n"
        "</Quelvo>\r\n";
    const TConteudoProjeto p = LerTextoProjeto(bytes, pasta);
    ASSERT_EQ(p.Cartas.size(), 1);
    EXPECT_EQ(p.Cartas[0].Nome, "Hidrografia");
    // The other four are kept with one notice each, and writing gives back the same bytes: each is
    // written at its place, even the two that lack Degrade, Categoria and grupo.
    EXPECT_EQ(p.CamadasPreservadas.size(), 4);
    EXPECT_EQ(p.Avisos.size(), 4);
    EXPECT_EQ(GravarTextoProjeto(p, pasta), bytes);
}

// The notice of a layer whose path is no plain file names the path and what
// is there; only a path with nothing there "não existe".
TEST_F(ProjetoLeituraTest, ALayerThatIsNoPlainFileIsNoticedByWhatItIs)
{
    // A folder, a named pipe (mode 0600; mkfifo returns 0 on success) and a link to /dev/zero
    // stand at .shp names; the link is followed, so it is noticed as the device.
    ASSERT_TRUE(QDir(pasta).mkpath("Dados/pasta.shp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pasta + "/Dados/fifo.shp").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", pasta + "/Dados/zero.shp"));
    const struct {
        const char* arquivo;
        const char* aviso;
    } casos[] = {
        {".\\Dados\\pasta.shp", "o caminho \".\\Dados\\pasta.shp\" é uma pasta, não um arquivo comum"},
        {".\\Dados\\fifo.shp", "o caminho \".\\Dados\\fifo.shp\" é um pipe nomeado (FIFO), não um arquivo comum"},
        {".\\Dados\\zero.shp", "o caminho \".\\Dados\\zero.shp\" é um dispositivo, não um arquivo comum"},
        {".\\Dados\\falta.shp", "o arquivo \".\\Dados\\falta.shp\" não existe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        // The Camada sits on the second line, after <Quelvo>, so each notice begins "Linha 2".
        const QByteArray bytes = QByteArray("<Quelvo>\r\n<Camada Nome=\"C\" Arquivo=\"") + c.arquivo +
                                 "\" Cor=\"$0000FF\" Visivel=\"True\" />\r\n</Quelvo>\r\n";
        const TConteudoProjeto p = LerTextoProjeto(bytes, pasta);
        EXPECT_TRUE(p.Cartas.isEmpty());
        EXPECT_EQ(p.Avisos, QStringList{QStringLiteral("Linha 2: elemento Camada ignorado: ") + QString::fromUtf8(c.aviso)});
    }
}

// CaminhoRelativo matches the program folder only at the start and at a folder boundary;
// CaminhoAbsoluto turns backslashes into slashes, resolves ".." and case against the disk, and
// gives an empty string for paths it cannot use.
TEST(ProjetoCaminhosTest, RelativeAndAbsolute)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const QString pasta = raiz.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(pasta + "/Dados"));
    ASSERT_TRUE(QDir().mkpath(raiz.path() + "/db"));
    GravarBytes(pasta + "/Dados/a.shp", "x");
    GravarBytes(raiz.path() + "/db/x.mdb", "x");

    // Only a leading program folder is replaced.
    EXPECT_EQ(CaminhoRelativo(pasta + "/Dados/a.shp", pasta), ".\\Dados\\a.shp");
    // The folder with a trailing slash becomes ".\" alone.
    EXPECT_EQ(CaminhoRelativo(pasta + "/", pasta), ".\\");
    // The folder's path appears inside this one, but not at its start, so nothing is replaced.
    const QString fora = "/srv" + pasta + "/Dados/a.shp";
    EXPECT_EQ(CaminhoRelativo(fora, pasta), fora);
    // `pasta + "x"` starts with the folder's text yet is another folder, so it is kept as given.
    EXPECT_EQ(CaminhoRelativo(pasta + "x/a.shp", pasta), pasta + "x/a.shp");

    EXPECT_EQ(CaminhoAbsoluto(".\\Dados\\a.shp", pasta), pasta + "/Dados/a.shp");
    // From <raiz>/bin, "..\db" goes up to <raiz>/db.
    EXPECT_EQ(CaminhoAbsoluto("..\\db\\x.mdb", pasta), raiz.path() + "/db/x.mdb");
    // Each part is matched to the disk without regard to case, and the result carries the disk's
    // own spelling.
    EXPECT_EQ(CaminhoAbsoluto(".\\dados\\A.SHP", pasta), pasta + "/Dados/a.shp");
    EXPECT_EQ(CaminhoAbsoluto("Dados\\a.shp", pasta), pasta + "/Dados/a.shp");
    EXPECT_EQ(CaminhoAbsoluto(pasta + "/Dados/a.shp", pasta), pasta + "/Dados/a.shp");
    // A ".\" further on is not the program folder.
    EXPECT_EQ(CaminhoAbsoluto(".\\Dados\\.\\a.shp", pasta), pasta + "/Dados/a.shp");
    // Drive letters in either slash, UNC shares and blank text resolve to nothing.
    EXPECT_TRUE(CaminhoAbsoluto("C:\\x.shp", pasta).isEmpty());
    EXPECT_TRUE(CaminhoAbsoluto("c:/x.shp", pasta).isEmpty());
    EXPECT_TRUE(CaminhoAbsoluto("\\\\servidor\\x.shp", pasta).isEmpty());
    EXPECT_TRUE(CaminhoAbsoluto("  ", pasta).isEmpty());
    // A file still to be made keeps the asked name under the program folder.
    EXPECT_EQ(CaminhoAbsoluto(".\\db\\novo.mdb", pasta), pasta + "/db/novo.mdb");
}

// Names are refused when empty or blank, holding a slash, a backslash, any "..", a colon or a
// control character; a lone "." as in "a.b" is allowed.
TEST(ProjetoCaminhosTest, ArrangementNames)
{
    for (const char* bom : {"Seca 2024", "Cenário A", "a.b"})
        EXPECT_TRUE(NomeArranjoValido(QString::fromUtf8(bom))) << bom;
    for (const char* ruim : {"", "  ", "../x", "a/b", "a\\b", "..", "a..b", "c:x", "a\tb", "a\nb"}) {
        // The reason is an optional out-parameter; every refusal must fill it in.
        QString motivo;
        EXPECT_FALSE(NomeArranjoValido(QString::fromLatin1(ruim), &motivo)) << ruim;
        EXPECT_FALSE(motivo.isEmpty());
    }
}

TEST(ProjetoArquivoTest, ValueReaders)
{
    // "$" marks hex in either case, and eight F's wrap to -1; plain decimal is read too, and text
    // that is empty or not hex throws EConvertError.
    EXPECT_EQ(LerCorArquivo("$FFFFFFFF"), -1);
    EXPECT_EQ(LerCorArquivo("$0000ff"), 255);
    EXPECT_EQ(LerCorArquivo("32768"), 32768);
    EXPECT_EQ(LerCorArquivo("-1"), -1);
    EXPECT_THROW(LerCorArquivo(""), EConvertError);
    EXPECT_THROW(LerCorArquivo("$XYZ"), EConvertError);
    // "true" and "false" are read in any case, and "-1" is true; any other word throws.
    EXPECT_TRUE(LerBooleanoArquivo("true"));
    EXPECT_FALSE(LerBooleanoArquivo("FALSE"));
    EXPECT_TRUE(LerBooleanoArquivo("-1"));
    EXPECT_THROW(LerBooleanoArquivo("sim"), EConvertError);
    // Under either decimal separator set by TSeparadorDecimalTemporario, the zoom is read with "."
    // or "," and leading space, and is always written with "." and three decimals.
    for (char sep : {'.', ','}) {
        TSeparadorDecimalTemporario s(sep);
        EXPECT_DOUBLE_EQ(LerZoomArquivo(" 1.250"), 1.25);
        EXPECT_DOUBLE_EQ(LerZoomArquivo("1,250"), 1.25);
        TConteudoArranjo a;
        a.Visao.Zoom = 0.5;
        EXPECT_TRUE(GravarTextoArranjo(a).contains("Zoom=\"0.500\""));
    }
}

TEST(ProjetoArquivoTest, NotXmlAndDoctypeThrowOurs)
{
    // A bare "&" and a DOCTYPE that declares entities are each refused as EXMLInvalido, as is
    // empty input.
    EXPECT_THROW(LerTextoProjeto("<Quelvo><Camada Nome=\"a & b\"/></Quelvo>", kPasta), EXMLInvalido);
    EXPECT_THROW(LerTextoProjeto("<!DOCTYPE Quelvo [<!ENTITY x \"y\">]><Quelvo/>", kPasta), EXMLInvalido);
    EXPECT_THROW(LerTextoArranjo(""), EXMLInvalido);
}

// ---------------------------------------------------------------------------
// Paths that are no file, and what a file may cost

// A path that names no plain file is refused in words that name it and say
// what stands there; a pipe is never waited on (the test ends). A link to a
// plain file reads as the file.
TEST(ProjetoArquivoTest, PathsThatAreNoFileAreRefusedByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bom = dir.filePath("bom.fxh");
    {
        QFile f(bom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kProjeto);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta.fxh"));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo.fxh")).constData(), 0600), 0);
    // A link to a name that does not exist is reported as a link, with its target; the link to the
    // folder is reported as the folder.
    ASSERT_TRUE(QFile::link(dir.filePath("sumiu.fxh"), dir.filePath("link.fxh")));
    ASSERT_TRUE(QFile::link(dir.filePath("pasta.fxh"), dir.filePath("linkpasta.fxh")));
    ASSERT_TRUE(QFile::link(bom, dir.filePath("linkbom.fxh")));
    // A Unix socket is bound only when the socket opens and its path fits sun_path with room left
    // for the NUL that the zeroed address supplies; otherwise its case is skipped.
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    const QByteArray soquete = QFile::encodeName(dir.filePath("socket.fxh"));
    const bool comSoquete = s >= 0 && size_t(soquete.size()) < sizeof endereco.sun_path;
    if (comSoquete) {
        std::memcpy(endereco.sun_path, soquete.constData(), size_t(soquete.size()));
        // bind makes the socket's entry in the folder, which is what the reader then finds at
        // "socket.fxh".
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    }
    const struct {
        const char* nome;
        const char* motivo;
    } casos[] = {
        {"pasta.fxh", "é uma pasta"},
        {"fifo.fxh", "é um pipe nomeado (FIFO)"},
        {"link.fxh", "é um link simbólico para"},
        {"linkpasta.fxh", "é uma pasta"},
        {"socket.fxh", "é um socket"},
        {"nada.fxh", "Não foi possível abrir o arquivo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (!comSoquete && QByteArray(c.nome) == "socket.fxh")
            continue;
        const QString caminho = dir.filePath(QString::fromLatin1(c.nome));
        QString erro;
        // Only EInOutError is caught, so a refusal of any other type escapes and fails the test.
        try {
            LerArquivoProjeto(caminho);
        } catch (const EInOutError& e) {
            erro = e.Mensagem();
        }
        // The message must quote the full path as asked, in double quotes.
        EXPECT_TRUE(erro.contains(QStringLiteral("\"%1\"").arg(caminho))) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.motivo))) << erro.toStdString();
    }
    if (s >= 0)
        ::close(s);
    // A link to a plain file returns the target's bytes unchanged.
    EXPECT_EQ(LerArquivoProjeto(dir.filePath("linkbom.fxh")), kProjeto);
}

// A plain file when the path is looked at, a pipe with no writer or a device
// when it is opened: the project reader refuses what it opened, in words,
// and never waits; a device named as a project is a device.
TEST(ProjetoArquivoTest, WhatTookTheFilesPlaceAtTheOpenIsRefusedWithoutWaiting)
{
    const struct {
        TTrocaNaAbertura::TPor por;
        const char* tipo;
    } casos[] = {{TTrocaNaAbertura::TPor::Fifo, "é um pipe nomeado (FIFO)"},
                 {TTrocaNaAbertura::TPor::Dispositivo, "é um dispositivo"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString caminho = dir.filePath("projeto.fxh");
        {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kProjeto);
        }
        TTrocaNaAbertura troca(caminho, c.por);
        // For each case TTrocaNaAbertura must report exactly one swap, `esperou` must be false,
        // and the message must match exactly.
        const auto r = TTrocaNaAbertura::Ler(caminho, [&] { LerArquivoProjeto(caminho); });
        EXPECT_EQ(troca.Trocas(), 1);
        EXPECT_FALSE(r.esperou) << "the read waited on the pipe";
        EXPECT_EQ(r.mensagem, QStringLiteral("O caminho \"%1\" %2, não um arquivo comum; nada foi lido.")
                                  .arg(caminho, QString::fromUtf8(c.tipo)));
    }
    // Devices named directly as projects, not swapped in, are refused the same way.
    for (const char* dispositivo : {"/dev/null", "/dev/zero"}) {
        QString erro;
        try {
            LerArquivoProjeto(QString::fromLatin1(dispositivo));
        } catch (const EInOutError& e) {
            erro = e.Mensagem();
        }
        EXPECT_TRUE(erro.contains(QStringLiteral("é um dispositivo, não um arquivo comum"))) << erro.toStdString();
    }
}

namespace {

// A file of `inicio`, `repeticoes` times `meio` and `fim`, written a block
// at a time so that the test never holds a large file whole.
void EscreverArquivo(const QString& caminho, const QByteArray& inicio, const QByteArray& meio, qint64 repeticoes,
                     const QByteArray& fim)
{
    // Writes `meio` in blocks of about 1 MiB: for a one-byte `meio` porBloco is 1,048,576, so 100
    // MiB is written as 100 blocks with nothing left over. The max with 1 keeps an empty or
    // larger-than-1-MiB `meio` from giving a zero count. A failed ASSERT here ends only this
    // helper.
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inicio);
    const qint64 porBloco = std::max<qint64>(1, (qint64(1) << 20) / std::max<qsizetype>(1, meio.size()));
    const QByteArray bloco = meio.repeated(qsizetype(porBloco));
    qint64 resta = repeticoes;
    for (; resta >= porBloco; resta -= porBloco)
        ASSERT_EQ(f.write(bloco), bloco.size());
    f.write(meio.repeated(qsizetype(resta)));
    f.write(fim);
    // Flushed so the whole file is on disk before it is read; the QFile closes when it goes out of
    // scope.
    ASSERT_TRUE(f.flush());
}

struct TLeituraMedida {
    QString erro;              // empty: read
    TConteudoProjeto conteudo;
    qint64 cpuMs = 0;          // of this thread
    qint64 memoria = 0;        // how far the process's peak rose
};

// Reads a project file as the program does, keeping what it read.
TLeituraMedida LerMedindo(const QString& caminho)
{
    // The peak baseline is taken before the clock starts, and both are measured whether the read
    // ends in contents or in a refusal.
    TLeituraMedida r;
    const qint64 antes = ZerarPico();
    TRelogioCPU relogio;
    try {
        // Exception catches a refusal from either the file reader or the parser, keeping its
        // message as `erro`.
        r.conteudo = LerTextoProjeto(LerArquivoProjeto(caminho), kPasta);
    } catch (const Exception& e) {
        r.erro = e.Mensagem();
    }
    r.cpuMs = relogio.elapsed();
    r.memoria = CrescimentoDoPico(antes);
    return r;
}

// What reading a project file may cost, read or refused: 2 s of CPU (the
// largest file the bounds let through takes some 300 ms) and 256 MiB.
constexpr qint64 kMemoriaMaxima = qint64(256) << 20;

void ConferirCusto(const TLeituraMedida& r)
{
    EXPECT_LT(r.cpuMs, LimiteSemTravar(660));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (AddressSanitizer keeps freed memory in quarantine: not measured there.)
    EXPECT_LT(r.memoria, kMemoriaMaxima);
#endif
    std::printf("    %lld ms CPU, peak +%lld MiB\n", static_cast<long long>(r.cpuMs),
                static_cast<long long>(r.memoria >> 20));
}

// The declaration and the opening root, without a close: each case adds its own end or leaves the
// file unclosed.
const QByteArray kCabecalho = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Quelvo>\r\n";

}  // namespace

// Files that cost the XML reader far more than their size (a quadratic walk
// over one element's attributes, a line or a text of 100 MB) and files just
// past each bound are refused in words, within the time and memory budget.
TEST(ProjetoArquivoTest, HostileFilesAreRefusedInWordsCheaply)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 100 MiB, that is 100 × 1,048,576 bytes.
    const qint64 cem = qint64(100) << 20;
    const QByteArray tag = "<Montante Nome=\"\" />";
    // The value length that makes the Montante tag exactly MAXIMO_TRECHO_PROJETO; the "valor" case
    // writes one more byte.
    const qint64 valorNoLimite = MAXIMO_TRECHO_PROJETO - tag.size();
    // In "tamanho", header + (MAXIMO_BYTES_ARQUIVO_PROJETO − header − 8) spaces + the 9 bytes of
    // "</Quelvo>" makes a file one byte past the bound. In "profundo", the
    // MAXIMO_PROFUNDIDADE_PROJETO <x> elements under Quelvo go one level past the bound; in
    // "elementos", the <x/> elements plus Quelvo go past the element bound. "marca" is a tag never
    // closed: 3 MiB is under the file bound, so the piece bound must refuse it.
    const struct {
        const char* nome;
        QByteArray inicio, meio;
        qint64 repeticoes;
        QByteArray fim;
        const char* motivo;
    } casos[] = {
        // 100,000 attributes of one element (1.1 MB).
        {"atributos", kCabecalho + "<Camada", " a%05d=\"1\"", 100000, " />\r\n</Quelvo>\r\n",
         "elemento com mais de 32 atributos"},
        {"atributos33", kCabecalho + "<Camada", " a%05d=\"1\"", MAXIMO_ATRIBUTOS_PROJETO + 1, " />\r\n</Quelvo>\r\n",
         "elemento com mais de 32 atributos"},
        // One line of 100 MB; 100 MB of text never closed.
        {"linha", kCabecalho + "<Camada Nome=\"", "a", cem, "\" />\r\n</Quelvo>\r\n", "mais de 4 MiB"},
        {"aberto", kCabecalho + "<Camada Nome=\"x\">", "a", cem, "", "mais de 4 MiB"},
        {"tamanho", kCabecalho, " ", MAXIMO_BYTES_ARQUIVO_PROJETO - kCabecalho.size() - 8, "</Quelvo>",
         "mais de 4 MiB"},
        // Under the size, a value, a text and a tag a byte past their bound.
        {"valor", kCabecalho + "<Montante Nome=\"", "a", valorNoLimite + 1, "\" />\r\n</Quelvo>\r\n",
         "mais de 64 KiB"},
        {"texto", kCabecalho + "<Camada Nome=\"x\">", "a", MAXIMO_TRECHO_PROJETO + 1, "", "mais de 64 KiB"},
        {"marca", kCabecalho + "<Camada Nome=\"", "a", qint64(3) << 20, "", "mais de 64 KiB"},
        {"profundo", kCabecalho, "<x>", MAXIMO_PROFUNDIDADE_PROJETO, "", "aninhados em mais de 64 níveis"},
        {"elementos", kCabecalho, "<x/>", MAXIMO_MARCACOES_PROJETO, "</Quelvo>", "mais de 100000 elementos"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString caminho = dir.filePath(QString::fromLatin1(c.nome) + ".fxh");
        // "%05d" is only a marker: the names are built here as a00000, a00001, … and written as
        // one `meio` with one repetition.
        if (c.meio.contains("%05d")) {
            // Distinct attribute names: the reader compares each with every other.
            QByteArray meio;
            for (qint64 i = 0; i < c.repeticoes; ++i)
                meio += QByteArray(" a") + QByteArray::number(i).rightJustified(5, '0') + "=\"1\"";
            EscreverArquivo(caminho, c.inicio, meio, 1, c.fim);
        } else {
            EscreverArquivo(caminho, c.inicio, c.meio, c.repeticoes, c.fim);
        }
        const TLeituraMedida r = LerMedindo(caminho);
        EXPECT_TRUE(r.erro.contains(QString::fromUtf8(c.motivo))) << r.erro.toStdString();
        ConferirCusto(r);
        // Each file is removed once measured, so the 100 MiB files do not pile up in the folder.
        QFile::remove(caminho);
    }
}

// The largest files the bounds let through are read whole, within the same
// budget: an element of 32 attributes, a tag of 64 KiB, elements nested 64
// deep, and a file of 4 MiB of 100,000 elements.
TEST(ProjetoArquivoTest, FilesAtEveryBoundAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath("limite.fxh");
    auto gravar = [&](const QByteArray& bytes) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray fim = "</Quelvo>";

    {
        SCOPED_TRACE("attributes");
        // Nome, Arquivo and a2 to a31 make exactly 32 attributes. sumiu.shp does not exist, so the
        // layer is kept as read and all 32 attributes must survive.
        QByteArray camada = "<Camada Nome=\"Rios\" Arquivo=\".\\Dados\\sumiu.shp\"";
        for (int i = 2; i < MAXIMO_ATRIBUTOS_PROJETO; ++i)
            camada += " a" + QByteArray::number(i) + "=\"v\"";
        gravar(kCabecalho + camada + " />\r\n" + fim);
        const TLeituraMedida r = LerMedindo(caminho);
        ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        ASSERT_EQ(r.conteudo.CamadasPreservadas.size(), 1);
        EXPECT_EQ(r.conteudo.CamadasPreservadas[0].Atributos.size(), MAXIMO_ATRIBUTOS_PROJETO);
        ConferirCusto(r);
    }
    {
        SCOPED_TRACE("4 MiB of elements of 32 attributes");
        QByteArray camada = "<Camada";
        for (int i = 0; i < MAXIMO_ATRIBUTOS_PROJETO; ++i)
            camada += " a" + QByteArray::number(i) + "=\"\"";
        camada += "/>";
        // As many 32-attribute elements as fit between the header and "</Quelvo>" without passing
        // the file bound.
        const qint64 n = (MAXIMO_BYTES_ARQUIVO_PROJETO - kCabecalho.size() - fim.size()) / camada.size();
        EscreverArquivo(caminho, kCabecalho, camada, n, fim);
        const TLeituraMedida r = LerMedindo(caminho);
        ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(r.conteudo.CamadasPreservadas.size(), n);
        ConferirCusto(r);
    }
    {
        SCOPED_TRACE("a tag of the piece's size, a text of it");
        // A tag of exactly MAXIMO_TRECHO_PROJETO bytes followed by a text of the same size, both
        // at the bound.
        const QByteArray vazia = "<Montante Nome=\"\" />";
        const QByteArray nome(MAXIMO_TRECHO_PROJETO - vazia.size(), 'n');
        const QByteArray texto(MAXIMO_TRECHO_PROJETO, ' ');
        gravar(kCabecalho + "<Montante Nome=\"" + nome + "\" />" + texto + fim);
        const TLeituraMedida r = LerMedindo(caminho);
        ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(r.conteudo.Arranjos, QStringList{QString::fromLatin1(nome)});
        ConferirCusto(r);
    }
    {
        SCOPED_TRACE("depth");
        // <Quelvo> is one level, so MAXIMO_PROFUNDIDADE_PROJETO − 1 <x> levels reach the bound
        // exactly.
        const int dentro = MAXIMO_PROFUNDIDADE_PROJETO - 1;  // under <Quelvo>
        gravar(kCabecalho + "<Montante Nome=\"a\" />" + QByteArray("<x>").repeated(dentro) +
               QByteArray("</x>").repeated(dentro) + fim);
        const TLeituraMedida r = LerMedindo(caminho);
        ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(r.conteudo.Arranjos, QStringList{"a"});
        ConferirCusto(r);
    }
    {
        SCOPED_TRACE("size and elements");
        // <Quelvo>, </Quelvo> and the rest as arrangement names, padded to
        // the size by their values; the declaration is a piece of markup too.
        const qsizetype n = MAXIMO_MARCACOES_PROJETO - 3;
        // `um` is 20 bytes. Each tag written is 20 + `mais` bytes, `mais` being capped so no tag
        // passes MAXIMO_TRECHO_PROJETO. The bytes still needed go to the earliest tags until
        // `resta` is spent, and the later ones stay at 20.
        const QByteArray um = "<Montante Nome=\"a\"/>";
        qint64 resta = MAXIMO_BYTES_ARQUIVO_PROJETO - kCabecalho.size() - fim.size() - qint64(n) * um.size();
        ASSERT_GT(resta, 0);
        QByteArray bytes = kCabecalho;
        bytes.reserve(qsizetype(MAXIMO_BYTES_ARQUIVO_PROJETO));
        for (qsizetype i = 0; i < n; ++i) {
            const qint64 mais = std::min<qint64>(resta, MAXIMO_TRECHO_PROJETO - um.size());
            resta -= mais;
            bytes += "<Montante Nome=\"a" + QByteArray(qsizetype(mais), 'a') + "\"/>";
        }
        bytes += fim;
        ASSERT_EQ(bytes.size(), MAXIMO_BYTES_ARQUIVO_PROJETO);
        gravar(bytes);
        // The test's own copy is released before the measured read, so that it does not count in
        // the peak.
        bytes.clear();
        bytes.squeeze();
        const TLeituraMedida r = LerMedindo(caminho);
        ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(r.conteudo.Arranjos.size(), n);
        ConferirCusto(r);
    }
}

// A value read within the bounds may pass them once escaped again (a
// quote inside single quotes is written as "&quot;"): such a file is not
// written, since it would not read back.
TEST(ProjetoArquivoTest, WhatWouldNotReadBackIsNotWritten)
{
    // MAXIMO_TRECHO_PROJETO / 2 double quotes inside single quotes read fine. Written back in
    // double quotes, each becomes the six bytes of "&quot;", making a value of three times the
    // bound, so the writer must refuse it.
    const QByteArray aspas(MAXIMO_TRECHO_PROJETO / 2, '"');
    const TConteudoProjeto p =
        LerTextoProjeto(kCabecalho + "<Montante Nome='" + aspas + "' />\r\n</Quelvo>\r\n", kPasta);
    ASSERT_EQ(p.Arranjos, QStringList{QString::fromLatin1(aspas)});
    QString erro;
    try {
        LerTextoProjeto(GravarTextoProjeto(p, kPasta), kPasta);
    } catch (const Exception& e) {
        erro = e.Mensagem();
    }
    // The refusal comes from GravarTextoProjeto, before any bytes reach the reader.
    EXPECT_TRUE(erro.startsWith("O arquivo não foi gravado")) << erro.toStdString();
    EXPECT_TRUE(erro.contains("mais de 64 KiB")) << erro.toStdString();
}

TEST(ProjetoArquivoTest, HostileBytes)
{
    // A fixed seed, so every run mutates the same way.
    std::mt19937 rng(7);
    // Mutations draw from every character of both fixtures plus a few markup and control
    // characters.
    const QString alfabeto = QString::fromLatin1(kProjeto + kArranjo) + QStringLiteral("\x01\xff<>&\"'$-");
    const QString p = QString::fromLatin1(kProjeto), a = QString::fromLatin1(kArranjo);
    for (int i = 0; i < 400; ++i) {
        // Odd rounds mutate the project and even rounds the arrangement, with 0 to 4 further
        // mutations; each text is given to both readers.
        QString t = Mutar(rng, i % 2 ? p : a, alfabeto);
        for (int j = 0; j < i % 5; ++j)
            t = Mutar(rng, t, alfabeto);
        SoExcecoesNossas(t, [&] { LerTextoProjeto(ParaLatin1(t), kPasta); });
        SoExcecoesNossas(t, [&] { LerTextoArranjo(ParaLatin1(t)); });
    }
    for (int i = 0; i < 100; ++i) {
        const QString t = TextoAleatorio(rng, 300, alfabeto);
        SoExcecoesNossas(t, [&] { LerTextoProjeto(ParaLatin1(t), kPasta); });
    }
}

} // namespace
