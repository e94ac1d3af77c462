// What a read or a save of a shapefile set does with what it finds beside
// the set: only a swap our own save left is finished; links, devices, pipes,
// folders and stray files are left where they are, and a set file that is
// not a plain file is refused before anything is read from it. The set's
// lock: who holds it is named; a save never goes past a live holder.
#include "ShapeFileAuxiliar.h"
#include "ShapeFileFilhoRastreado.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace shapefile_teste;

namespace {

using TConjuntos = std::vector<std::pair<std::string, const TGISObjetoList*>>;

const char* const EXTENSOES[] = {".shp", ".shx", ".dbf", ".cor"};

// Every entry of the folder (files, links, folders, pipes) with its kind.
std::string Entradas(const QString& pasta)
{
    std::string r;
    const QStringList nomes =
        QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& n : nomes) {
        struct stat info {};
        if (::lstat(QFile::encodeName(QDir(pasta).filePath(n)).constData(), &info) != 0)
            continue;
        const char* tipo = S_ISLNK(info.st_mode)    ? "@"
                           : S_ISDIR(info.st_mode)  ? "/"
                           : S_ISFIFO(info.st_mode) ? "|"
                                                    : "";
        r += (r.empty() ? "" : " ") + n.toStdString() + tipo;
    }
    return r;
}

// The bytes of the four files of the set of `base`.
std::vector<QByteArray> BytesDoConjunto(const QString& base)
{
    std::vector<QByteArray> r;
    for (const char* e : EXTENSOES)
        r.push_back(LerBytes(base + QLatin1String(e)));
    return r;
}

// What the program writes to its log while it lives.
class TLog {
public:
    TLog() : m_anterior(qInstallMessageHandler(&TLog::Receber)) { Textos().clear(); }
    ~TLog() { qInstallMessageHandler(m_anterior); }
    static QString Texto() { return Textos().join(QLatin1Char('\n')); }

private:
    static QStringList& Textos()
    {
        static QStringList t;
        return t;
    }
    static void Receber(QtMsgType, const QMessageLogContext&, const QString& m) { Textos().append(m); }
    QtMessageHandler m_anterior;
};

// The message of the exception `acao` throws (empty: none).
template <class F>
QString Erro(F acao)
{
    try {
        acao();
    } catch (const Exception& e) {
        return e.Mensagem();
    }
    return QString();
}

// Reads the set in a child process that may use 1 GiB of memory, 30 s of
// processor time and 20 s in all; what came back, or how the child ended.
std::string LerNoFilho(const QString& arquivo, const TConjuntos& conjuntos)
{
    return NoFilhoLimitado([&] { return LerComo(arquivo, conjuntos); }, rlim_t(1) << 30, 20);
}

class ShapeFileTroca : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_fora.isValid());
        m_base = m_dir.filePath(QStringLiteral("s"));
        Gravar(*m_usuario, Shp());
        // Another set, whose files are planted beside the user's.
        Gravar(*m_plantado, m_fora.filePath(QStringLiteral("p.shp")));
    }
    QString Shp() const { return m_base + QLatin1String(".shp"); }
    QString Plantado(const char* ext) const { return m_fora.filePath(QStringLiteral("p") + QLatin1String(ext)); }
    void Plantar(const char* ext, const char* sufixo)
    {
        GravarBytes(m_base + QLatin1String(ext) + QLatin1String(sufixo), LerBytes(Plantado(ext)));
    }
    void Ligar(const QString& alvo, const QString& link)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(link).constData()), 0);
    }

    QTemporaryDir m_dir, m_fora;
    QString m_base;
    std::unique_ptr<TGISObjetoList> m_usuario = Conjunto("U", 60, 5, 0x0000FF);
    std::unique_ptr<TGISObjetoList> m_plantado = Conjunto("P", 7, 3, 0x00FF00);
    TConjuntos m_conjuntos{{"user's", m_usuario.get()}, {"planted", m_plantado.get()}};
};

}  // namespace

