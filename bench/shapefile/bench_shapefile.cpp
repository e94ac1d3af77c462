// Reading a shapefile layer: TGISObjetoList::Ler of a set of 100,000
// polylines (one or two parts, 20 points each, 5 text fields) beside GDAL's
// C API reading every point and every field as text of the same set. Both
// keep what they read until their clock stops. Runs interleaved; prints the
// median of 5 of each and their ratio (ours / GDAL; the target is <= 0.8),
// in elapsed time and in the processor time of the reading thread (the
// steadier of the two on a busy machine). The set is written by a child
// process (this program run with "--gravar"), so that the readers start
// from a heap that 100,000 written objects did not scatter; the heap is then
// kept warm (no trim) and its free lists are consolidated before each clock
// starts, so that neither reader pays for merging what the other freed.
#include "telvarn/GISElementos.h"
#include "telvarn/TratadorDeShapeFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace {

constexpr int REGISTROS = 100000;
constexpr int PONTOS = 20;
constexpr int RODADAS = 5;

// Elapsed and thread processor time of one read, in milliseconds.
struct TTempo {
    double parede = 0, cpu = 0;
};

class TRelogio {
public:
    TRelogio()
    {
        m_parede.start();
        m_cpu = Cpu();
    }
    TTempo Parar() const { return {m_parede.nsecsElapsed() / 1e6, (Cpu() - m_cpu) * 1e3}; }

private:
    static double Cpu()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    }
    QElapsedTimer m_parede;
    double m_cpu;
};

// The set: reaches spread over the basin, half of them in two parts.
void CriarConjunto(const QString& arquivo)
{
    TGISObjetoList lista;
    uint32_t semente = 12345;
    auto aleatorio = [&](int n) {
        semente = semente * 1103515245u + 12345u;
        return int((semente >> 8) % uint32_t(n));
    };
    for (int i = 0; i < REGISTROS; ++i) {
        auto* linha = new TGISLinha;
        const int partes = 1 + (i % 2);
        int lat = -55000 + aleatorio(5000), lng = -166000 + aleatorio(8000);
        for (int k = 0; k < partes; ++k) {
            auto* parte = new TGISPosicaoList;
            const int n = partes == 1 ? PONTOS : (k == 0 ? 4 : PONTOS - 4);
            for (int j = 0; j < n; ++j) {
                lat += aleatorio(61) - 30;
                lng += aleatorio(61) - 30;
                parte->Add(GISPosicao(lat, lng));
            }
            linha->Partes.Add(parte);
        }
        linha->CalcularLimites();
        TInformacoes& info = linha->Informacoes;
        info.Adicionar(QStringLiteral("Nome"), QStringLiteral("Trecho %1").arg(i));
        info.Adicionar(QStringLiteral("Cobacia"), QString::number(7564000 + aleatorio(99999)));
        info.Adicionar(QStringLiteral("Rio"), QStringLiteral("Rio Carinhanha %1").arg(aleatorio(300)));
        info.Adicionar(QStringLiteral("Ordem"), QString::number(1 + aleatorio(5)));
        info.Adicionar(QStringLiteral("Obs"), QStringLiteral("Área de drenagem %1 km²").arg(aleatorio(20000)));
        lista.Add(linha);
    }
    lista.CalcularLimites();
    lista.Gravar(arquivo, QStringLiteral("ShapeFile"));
}

// A request in the large range makes the allocator merge the freed small
// chunks now rather than inside the next clock.
void ConsolidarHeap()
{
    free(malloc(64 * 1024));
}

TTempo LerNosso(const QString& arquivo, long long& conferencia)
{
    ConsolidarHeap();
    const TRelogio relogio;
    auto lista = std::make_unique<TGISObjetoList>();
    lista->Ler(arquivo, QStringLiteral("ShapeFile"));
    const TTempo ms = relogio.Parar();
    conferencia = lista->Count();
    return ms;
}

