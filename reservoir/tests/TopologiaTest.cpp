// Topology lists turned into plant trees, and the ".top" file.
#include <ostrel/Mensagens.h>
#include <ostrel/Topologia.h>

#include <merrowin/Excecoes.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EntradasHostis.h"

namespace {

// Collects NomeUsina of the top-level entries in order, so one level of a tree can be compared as
// a list.
QStringList Nomes(const CUsinaArray& a)
{
    QStringList r;
    for (const auto& u : a)
        r << u->NomeUsina;
    return r;
}

// Reads the whole file as raw bytes, so the encoding and line ends written can be checked exactly.
QByteArray Ler(const QString& arquivo)
{
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(Topologia, TributaryOfTheLineBelow)
{
    CUsinaArray a;
    // Four leading spaces make a line a tributary of the first line below it at one level less.
    // The top-level array lists those plants from the bottom of the list upward.
    MontarArvore({"A", "    B", "C"}, a);
    EXPECT_EQ(Nomes(a), (QStringList{"C", "A"}));
    EXPECT_EQ(Nomes(a[0]->Afluentes), QStringList{"B"});
    EXPECT_TRUE(a[1]->Afluentes.empty());
}

TEST(Topologia, TwoLevelsDeep)
{
    CUsinaArray a;
    // C, at eight spaces, attaches to B below it, and B attaches to D. A, with no indented line
    // under it, stays a plain top-level plant.
    MontarArvore({"A", "        C", "    B", "D"}, a);
    EXPECT_EQ(Nomes(a), (QStringList{"D", "A"}));
    ASSERT_EQ(Nomes(a[0]->Afluentes), QStringList{"B"});
    EXPECT_EQ(Nomes(a[0]->Afluentes[0]->Afluentes), QStringList{"C"});
}

TEST(Topologia, NamesAreTrimmed)
{
    CUsinaArray a;
    // Two leading spaces still count as top level, and the name is trimmed on both sides.
    MontarArvore({"  Usina Alta  ", "Usina Baixa"}, a);
    EXPECT_EQ(Nomes(a), (QStringList{"Usina Baixa", "Usina Alta"}));
}

TEST(Topologia, LineWithoutParentIsRefusedAndTheArrayKept)
{
    struct Caso {
        QStringList linhas;
        QString orfa;
    };
    // Each case is an orphan: nothing below at all, a level-2 line with no level-1 line below it,
    // and a level-2 line followed only by a level-0 line.
    const Caso casos[] = {
        {{"    A"}, "A"},
        {{"A", "        B"}, "B"},
        {{"        B", "A"}, "B"},
    };
    for (const Caso& c : casos) {
        CUsinaArray a;
        a.push_back(CUsina::Criar("Existente"));
        try {
            MontarArvore(c.linhas, a);
            ADD_FAILURE() << c.linhas.join('|').toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Mensagem(),
                      QStringLiteral("A usina \"%1\" não tem, abaixo dela na lista, uma usina do nível acima.").arg(c.orfa));
        }
        // A refused list leaves the array holding exactly what it had before.
        EXPECT_EQ(Nomes(a), QStringList{"Existente"});
    }
}

TEST(Topologia, FileRoundTripSkipsEmptyEntries)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("cascata.top");
    // The empty entry is dropped when the file is written.
    const QStringList linhas{"P1", "    São João", "", "        T2", "P2"};
    GravarArquivoTopologia(arquivo, linhas);
    // The file is written in Latin-1, with a newline after every line including the last.
    EXPECT_EQ(Ler(arquivo), QByteArray("P1\n    S\xE3o Jo\xE3o\n        T2\nP2\n"));
    EXPECT_EQ(LerArquivoTopologia(arquivo), (QStringList{"P1", "    São João", "        T2", "P2"}));
}

TEST(Topologia, ReadingAcceptsCrLfAndLongLines)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("dos.top");
    const QByteArray longa(300, 'x');
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file mixes CRLF line ends, a blank line, a 300-character line and a last line with no
    // line end.
    f.write("A\r\n    B\r\n\r\n" + longa + "\r\nC");
    f.close();
    EXPECT_EQ(LerArquivoTopologia(arquivo), (QStringList{"A", "    B", QString::fromLatin1(longa), "C"}));
    // A missing file raises EInOutError.
    EXPECT_THROW(LerArquivoTopologia(dir.filePath("falta.top")), EInOutError);
}

