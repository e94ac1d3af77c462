/*
 * These tests cover TTabelaDeCores, a list of colours with parallel labels that it exports to and
 * imports from a text file. The file holds a count line, then one CRLF line per colour with a
 * $-prefixed hex or a decimal value, a blank and the label, written in Latin-1. Observers added to
 * the table get a notification for each change to the colour list. The fixture supplies a
 * temporary directory and a counting observer registered before every test.
 */
#include "halvium/TabelaDeCores.h"
#include "merrowin/Excecoes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Contador : public IObServer {
public:
    void AtualizarServer(ISubject*) override { ++vezes; }
    int vezes = 0;
};

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray Ler(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void Gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    // ASSERT_TRUE returns only from this helper, so the calling test carries on after a failed
    // open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

class TabelaDeCoresTest : public ::testing::Test {
protected:
    QString Caminho(const char* nome) const { return dir.filePath(QString::fromLatin1(nome)); }
    QTemporaryDir dir;
    TTabelaDeCores tabela;
    Contador obs;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tabela.AdicionarObserver(&obs);
    }
};

}  // namespace

TEST_F(TabelaDeCoresTest, ExportWritesTheExactBytes)
{
    tabela.Cores().Add(Cor::Branco);
    tabela.Cores().Add(Cor::Vermelho);
    tabela.Cores().Add(Cor::BotaoSistema);
    tabela.Cores().Add(0x00A0B0);
    tabela.Cores().Add(0x00ABCDEF);
    // An empty label writes nothing after the blank, and each CR or LF in a label becomes a space,
    // which is why Açude gets two.
    tabela.AtribuirRotulos({QStringLiteral("Mata"), QString(), QStringLiteral("Açude\r\nnovo"),
                            QStringLiteral("Área\nurbana"), QString::fromUtf8("Rio \u0160")});
    tabela.Exportar(Caminho("cores.txt"));
    // Characters outside Latin-1 are written as "?".
    const QByteArray esperado("5\r\n"
                              "$FFFFFF Mata\r\n"
                              "$0000FF \r\n"
                              "$FF00000F A\xE7ude  novo\r\n"
                              "$00A0B0 \xC1rea urbana\r\n"
                              "$ABCDEF Rio ?\r\n");
    EXPECT_EQ(Ler(Caminho("cores.txt")), esperado);
}

TEST_F(TabelaDeCoresTest, ImportReadsColoursLabelsAndNotifies)
{
    // Import tolerates blanks around the count and before a colour, lowercase hex, decimal values,
    // and a tab between colour and label; lines beyond the count are ignored.
    Gravar(Caminho("c.txt"), QByteArray("  3 \r\n"
                                         "$FF0000\r\n"
                                         "255   Rio  Grande  \n"
                                         "  $ff00000f \t\xC1gua\r\n"
                                         "ignored extra line\r\n"));
    tabela.Importar(Caminho("c.txt"));
    ASSERT_EQ(tabela.Cores().Count(), 3);
    EXPECT_EQ(tabela.Cores().ObterCor(0), Cor::Azul);
    EXPECT_EQ(tabela.Cores().ObterCor(1), Cor::Vermelho);
    EXPECT_EQ(tabela.Cores().ObterCor(2), Cor::BotaoSistema);
    // A missing label becomes the colour's 1-based position in three digits, and a label's outer
    // blanks are trimmed while inner ones stay.
    EXPECT_EQ(tabela.Rotulos(), QStringList({QStringLiteral("001"), QStringLiteral("Rio  Grande"),
                                              QString::fromUtf8("Água")}));
    // One notification per colour, one at the end.
    EXPECT_EQ(obs.vezes, 4);
}

TEST_F(TabelaDeCoresTest, ImportAppendsAndAlignsTheLabels)
{
    tabela.Cores().Add(Cor::Preto);
    tabela.Cores().Add(Cor::Cinza);
    tabela.Cores().Add(Cor::Lima);
    tabela.AtribuirRotulos({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("sobra")});
    Gravar(Caminho("c.txt"), QByteArray("1\r\n$00FFFF\r\n"));
    // Imported colours are appended after the three already present, so the new one is fourth and
    // labelled 004; the spare label sobra is dropped.
    tabela.Importar(Caminho("c.txt"));
    EXPECT_EQ(tabela.Rotulos(), QStringList({QStringLiteral("a"), QStringLiteral("b"),
                                              QStringLiteral("c"), QStringLiteral("004")}));

    tabela.Limpar();
    tabela.AtribuirRotulos({QStringLiteral("x")});
    // After Limpar the stale label x exceeds the colour count and is dropped too, so the imported
    // colour is labelled 001.
    tabela.Importar(Caminho("c.txt"));
    EXPECT_EQ(tabela.Rotulos(), QStringList({QStringLiteral("001")}));
    EXPECT_EQ(tabela.Cores().First(), Cor::Amarelo);
}

