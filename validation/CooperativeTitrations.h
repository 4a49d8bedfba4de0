#pragma once
// The cooperative titrations of orvalen-validate-cooperative, drawn in process from the tests' generator
// (tests/support/Titrations.h), with what the table needs of each beyond the program's fit: the
// Cramér–Rao bound of ln ω at the truth, and the F test's power that the titration's design allows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Extended.h"

namespace orvalen::validation {

// The seed of every titration of the table: titration i of row r comes from std::mt19937 seeded with
// (kCooperativeSeed, r, i), so a row is the same whatever the threads and whichever rows are run.
constexpr std::uint32_t kCooperativeSeed = 20260314;

// The rows: 1 at ω = 1, 2 with ω log-uniform in 0.1–100, and 10 + k at the k-th ω of the power curve.
constexpr double kPowerOmegas[] = {0.1, 0.2, 0.3, 0.5, 0.7, 1.5, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0};
constexpr std::size_t kPowerRows = sizeof kPowerOmegas / sizeof kPowerOmegas[0];
// The range ω of row r is drawn from (one value when low = high); false for a row there is not.
bool OmegaOfRow(std::uint32_t row, double& low, double& high);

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

// The F test's power on this titration's design at its true n, K and ω, in the linear approximation:
// λ = S₀/σ², S₀ the least weighted sum of the non-cooperative model on the true pairs, and the power
// P(F(1, m − 3; λ) > the critical F at `level`). NaN for too few points.
double PredictedPower(const CooperativeTitration& t, double level);

}  // namespace orvalen::validation
