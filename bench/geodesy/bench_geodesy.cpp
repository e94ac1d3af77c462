// UTM forward and inverse, great-circle and rhumb-line distance: each of our
// routines beside GeographicLib doing the same work on the same inputs.
#include "merrowin/Conversao_UTM_LL.h"
#include "merrowin/GeoLib.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kElipsoide = ELIPSOIDE_WGS84;
// A sphere on which one arc-minute measures one unit: its circumference is 2π × 10800 / π = 21,600
// = 360 × 60.
constexpr double kRaioMilhas = 10800.0 / M_PI;

struct Posicao {
    double lat, lon;
};

// Positions spread over Brazil.
const std::vector<Posicao>& Posicoes()
{
    // Built once on first call: the fractional parts u and w lie in [0, 1) and map to latitudes
    // from -33.5 to 5 and longitudes from -73.5 to -35; i = 0 gives (-33.5, -73.5). The count of
    // 1024 lets callers wrap an index with & 1023.
    static const std::vector<Posicao> pts = [] {
        std::vector<Posicao> v;
        for (int i = 0; i < 1024; ++i) {
            const double u = (i * 0.6180339887498949) - std::floor(i * 0.6180339887498949);
            const double w = (i * 0.7548776662466927) - std::floor(i * 0.7548776662466927);
            v.push_back({-33.5 + 38.5 * u, -73.5 + 38.5 * w});
        }
        return v;
    }();
    return pts;
}

// A position's UTM grid as our forward routine gives it, plus the zone number and false northing
// that GeographicLib's reverse needs separately.
struct Grade {
    double norte, leste;
    QString zona;
    int numZona;
    double falsoNorte;
};

const std::vector<Grade>& Grades()
{
    static const std::vector<Grade> g = [] {
        std::vector<Grade> v;
        for (const Posicao& p : Posicoes()) {
            Grade x{};
            ConverteLatLong_para_GradeUTM(p.lat, p.lon, x.norte, x.leste, x.zona, kElipsoide);
            // The zone string ends in a letter: for 23K the number is 23.
            x.numZona = x.zona.left(x.zona.size() - 1).toInt();
            // Letters before N take the 10,000,000 m southern false northing, so 23K gets 1e7.
            x.falsoNorte = x.zona.back() < QLatin1Char('N') ? 10000000.0 : 0.0;
            v.push_back(x);
        }
        return v;
    }();
    return g;
}

const GeographicLib::TransverseMercator& TM()
{
    // The flattening comes from the squared eccentricity as 1 − √(1 − e²); 0.9996 is the UTM scale
    // on the central meridian.
    static const GeographicLib::TransverseMercator tm(
        elipsoide[kElipsoide].SemiEixoMaior,
        1 - std::sqrt(1 - elipsoide[kElipsoide].Excentricidade2), 0.9996);
    return tm;
}

