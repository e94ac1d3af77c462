// Mutated shapefile sets: every damaged file is refused with our own
// exceptions (or read), never with a crash, a foreign exception or a hang,
// and a refused read leaves the target list as it was.
#include "ShapeFileAuxiliar.h"

#include "merrowin/GISUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace shapefile_teste;

namespace {

// One random edit of file bytes: a byte changed, a run removed, a run
// doubled, random bytes inserted, the file cut, or a 32-bit field set to
// an extreme value (little- or big-endian).
QByteArray MutarBytes(std::mt19937& rng, QByteArray b)
{
    // pos gives a uniform index in [0, n-1], or 0 when n is 0 or less, so an empty array still
    // gets a valid position; callers pass size()+1 where the end itself is a valid point to insert
    // or cut.
    auto pos = [&](qsizetype n) { return n <= 0 ? 0 : std::uniform_int_distribution<qsizetype>(0, n - 1)(rng); };
    const int32_t extremos[] = {0, 1, -1, 2, -4, 0x7FFFFFFF, int32_t(0x80000000), 0x10000, 100, 0x0D};
    // Values 5 and 6 both fall to default, so the 32-bit field write is drawn twice as often as
    // each of the other five edits.
    switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
    case 0:
        if (!b.isEmpty())
            b[pos(b.size())] = char(std::uniform_int_distribution<int>(0, 255)(rng));
        break;
    case 1:
        // QByteArray::remove clips a run that reaches past the end, so near the end this only
        // shortens the array to p.
        b.remove(pos(b.size()), std::uniform_int_distribution<int>(1, 16)(rng));
        break;
    case 2: {
        const qsizetype p = pos(b.size());
        // mid copies up to that many bytes from p, fewer near the end, and inserting the copy at p
        // doubles that run in place.
        b.insert(p, b.mid(p, std::uniform_int_distribution<int>(1, 40)(rng)));
        break;
    }
    case 3: {
        QByteArray r(std::uniform_int_distribution<int>(1, 12)(rng), '\0');
        for (char& c : r)
            c = char(std::uniform_int_distribution<int>(0, 255)(rng));
        b.insert(pos(b.size() + 1), r);
        break;
    }
    case 4:
        // The cut point lies in [0, size], so the result may be empty or left whole.
        b.truncate(pos(b.size() + 1));
        break;
    default:
        if (b.size() >= 4) {
            // p lies in 0..size-4, so all four written bytes fit; a 10-byte array gives p in 0..6.
            const qsizetype p = pos(b.size() - 3);
            const int32_t v = extremos[std::uniform_int_distribution<int>(0, 9)(rng)];
            if (std::uniform_int_distribution<int>(0, 1)(rng))
                PorBE(b, p, v);
            else
                PorLE(b, p, v);
        }
    }
    return b;
}

}  // namespace

