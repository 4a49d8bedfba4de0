#pragma once
// The sets of titrations of orvalen-validate-global: several titrations of one system, drawn in process
// from the tests' generator (tests/support/Titrations.h), each with its own design and noise, with what
// the table needs of them beyond the program's fit: the Fisher information of each titration at its
// truth, for the Cramér–Rao bounds of the shared and the separate fits and the agreement test's power.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "platform/Extended.h"

namespace orvalen::validation {

// Set i of row r comes from std::mt19937 seeded with (kGlobalSeed, r, i) (validation/Draws.h), so a set
// is the same whatever the threads and whichever rows or sets are run.
constexpr std::uint32_t kGlobalSeed = 20260402;

// The rows. Agree: every titration has the system's n and K, all shared. Power: one titration, drawn,
// has an n 25 % above the others', all shared. SiteSizeOnly: each titration has a K of its own (within a
// factor 10 of the others'), n shared. Speed: 10 titrations of 40 points that agree, all shared.
enum class SetRow : std::uint32_t { Agree = 1, Power = 2, SiteSizeOnly = 3, Speed = 4 };
constexpr double kPowerFactor = 1.25;

struct SetTitration {
  double n = 0.0, K = 0.0;  // its truth
  double dnaTotal = 0.0;
  double sigma = 0.0;        // the relative error of [E]_b and of [E]_f alike
  double start = 0.0, top = 0.0;  // the saturation nν of its first and last point
  std::vector<Extended> bound, freeLigand;          // as measured
  std::vector<Extended> trueBound, trueFreeLigand;  // on the isotherm
};

struct TitrationSet {
  SetRow row = SetRow::Agree;
  std::uint32_t index = 0;
  double n = 0.0, K = 0.0;     // the system's
  std::size_t odd = 0;         // Power: the titration whose n is kPowerFactor × n
  std::vector<SetTitration> titrations;
};

// A set of `row`: n uniform in 1.5–10, K log-uniform in 1E4–1E7 (SiteSizeOnly: a base log-uniform in
// 1E4–1E6, and each titration's K that times a factor log-uniform in 1–10); per titration [DNA]_o
// log-uniform in 1E-5–1E-4, 12–40 points (Speed: 40) in even steps of nν from a start uniform in 3–15 %
// to a top uniform in 55–92 %, σ uniform in 1–5 %, applied as Gaussian relative noise to [E]_b = ν[DNA]_o
// and, independently, to [E]_f = L.
TitrationSet DrawSet(SetRow row, std::uint32_t index);
std::size_t TitrationsOf(SetRow row);  // 3, or 10 for Speed

// The program's input of each titration of the set.
std::vector<fit::FitInput> InputsOf(const TitrationSet& set);
// What the row shares, per parameter of the non-cooperative model.
std::vector<bool> SharedOf(SetRow row);

// A symmetric 2 × 2 matrix over the non-cooperative model's coordinates (ln K, n), in its order.
using Matrix2 = std::array<double, 4>;
// The Fisher information of a titration's coordinates at its truth under the error model on both
// concentrations of ratio 1: JᵀJ / σ², J the weighted Jacobian of its true pairs at its true θ.
Matrix2 InformationAtTruth(const SetTitration& t);

// The Cramér–Rao standard deviations of the coordinates of ln K and n (model's order) from the
// information of each titration: of one titration alone, and of the shared fit (sharing both, or n only,
// each titration's ln K then its own). NaN where the information is singular.
std::array<double, 2> AloneBound(const Matrix2& information);
std::array<double, 2> SharedBound(const std::vector<Matrix2>& information, bool siteSizeOnly);

// The power of a χ² test of `extra` degrees of freedom at `level` against the noncentrality the true
// parameters give on the linearised model: λ = min over the shared θ of Σ_t (θ_t − θ)ᵀ I_t (θ_t − θ),
// with σ known. The limit a test of the agreement can reach on these designs.
double LinearisedPower(const TitrationSet& set, const std::vector<Matrix2>& information, std::size_t extra,
                       double level);

}  // namespace orvalen::validation