TEST_F(ShapeFileTroca, ThingsBesideTheSetThatNoSaveOfOursLeftAreLeftWhereTheyAre)
{
    struct TCaso {
        const char* descricao;
        std::function<void()> plantar;
        const char* naoTocar;  // what must still stand beside the set, named in the log
    };
    const auto marcaVazia = [&] { GravarBytes(m_base + QLatin1String(".shp.troca"), QByteArray()); };
    const std::vector<TCaso> casos{
        {"an empty mark and a planted .dbf.novo",
         [&] {
             marcaVazia();
             Plantar(".dbf", ".novo");
         },
         "s.dbf.novo"},
        {"an empty mark and a planted .dbf.novo and .cor.novo with another set's count",
         [&] {
             marcaVazia();
             Plantar(".dbf", ".novo");
             Plantar(".cor", ".novo");
         },
         "s.dbf.novo"},
        {"an empty mark and a planted .cor.novo only",
         [&] {
             marcaVazia();
             Plantar(".cor", ".novo");
         },
         "s.cor.novo"},
        {"an empty mark and a planted .dbf.novo and .cor.novo with the user's count",
         [&] {
             marcaVazia();
             const auto mesmaContagem = Conjunto("Q", 60, 5, 0x00FF00);
             Gravar(*mesmaContagem, m_fora.filePath(QStringLiteral("q.shp")));
             for (const char* e : {".dbf", ".cor"})
                 GravarBytes(m_base + QLatin1String(e) + QLatin1String(".novo"),
                             LerBytes(m_fora.filePath(QStringLiteral("q") + QLatin1String(e))));
         },
         "s.shp.troca"},
        {"a .shp.novo that is a link out of the folder, with an empty mark and the other new files",
         [&] {
             marcaVazia();
             Ligar(Plantado(".shp"), m_base + QLatin1String(".shp.novo"));
             for (const char* e : {".shx", ".dbf", ".cor"})
                 Plantar(e, ".novo");
         },
         "s.shp.novo"},
        {"a .shp.novo that is a link out of the folder, no mark",
         [&] { Ligar(Plantado(".shp"), m_base + QLatin1String(".shp.novo")); }, "s.shp.novo"},
        {"a mark that is a folder, with a planted set of new files",
         [&] {
             ASSERT_TRUE(QDir().mkdir(m_base + QLatin1String(".shp.troca")));
             for (const char* e : EXTENSOES)
                 Plantar(e, ".novo");
         },
         "s.shp.troca"},
        {"a mark that is a link to an empty file",
         [&] {
             GravarBytes(m_fora.filePath(QStringLiteral("vazio")), QByteArray());
             Ligar(m_fora.filePath(QStringLiteral("vazio")), m_base + QLatin1String(".shp.troca"));
             for (const char* e : EXTENSOES)
                 Plantar(e, ".novo");
         },
         "s.shp.troca"},
        {"a .shx.novo linked to /dev/zero, with an empty mark",
         [&] {
             marcaVazia();
             Ligar(QStringLiteral("/dev/zero"), m_base + QLatin1String(".shx.novo"));
             for (const char* e : {".dbf", ".cor"})
                 Plantar(e, ".novo");
         },
         "s.shx.novo"},
        {"a .shx.novo linked to /dev/zero, no mark",
         [&] { Ligar(QStringLiteral("/dev/zero"), m_base + QLatin1String(".shx.novo")); }, "s.shx.novo"},
        {"a mark in the form a save writes, whose digests are not those of the new files beside the set",
         [&] {
             QByteArray marca("troca 1\n");
             for (const char* e : EXTENSOES) {
                 Plantar(e, ".novo");
                 marca += QByteArray(e) + ' ' + QByteArray::number(LerBytes(Plantado(e)).size()) + ' ' +
                          QByteArray(64, 'a') + '\n';
             }
             GravarBytes(m_base + QLatin1String(".shp.troca"), marca);
         },
         "s.shp.troca"},
        {"a mark that is not empty and says nothing we wrote",
         [&] {
             GravarBytes(m_base + QLatin1String(".shp.troca"), QByteArray("troca\n"));
             for (const char* e : EXTENSOES)
                 Plantar(e, ".novo");
         },
         "s.shp.troca"},
    };
    const std::vector<QByteArray> originais = BytesDoConjunto(m_base);
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        caso.plantar();
        const std::string antes = Entradas(m_dir.path());
        TLog log;
        for (int leitura = 0; leitura < 2; ++leitura) {
            EXPECT_EQ(LerNoFilho(Shp(), m_conjuntos), "user's");
            EXPECT_EQ(LerComo(Shp(), m_conjuntos), "user's");
        }
        EXPECT_EQ(BytesDoConjunto(m_base), originais);
        EXPECT_EQ(Entradas(m_dir.path()), antes);
        EXPECT_TRUE(TLog::Texto().contains(QLatin1String(caso.naoTocar))) << TLog::Texto().toStdString();
        // Clean up for the next case.
        for (const QString& n : QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (n.contains(QLatin1String(".novo")) || n.contains(QLatin1String(".troca"))) {
                const QString c = m_dir.filePath(n);
                if (!QFile::remove(c))
                    QDir().rmdir(c);
            }
        ASSERT_EQ(Arquivos(m_dir.path()), "s.cor s.dbf s.shp s.shx");
    }
}

TEST_F(ShapeFileTroca, ASaveDoesNotGoPastWhatItCannotSwapThrough)
{
    // A mark the save cannot replace: the save names it and changes nothing;
    // once it is gone the save goes through.
    ASSERT_TRUE(QDir().mkdir(m_base + QLatin1String(".shp.troca")));
    const std::vector<QByteArray> originais = BytesDoConjunto(m_base);
    const QString erro = Erro([&] { Gravar(*m_plantado, Shp()); });
    EXPECT_TRUE(erro.contains(m_base + QLatin1String(".shp.troca"))) << erro.toStdString();
    EXPECT_EQ(BytesDoConjunto(m_base), originais);
    EXPECT_EQ(Entradas(m_dir.path()), "s.cor s.dbf s.shp s.shp.troca/ s.shx");
    ASSERT_TRUE(QDir().rmdir(m_base + QLatin1String(".shp.troca")));
    Gravar(*m_plantado, Shp());
    EXPECT_EQ(LerComo(Shp(), m_conjuntos), "planted");
    EXPECT_EQ(Entradas(m_dir.path()), "s.cor s.dbf s.shp s.shx");
}

