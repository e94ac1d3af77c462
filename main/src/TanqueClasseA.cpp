/*
 * Multiplies tank evaporation by a coefficient: 0.7 and 5 give 3.5.
 */
#include "torvelin/TanqueClasseA.h"

namespace UnTanqueClasseA {

long double CalcularEvaporacaoTanque(long double coeficiente, long double evaporacaoTanque)
{
    return coeficiente * evaporacaoTanque;
}

}  // namespace UnTanqueClasseA