TTempo LerGDAL(const QByteArray& arquivo, long long& conferencia)
{
    std::vector<OGRFeatureH> guardadas;
    guardadas.reserve(REGISTROS);
    double soma = 0;
    size_t texto = 0;
    ConsolidarHeap();
    const TRelogio relogio;
    GDALDatasetH ds = GDALOpenEx(arquivo.constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) {
        std::fprintf(stderr, "GDAL could not open %s\n", arquivo.constData());
        return {};
    }
    OGRLayerH camada = GDALDatasetGetLayer(ds, 0);
    OGR_L_ResetReading(camada);
    const int campos = OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(camada));
    while (OGRFeatureH f = OGR_L_GetNextFeature(camada)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        const int subs = OGR_G_GetGeometryCount(g);
        auto pontos = [&](OGRGeometryH linha) {
            const int n = OGR_G_GetPointCount(linha);
            for (int i = 0; i < n; ++i)
                soma += OGR_G_GetX(linha, i) + OGR_G_GetY(linha, i);
        };
        if (subs > 0)
            for (int k = 0; k < subs; ++k)
                pontos(OGR_G_GetGeometryRef(g, k));
        else
            pontos(g);
        for (int c = 0; c < campos; ++c)
            texto += std::strlen(OGR_F_GetFieldAsString(f, c));
        guardadas.push_back(f);
    }
    const TTempo ms = relogio.Parar();
    for (OGRFeatureH f : guardadas)
        OGR_F_Destroy(f);
    GDALClose(ds);
    conferencia = (long long)guardadas.size() + (soma == 12345.678 ? 1 : 0) + (texto == 1 ? 1 : 0);
    return ms;
}

double Mediana(const std::vector<TTempo>& tempos, double TTempo::*campo)
{
    std::vector<double> v;
    for (const TTempo& t : tempos)
        v.push_back(t.*campo);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argumentos = app.arguments();
    if (argumentos.size() == 3 && argumentos[1] == QLatin1String("--gravar")) {
        CriarConjunto(argumentos[2]);
        return 0;
    }
    // The same allocator settings for both readers: big buffers always
    // mapped, freed memory kept by the process.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString arquivo = dir.filePath(QStringLiteral("trechos.shp"));
    std::printf("bench_shapefile: writing %d polylines of %d points with 5 text fields...\n", REGISTROS, PONTOS);
    std::fflush(stdout);
    if (QProcess::execute(app.applicationFilePath(), {QStringLiteral("--gravar"), arquivo}) != 0) {
        std::fprintf(stderr, "bench_shapefile: the set could not be written\n");
        return 1;
    }
    GDALAllRegister();

    std::vector<TTempo> nosso, gdal;
    long long nNosso = 0, nGdal = 0;
    // One warm-up of each (file cache, GDAL driver start-up).
    LerNosso(arquivo, nNosso);
    LerGDAL(QFile::encodeName(arquivo), nGdal);
    for (int r = 0; r < RODADAS; ++r) {
        if (r % 2 == 0) {
            nosso.push_back(LerNosso(arquivo, nNosso));
            gdal.push_back(LerGDAL(QFile::encodeName(arquivo), nGdal));
        } else {
            gdal.push_back(LerGDAL(QFile::encodeName(arquivo), nGdal));
            nosso.push_back(LerNosso(arquivo, nNosso));
        }
    }
    if (nNosso != REGISTROS || nGdal < REGISTROS) {
        std::fprintf(stderr, "bench_shapefile: read %lld (ours) and %lld (GDAL) features, expected %d\n", nNosso, nGdal,
                     REGISTROS);
        return 1;
    }
    const double a = Mediana(nosso, &TTempo::parede), b = Mediana(gdal, &TTempo::parede);
    const double ac = Mediana(nosso, &TTempo::cpu), bc = Mediana(gdal, &TTempo::cpu);
    std::printf("                    elapsed ms   thread cpu ms   (median of %d)\n", RODADAS);
    std::printf("TGISObjetoList.Ler  %10.1f   %13.1f\n", a, ac);
    std::printf("GDAL OGR C API      %10.1f   %13.1f\n", b, bc);
    std::printf("ratio ours / GDAL   %10.2f   %13.2f   (target <= 0.8)\n", a / b, ac / bc);
    return 0;
}
