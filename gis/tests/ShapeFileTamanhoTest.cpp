// Set files whose sizes promise more than they hold: an index that lists
// more records than the main file can hold, a projection file of gigabytes.
// Each is refused naming the file, with little memory, and the largest
// sound file under each bound reads.
#include "ShapeFileAuxiliar.h"
#include "ShapeFileFilhoRastreado.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace shapefile_teste;

namespace {

// A field of /proc/self/status, in kB (-1: not there).
long long StatusKB(const char* campo)
{
    std::ifstream f("/proc/self/status");
    std::string linha;
    const std::string prefixo = std::string(campo) + ":";
    while (std::getline(f, linha))
        if (linha.rfind(prefixo, 0) == 0)
            return std::stoll(linha.substr(prefixo.size()));
    return -1;
}

struct TLeituraMedida {
    std::string resultado;  // "read N objects", "refused: <message>" or how the child ended
    long long crescimentoKB = -1;  // growth of the peak resident memory during the read
};

// What a read of the set gives: "read N objects" or "refused: <message>".
std::string LerResultado(const QString& shp)
{
    try {
        TGISObjetoList lista;
        Ler(lista, shp);
        return "read " + std::to_string(lista.Count()) + " objects";
    } catch (const Exception& e) {
        return "refused: " + e.Mensagem().toStdString();
    }
}

// Reads the set in a child process whose address space may grow by 1 GiB
// at most, measuring how much its peak resident memory grows.
TLeituraMedida LerMedindo(const QString& shp)
{
    const std::string s = NoFilhoLimitado(
        [&] {
            // The peak so far is set back to what is resident now.
            if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
                std::fputs("5", f);
                std::fclose(f);
            }
            const long long antes = StatusKB("VmHWM");
            const std::string r = LerResultado(shp);
            return std::to_string(StatusKB("VmHWM") - antes) + "\n" + r;
        },
        rlim_t(StatusKB("VmSize")) * 1024 + (rlim_t(1) << 30), 60);
    TLeituraMedida r;
    const size_t quebra = s.find('\n');
    if (quebra == std::string::npos) {
        r.resultado = s;
        return r;
    }
    r.crescimentoKB = std::stoll(s.substr(0, quebra));
    r.resultado = s.substr(quebra + 1);
    return r;
}

void Truncar(const QString& nome, int64_t tamanho)
{
    ASSERT_EQ(::truncate(QFile::encodeName(nome).constData(), off_t(tamanho)), 0) << nome.toStdString();
}

class ShapeFileTamanho : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (int i = 0; i < 10; ++i)
            m_lista.Add(NovoPonto(-50000 - 60 * i, -160000 + 60 * i));
        m_lista.CalcularLimites();
        Gravar(m_lista, Shp());
    }
    QString Nome(const char* ext) const { return m_dir.filePath(QStringLiteral("s")) + QLatin1String(ext); }
    QString Shp() const { return Nome(".shp"); }

    QTemporaryDir m_dir;
    TGISObjetoList m_lista;
};

// A .dbf of `registros` records of `campos` fields of no length (each
// record is its deletion flag alone).
QByteArray DbfDeCamposVazios(int registros, int campos)
{
    QByteArray dbf(32, '\0');
    dbf[0] = 3;
    PorLE(dbf, 4, registros);
    const int cabecalho = 32 * campos + 33;
    dbf[8] = char(cabecalho & 0xFF);
    dbf[9] = char(cabecalho >> 8);
    dbf[10] = 1;
    for (int k = 0; k < campos; ++k) {
        QByteArray d(32, '\0');
        const QByteArray nome = "C" + QByteArray::number(k);
        std::memcpy(d.data(), nome.constData(), size_t(nome.size()));
        d[11] = 'C';
        dbf += d;
    }
    dbf += char(0x0D);
    dbf += QByteArray(registros, ' ');
    return dbf;
}

}  // namespace

TEST(ShapeFileTamanhoTabela, ATableOfFieldsOfNoLengthGivesNoMoreValuesThanItsBytesAndABoundedNumber)
{
    // The values of such fields take no byte of the file, yet each becomes
    // an attribute in memory: 2,046 fields (the most a header holds) over
    // 10,000 points are 20 million attributes from 355 kB of files. A
    // table gives one value per byte of its file and 2^20 more: with 2,046
    // fields, 544 records.
    struct TCaso {
        int registros;
        const char* lido;
    };
    for (const TCaso& caso : {TCaso{544, "read 544 objects"}, TCaso{545, "refused: Arquivo de informações incompatível!"},
                              TCaso{10000, "refused: Arquivo de informações incompatível!"}}) {
        SCOPED_TRACE(caso.registros);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        TGISObjetoList lista;
        for (int i = 0; i < caso.registros; ++i)
            lista.Add(NovoPonto(-50000 - i, -160000));
        lista.CalcularLimites();
        const QString shp = dir.filePath(QStringLiteral("s.shp"));
        Gravar(lista, shp);
        GravarBytes(dir.filePath(QStringLiteral("s.dbf")), DbfDeCamposVazios(caso.registros, 2046));
        const TLeituraMedida r = LerMedindo(shp);
        EXPECT_EQ(r.resultado, caso.lido);
        EXPECT_LT(r.crescimentoKB, 256 * 1024) << "kB";
    }
}

