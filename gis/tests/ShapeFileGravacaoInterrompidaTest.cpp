// A shapefile set whose save is cut short: by a kill at any moment of the
// save, or in each state a save passes through. The next read gives the
// whole old set or the whole new one, never a mix, and leaves nothing but
// the four files of the set.
#include "ShapeFileAuxiliar.h"
#include "ShapeFileFilhoRastreado.h"

#include "merrowin/Excecoes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using namespace shapefile_teste;

namespace {

const std::string SO_O_CONJUNTO = "s.cor s.dbf s.shp s.shx";

// Saves `lista` in a child process that is killed just before its
// `alvo`-th file call (counted from 0); a save with fewer calls ends by
// itself.
TFimDoFilho GravarNoFilho(const TGISObjetoList& lista, const QString& arquivo, int alvo)
{
    return RastrearNoFilho([&] { Gravar(const_cast<TGISObjetoList&>(lista), arquivo); }, ChamadaDeArquivo, alvo);
}

}  // namespace

TEST(ShapeFileGravacaoInterrompida, KilledAtRandomMomentsTheSetReadsWholeAsOldOrNew)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("s.shp"));
    // 20,000 and 30,000 points.
    const auto a = Conjunto("A", 200, 100, 0x0000FF);
    const auto b = Conjunto("B", 300, 100, 0x00FF00);
    const std::vector<std::pair<std::string, const TGISObjetoList*>> sets{{"A", a.get()}, {"B", b.get()}};

    // How many file calls a whole save makes here.
    Gravar(*a, arquivo);
    const TFimDoFilho inteiro = GravarNoFilho(*b, arquivo, std::numeric_limits<int>::max());
    if (inteiro.semRastreio)
        GTEST_SKIP() << "this system does not let a process trace its child";
    ASSERT_FALSE(inteiro.morto);
    ASSERT_EQ(inteiro.status, 0) << "the save failed";
    ASSERT_GT(inteiro.chamadas, 4);
    ASSERT_EQ(LerComo(arquivo, sets), "B");

    // Each kill comes just before a file call chosen at random, or after the
    // last one: every state the folder passes through can be met.
    std::string atual = "B";
    QRandomGenerator gerador(20261214);
    int mortos = 0, viraramNovo = 0, ficaramVelho = 0;
    for (int i = 0; i < 200 && mortos < 50; ++i) {
        const TGISObjetoList& novo = atual == "A" ? *b : *a;
        const std::string nomeNovo = atual == "A" ? "B" : "A";
        const TFimDoFilho fim = GravarNoFilho(novo, arquivo, int(gerador.bounded(inteiro.chamadas + 1)));
        if (fim.morto)
            ++mortos;
        else
            ASSERT_EQ(fim.status, 0) << "the save failed";

        const std::string lido = LerComo(arquivo, sets);
        ASSERT_TRUE(lido == atual || lido == nomeNovo)
            << "killed before file call " << fim.chamadas << ": " << lido;
        ASSERT_EQ(Arquivos(dir.path()), SO_O_CONJUNTO) << "killed before file call " << fim.chamadas;
        (lido == nomeNovo ? viraramNovo : ficaramVelho)++;
        atual = lido;
    }
    EXPECT_GE(mortos, 50);
    EXPECT_GT(viraramNovo, 0);
    EXPECT_GT(ficaramVelho, 0);
}