TEST_F(ShapeFileTroca, ASetFileThatIsNotAPlainFileIsRefusedNamingIt)
{
    const std::vector<QByteArray> originais = BytesDoConjunto(m_base);
    struct TCaso {
        const char* ext;
        const char* oque;  // "fifo", "zero" (a link to /dev/zero), "pasta"
    };
    for (const TCaso& caso : {TCaso{".shp", "fifo"}, TCaso{".shx", "fifo"}, TCaso{".dbf", "fifo"},
                              TCaso{".cor", "fifo"}, TCaso{".prj", "fifo"}, TCaso{".shp", "zero"},
                              TCaso{".shx", "zero"}, TCaso{".dbf", "zero"}, TCaso{".cor", "zero"},
                              TCaso{".prj", "zero"}, TCaso{".dbf", "pasta"}}) {
        SCOPED_TRACE(std::string(caso.ext) + " as " + caso.oque);
        const QString nome = m_base + QLatin1String(caso.ext);
        QFile::remove(nome);
        const QByteArray n = QFile::encodeName(nome);
        if (std::strcmp(caso.oque, "fifo") == 0)
            ASSERT_EQ(::mkfifo(n.constData(), 0600), 0);
        else if (std::strcmp(caso.oque, "zero") == 0)
            Ligar(QStringLiteral("/dev/zero"), nome);
        else
            ASSERT_TRUE(QDir().mkdir(nome));
        const std::string r = LerNoFilho(Shp(), m_conjuntos);
        EXPECT_EQ(r.rfind("read failed: ", 0), 0u) << r;
        EXPECT_NE(r.find(nome.toStdString()), std::string::npos) << r;
        if (!QFile::remove(nome))
            QDir().rmdir(nome);
        for (size_t k = 0; k < originais.size(); ++k)
            if (!std::strcmp(caso.ext, EXTENSOES[k]))
                GravarBytes(nome, originais[k]);
        ASSERT_EQ(LerComo(Shp(), m_conjuntos), "user's");
    }
    // A set file that is a link to a plain file reads through the link.
    const QString longe = m_fora.filePath(QStringLiteral("longe.dbf"));
    ASSERT_TRUE(QFile::rename(m_base + QLatin1String(".dbf"), longe));
    Ligar(longe, m_base + QLatin1String(".dbf"));
    EXPECT_EQ(LerComo(Shp(), m_conjuntos), "user's");
}

TEST_F(ShapeFileTroca, ALockOfAnotherMachineNamesItsHolderAndDelaysNoRead)
{
    const QString trava = m_base + QLatin1String(".shp.trava");
    GravarBytes(trava, QByteArray("4242\nprograma-alheio\nmaquina-alheia\n0123456789abcdef0123456789abcdef\n"));
    const std::vector<QByteArray> originais = BytesDoConjunto(m_base);
    const QString erro = Erro([&] { Gravar(*m_plantado, Shp()); });
    for (const QString& parte : {trava, QStringLiteral("maquina-alheia"), QStringLiteral("programa-alheio"),
                                 QStringLiteral("4242")})
        EXPECT_TRUE(erro.contains(parte)) << erro.toStdString();
    EXPECT_EQ(BytesDoConjunto(m_base), originais);
    EXPECT_EQ(LerComo(Shp(), m_conjuntos), "user's");

    // A read waits for nobody: counted in the calls by which it could wait.
    const TFimDoFilho leitura = RastrearNoFilho([&] { Ler(*std::make_unique<TGISObjetoList>(), Shp()); },
                                               ChamadaDeEspera, std::numeric_limits<int>::max());
    if (leitura.semRastreio)
        GTEST_SKIP() << "this system does not let a process trace its child";
    EXPECT_EQ(leitura.status, 0);
    EXPECT_EQ(leitura.chamadas, 0);
    EXPECT_TRUE(QFile::exists(trava));
}

