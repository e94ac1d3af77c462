// Project and arrangement files at their bounds: values in single quotes,
// bytes the arrangement writer refuses because they would not read back,
// and layer paths that name the same folder over and over.
#include "torvelin/ArquivoProjeto.h"

#include "EntradasHostis.h"
#include "PastasAssentadas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Texto.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

namespace {

const QString kPasta = QStringLiteral("/opt/torvelin");
const QByteArray kCabecalho = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Quelvo>\r\n";
const QByteArray kFim = "</Quelvo>\r\n";

QString Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Mensagem();
    }
    return QString();
}

}  // namespace

// A value in single quotes is passed over as one in double quotes: the "="
// and ">" inside it are no attributes and end no tag; the attributes of an
// element are counted the same in either quotes.
TEST(ProjetoArquivoLimitesTest, ValuesInSingleQuotesArePassedOver)
{
    const QByteArray iguais(40, '=');
    QByteArray trintaEDois, trintaETres;
    for (int i = 0; i < MAXIMO_ATRIBUTOS_PROJETO; ++i)
        trintaEDois += " a" + QByteArray::number(i) + "='='";
    trintaETres = trintaEDois + " z='='";
    const struct {
        const char* nome;
        QByteArray corpo;
        QString arranjo;  // the arrangement name read, when it reads
        const char* recusa;
    } casos[] = {
        {"40 '=' in one value", "<Montante Nome='" + iguais + "' />\r\n", QString::fromLatin1(iguais), nullptr},
        {"quotes, '=' and '>' inside", "<Montante Nome='a=\"b\" > c=' />\r\n", QStringLiteral("a=\"b\" > c="),
         nullptr},
        {"32 attributes in single quotes", "<Montante Nome='x'" + trintaEDois.mid(7) + " />\r\n",
         QStringLiteral("x"), nullptr},
        {"33 attributes in single quotes", "<Montante Nome='x'" + trintaETres.mid(7) + " />\r\n", QString(),
         "há um elemento com mais de 32 atributos"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TConteudoProjeto p;
        const QString erro = Erro([&] { p = LerTextoProjeto(kCabecalho + c.corpo + kFim, kPasta); });
        if (c.recusa) {
            EXPECT_TRUE(erro.contains(QString::fromUtf8(c.recusa))) << erro.toStdString();
        } else {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_EQ(p.Arranjos, QStringList{c.arranjo});
        }
    }
    // An arrangement file the same.
    TConteudoArranjo a;
    const QString erro =
        Erro([&] { a = LerTextoArranjo(kCabecalho + "<Camada Nome='" + iguais + "'>\r\n</Camada>\r\n" + kFim); });
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    ASSERT_EQ(a.Camadas.size(), 1);
    EXPECT_EQ(a.Camadas[0].Nome, QString::fromLatin1(iguais));
}

// Names grow when they are escaped ("&" becomes "&amp;", a point's quote
// becomes "&apos;"): the arrangement writer gives the bytes only when they
// read back, and refuses in words otherwise, so the good file stays.
TEST(ProjetoArquivoLimitesTest, TheArrangementWriterRefusesWhatWouldNotReadBack)
{
    // <Camada Nome="..."> is 16 bytes and 5 a "&": 13,104 of them make a
    // tag of exactly 64 KiB.
    const qsizetype noLimite = (MAXIMO_TRECHO_PROJETO - 16) / 5;
    ASSERT_EQ(16 + 5 * noLimite, MAXIMO_TRECHO_PROJETO);
    auto comCamada = [](const QString& nome, const QString& ponto = QString(), int pontos = 0) {
        TConteudoArranjo a;
        a.Camadas.append(TCamadaArranjo{nome, {}});
        for (int i = 0; i < pontos; ++i)
            a.Camadas[0].Pontos.append(TPontoArranjo{ponto, TGISPosicao{-50400, -158400}, 1, 0});
        return a;
    };
    const struct {
        const char* nome;
        TConteudoArranjo arranjo;
        const char* recusa;
    } casos[] = {
        {"a layer name of a tag of 64 KiB", comCamada(QString(noLimite, QLatin1Char('&'))), nullptr},
        {"a layer name a byte past it", comCamada(QString(noLimite + 1, QLatin1Char('&'))), "mais de 64 KiB"},
        {"a point name of quotes", comCamada(QStringLiteral("c"), QString(MAXIMO_TRECHO_PROJETO / 6, QLatin1Char('"')), 1),
         "mais de 64 KiB"},
        {"100,000 points", comCamada(QStringLiteral("c"), QStringLiteral("p"), 100000), "mais de 4 MiB"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QByteArray bytes;
        const QString erro = Erro([&] { bytes = GravarTextoArranjo(c.arranjo); });
        if (c.recusa) {
            EXPECT_TRUE(bytes.isEmpty());
            EXPECT_TRUE(erro.startsWith(QStringLiteral("O arquivo não foi gravado, porque não poderia ser lido de volta")))
                << erro.toStdString();
            EXPECT_TRUE(erro.contains(QString::fromUtf8(c.recusa))) << erro.toStdString();
        } else {
            ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
            const TConteudoArranjo lido = LerTextoArranjo(bytes);
            EXPECT_EQ(lido.Camadas, c.arranjo.Camadas);
        }
    }
}

// Layer paths of 4 kB that go into a folder and out again in another case
// than the folder's, in a program folder of 3,000 files: the folder is
// listed once a layer at most, and the project opens in milliseconds of CPU
// (each "SUB" listed the folder again before: 16 s for one such layer).
TEST(ProjetoArquivoLimitesTest, LayerPathsThroughTheSameFolderOverAndOverOpenQuickly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.path();
    for (int i = 0; i < 3000; ++i)
        GravarBytes(pasta + QStringLiteral("/vazio%1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArray());
    ASSERT_TRUE(QDir(pasta).mkdir(QStringLiteral("Sub")));
    GravarBytes(pasta + QStringLiteral("/trechos.shp"), "x");
    const QByteArray caminho = ".\\" + QByteArray("SUB\\..\\").repeated(560) + "TRECHOS.SHP";
    for (const int camadas : {1, 10}) {
        SCOPED_TRACE(camadas);
        QByteArray bytes = kCabecalho;
        for (int i = 0; i < camadas; ++i)
            bytes += "<Camada Nome=\"c" + QByteArray::number(i) + "\" Arquivo=\"" + caminho +
                     "\" Cor=\"$0\" Visivel=\"True\" />\r\n";
        bytes += kFim;
        const QString arquivo = dir.filePath(QStringLiteral("laco%1.fxh").arg(camadas));
        GravarBytes(arquivo, bytes);
        const qint64 listadas = PastasListadasAoLocalizar();
        TRelogioCPU relogio;
        const TConteudoProjeto p = LerTextoProjeto(LerArquivoProjeto(arquivo), pasta);
        const qint64 ms = relogio.elapsed();
        std::printf("    %d layer(s) of a %lld-byte project: %lld ms CPU, %lld folder(s) listed\n", camadas,
                    static_cast<long long>(bytes.size()), static_cast<long long>(ms),
                    static_cast<long long>(PastasListadasAoLocalizar() - listadas));
        ASSERT_EQ(p.Cartas.size(), camadas);
        for (const TCarta& c : p.Cartas)
            EXPECT_EQ(c.Arquivo, pasta + QStringLiteral("/trechos.shp"));
        EXPECT_LE(PastasListadasAoLocalizar() - listadas, camadas);
        EXPECT_LT(ms, LimiteSemTravar(660));  // 2 s; some 40 ms for the ten layers
    }
}

// A project of many layers whose stored paths name the files in another
// case (as a project saved on Windows does) or name files that are missing,
// all in one folder of thousands of entries: the whole open lists each
// folder it names once (each layer listed the folder again before: 2,373
// listings and 12 s of CPU for 791 such layers). A path through a plain
// file is a missing file, told as one.
TEST(ProjetoArquivoLimitesTest, AProjectOpenListsEachFolderItNamesOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.path();
    ASSERT_TRUE(QDir(pasta).mkpath(QStringLiteral("Dados/Mapas")));
    const QString mapas = pasta + QStringLiteral("/Dados/Mapas");
    for (int i = 0; i < 3000; ++i)
        GravarBytes(mapas + QStringLiteral("/trecho%1.shp").arg(i, 4, 10, QLatin1Char('0')), "x");
    GravarBytes(pasta + QStringLiteral("/a.txt"), "x");

    const int camadas = 600;
    QByteArray bytes = kCabecalho;
    auto camada = [&](int i, const QByteArray& caminho) {
        bytes += "<Camada Nome=\"c" + QByteArray::number(i) + "\" Arquivo=\"" + caminho +
                 "\" Cor=\"$0\" Visivel=\"True\" />\r\n";
    };
    for (int i = 0; i < camadas; ++i) {
        const QByteArray n = QByteArray::number(i * 5).rightJustified(4, '0');
        camada(i, i % 2 ? ".\\DADOS\\MAPAS\\TRECHO" + n + ".SHP" : ".\\Dados\\Mapas\\falta" + n + ".shp");
    }
    camada(camadas, ".\\a.txt\\b.shp");
    bytes += kFim;
    const QString arquivo = dir.filePath(QStringLiteral("muitas.fxh"));
    GravarBytes(arquivo, bytes);
    EsperarPastasAssentarem({pasta, pasta + QStringLiteral("/Dados"), mapas});

    const qint64 listadas = PastasListadasAoLocalizar();
    const TConteudoProjeto p = LerTextoProjeto(LerArquivoProjeto(arquivo), pasta);
    // The program folder, Dados and Mapas.
    EXPECT_EQ(PastasListadasAoLocalizar() - listadas, 3);
    ASSERT_EQ(p.Cartas.size(), camadas / 2);
    for (int k = 0; k < p.Cartas.size(); ++k)
        EXPECT_EQ(p.Cartas[k].Arquivo,
                  mapas + QStringLiteral("/trecho%1.shp").arg((2 * k + 1) * 5, 4, 10, QLatin1Char('0')));
    ASSERT_EQ(p.Avisos.size(), camadas / 2 + 1);
    EXPECT_TRUE(p.Avisos[0].contains(QStringLiteral("o arquivo \".\\Dados\\Mapas\\falta0000.shp\" não existe")))
        << p.Avisos[0].toStdString();
    EXPECT_TRUE(p.Avisos.last().contains(QStringLiteral("o arquivo \".\\a.txt\\b.shp\" não existe")))
        << p.Avisos.last().toStdString();
}
