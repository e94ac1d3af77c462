#pragma once
// Rounding of map coordinates in double precision with an exact fallback,
// shared by the projection (a vertex to the screen) and the layer readers
// (degrees to arc-seconds), where every vertex of a layer passes.
#include <cmath>
#include <cstdint>

namespace telvarn_interno {

// v rounded halves to even through the 1.5 x 2^52 trick, when that is
// certainly the rounding of the value v approximates: |v| < 2^30 and v lies
// farther than 2^-20 from a half-integer. While the value v stands for
// differs from v by less than 2^-21, both round to the same integer. False
// otherwise (halves, huge values, NaN): the caller rounds the exact form.
inline bool ArredondarRapido(double v, int64_t& r)
{
    constexpr double MAGICO = 6755399441055744.0;  // 1.5 x 2^52
    constexpr double LIMITE_RAPIDO = 1073741824.0;  // 2^30
    constexpr double FOLGA = 1.0 / 1048576.0;       // 2^-20
    if (!(v < LIMITE_RAPIDO && v > -LIMITE_RAPIDO))
        return false;
    const double inteiro = (v + MAGICO) - MAGICO;
    const double resto = v - inteiro;  // exact, |resto| <= 0.5
    if (std::fabs(resto) >= 0.5 - FOLGA)
        return false;
    r = int64_t(inteiro);
    return true;
}

}  // namespace telvarn_interno
