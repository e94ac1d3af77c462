/*
 * Computes a monthly soil water balance: from evapotranspiration ETo and precipitation P, with
 * storage capacity CAD, it fills actual evapotranspiration, the accumulated negative, storage,
 * excess and deficit. Months form a cycle: calculation starts at a dry month and wraps round the
 * year, repeating until the rounded yearly sums close.
 */
#include "torvelin/BalancoHidrico.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"

#include <QString>
#include <cmath>
#include <vector>

namespace UnBalancoHidrico {

namespace {

constexpr int MaximoPassagens = 100000;

void Falha(const QString& texto)
{
    throw EMathError(QStringLiteral("Balanço hídrico: ") + texto);
}

}  // namespace

bool CalcularBalancoHidrico(std::span<long double> ETR, std::span<long double> NAc, std::span<long double> ARM,
                            std::span<long double> EXC, std::span<long double> DEF,
                            std::span<const long double> ETo, std::span<const long double> P, long double CAD,
                            int* passagens, int* mesInicial)
{
    // The month count comes from ETo; P and the result spans must be at least that long, and any
    // extra entries are ignored.
    const size_t n = ETo.size();
    if (passagens)
        *passagens = 0;
    if (mesInicial)
        *mesInicial = -1;
    if (!std::isfinite(CAD) || CAD <= 0.0L)
        Falha(QStringLiteral("a capacidade de água disponível deve ser maior que zero"));
    if (n == 0)
        Falha(QStringLiteral("não há meses de evapotranspiração"));
    if (P.size() < n)
        Falha(QStringLiteral("a precipitação tem menos meses que a evapotranspiração"));
    if (ETR.size() < n || NAc.size() < n || ARM.size() < n || EXC.size() < n || DEF.size() < n)
        Falha(QStringLiteral("os resultados têm menos meses que a evapotranspiração"));
    for (size_t k = 0; k < n; ++k)
        if (!std::isfinite(ETo[k]) || !std::isfinite(P[k]))
            Falha(QStringLiteral("valor inválido no mês %1").arg(k + 1));

    std::vector<long double> D(n);
    for (size_t k = 0; k < n; ++k) {
        D[k] = P[k] - ETo[k];
        ETR[k] = NAc[k] = ARM[k] = EXC[k] = DEF[k] = 0.0L;
    }

    // Start month: the first dry month; when that is January (or there is
    // none), the first dry month after the last wet month followed by one.
    size_t s = 0;
    for (size_t k = 0; k < n; ++k)
        if (D[k] < 0.0L) {
            s = k;
            break;
        }
    if (s == 0)
        for (size_t k = 0; k < n; ++k)
            if (D[k] > 0.0L)
                for (size_t j = k; j < n; ++j)
                    if (D[j] < 0.0L) {
                        s = j;
                        break;
                    }
    // When no start was found but the last month is wet, the second month is taken as the start.
    if (s == 0 && D[n - 1] > 0.0L)
        s = 1;
    // With no start month (for example, every month dry), each month keeps only its rain as ETR,
    // and its shortfall as DEF.
    if (s == 0 || s >= n) {
        for (size_t k = 0; k < n; ++k) {
            ETR[k] = P[k];
            DEF[k] = -D[k];
        }
        return true;
    }
    if (mesInicial)
        *mesInicial = static_cast<int>(s);

    auto passo = [&](size_t k, size_t p) {
        if (D[k] < 0.0L) {
            NAc[k] = NAc[p] + D[k];
            // Storage decays exponentially with the accumulated negative: CAD 100 and NAc -50 give
            // ARM about 60.7.
            ARM[k] = CAD * std::exp(NAc[k] / CAD);
            if (ARM[k] < 0.0L)
                ARM[k] = 0.0L;
        } else
            ARM[k] = ARM[p] + D[k];
        // Storage above capacity becomes excess, storage is capped at CAD and the accumulated
        // negative is reset.
        if (ARM[k] > CAD) {
            EXC[k] = ARM[k] - CAD;
            ARM[k] = CAD;
            NAc[k] = 0.0L;
        } else {
            EXC[k] = 0.0L;
            if (D[k] > 0.0L)
                NAc[k] = CAD * std::log(ARM[k] / CAD);
        }
        // A dry month's ETR is its rain plus the storage it drew down.
        ETR[k] = D[k] > 0.0L ? ETo[k] : P[k] - ARM[k] + ARM[p];
        DEF[k] = ETo[k] - ETR[k];
    };

    for (int passagem = 1; passagem <= MaximoPassagens; ++passagem) {
        // A pass runs from s to the end, wraps to month 0 from the last month, then goes back up
        // to s. Month s is recomputed with the storage carried round the year.
        for (size_t k = s; k < n; ++k)
            passo(k, k - 1);
        passo(0, n - 1);
        for (size_t k = 1; k <= s; ++k)
            passo(k, k - 1);
        if (passagens)
            *passagens = passagem;

        long double sP = 0, sETo = 0, sD = 0, sETR = 0, sDEF = 0, sEXC = 0;
        for (size_t k = 0; k < n; ++k) {
            sP += P[k];
            sETo += ETo[k];
            sD += D[k];
            sETR += ETR[k];
            sDEF += DEF[k];
            sEXC += EXC[k];
        }
        sP = RoundTo(sP, -1);
        sETo = RoundTo(sETo, -1);
        sD = RoundTo(sD, -1);
        sETR = RoundTo(sETR, -1);
        sDEF = RoundTo(sDEF, -1);
        sEXC = RoundTo(sEXC, -1);
        // The sums are rounded to one decimal, and the limit of 0.10001 allows for that rounding
        // in each of the three identities.
        if (std::fabs(sP - (sETo + sD)) <= 0.10001L && std::fabs(sETo - (sETR + sDEF)) <= 0.10001L
            && std::fabs(sP - (sETR + sEXC)) <= 0.10001L)
            return true;
    }
    // After MaximoPassagens passes without closing, the outputs hold the last pass and passagens
    // equals the limit.
    return false;
}

}  // namespace UnBalancoHidrico
