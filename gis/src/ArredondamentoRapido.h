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

// The same for two values at once, with one branch: true when both round
// fast (then ra and rb are set), false when either needs the exact form.
inline bool ArredondarRapido(double a, double b, int64_t& ra, int64_t& rb)
{
    constexpr double MAGICO = 6755399441055744.0;  // 1.5 x 2^52
    constexpr double LIMITE_RAPIDO = 1073741824.0;  // 2^30
    constexpr double FOLGA = 1.0 / 1048576.0;       // 2^-20
    const double ia = (a + MAGICO) - MAGICO;
    const double ib = (b + MAGICO) - MAGICO;
    // Not taken apart with && : each test is cheap, a branch is not. NaN
    // fails the first two.
    const bool rapido = (std::fabs(a) < LIMITE_RAPIDO) & (std::fabs(b) < LIMITE_RAPIDO)
        & (std::fabs(a - ia) < 0.5 - FOLGA) & (std::fabs(b - ib) < 0.5 - FOLGA);
    if (!rapido)
        return false;
    ra = int64_t(ia);
    rb = int64_t(ib);
    return true;
}

}  // namespace telvarn_interno