TEST(ShapeFileHostil, MutatedSetsRaiseOnlyOurExceptions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zona = UTM_ZONA;
    const int elipsoide = UTM_ELIPSOIDE;

    TGISObjetoList lista;
    TGISPonto* p = NovoPonto(-50400, -162000);
    p->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Ponto"));
    p->Letra = QLatin1Char('A');
    lista.Add(p);
    TGISLinha* l = Nova({{GISPosicao(-50000, -160000), GISPosicao(-50100, -160200), GISPosicao(-50300, -160100)},
                         {GISPosicao(-50500, -160500), GISPosicao(-50600, -160600)}});
    l->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Rio"));
    l->Informacoes.Adicionar(QStringLiteral("Codigo"), QStringLiteral("7"));
    lista.Add(l);
    lista.Add(Nova<TGISArea>({{GISPosicao(-51000, -161000), GISPosicao(-51000, -160000), GISPosicao(-50000, -160000),
                               GISPosicao(-51000, -161000)}}));
    lista.CalcularLimites();
    const QString base = dir.filePath(QStringLiteral("bom"));
    Gravar(lista, base + QLatin1String(".shp"));
    const char* exts[] = {".shp", ".shx", ".dbf", ".cor", ".prj"};
    // Slot i matches exts[i]: Gravar writes the first four, and the .prj is built by hand below.
    QByteArray originais[5];
    for (int i = 0; i < 4; ++i)
        originais[i] = LerBytes(base + QLatin1String(exts[i]));
    // A UTM projection whose eastings and northings are the degrees above:
    // far outside any zone, so conversions fail or land anywhere.
    originais[4] = QByteArray("PROJCS[\"SAD_1969_UTM_Zone_23S\",GEOGCS[\"GCS_South_American_1969\"]]");

    // With a fixed seed every run applies the same mutations, so a failing iteration number can be
    // reproduced.
    std::mt19937 rng(20261214);
    TRelogioCPU relogio;
    relogio.start();
    const QString alvo = dir.filePath(QStringLiteral("m"));
    int lidos = 0;
    for (int iteracao = 0; iteracao < 1500; ++iteracao) {
        QByteArray arquivos[5];
        for (int i = 0; i < 5; ++i)
            arquivos[i] = originais[i];
        // One to three edits; the same file may be drawn more than once.
        const int quantos = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int k = 0; k < quantos; ++k) {
            const int qual = std::uniform_int_distribution<int>(0, 4)(rng);
            arquivos[qual] = MutarBytes(rng, arquivos[qual]);
        }
        // A .prj is written in about one iteration in four; otherwise the set has none.
        const bool comPrj = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
        for (int i = 0; i < 5; ++i) {
            const QString nome = alvo + QLatin1String(exts[i]);
            // Removing first keeps a .prj from an earlier iteration from lingering when comPrj is
            // false.
            QFile::remove(nome);
            if (i < 4 || comPrj)
                GravarBytes(nome, arquivos[i]);
        }
        TGISObjetoList lido;
        // The seeded object lets a refused read be checked for leaving the list untouched, at a
        // count of one.
        lido.Add(NovoPonto(1, 1));
        bool ok = false;
        // ok becomes true only when Ler returns without throwing.
        SoExcecoesNossas(QStringLiteral("mutation %1").arg(iteracao), [&] {
            Ler(lido, alvo + QLatin1String(".shp"));
            ok = true;
        });
        if (ok)
            ++lidos;
        else
            EXPECT_EQ(lido.Count(), 1) << "iteration " << iteracao;
        // Restored after each read so the next iteration, and later tests, start from the zone and
        // ellipsoid saved before the loop, whatever a read left in them.
        UTM_ZONA = zona;
        UTM_ELIPSOIDE = elipsoide;
    }
    // Some mutations leave a readable set; most do not.
    EXPECT_GT(lidos, 0);
    // At least one of the 1500 mutated sets must be refused.
    EXPECT_LT(lidos, 1500);
    // Bounds the time of all 1500 reads, as measured by relogio.
    EXPECT_LT(relogio.elapsed(), 60000);
}

TEST(ShapeFileHostil, RandomBytesAsEveryFileOfTheSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 rng(7);
    const QString alvo = dir.filePath(QStringLiteral("r"));
    for (int iteracao = 0; iteracao < 300; ++iteracao) {
        for (const char* ext : {".shp", ".shx", ".dbf", ".cor"}) {
            // Each file gets 0 to 400 random bytes, so empty files occur.
            QByteArray b(std::uniform_int_distribution<int>(0, 400)(rng), '\0');
            for (char& c : b)
                c = char(std::uniform_int_distribution<int>(0, 255)(rng));
            // A .shp of 100 bytes or more gets the shapefile file code 9994 in its first
            // big-endian field, so the read gets past that check into random header fields and
            // records.
            if (QByteArray(ext) == ".shp" && b.size() >= 100)
                PorBE(b, 0, 9994);
            GravarBytes(alvo + QLatin1String(ext), b);
        }
        TGISObjetoList lido;
        // Ler gets the base name without an extension here.
        SoExcecoesNossas(QStringLiteral("random %1").arg(iteracao), [&] { Ler(lido, alvo); });
    }
}
