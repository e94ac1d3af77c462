#pragma once
// The monthly soil water balance of Thornthwaite and Mather: turns monthly
// precipitation P and reference evapotranspiration ETo (mm per month) into
// the actual evapotranspiration ETR, with the accumulated potential water
// loss NAc, the soil storage ARM, the excess EXC and the deficit DEF.
#include <span>

namespace UnBalancoHidrico {

// The months are 0 .. ETo.size() - 1 (January first); P must be at least as
// long, and every output at least as long as ETo. CAD is the available water
// capacity (mm). Passes over the year repeat until the annual sums close
// (within 0.1 mm after rounding to one decimal). True when the balance
// closed (or a year without a wet month needs none); false when it did not
// close in 100 000 passes. CAD <= 0, an empty ETo, P or an output shorter
// than ETo, or a non-finite input throw EMathError before anything is
// written. `passagens` and `mesInicial` (optional) receive the number of
// passes and the month the passes start from (-1 when there is no balance).
bool CalcularBalancoHidrico(std::span<long double> ETR, std::span<long double> NAc, std::span<long double> ARM,
                            std::span<long double> EXC, std::span<long double> DEF,
                            std::span<const long double> ETo, std::span<const long double> P, long double CAD,
                            int* passagens = nullptr, int* mesInicial = nullptr);

}  // namespace UnBalancoHidrico
