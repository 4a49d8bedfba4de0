#pragma once
// The cooperative titrations of orvalen-validate-cooperative, drawn in process from the tests' generator
// (tests/support/Titrations.h), with what the table needs of each beyond the program's fit: the
// Cramér–Rao bound of ln ω at the truth, and the lowest sum of squares that more starts of the
// cooperative fit find, to tell a fit that stopped short of its minimum.
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/engine/FitData.h"
#include "platform/Extended.h"

namespace orvalen::validation {

// The seed of every titration of the table: titration i of row r comes from std::mt19937 seeded with
// (kCooperativeSeed, r, i), so a row is the same whatever the threads and whichever rows are run.
constexpr std::uint32_t kCooperativeSeed = 20260314;

struct CooperativeTitration {
  double n = 0.0, K = 0.0, omega = 1.0;
  double dnaTotal = 0.0;
  double sigma = 0.0;  // the relative error of [E]_b and of [E]_f alike
  double top = 0.0;    // the saturation nν of the last point
  std::vector<Extended> bound, freeLigand;          // as measured
  std::vector<Extended> trueBound, trueFreeLigand;  // on the isotherm
};

// One titration: n uniform in 1.5–8, K log-uniform in 1E4–3E6, [DNA]_o log-uniform in 1E-5–1E-4, 16 to
// 40 points in even steps of nν from 5 % to a top uniform in 60–90 %, σ uniform in 1–5 %, applied as
// Gaussian relative noise to [E]_b = ν [DNA]_o and, independently, to [E]_f = L. ω is log-uniform in
// [omegaLow, omegaHigh], or omegaLow itself when the two are equal; at ω = 1 exactly L is the
// non-cooperative isotherm's.
CooperativeTitration DrawCooperativeTitration(std::uint32_t row, std::uint32_t index, double omegaLow,
                                              double omegaHigh);

// The fitted coordinates of the truth, in the cooperative model's order: ln K, n, ln ω.
std::vector<double> TrueCoordinates(const CooperativeTitration& t);

// The Cramér–Rao standard deviation of ln ω under the both-concentrations error model of ratio 1:
// σ sqrt([(JᵀJ)⁻¹]_ωω), J the weighted Jacobian of the true pairs at the true θ. NaN when JᵀJ is
// singular.
double CramerRaoLnOmega(const CooperativeTitration& t);

// The lowest S of the cooperative model's fit over a set of starts, without profiles: the truth, then
// n ∈ {1.5, 3, 6, 12} × ω ∈ {0.01, 0.1, 1, 10, 100} at ln K = lnKStart. `from` is the start it came
// from (0 the truth, 1 + 5 i + j the grid's n_i, ω_j), −1 when no fit was made.
struct LowestSum {
  double S = 0.0;
  int from = -1;
  std::vector<double> theta;
};
LowestSum LowestCooperativeSum(const fit::FitData& data, const fit::FitOptions& options,
                               const CooperativeTitration& t, double lnKStart);
// The start `from` of LowestCooperativeSum in words: "truth", "n 3, ω 0.1".
std::string StartName(int from);

}  // namespace orvalen::validation