TEST_F(TabelaDeCoresTest, RoundTripGivesTheSameTable)
{
    const TColor cores[] = {Cor::Branco, Cor::Preto, Cor::JanelaSistema, 0x123456, Cor::Nenhuma};
    const QStringList rotulos = {QStringLiteral("Mata"), QStringLiteral("Solo exposto"),
                                 QStringLiteral("São Francisco"), QString(), QStringLiteral("x y")};
    for (TColor c : cores)
        tabela.Cores().Add(c);
    tabela.AtribuirRotulos(rotulos);
    tabela.Exportar(Caminho("r.txt"));

    TTabelaDeCores lida;
    lida.Importar(Caminho("r.txt"));
    ASSERT_EQ(lida.Cores().Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lida.Cores().ObterCor(i), cores[i]) << i;
    QStringList esperados = rotulos;
    esperados[3] = QStringLiteral("004");  // an empty label comes back as its position
    EXPECT_EQ(lida.Rotulos(), esperados);
}

TEST_F(TabelaDeCoresTest, MissingFileOnlyNotifies)
{
    tabela.Cores().Add(Cor::Verde);
    obs.vezes = 0;
    // A missing file leaves the table as it was but still sends one notification.
    tabela.Importar(Caminho("nao-existe.txt"));
    EXPECT_EQ(tabela.Cores().Count(), 1);
    EXPECT_EQ(obs.vezes, 1);
}

TEST_F(TabelaDeCoresTest, BadFileChangesNothing)
{
    struct Caso {
        const char* conteudo;
        bool conversao;  // EConvertError, else EListError
    };
    const Caso casos[] = {
        {"dois\r\n$FF0000 a\r\n", true},
        {"2\r\n$FF0000 a\r\nverde b\r\n", true},
        {"2\r\n$FF0000 a\r\n$1FFFFFFFF b\r\n", true},
        {"1\r\n4294967295 a\r\n", true},  // decimal colours are signed 32-bit
        {"1\r\n$FF0000\ta\r\n", true},  // only a blank ends the colour
        {"3\r\n$FF0000 a\r\n$00FF00 b\r\n", false},
        {"", false},
    };
    tabela.Cores().Add(Cor::Cinza);
    tabela.AtribuirRotulos({QStringLiteral("cinza"), QStringLiteral("extra")});
    // Each bad file throws before anything changes: the colour, both labels including the spare
    // one, and the notification count all stay as set.
    for (const Caso& caso : casos) {
        Gravar(Caminho("ruim.txt"), QByteArray(caso.conteudo));
        obs.vezes = 0;
        if (caso.conversao)
            EXPECT_THROW(tabela.Importar(Caminho("ruim.txt")), EConvertError) << caso.conteudo;
        else
            EXPECT_THROW(tabela.Importar(Caminho("ruim.txt")), EListError) << caso.conteudo;
        EXPECT_EQ(tabela.Cores().Count(), 1);
        EXPECT_EQ(tabela.Rotulos().size(), 2);
        EXPECT_EQ(obs.vezes, 0);
    }
}

TEST_F(TabelaDeCoresTest, ColourListChangesNotifyButClearDoesNot)
{
    TListaCores& l = tabela.Cores();
    l.Add(Cor::Branco);
    l.Insert(0, Cor::Preto);
    l.AtribuirCor(1, Cor::Azul);
    // Add, Insert and AtribuirCor each notify once.
    EXPECT_EQ(obs.vezes, 3);
    // Removing or extracting an absent colour gives -1 and 0 respectively and sends nothing.
    EXPECT_EQ(l.Remove(Cor::Vermelho), -1);
    EXPECT_EQ(l.Extract(Cor::Vermelho), 0);
    EXPECT_EQ(obs.vezes, 3);
    EXPECT_EQ(l.Extract(Cor::Azul), Cor::Azul);
    EXPECT_EQ(obs.vezes, 4);
    EXPECT_THROW(l.ObterCor(1), EListError);
    EXPECT_THROW(l.AtribuirCor(-1, 0), EListError);
    // Limpar sends no notification, and reading a label at an index with no colour yields an empty
    // string rather than throwing.
    tabela.Limpar();
    EXPECT_EQ(obs.vezes, 4);
    EXPECT_EQ(tabela.ObterRotulo(-1), QString());
    EXPECT_EQ(tabela.ObterRotulo(0), QString());
    EXPECT_EQ(tabela.CorPadrao(), Cor::Branco);
}
