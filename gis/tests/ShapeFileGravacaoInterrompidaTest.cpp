// A shapefile set whose save is cut short: by a kill at any moment of the
// save, or in each state a save passes through. The next read gives the
// whole old set or the whole new one, never a mix, and leaves nothing but
// the four files of the set.
#include "ShapeFileAuxiliar.h"

#include "merrowin/Excecoes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace shapefile_teste;

namespace {

// A set of `n` points whose names and pens tell it apart from the others.
std::unique_ptr<TGISObjetoList> Conjunto(const char* nome, int n, TColor cor)
{
    auto lista = std::make_unique<TGISObjetoList>();
    for (int i = 0; i < n; ++i) {
        TGISPonto* p = NovoPonto(-50000 - i % 997, -160000 - i / 997);
        p->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("%1%2").arg(QLatin1String(nome)).arg(i));
        p->Pen.Cor = cor;
        lista->Add(p);
    }
    lista->CalcularLimites();
    return lista;
}

// Which of the sets the file set reads as: its name when it reads whole
// and matches one of them, else a description of what came back.
std::string LerComo(const QString& arquivo, const std::vector<std::pair<std::string, const TGISObjetoList*>>& sets)
{
    TGISObjetoList lido;
    try {
        Ler(lido, arquivo);
    } catch (const Exception& e) {
        return "read failed: " + e.Mensagem().toStdString();
    }
    for (const auto& [nome, s] : sets) {
        if (lido.Count() != s->Count())
            continue;
        bool igual = true;
        for (int i : {0, s->Count() / 2, s->Count() - 1})
            igual = igual && lido[i]->Posicao() == (*s)[i]->Posicao() &&
                    lido[i]->Informacoes.Lista() == (*s)[i]->Informacoes.Lista() && lido[i]->Pen == (*s)[i]->Pen;
        if (igual)
            return nome;
    }
    return "a set of " + std::to_string(lido.Count()) + " objects that is neither";
}

// The folder's files, by name.
std::string Arquivos(const QString& pasta)
{
    const QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return nomes.join(QLatin1Char(' ')).toStdString();
}

const std::string SO_O_CONJUNTO = "s.cor s.dbf s.shp s.shx";

}  // namespace

TEST(ShapeFileGravacaoInterrompida, KilledAtRandomMomentsTheSetReadsWholeAsOldOrNew)
{
    // A killed process leaves what it wrote in the system's cache whatever
    // the device: a folder in memory, where there is one, spares the test
    // the waits for the disk.
    const QString memoria = QStringLiteral("/dev/shm");
    const bool emMemoria = QFileInfo(memoria).isDir() && QFileInfo(memoria).isWritable();
    QTemporaryDir dir(emMemoria ? memoria + QStringLiteral("/telvarn-XXXXXX") : QString());
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("s.shp"));
    const auto a = Conjunto("A", 20000, 0x0000FF);
    const auto b = Conjunto("B", 30000, 0x00FF00);
    const std::vector<std::pair<std::string, const TGISObjetoList*>> sets{{"A", a.get()}, {"B", b.get()}};

    // How long a whole save takes here.
    QTemporaryDir medida(emMemoria ? memoria + QStringLiteral("/telvarn-XXXXXX") : QString());
    ASSERT_TRUE(medida.isValid());
    qint64 duracao = 1;
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer t;
        t.start();
        Gravar(*b, medida.filePath(QStringLiteral("m.shp")));
        duracao = std::max(duracao, t.nsecsElapsed() / 1000);
    }

    Gravar(*a, arquivo);
    std::string atual = "A";
    QRandomGenerator gerador(20261214);
    int mortos = 0, viraramNovo = 0, ficaramVelho = 0;
    qint64 limite = duracao * 11 / 10;
    for (int i = 0; i < 300 && (mortos < 50 || viraramNovo == 0 || ficaramVelho == 0); ++i) {
        const TGISObjetoList& novo = atual == "A" ? *b : *a;
        const std::string nomeNovo = atual == "A" ? "B" : "A";
        const pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            try {
                Gravar(const_cast<TGISObjetoList&>(novo), arquivo);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        usleep(useconds_t(gerador.bounded(limite + 1)));
        kill(filho, SIGKILL);
        int estado = 0;
        ASSERT_EQ(waitpid(filho, &estado, 0), filho);
        if (WIFSIGNALED(estado))
            ++mortos;
        else
            ASSERT_EQ(WEXITSTATUS(estado), 0) << "the save failed";

        const std::string lido = LerComo(arquivo, sets);
        ASSERT_TRUE(lido == atual || lido == nomeNovo) << "after kill " << i << ": " << lido;
        ASSERT_EQ(Arquivos(dir.path()), SO_O_CONJUNTO) << "after kill " << i;
        if (lido == nomeNovo)
            ++viraramNovo;
        else
            ++ficaramVelho;
        atual = lido;
        // Kills that always come too early (a busy machine) move later.
        if (i % 10 == 9 && viraramNovo == 0)
            limite = limite * 3 / 2;
    }
    EXPECT_GE(mortos, 50);
    EXPECT_GT(viraramNovo, 0);
    EXPECT_GT(ficaramVelho, 0);
}

TEST(ShapeFileGravacaoInterrompida, EveryStateOfAnInterruptedSaveIsFinishedOrUndone)
{
    QTemporaryDir fontes;
    ASSERT_TRUE(fontes.isValid());
    const auto velho = Conjunto("V", 50, 0x0000FF);
    const auto novo = Conjunto("N", 70, 0x00FF00);
    const auto outro = Conjunto("O", 30, 0xFF0000);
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
                GravarBytes(base + QLatin1String(".shp.troca"), QByteArray());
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
    GravarBytes(base + QLatin1String(".shp.troca"), QByteArray());
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    const pid_t dono = fork();
    ASSERT_GE(dono, 0);
    if (dono == 0) {
        QLockFile trava(base + QLatin1String(".shp.trava"));
        const char ok = trava.tryLock(0) ? '1' : '0';
        (void)!write(canal[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(canal[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    const std::string antes = Arquivos(dir.path());
    EXPECT_EQ(LerComo(base + QLatin1String(".shp"), sets), "new");
    EXPECT_EQ(Arquivos(dir.path()), antes);
    kill(dono, SIGKILL);
    waitpid(dono, nullptr, 0);
    close(canal[0]);
    close(canal[1]);
    EXPECT_EQ(LerComo(base + QLatin1String(".shp"), sets), "new");
    EXPECT_EQ(Arquivos(dir.path()), SO_O_CONJUNTO);
}
