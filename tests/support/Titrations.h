#pragma once
// Titrations made from the non-cooperative isotherm with known n and K, for the tests, the benchmarks and
// the validation tool alike: the one generator of model data outside the program. It is written out here
// on purpose, apart from the program's own isotherm, so that the data a test checks the program against
// do not come from the code under test.
#include <vector>

#include "platform/Extended.h"

namespace orvalen::testing {

// The free ligand L at which a lattice of site size n and intrinsic constant K binds ν:
//   L = ν / (K (1 − nν) ((1 − nν) / (1 − (n − 1)ν))^(n − 1)),
// in extended precision, in that grouping (the tests' recorded values rest on it).
Extended ModelFreeLigand(Extended K, Extended n, Extended nu);

// The free ligand at which the cooperative lattice (nearest neighbours weighted by ω) binds ν, from the
// closed form as it is usually printed, a = 1 − nν, R = √((1 − (n + 1)ν)² + 4ων a):
//   ν/L = K a [((2ω − 1) a + ν − R) / (2(ω − 1) a)]^(n − 1) [(1 − (n + 1)ν + R) / (2a)]²,
// in extended precision; within 1E-9 of ω = 1 the middle factor is its limit a / (1 − (n − 1)ν).
Extended CooperativeFreeLigand(Extended K, Extended n, Extended omega, Extended nu);

// [DNA]_o with the pairs [E]_b = ν [DNA]_o and [E]_f = L of each ν given.
struct Titration {
  Extended dnaTotal;
  std::vector<Extended> bound, freeLigand;
};
Titration ModelTitration(Extended dnaTotal, Extended K, Extended n, const std::vector<Extended>& nus);

}  // namespace orvalen::testing
