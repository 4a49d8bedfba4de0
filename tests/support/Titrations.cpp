#include "support/Titrations.h"

#include <cmath>

namespace orvalen::testing {

Extended ModelFreeLigand(Extended K, Extended n, Extended nu) {
  const Extended a = 1.0L - (n - 1.0L) * nu;
  const Extended b = 1.0L - n * nu;
  const Extended X = b * powl(b / a, n - 1.0L);
  return nu / (K * X);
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