TEST(ShapeFileGravacaoInterrompida, EveryStateOfAnInterruptedSaveIsFinishedOrUndone)
{
    QTemporaryDir fontes;
    ASSERT_TRUE(fontes.isValid());
    const auto velho = Conjunto("V", 5, 4, 0x0000FF);
    const auto novo = Conjunto("N", 7, 4, 0x00FF00);
    const auto outro = Conjunto("O", 3, 4, 0xFF0000);
    const std::vector<std::pair<std::string, const TGISObjetoList*>> sets{
        {"old", velho.get()}, {"new", novo.get()}, {"other", outro.get()}};
    Gravar(*velho, fontes.filePath(QStringLiteral("v.shp")));
    Gravar(*novo, fontes.filePath(QStringLiteral("n.shp")));
    auto bytes = [&](const char* set, const char* ext) {
        return LerBytes(fontes.filePath(QLatin1String(set) + QLatin1String(ext)));
    };

    // What lies in the folder when a save stops: for each file of the set,
    // what stands in its place and beside it, and whether the swap's mark
    // was made.
    struct TEstado {
        const char* descricao;
        int trocados;    // new files already renamed over the old ones
        int escritos;    // new files beside the set (after the swapped ones)
        bool metade;     // the last of them only half written
        bool marca;
        enum { SEM, MORTA, VAZIA } trava;  // no lock, a dead program's, one left empty
        const char* esperado;
    } estados[] = {
        {"the lock being made", 0, 0, false, false, TEstado::VAZIA, "old"},
        {"nothing written yet, only the lock", 0, 0, false, false, TEstado::MORTA, "old"},
        {"new files being written", 0, 3, true, false, TEstado::MORTA, "old"},
        {"new files complete, no mark yet", 0, 4, false, false, TEstado::MORTA, "old"},
        {"mark made, nothing swapped", 0, 4, false, true, TEstado::MORTA, "new"},
        {"mark made, two files swapped", 2, 2, false, true, TEstado::MORTA, "new"},
        {"mark made, every file swapped", 4, 0, false, true, TEstado::SEM, "new"},
    };
    const char* exts[] = {".shp", ".shx", ".dbf", ".cor"};
    // The mark as a save of the new set writes it: each new file's size and
    // digest.
    const auto marcaDoNovo = [&] {
        QByteArray m("troca 1\n");
        for (const char* x : exts) {
            const QByteArray b = bytes("n", x);
            m += QByteArray(x) + ' ' + QByteArray::number(b.size()) + ' ' +
                 QCryptographicHash::hash(b, QCryptographicHash::Blake2b_256).toHex() + '\n';
        }
        return m;
    };

    for (const TEstado& e : estados)
        for (const bool gravarDepois : {false, true}) {
            SCOPED_TRACE(std::string(e.descricao) + (gravarDepois ? ", then a save" : ", then a read"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString base = dir.filePath(QStringLiteral("s"));
            for (int k = 0; k < 4; ++k) {
                GravarBytes(base + QLatin1String(exts[k]), bytes(k < e.trocados ? "n" : "v", exts[k]));
                if (k >= e.trocados && k < e.trocados + e.escritos) {
                    QByteArray b = bytes("n", exts[k]);
                    if (e.metade && k == e.trocados + e.escritos - 1)
                        b.truncate(b.size() / 2);
                    GravarBytes(base + QLatin1String(exts[k]) + QLatin1String(".novo"), b);
                }
            }
            if (e.marca)
                GravarBytes(base + QLatin1String(".shp.troca"), marcaDoNovo());
            if (e.trava == TEstado::VAZIA)
                GravarBytes(base + QLatin1String(".shp.trava"), QByteArray());
            if (e.trava == TEstado::MORTA) {
                const pid_t filho = fork();
                ASSERT_GE(filho, 0);
                if (filho == 0) {
                    QLockFile trava(base + QLatin1String(".shp.trava"));
                    _exit(trava.tryLock(0) ? 0 : 1);
                }
                int estado = 0;
                ASSERT_EQ(waitpid(filho, &estado, 0), filho);
                ASSERT_EQ(WEXITSTATUS(estado), 0);
                ASSERT_TRUE(QFile::exists(base + QLatin1String(".shp.trava")));
            }

            if (gravarDepois) {
                Gravar(*outro, base + QLatin1String(".shp"));
                EXPECT_EQ(LerComo(base + QLatin1String(".shp"), sets), "other");
            } else {
                EXPECT_EQ(LerComo(base + QLatin1String(".shp"), sets), e.esperado);
            }
            EXPECT_EQ(Arquivos(dir.path()), SO_O_CONJUNTO);
        }

    // While another program holds the lock, a read takes the set that
    // counts from where its files stand and changes nothing; the next read
    // after that program ends finishes the swap.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("s"));
    for (int k = 0; k < 4; ++k) {
        GravarBytes(base + QLatin1String(exts[k]), bytes(k < 2 ? "n" : "v", exts[k]));
        if (k >= 2)
            GravarBytes(base + QLatin1String(exts[k]) + QLatin1String(".novo"), bytes("n", exts[k]));
    }
    GravarBytes(base + QLatin1String(".shp.troca"), marcaDoNovo());
    TTravaDeOutroProcesso dono(base + QLatin1String(".shp.trava"));
    ASSERT_TRUE(dono.Travada());
    const std::string antes = Arquivos(dir.path());
    EXPECT_EQ(LerComo(base + QLatin1String(".shp"), sets), "new");
    EXPECT_EQ(Arquivos(dir.path()), antes);
    dono.Soltar();
    EXPECT_EQ(LerComo(base + QLatin1String(".shp"), sets), "new");
    EXPECT_EQ(Arquivos(dir.path()), SO_O_CONJUNTO);
}
