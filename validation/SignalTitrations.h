#pragma once
// The absorbance titrations of orvalen-validate-signal: ligand added to DNA at a fixed [DNA], drawn in
// process from the tests' isotherm (tests/support/Titrations.h), with what the table needs of each
// beyond the program's fit: the mass balance solved the generator's way, the Cramér–Rao bounds of n and
// ln K at the truth, and the sum of squares the truth leaves on the measured signal.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analyses/signal/SignalFit.h"

namespace orvalen::validation {

// Titration i comes from std::mt19937 seeded with (kSignalSeed, stream, i) (validation/Draws.h): stream 1
// draws the truth, the design and the signal's noise of rows 1–3 alike (so that the rows fit the same
// titrations), stream 3 the errors of row 3's total ligand, stream 4 the titrations of the speed row.
constexpr std::uint32_t kSignalSeed = 20260420;

// The rows. Calibrated: s_f given, s_0 = 0 not fitted. FreeFitted: s_f fitted as well. LigandError: as
// Calibrated, the total ligand recorded with a 1 % relative error the fit does not know of. Speed: 30
// points, s_f given, timed on one thread.
enum class SignalRow : std::uint32_t { Calibrated = 1, FreeFitted = 2, LigandError = 3, Speed = 4 };

constexpr double kFreeSignal = 1e4;      // s_f, per mol/L
constexpr double kSignalNoise = 0.005;   // the signal's sd, a share of its true range (or of each point's signal)
constexpr double kLigandError = 0.01;    // row 3: the relative sd of the recorded total ligand

struct SignalTitration {
  SignalRow row = SignalRow::Calibrated;
  std::uint32_t index = 0;
  double n = 0.0, K = 0.0, dnaTotal = 0.0;
  double boundSignal = 0.0, freeSignal = kFreeSignal;  // s_b and s_f, per mol/L
  double top = 0.0;    // nν at the last point
  double sigma = 0.0;  // the signal's sd (absolute noise; with relative noise, that of the largest signal)
  bool relative = false;  // the noise is a share of each point's signal rather than of the range
  std::vector<double> totalLigand;  // as recorded (row 3: with its error)
  std::vector<double> trueTotal, trueFree, trueBound, trueSignal, signal;
};

// One titration of `row`: n uniform in 1.5–10, K log-uniform in 1E4–1E7, [DNA] log-uniform in 1E-5–1E-4,
// s_b / s_f uniform in 0.3–0.7, 15–30 points (Speed: 30) whose total ligand rises in even steps, point k
// of N at k/N of the last one's, the last where nν is uniform in 0.6–0.9; the signal s_f·L + s_b·B with
// Gaussian noise of sd 0.5 % of its true range (`relative`: 0.5 % of each point's true signal).
SignalTitration DrawSignalTitration(SignalRow row, std::uint32_t index, bool relative);

// The program's input: the recorded total ligand, the [DNA] and the measured signal.
fit::SignalInput InputOf(const SignalTitration& t);

// ν at total ligand T on the lattice of n and K at [DNA] D: the root of L(ν) + D·ν = T, L the tests'
// isotherm, by Newton's steps kept in a bracket, in extended precision.
long double NuAtTotal(long double K, long double n, long double dna, long double total);

// The true coordinates in the order of the signal model's parameters: ln K, n, s_b (and s_f).
std::vector<double> TrueCoordinates(const SignalTitration& t, bool fitsFree);

// The Cramér–Rao sds of ln K and n (index: the model's, 0 ln K, 1 n) at the truth with σ known and s_b
// fitted (and s_f, `fitsFree`): the inverse of JᵀWJ, J the signal's derivatives at the true total
// ligand, W the inverse variances of the noise. NaN where the information is singular.
std::array<double, 2> CramerRao(const SignalTitration& t, bool fitsFree);

// The sum of squares of the measured signal about the truth's signal at the recorded total ligand (what
// the fit sees): no fit's least S can lie above it.
double SumAtTruth(const SignalTitration& t);

}  // namespace orvalen::validation