TEST_F(ShapeFileTroca, AReadBetweenTheRenamesOfAnotherProgramsSwapOpensTheWholeNewSet)
{
    // Another program's save stands with its mark made and its new files
    // beside the set; a lock of another machine keeps the read from
    // finishing the swap.
    QByteArray marca("troca 1\n");
    for (const char* e : EXTENSOES) {
        const QByteArray b = LerBytes(Plantado(e));
        Plantar(e, ".novo");
        marca += QByteArray(e) + ' ' + QByteArray::number(b.size()) + ' ' +
                 QCryptographicHash::hash(b, QCryptographicHash::Blake2b_256).toHex() + '\n';
    }
    GravarBytes(m_base + QLatin1String(".shp.troca"), marca);
    GravarBytes(m_base + QLatin1String(".shp.trava"),
                QByteArray("4242\nprograma-alheio\nmaquina-alheia\n0123456789abcdef0123456789abcdef\n"));

    // Just as the read checks the new .shp against the mark, that program
    // swaps in the .shp and the .shx.
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    const TFimDoFilho leitura = PararAoAbrir(
        [&] {
            const std::string r = LerComo(Shp(), m_conjuntos);
            (void)!write(canal[1], r.data(), r.size());
        },
        "s.shp.novo",
        [&] {
            for (const char* e : {".shp", ".shx"})
                ASSERT_EQ(::rename(QFile::encodeName(m_base + QLatin1String(e) + QLatin1String(".novo")).constData(),
                                   QFile::encodeName(m_base + QLatin1String(e)).constData()),
                          0);
        },
        ChamadaDeEspera);
    close(canal[1]);
    const std::string lido = LerAteOFim(canal[0]);
    if (leitura.semRastreio)
        GTEST_SKIP() << "this system does not let a process trace its child";
    ASSERT_TRUE(leitura.parou);
    EXPECT_EQ(leitura.status, 0);
    EXPECT_EQ(lido, "planted");
    // It read again after a pause, not at once.
    EXPECT_GT(leitura.chamadas, 0);
}

TEST_F(ShapeFileTroca, ASaveNeverGoesPastALiveHolderOfTheLock)
{
    const QString trava = m_base + QLatin1String(".shp.trava");
    TTravaDeOutroProcesso dono(trava);
    ASSERT_TRUE(dono.Travada());
    const std::vector<QByteArray> originais = BytesDoConjunto(m_base);
    const QString erro = Erro([&] { Gravar(*m_plantado, Shp()); });
    EXPECT_TRUE(erro.contains(trava)) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QString::number(dono.Processo()))) << erro.toStdString();
    EXPECT_EQ(BytesDoConjunto(m_base), originais);
    // A read waits for the holder a moment, then reads the set as it stands.
    const TFimDoFilho leitura = RastrearNoFilho([&] { Ler(*std::make_unique<TGISObjetoList>(), Shp()); },
                                               ChamadaDeEspera, std::numeric_limits<int>::max());
    if (!leitura.semRastreio) {
        EXPECT_GT(leitura.chamadas, 0);
    }
    EXPECT_EQ(LerComo(Shp(), m_conjuntos), "user's");
    dono.Soltar();
    // Its holder gone, the lock is taken over.
    Gravar(*m_plantado, Shp());
    EXPECT_EQ(LerComo(Shp(), m_conjuntos), "planted");
}

TEST_F(ShapeFileTroca, ASaveOverAReadOnlySetFileIsRefusedNamingIt)
{
    for (const char* ext : EXTENSOES) {
        SCOPED_TRACE(ext);
        const QString nome = m_base + QLatin1String(ext);
        const std::vector<QByteArray> originais = BytesDoConjunto(m_base);
        ASSERT_EQ(::chmod(QFile::encodeName(nome).constData(), 0444), 0);
        const QString erro = Erro([&] { Gravar(*m_plantado, Shp()); });
        EXPECT_TRUE(erro.contains(nome)) << erro.toStdString();
        EXPECT_EQ(BytesDoConjunto(m_base), originais);
        EXPECT_EQ(Arquivos(m_dir.path()), "s.cor s.dbf s.shp s.shx");
        ASSERT_EQ(::chmod(QFile::encodeName(nome).constData(), 0644), 0);
    }
    Gravar(*m_plantado, Shp());
    EXPECT_EQ(LerComo(Shp(), m_conjuntos), "planted");
}

