/*
 * Evaluates two lattice isotherms in closed form, from ν to free ligand, so no iteration is
 * needed. ModelTitration applies the non-cooperative one to a list of ν and fills two vectors that
 * stay parallel, index for index; the cooperative one stands alone.
 */
#include "support/Titrations.h"

#include <cmath>

namespace orvalen::testing {

Extended ModelFreeLigand(Extended K, Extended n, Extended nu) {
  const Extended a = 1.0L - (n - 1.0L) * nu;
  const Extended b = 1.0L - n * nu;
  const Extended X = b * powl(b / a, n - 1.0L);
  return nu / (K * X);
}

Extended CooperativeFreeLigand(Extended K, Extended n, Extended omega, Extended nu) {
  const Extended a = 1.0L - n * nu;
  const Extended c = 1.0L - (n + 1.0L) * nu;
  const Extended R = sqrtl(c * c + 4.0L * omega * nu * a);
  // At ω = 1, R equals a + ν, so the general quotient would be 0/0.
  const Extended middle = fabsl(omega - 1.0L) < 1e-9L ? a / (1.0L - (n - 1.0L) * nu)
                                                     : ((2.0L * omega - 1.0L) * a + nu - R) / (2.0L * (omega - 1.0L) * a);
  const Extended last = (c + R) / (2.0L * a);
  return nu / (K * a * powl(middle, n - 1.0L) * last * last);
}

Titration ModelTitration(Extended dnaTotal, Extended K, Extended n, const std::vector<Extended>& nus) {
  Titration t{dnaTotal, {}, {}};
  for (Extended nu : nus) {
    t.bound.push_back(nu * dnaTotal);
    t.freeLigand.push_back(ModelFreeLigand(K, n, nu));
  }
  return t;
}

}  // namespace orvalen::testing
