#pragma once
// Titrations for the fits' tests, from the generator of support/Titrations.h: pairs at fractions of
// saturation, the same with a fixed pattern of scatter, and the direct fit's input from them; a signal
// titration from the same isotherm.
#include <cmath>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "analyses/signal/SignalFit.h"
#include "platform/Extended.h"
#include "support/Titrations.h"

namespace orvalen::fit::testing {

using orvalen::testing::Titration;

// The pairs at the given fractions of saturation nν, exact in extended precision.
inline Titration ModelTitration(Extended dnaTotal, Extended K, Extended n, const std::vector<Extended>& saturations) {
  std::vector<Extended> nus;
  for (Extended s : saturations) nus.push_back(s / n);
  return orvalen::testing::ModelTitration(dnaTotal, K, n, nus);
}

// Twelve points from 8 % to 90 % of saturation.
inline const std::vector<Extended> kSaturations = {0.08L, 0.15L, 0.22L, 0.3L, 0.38L, 0.45L,
                                                   0.52L, 0.6L,  0.67L, 0.74L, 0.82L, 0.9L};

// A multiplicative pattern of a few per cent on [E]_b, the same for every run.
inline Titration WithScatter(Titration t, double size) {
  static const double kPattern[] = {0.7, -1.1, 0.4, 1.3, -0.2, -0.9, 1.0, -0.5, 0.1, -1.4, 0.8, -0.3};
  for (std::size_t i = 0; i < t.bound.size(); ++i) t.bound[i] *= 1.0L + size * kPattern[i % 12];
  return t;
}

inline FitInput InputOf(const Titration& t) { return MakeFitInput(t.dnaTotal, t.bound, t.freeLigand); }

// A titration of ligand added to DNA at [DNA] `dna`, from the tests' own isotherm: at each ν of the
// saturations, L from the model, T = L + D·ν, and the signal s_0 + s_f·L + s_b·D·ν, exact.
inline SignalInput ExactSignal(double K, double n, double dna, double sb, double sf, double s0, int points) {
  SignalInput input;
  for (int i = 0; i < points; ++i) {
    const Extended nu = (0.05L + 0.85L * i / (points - 1)) / static_cast<Extended>(n);
    const Extended L = orvalen::testing::ModelFreeLigand(K, n, nu);
    const Extended B = static_cast<Extended>(dna) * nu;
    input.totalLigand.push_back(static_cast<double>(L + B));
    input.totalDna.push_back(dna);
    input.signal.push_back(static_cast<double>(s0 + sf * L + sb * B));
  }
  return input;
}

}  // namespace orvalen::fit::testing