TEST(ShapeFileTrocaDisco, ASaveOnAFullDiskKeepsTheOldSetAndSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray ponto = QFile::encodeName(dir.path());
    if (::mount("tmpfs", ponto.constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct TDesmontar {
        QByteArray p;
        ~TDesmontar() { ::umount2(p.constData(), MNT_DETACH); }
    } desmontar{ponto};
    const QString shp = dir.filePath(QStringLiteral("s.shp"));
    const auto pequeno = Conjunto("A", 20, 5, 0x0000FF);
    const auto grande = Conjunto("B", 400, 50, 0x00FF00);  // about 350 kB
    Gravar(*pequeno, shp);
    const QString erro = Erro([&] { Gravar(*grande, shp); });
    EXPECT_TRUE(erro.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QLatin1String("Unknown error"))) << erro.toStdString();
    EXPECT_EQ(LerComo(shp, {{"old", pequeno.get()}, {"new", grande.get()}}), "old");
    EXPECT_EQ(Arquivos(dir.path()), "s.cor s.dbf s.shp s.shx");
}

TEST(ShapeFileTrocaConcorrente, AReadWhileAnotherProgramSavesGetsTheWholeOldOrNewSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shp = dir.filePath(QStringLiteral("s.shp"));
    const auto a = Conjunto("A", 300, 5, 0x0000FF);
    const auto b = Conjunto("B", 200, 5, 0x00FF00);
    Gravar(*a, shp);
    const pid_t gravador = fork();
    ASSERT_GE(gravador, 0);
    if (gravador == 0) {
        for (int i = 0;; ++i) {
            try {
                Gravar(i % 2 ? *a : *b, shp);
            } catch (...) {
                _exit(2);
            }
            usleep(50000);  // a moment in which a read can take the lock
        }
    }
    // Each read takes long enough for saves to swap the set under it.
    const TTratadorDeShapeFile::TAoValidar validar = TTratadorDeShapeFile::ObterValidar();
    TTratadorDeShapeFile::AtribuirValidar([](TGISTratadorDeArquivo*, TGISObjeto*) {
        usleep(1000);
        return true;
    });
    std::map<std::string, int> lidos;
    for (int i = 0; i < 15; ++i)
        ++lidos[LerComo(shp, {{"A", a.get()}, {"B", b.get()}})];
    TTratadorDeShapeFile::AtribuirValidar(validar);
    kill(gravador, SIGKILL);
    int estado = 0;
    waitpid(gravador, &estado, 0);
    EXPECT_TRUE(WIFSIGNALED(estado)) << "the saving program stopped by itself";
    std::string fora;
    for (const auto& [r, n] : lidos)
        if (r != "A" && r != "B")
            fora += r + " (" + std::to_string(n) + " times); ";
    EXPECT_EQ(fora, "");
}

TEST(ShapeFileTrocaJanela, AnIndexListedBackwardsReadsALargeRecordPastTheFirstWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // About 300 kB of small lines, then one of 3,000 points (48 kB) and a
    // small one: read backwards, the large line is the first to need a
    // window of its own.
    TGISObjetoList lista;
    for (int i = 0; i < 1200; ++i) {
        auto* parte = new TGISPosicaoList;
        const int n = i == 1198 ? 3000 : 12;
        for (int j = 0; j < n; ++j)
            parte->Add(GISPosicao(-50000 - i, -160000 - j));
        auto* l = new TGISLinha;
        l->Partes.Add(parte);
        l->CalcularLimites();
        lista.Add(l);
    }
    lista.CalcularLimites();
    const QString base = dir.filePath(QStringLiteral("invertido"));
    Gravar(lista, base + QLatin1String(".shp"));
    QByteArray shx = LerBytes(base + QLatin1String(".shx"));
    ASSERT_GT(2 * int64_t(BE(shx, 100 + 8 * 1198)), 256 * 1024);
    const int n = lista.Count();
    const QByteArray original = shx;
    for (int i = 0; i < n; ++i)
        shx.replace(100 + 8 * i, 8, original.mid(100 + 8 * (n - 1 - i), 8));
    GravarBytes(base + QLatin1String(".shx"), shx);
    QFile::remove(base + QLatin1String(".dbf"));
    QFile::remove(base + QLatin1String(".cor"));
    TGISObjetoList lido;
    Ler(lido, base + QLatin1String(".shp"));
    ASSERT_EQ(lido.Count(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(Vertices(*static_cast<const TGISLinha*>(lido[n - 1 - i])),
                  Vertices(*static_cast<const TGISLinha*>(lista[i])))
            << i;

    // The stream itself: going back from the end of the file to the large
    // record, the whole record is at hand at once.
    const QByteArray bytes = LerBytes(base + QLatin1String(".shp"));
    const int64_t inicio = 2 * int64_t(BE(original, 100 + 8 * 1198));
    const int64_t tamanho = 8 + 2 * int64_t(BE(original, 100 + 8 * 1198 + 4));
    ASSERT_GT(tamanho, 16 * 1024);
    TFluxoLeitura f(base + QLatin1String(".shp"));
    f.Ir(f.Tamanho() - 4);
    f.LerInt32BE();
    f.Ir(inicio);
    const char* registro = f.LerBytes(tamanho);
    EXPECT_EQ(QByteArray(registro, qsizetype(tamanho)), bytes.mid(inicio, tamanho));
}

namespace {

// The BLAKE2b-256 digest of 8 GiB of zero bytes (what a sparse file of that
// size holds), worked out once: the tests do not spend the time.
const QByteArray RESUMO_8_GIB_DE_ZEROS =
    QByteArrayLiteral("8b9be9e2a79a17d28432138791415b25fe65e6230ff861ef02ef1fb12e8c54f0");

QByteArray ResumoHex(const QByteArray& b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Blake2b_256).toHex();
}

}  // namespace

TEST_F(ShapeFileTroca, ANewFileLargerThanItsFormatCanHoldIsForeignBeforeAnyByteIsHashed)
{
    constexpr int64_t GIB8 = int64_t(8) << 30;
    constexpr int64_t MAXIMO_SHP = 2 * int64_t(std::numeric_limits<int32_t>::max());
    constexpr int64_t LINHA_COR = 1 << 16;
    struct TCaso {
        const char* descricao;
        int qual;                 // the new file that differs from the planted set's
        int64_t esparso;          // > 0: a sparse file of that many bytes
        int64_t cor;              // > 0: the planted .cor padded to that many bytes
        bool dbfMaisUm;           // the planted .dbf and one byte more
        bool indiceErrado;        // the .shx listed with a wrong digest
        const char* lido;
        bool grandeDemais;        // the log names the file as too large
    };
    const int64_t linhas = m_plantado->Count();
    const std::vector<TCaso> casos{
        {"an 8 GiB .shp.novo", 0, GIB8, 0, false, false, "user's", true},
        {"an 8 GiB .shx.novo", 1, GIB8, 0, false, false, "user's", true},
        {"an 8 GiB .dbf.novo", 2, GIB8, 0, false, false, "user's", true},
        {"an 8 GiB .cor.novo", 3, GIB8, 0, false, false, "user's", true},
        {"a .shp.novo of the most bytes its length field gives", 0, MAXIMO_SHP, 0, false, true, "user's", false},
        {"a .shp.novo two bytes past them", 0, MAXIMO_SHP + 2, 0, false, true, "user's", true},
        {"a .dbf.novo one byte past its header's records", 2, 0, 0, true, false, "user's", true},
        {"a .cor.novo of the longest lines", 3, 0, linhas * LINHA_COR, false, false, "planted", false},
        {"a .cor.novo one byte past them", 3, 0, linhas * LINHA_COR + 1, false, false, "user's", true},
    };
    const std::vector<QByteArray> originais = BytesDoConjunto(m_base);
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        QByteArray marca("troca 1\n");
        for (int i = 0; i < 4; ++i) {
            const QString novo = m_base + QLatin1String(EXTENSOES[i]) + QLatin1String(".novo");
            QByteArray b = LerBytes(Plantado(EXTENSOES[i]));
            if (i == caso.qual && caso.dbfMaisUm)
                b += ' ';
            if (i == caso.qual && caso.cor > 0) {
                b.chop(2);  // the last line's CR LF
                b += QByteArray(qsizetype(caso.cor - b.size() - 2), ' ') + "\r\n";
            }
            GravarBytes(novo, i == caso.qual && caso.esparso > 0 ? QByteArray() : b);
            int64_t tamanho = b.size();
            QByteArray resumo = ResumoHex(b);
            if (i == caso.qual && caso.esparso > 0) {
                ASSERT_EQ(::truncate(QFile::encodeName(novo).constData(), off_t(caso.esparso)), 0);
                tamanho = caso.esparso;
                resumo = RESUMO_8_GIB_DE_ZEROS;
            }
            if (i == 1 && caso.indiceErrado)
                resumo = QByteArray(64, 'a');
            marca += QByteArray(EXTENSOES[i]) + ' ' + QByteArray::number(tamanho) + ' ' + resumo + '\n';
        }
        GravarBytes(m_base + QLatin1String(".shp.troca"), marca);
        const QString grande = m_base + QLatin1String(EXTENSOES[caso.qual]) + QLatin1String(".novo");

        TLog log;
        TRelogioCPU relogio;
        const std::string lido = LerComo(Shp(), m_conjuntos);
        const qint64 cpu = relogio.elapsed();
        EXPECT_EQ(lido, caso.lido);
        // Hashing 8 GiB takes well over ten seconds of processor time.
        EXPECT_LT(cpu, LimiteSemTravar(1000));
        if (std::string(caso.lido) == "user's") {
            EXPECT_TRUE(BytesDoConjunto(m_base) == originais) << "the user's set changed";
            EXPECT_TRUE(QFile::exists(grande));
        }
        const QString demais = QLatin1Char('"') + grande + QLatin1String("\" tem ");
        EXPECT_EQ(TLog::Texto().contains(demais), caso.grandeDemais) << TLog::Texto().toStdString();

        for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (n.contains(QLatin1String(".novo")) || n.contains(QLatin1String(".troca"))) {
                ASSERT_TRUE(QFile::remove(m_dir.filePath(n)));
            }
        }
        Gravar(*m_usuario, Shp());
        ASSERT_EQ(Entradas(m_dir.path()), "s.cor s.dbf s.shp s.shx");
    }
}