void BM_UTMDireta_Merrowin(benchmark::State& state)
{
    const auto& pts = Posicoes();
    size_t i = 0;
    double n, e;
    QString zona;
    for (auto _ : state) {
        const Posicao& p = pts[i++ & 1023];
        ConverteLatLong_para_GradeUTM(p.lat, p.lon, n, e, zona, kElipsoide);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_UTMDireta_Merrowin);

// The same work: zone choice, central meridian and false origin, then the
// projection.
void BM_UTMDireta_GeographicLib(benchmark::State& state)
{
    const auto& pts = Posicoes();
    const auto& tm = TM();
    size_t i = 0;
    double x, y;
    for (auto _ : state) {
        const Posicao& p = pts[i++ & 1023];
        // For longitude -45: (−45 + 180) / 6 = 22.5, truncated to 22, plus 1 gives zone 23, whose
        // central meridian is 23 × 6 − 183 = −45.
        const int zona = static_cast<int>((p.lon + 180) / 6) + 1;
        tm.Forward(zona * 6.0 - 183.0, p.lat, p.lon, x, y);
        x += 500000;
        if (p.lat < 0)
            y += 10000000;
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_UTMDireta_GeographicLib);

void BM_UTMInversa_Merrowin(benchmark::State& state)
{
    const auto& g = Grades();
    size_t i = 0;
    double lat, lon;
    for (auto _ : state) {
        const Grade& x = g[i++ & 1023];
        ConverteGradeUTM_para_LatLong(x.norte, x.leste, x.zona, lat, lon, kElipsoide);
        benchmark::DoNotOptimize(lat);
        benchmark::DoNotOptimize(lon);
    }
}
BENCHMARK(BM_UTMInversa_Merrowin);

void BM_UTMInversa_GeographicLib(benchmark::State& state)
{
    const auto& g = Grades();
    const auto& tm = TM();
    size_t i = 0;
    double lat, lon;
    for (auto _ : state) {
        const Grade& x = g[i++ & 1023];
        // The false easting and northing are removed before the projection is inverted.
        tm.Reverse(x.numZona * 6.0 - 183.0, x.leste - 500000, x.norte - x.falsoNorte, lat, lon);
        benchmark::DoNotOptimize(lat);
        benchmark::DoNotOptimize(lon);
    }
}
BENCHMARK(BM_UTMInversa_GeographicLib);

void BM_DistOrto_Merrowin(benchmark::State& state)
{
    const auto& pts = Posicoes();
    size_t i = 0;
    for (auto _ : state) {
        const Posicao& p = pts[i & 1023];
        // The second point steps by 7: i = 0 pairs points 0 and 3, i = 1 pairs 1 and 10.
        const Posicao& q = pts[(i * 7 + 3) & 1023];
        ++i;
        benchmark::DoNotOptimize(OrtoDistPtoPto(GeoPto(tcLATLONG, p.lat, p.lon),
                                                GeoPto(tcLATLONG, q.lat, q.lon)));
    }
}
BENCHMARK(BM_DistOrto_Merrowin);

void BM_DistOrto_GeographicLib(benchmark::State& state)
{
    // Flattening 0 makes the geodesic a great circle on the arc-minute sphere, so s12 is in the
    // same units.
    static const GeographicLib::Geodesic esfera(kRaioMilhas, 0);
    const auto& pts = Posicoes();
    size_t i = 0;
    double s12;
    for (auto _ : state) {
        const Posicao& p = pts[i & 1023];
        const Posicao& q = pts[(i * 7 + 3) & 1023];
        ++i;
        esfera.Inverse(p.lat, p.lon, q.lat, q.lon, s12);
        benchmark::DoNotOptimize(s12);
    }
}
BENCHMARK(BM_DistOrto_GeographicLib);

void BM_DistLoxo_Merrowin(benchmark::State& state)
{
    const auto& pts = Posicoes();
    size_t i = 0;
    for (auto _ : state) {
        const Posicao& p = pts[i & 1023];
        const Posicao& q = pts[(i * 7 + 3) & 1023];
        ++i;
        benchmark::DoNotOptimize(LoxoDistPtoPto(GeoPto(tcLATLONG, p.lat, p.lon),
                                                GeoPto(tcLATLONG, q.lat, q.lon)));
    }
}
BENCHMARK(BM_DistLoxo_Merrowin);

void BM_DistLoxo_GeographicLib(benchmark::State& state)
{
    static const GeographicLib::Rhumb esfera(kRaioMilhas, 0);
    const auto& pts = Posicoes();
    size_t i = 0;
    double s12, azi;
    for (auto _ : state) {
        const Posicao& p = pts[i & 1023];
        const Posicao& q = pts[(i * 7 + 3) & 1023];
        ++i;
        // Only the distance is kept; the azimuth is an output the call requires.
        esfera.Inverse(p.lat, p.lon, q.lat, q.lon, s12, azi);
        benchmark::DoNotOptimize(s12);
    }
}
BENCHMARK(BM_DistLoxo_GeographicLib);

}  // namespace

BENCHMARK_MAIN();
