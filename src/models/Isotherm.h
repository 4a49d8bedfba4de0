#pragma once
// The isotherm solved for the binding density: ν(L; K, n), the root in (0, 1/n) of
//   ν/L = K (1 − nν) ((1 − nν) / (1 − (n − 1)ν))^(n − 1),
// with the derivatives of ln ν that the fits need, from the implicit-function theorem.
#include <cmath>

namespace orvalen::models {

struct BoundDensity {
  double lnNu = 0.0;      // ln ν, the root
  double dLnNuDLnK = 0.0; // ∂ ln ν / ∂ ln K at fixed L and n
  double dLnNuDn = 0.0;   // ∂ ln ν / ∂ n at fixed L and K
};

// Solves for ln ν at ln L, ln K and n ≥ 1. The search is bracketed and never leaves (0, 1/n): the result
// always has 1 − nν > 0. `guess` is a starting ln ν (NaN: none); a root of a nearby problem makes it fast.
BoundDensity SolveBoundDensity(double lnL, double lnK, double n, double guess = NAN);

}  // namespace orvalen::models