TEST_F(ShapeFileTroca, AMarkOfFilesNoSaveCouldHaveWrittenCostsNoHashingOnAnyOpenOrSave)
{
    // Planted new files whose small ones carry their true digests: a main
    // file of null records and its index, a .dbf whose header counts and
    // sizes records, an empty .cor; one of them is a sparse file. Each
    // large file "fits" what the index lists, so only the bounds of a file
    // of a set, the .dbf's count and sparseness can keep it from being
    // hashed (16 GiB of zeros hash in well over ten seconds of processor
    // time). A plain .dbf one record short of what its header counts, every
    // digest true, is kept from the swap by its length alone.
    constexpr int64_t GIB = int64_t(1) << 30;
    struct TCaso {
        const char* descricao;
        int registros;        // of the main file and the index
        uint32_t contagem;    // the .dbf header's count of records
        int tamanhoRegistro;  // and their length
        int esparso;          // the new file that is sparse (2: .dbf, 3: .cor; -1: none)
        int64_t tamanho;      // its length (0: what its header gives)
        const char* motivo;   // what the log says of the file that is not one a save wrote
        int faltam = 0;       // records of the plain .dbf's count missing from its bytes
    };
    const std::vector<TCaso> casos{
        {"a 16 GiB sparse .dbf.novo counting 300,000 records of 65,535 bytes", 300000, 300000, 65535, 2, 16 * GIB,
         "\" tem 17179869184 bytes, mais do que os 4294967294 que um arquivo do conjunto pode ter"},
        {"a 37 GiB sparse .dbf.novo", 610000, 610000, 65535, 2, 37 * GIB, "\" tem 39728447488 bytes, mais do que os"},
        {"a 37 GiB sparse .cor.novo", 610000, 610000, 1, 3, 37 * GIB, "\" tem 39728447488 bytes, mais do que os"},
        {"a sparse .dbf.novo of just the bytes its header gives, under the bound", 60000, 60000, 65535, 2, 0,
         "\" é um arquivo esparso: tem 3932100033 bytes, dos quais só "},
        {"a .dbf.novo counting one record fewer than the index lists", 1000, 999, 1, -1, 0,
         "\" conta 999 registros, e o índice"},
        {"a plain .dbf.novo one record short of its header's count, which the index's matches", 1000, 1000, 11, -1,
         0, "\" tem 11022 bytes, e seu cabeçalho dá 11033 (1000 registros de 11 bytes depois de 33 de cabeçalho)", 1},
    };
    const std::vector<QByteArray> originais = BytesDoConjunto(m_base);
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        GravarRegistrosNulos(m_fora.filePath(QStringLiteral("nulos")), caso.registros, 0);
        QByteArray dbf(32, '\0');
        dbf[0] = 3;
        PorLE(dbf, 4, int32_t(caso.contagem));
        dbf[8] = 33;
        dbf[10] = char(caso.tamanhoRegistro & 0xFF);
        dbf[11] = char(caso.tamanhoRegistro >> 8);
        dbf += char(0x0D);
        const int64_t tamanhoDbf = 33 + int64_t(caso.contagem) * caso.tamanhoRegistro;
        if (caso.esparso != 2)
            dbf += QByteArray(qsizetype(tamanhoDbf - 33 - int64_t(caso.faltam) * caso.tamanhoRegistro), ' ');
        const QByteArray novos[4] = {LerBytes(m_fora.filePath(QStringLiteral("nulos.shp"))),
                                     LerBytes(m_fora.filePath(QStringLiteral("nulos.shx"))), dbf, QByteArray()};
        QByteArray marca("troca 1\n");
        for (int i = 0; i < 4; ++i) {
            const QString novo = m_base + QLatin1String(EXTENSOES[i]) + QLatin1String(".novo");
            GravarBytes(novo, novos[i]);
            int64_t tamanho = novos[i].size();
            QByteArray resumo = ResumoHex(novos[i]);
            if (i == caso.esparso) {
                tamanho = caso.tamanho > 0 ? caso.tamanho : tamanhoDbf;
                ASSERT_EQ(::truncate(QFile::encodeName(novo).constData(), off_t(tamanho)), 0);
                resumo = QByteArray(64, 'b');
            }
            marca += QByteArray(EXTENSOES[i]) + ' ' + QByteArray::number(tamanho) + ' ' + resumo + '\n';
        }
        GravarBytes(m_base + QLatin1String(".shp.troca"), marca);
        const QString estranho =
            m_base + QLatin1String(EXTENSOES[caso.esparso >= 0 ? caso.esparso : 2]) + QLatin1String(".novo");
        const std::string antes = Entradas(m_dir.path());

        // Every open pays as little: the mark is left where it is.
        TLog log;
        for (int leitura = 0; leitura < 2; ++leitura) {
            TRelogioCPU relogio;
            EXPECT_EQ(LerComo(Shp(), m_conjuntos), "user's");
            EXPECT_LT(relogio.elapsed(), LimiteSemTravar(1000));
        }
        EXPECT_TRUE(BytesDoConjunto(m_base) == originais) << "the user's set changed";
        EXPECT_EQ(Entradas(m_dir.path()), antes);
        const QString motivo = QLatin1Char('"') + estranho + QString::fromUtf8(caso.motivo);
        EXPECT_TRUE(TLog::Texto().contains(motivo)) << TLog::Texto().toStdString();
        EXPECT_TRUE(TLog::Texto().contains(m_base + QLatin1String(".shp.troca"))) << TLog::Texto().toStdString();

        // A save replaces them as cheaply.
        TRelogioCPU relogio;
        Gravar(*m_plantado, Shp());
        EXPECT_LT(relogio.elapsed(), LimiteSemTravar(1000));
        EXPECT_EQ(LerComo(Shp(), m_conjuntos), "planted");
        ASSERT_EQ(Entradas(m_dir.path()), "s.cor s.dbf s.shp s.shx");
        Gravar(*m_usuario, Shp());
    }
}