TEST(Topologia, TrailingCarriageReturnsAndBlanksAreStrippedAndTheFileRoundTrips)
{
    struct Caso {
        QByteArray arquivo;
        QStringList linhas;
    };
    // Trailing carriage returns, spaces and tabs are stripped from each line, and lines left empty
    // are dropped; leading indentation is kept. A file of only carriage returns reads as no lines.
    const Caso casos[] = {
        {"A\r\r\n    B\r\nC\r\r", {"A", "    B", "C"}},
        {"A\r\n\r\r\r\n    B\n\r\n", {"A", "    B"}},
        {"P1  \t\r\n        \r\n    T1 \r \r\nP2", {"P1", "    T1", "P2"}},
        {"\r\r\r\r", {}},
    };
    QTemporaryDir dir;
    for (const Caso& c : casos) {
        const QString arquivo = dir.filePath("lida.top");
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.arquivo);
        f.close();
        const QStringList lidas = LerArquivoTopologia(arquivo);
        EXPECT_EQ(lidas, c.linhas) << c.arquivo.toStdString();
        const QString copia = dir.filePath("copia.top");
        GravarArquivoTopologia(copia, lidas);
        // The copy holds the lines joined with newlines plus a final newline, or nothing at all
        // when there are no lines.
        EXPECT_EQ(Ler(copia), c.linhas.isEmpty() ? QByteArray() : c.linhas.join('\n').toLatin1() + '\n');
        EXPECT_EQ(LerArquivoTopologia(copia), lidas);
    }
}

TEST(Topologia, DialogButtonsAndOk)
{
    CDlgTopologia dlg;
    QStringList mensagens;
    // Messages are collected here instead of being shown, so the orphan refusal further down can
    // be counted.
    DefinirTratadorDeMensagens([&](const QString& m) { mensagens << m; });
    auto inserir = [&](const char* nome) {
        dlg.Nome()->setText(QString::fromUtf8(nome));
        dlg.InserirUsina();
    };
    inserir("B");
    inserir("A");
    inserir("C");
    // InserirUsina appends, so after B, A, C the list reads B, A, C and row 1 holds A.
    dlg.Lista()->setCurrentRow(1);  // A
    dlg.MoverParaCima();
    EXPECT_EQ(dlg.Linhas(), (QStringList{"A", "B", "C"}));
    dlg.Lista()->setCurrentRow(1);  // B
    // TornarAfluente indents the current line by four spaces.
    dlg.TornarAfluente();
    EXPECT_EQ(dlg.Linhas(), (QStringList{"A", "    B", "C"}));
    dlg.Lista()->setCurrentRow(2);
    dlg.MoverParaBaixo();  // last: stays
    EXPECT_EQ(dlg.Lista()->currentRow(), 2);

    QTemporaryDir dir;
    const QString arquivo = dir.filePath("t.top");
    // The file chooser is replaced so that saving and opening both use the temporary path; the
    // filter text is checked on each call.
    DefinirEscolhaDeArquivo([&](TipoDialogoArquivo, const QString& filtro) {
        EXPECT_EQ(filtro, QStringLiteral("Arquivo de Topologia do Wendra (*.top);;Todos os Arquivos (*)"));
        return arquivo;
    });
    dlg.SalvarTopologia();
    dlg.Lista()->clear();
    dlg.AbrirTopologia();
    EXPECT_EQ(dlg.Linhas(), (QStringList{"A", "    B", "C"}));

    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // accept builds Usinas from the lines: B hangs under C, and the top level reads C, A.
    EXPECT_EQ(Nomes(dlg.Usinas), (QStringList{"C", "A"}));
    EXPECT_TRUE(mensagens.isEmpty());

    CDlgTopologia orfao;
    orfao.Nome()->setText("    X");
    orfao.InserirUsina();
    // An orphan line makes accept fail to close the dialog and produces one message naming the
    // plant.
    orfao.accept();
    EXPECT_NE(orfao.result(), QDialog::Accepted);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].contains("\"X\""));
    // Both hooks are reset so that later tests get the default handlers back.
    DefinirTratadorDeMensagens({});
    DefinirEscolhaDeArquivo({});
}

TEST(Topologia, HostileListsRaiseOnlyOurErrors)
{
    // A fixed seed makes the 2000 random lists the same on every run. Their text is built from
    // spaces, a tab and letters including é.
    std::mt19937 rng(14);
    const QString alfabeto = QStringLiteral("    \tAb\u00e9");
    for (int n = 0; n < 2000; ++n) {
        QStringList linhas;
        const int quantas = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int k = 0; k < quantas; ++k)
            linhas << TextoAleatorio(rng, 24, alfabeto);
        SoExcecoesNossas(linhas.join('|'), [&] {
            CUsinaArray a;
            MontarArvore(linhas, a);
            // Whenever MontarArvore returns, every line has become exactly one plant.
            EXPECT_EQ(CUsina::ContarUsinas(a), linhas.size());
        });
    }
}

TEST(Topologia, CascadeDeeperThanAThousandLevelsIsRefused)
{
    QStringList linhas;
    // 5001 lines, from U5000 at 20000 spaces down to U0 at top level, each line a tributary of the
    // line after it.
    for (int k = 5000; k >= 0; --k)
        linhas << QString(4 * k, QLatin1Char(' ')) + QStringLiteral("U%1").arg(k);
    CUsinaArray a;
    EXPECT_THROW(MontarArvore(linhas, a), Exception);
    // A list more than 1000 levels deep is refused and the array is left empty.
    EXPECT_TRUE(a.empty());
    // mid(4000) keeps the lines for k = 1000 down to 0, which is 1001 lines, and that depth is
    // accepted.
    linhas = linhas.mid(5000 - 1000);  // levels 1000..0
    MontarArvore(linhas, a);
    EXPECT_EQ(CUsina::ContarUsinas(a), 1001);
}
