#pragma once
// Lake evaporation from Class A pan evaporation: a monthly value.

namespace UnTanqueClasseA {

// coefficient x pan evaporation of the month (mm); not per day.
long double CalcularEvaporacaoTanque(long double coeficiente, long double evaporacaoTanque);

}  // namespace UnTanqueClasseA