TEST_F(ShapeFileTroca, ASaveFlushesEveryNewFileAndTheMarkToTheDiskBeforeTheFirstRename)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the calls are traced only on x86-64";
#else
    // The files each flushing call (fsync, fdatasync) of the save flushed,
    // as they were named then, and what had been flushed at each rename.
    std::set<std::string> descarregados;
    std::vector<std::pair<std::string, std::set<std::string>>> renomeados;
    const TFimDoFilho fim = RastrearChamadas([&] { Gravar(*m_plantado, Shp()); },
                                             [&](pid_t filho, const user_regs_struct& r) {
                                                 const long n = static_cast<long>(r.orig_rax);
                                                 if (n == SYS_fsync || n == SYS_fdatasync)
                                                     descarregados.insert(ArquivoDoDescritor(filho, int(r.rdi)));
                                                 const std::string novo = NomeRenomeado(filho, r);
                                                 if (!novo.empty())
                                                     renomeados.emplace_back(novo, descarregados);
                                                 return false;
                                             });
    if (fim.semRastreio)
        GTEST_SKIP() << "this system does not let a process trace its child";
    ASSERT_FALSE(fim.morto);
    ASSERT_EQ(fim.status, 0);
    EXPECT_EQ(LerComo(Shp(), m_conjuntos), "planted");

    const std::string base = (QDir(m_dir.path()).canonicalPath() + QLatin1String("/s")).toStdString();
    std::set<std::string> devidos{base + ".shp.troca.novo"};
    std::set<std::string> doConjunto{base + ".shp.troca"};
    for (const char* e : EXTENSOES) {
        devidos.insert(base + e + ".novo");
        doConjunto.insert(base + e);
    }
    int noConjunto = 0;
    for (const auto& [nome, antes] : renomeados) {
        if (!doConjunto.count(nome))
            continue;
        ++noConjunto;
        for (const std::string& d : devidos)
            EXPECT_TRUE(antes.count(d)) << d << " was not flushed before the rename to " << nome;
    }
    // The mark and the four files of the set.
    EXPECT_EQ(noConjunto, 5);