TEST_F(ShapeFileTamanho, AHugeSparseIndexBesideASmallMainFileIsRefusedNamingItInLittleMemory)
{
    // 40 GB that cost no disk: the sound entries of the ten points, then
    // zeros.
    Truncar(Nome(".shx"), 40'000'000'000LL);
    const TLeituraMedida r = LerMedindo(Shp());
    EXPECT_EQ(r.resultado.rfind("refused: ", 0), 0u) << r.resultado;
    EXPECT_NE(r.resultado.find("\"" + Nome(".shx").toStdString() + "\" lista"), std::string::npos) << r.resultado;
    EXPECT_GE(r.crescimentoKB, 0);
    EXPECT_LT(r.crescimentoKB, 64 * 1024) << "kB";
}

TEST_F(ShapeFileTamanho, TheLargestIndexTheMainFileCanHoldReadsAndOneEntryMoreIsRefused)
{
    const QString base = m_dir.filePath(QStringLiteral("nulos"));
    GravarRegistrosNulos(base, 1000, 0);
    TGISObjetoList lida;
    Ler(lida, base + QLatin1String(".shp"));
    EXPECT_EQ(lida.Count(), 0);

    GravarRegistrosNulos(base, 1000, 1);
    QString erro;
    try {
        Ler(lida, base + QLatin1String(".shp"));
    } catch (const Exception& e) {
        erro = e.Mensagem();
    }
    EXPECT_TRUE(erro.contains(QLatin1Char('"') + base + QLatin1String(".shx\" lista 1001 registros")))
        << erro.toStdString();

    // The ten points' own index, read as it was written.
    TGISObjetoList pontos;
    Ler(pontos, Shp());
    EXPECT_EQ(pontos.Count(), 10);
}

TEST_F(ShapeFileTamanho, AProjectionFileLargerThanAProjectionTextIsRefusedNamingIt)
{
    // Degrees, then blanks up to the size given.
    const QByteArray texto("GEOGCS[\"GCS_South_American_1969\",DATUM[\"D_South_American_1969\"]]");
    struct TCaso {
        int64_t tamanho;
        bool esparso;
        const char* lido;  // prefix of the result
    };
    for (const TCaso& caso : {TCaso{1 << 20, false, "read 10 objects"}, TCaso{(1 << 20) + 1, false, "refused: "},
                              TCaso{40'000'000'000LL, true, "refused: "}}) {
        SCOPED_TRACE(caso.tamanho);
        const QString prj = Nome(".prj");
        if (caso.esparso) {
            GravarBytes(prj, texto);
            Truncar(prj, caso.tamanho);
        } else {
            GravarBytes(prj, texto + QByteArray(qsizetype(caso.tamanho) - texto.size(), ' '));
        }
        const TLeituraMedida r = LerMedindo(Shp());
        EXPECT_EQ(r.resultado.rfind(caso.lido, 0), 0u) << r.resultado;
        if (r.resultado.rfind("refused: ", 0) == 0) {
            EXPECT_NE(r.resultado.find(prj.toStdString()), std::string::npos) << r.resultado;
        }
        EXPECT_LT(r.crescimentoKB, 64 * 1024) << "kB";
    }
}

namespace {

// The child processes' address space is not limited under the sanitizers,
// whose shadow memory the limit would not hold.
constexpr bool ESPACO_LIMITADO =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#else
    true;
#endif

// Reads the set in a child process that may take `folga` bytes of memory
// beyond what it holds: the memory this process freed, which the child
// inherits, is taken up first (its address space held where it is), so
// the read cannot run into it.
std::string LerComPoucaMemoria(const QString& shp, rlim_t folga)
{
    const rlim_t agora = rlim_t(StatusKB("VmSize")) * 1024;
    return NoFilhoLimitado(
        [&] {
            rlimit limite{};
            getrlimit(RLIMIT_AS, &limite);
            limite.rlim_cur = rlim_t(StatusKB("VmSize")) * 1024;
            setrlimit(RLIMIT_AS, &limite);
            static void* volatile tomado;
            for (size_t n = size_t(1) << 20; n >= 16; n /= 2)
                while ((tomado = std::malloc(n)) != nullptr) {
                }
            limite.rlim_cur += folga;
            setrlimit(RLIMIT_AS, &limite);
            return LerResultado(shp);
        },
        agora + (rlim_t(1) << 30), 60);
}

// A main file of `n` points and no other file of the set.
void GravarPontos(const QString& shp, int n)
{
    QByteArray b(100 + 28 * qsizetype(n), '\0');
    PorBE(b, 0, 9994);
    PorBE(b, 24, int32_t(b.size() / 2));
    PorLE(b, 28, 1000);
    PorLE(b, 32, 1);
    for (int i = 0; i < n; ++i) {
        const qsizetype r = 100 + 28 * qsizetype(i);
        PorBE(b, r, i + 1);
        PorBE(b, r + 4, 10);
        PorLE(b, r + 8, 1);
        PorDouble(b, r + 12, -44.0 - i * 1e-5);
        PorDouble(b, r + 20, -14.0);
    }
    GravarBytes(shp, b);
}

}  // namespace

TEST(ShapeFileTamanhoMemoria, AReadThatRunsOutOfMemoryIsRefusedNamingTheLayer)
{
    if (!ESPACO_LIMITADO)
        GTEST_SKIP() << "the address space is not limited under the sanitizers";
    // Files every size check takes, whose objects need far more than the
    // 32 MiB the read is given: 400,000 points (11 MB of records, about
    // 100 MB in memory), and 1.1 million attributes of fields of no length
    // (a table of 66 kB, as a table may give; about 80 MB in memory).
    struct TCaso {
        const char* descricao;
        int pontos;
        int campos;  // of no length, in a .dbf of one record per point (0: no .dbf)
    };
    for (const TCaso& caso : {TCaso{"points", 400000, 0}, TCaso{"attributes", 544, 2046}}) {
        SCOPED_TRACE(caso.descricao);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString shp = dir.filePath(QStringLiteral("s.shp"));
        GravarPontos(shp, caso.pontos);
        if (caso.campos > 0)
            GravarBytes(dir.filePath(QStringLiteral("s.dbf")), DbfDeCamposVazios(caso.pontos, caso.campos));
        // With room enough, the set reads.
        EXPECT_EQ(LerMedindo(shp).resultado, "read " + std::to_string(caso.pontos) + " objects");
        EXPECT_EQ(LerComPoucaMemoria(shp, rlim_t(32) << 20),
                  "refused: Memória insuficiente para ler a camada \"" + shp.toStdString() + "\".");
    }
}

TEST_F(ShapeFileTamanho, ASaveWhoseTableWouldBeLongerThanAFileOfTheSetCanBeIsRefusedBeforeAnythingIsWritten)
{
    // Records of 65,535 bytes (the longest a header gives): one point holds
    // fields that fill them, the others leave theirs blank. 65,536 records
    // and the header fit in 2 x (2^31 - 1) bytes; 65,537 do not.
    TGISObjetoList lista;
    for (int i = 0; i < 65537; ++i)
        lista.Add(NovoPonto(-50000 - i % 1000, -160000 - i / 1000));
    for (int k = 0; k < 257; ++k)
        lista[0]->Informacoes.Adicionar(QStringLiteral("C%1").arg(k), QString(k < 256 ? 255 : 254, QLatin1Char('x')),
                                        -1);
    lista.CalcularLimites();
    const std::string antes = Arquivos(m_dir.path());
    const QByteArray dbf = LerBytes(Nome(".dbf"));
    QString erro;
    try {
        Gravar(lista, Shp());
    } catch (const Exception& e) {
        erro = e.Mensagem();
    }
    EXPECT_EQ(erro, QStringLiteral("A camada é grande demais para um shapefile: o arquivo \"%1\" passaria de "
                                   "4294967294 bytes, o máximo de um arquivo do conjunto. Nada foi gravado.")
                        .arg(Nome(".dbf")));
    EXPECT_EQ(Arquivos(m_dir.path()), antes);
    EXPECT_EQ(LerBytes(Nome(".dbf")), dbf);

    // One record fewer passes the check: a child that has no room for the
    // 4 GiB table gets the save's error and writes nothing.
    if (!ESPACO_LIMITADO)
        GTEST_SKIP() << "the address space is not limited under the sanitizers";
    lista.Delete(lista.Count() - 1);
    const std::string r = NoFilhoLimitado(
        [&] {
            try {
                Gravar(lista, Shp());
            } catch (const Exception& e) {
                return e.Mensagem().toStdString();
            }
            return std::string("saved");
        },
        rlim_t(StatusKB("VmSize")) * 1024 + (rlim_t(1) << 30), 60);
    EXPECT_EQ(r, "Memória insuficiente para gravar a camada \"" + Shp().toStdString() + "\".");
    EXPECT_EQ(Arquivos(m_dir.path()), antes);
    EXPECT_EQ(LerBytes(Nome(".dbf")), dbf);
}