#endif
}

TEST_F(ShapeFileTroca, ALockNamingThisHostButAnotherMachineIdentityIsAnotherMachines)
{
    // A lock file that names this host name (a machine cloned, or another
    // machine of the same name on a shared folder) and another identity:
    // its holder cannot be seen to be alive or dead here.
    const QByteArray nossa = QSysInfo::machineUniqueId();
    const QByteArray outra = nossa == "0123456789abcdef0123456789abcdef" ? QByteArray("fedcba9876543210fedcba9876543210")
                                                                          : QByteArray("0123456789abcdef0123456789abcdef");
    const QString trava = m_base + QLatin1String(".shp.trava");
    const QString maquina = QSysInfo::machineHostName();
    GravarBytes(trava, "4242\nprograma-alheio\n" + maquina.toUtf8() + '\n' + outra + '\n');
    const std::vector<QByteArray> originais = BytesDoConjunto(m_base);

    // The save is refused at once, naming the holder: counted in the calls
    // by which it could wait. The message comes back over a pipe.
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    const TFimDoFilho gravacao = RastrearNoFilho(
        [&] {
            const QByteArray erro = Erro([&] { Gravar(*m_plantado, Shp()); }).toUtf8();
            (void)!write(canal[1], erro.constData(), size_t(erro.size()));
        },
        ChamadaDeEspera, std::numeric_limits<int>::max());
    close(canal[1]);
    const std::string erro = LerAteOFim(canal[0]);
    if (gravacao.semRastreio)
        GTEST_SKIP() << "this system does not let a process trace its child";
    EXPECT_EQ(gravacao.status, 0);
    EXPECT_EQ(gravacao.chamadas, 0);
    for (const QString& parte : {trava, maquina, QStringLiteral("programa-alheio"), QStringLiteral("4242")})
        EXPECT_NE(erro.find(parte.toStdString()), std::string::npos) << erro;
    EXPECT_EQ(BytesDoConjunto(m_base), originais);

    // A read waits for nobody.
    const TFimDoFilho leitura = RastrearNoFilho([&] { Ler(*std::make_unique<TGISObjetoList>(), Shp()); },
                                               ChamadaDeEspera, std::numeric_limits<int>::max());
    EXPECT_EQ(leitura.status, 0);
    EXPECT_EQ(leitura.chamadas, 0);
    EXPECT_EQ(LerComo(Shp(), m_conjuntos), "user's");
    EXPECT_TRUE(QFile::exists(trava));
}
