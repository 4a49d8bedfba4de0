#pragma once
// The signal fit: K, n (and ω) with the signal's coefficients, fitted to the signal of a titration of
// total ligand and total DNA, the binding model solving the mass balance at every point. It removes the
// step that turns a signal into [E]_b and [E]_f with a bound signal that is itself a guess.
#include <optional>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "analyses/engine/FitResult.h"
#include "analyses/signal/SignalResiduals.h"
#include "models/SignalModel.h"

namespace orvalen::fit {

// A titration of signal as measured, every concentration in mol/L.
struct SignalInput {
  std::vector<double> totalLigand, totalDna, signal;
};

struct SignalOptions {
  const models::BindingModel* binding = nullptr;  // the non-cooperative or the cooperative lattice
  std::optional<double> freeSignal;  // s_f from a ligand-only calibration; fitted when not given
  bool offset = false;               // fit an offset s_0 (otherwise 0)
  FitOptions fit;                    // the level and the solver's iterations (the signal is unweighted)
};

// The usual two steps, for the fit's start and for comparison: s_b from the most saturated point (the
// most DNA per ligand, taken as all bound), the pairs [E]_b = (y − s_0 − s_f·T) / (s_b − s_f) and
// [E]_f = T − [E]_b (those not both above 0 left out), [DNA]_o their median.
struct TwoStep {
  double boundSignal = 0.0, freeSignal = 0.0;
  FitInput pairs;
};
TwoStep TwoStepPairs(const SignalInput& input, double freeSignal, double offset);
// s_f as the two steps take it when it is not given: from the least saturated point (the most ligand
// per DNA), taken as all free.
double FreeSignalGuess(const SignalInput& input, double offset);

struct SignalFit {
  FitResult fit;  // over the signal model's parameters (models::SignalModel), with profile intervals
  // The coefficients at the estimate, given or fitted.
  double boundSignal = 0.0, freeSignal = 0.0, offset = 0.0;
  // The pairs the fitted coefficients imply: [E]_b = (y − s_0 − s_f·T) / (s_b − s_f), [E]_f = T − [E]_b.
  FitInput derived;
  // The bound signal cannot be told from the free one: s_b − s_f is within its interval of 0.
  bool signalsAlike = false;
  std::size_t rows = 0;
};

// Fits the signal of `input` (every row of which must have a total ligand and DNA above 0 and a finite
// signal). Throws std::invalid_argument for no binding model, rows of unequal lengths or values that
// are not so, or a level outside (0, 1).
SignalFit FitSignal(const SignalInput& input, const SignalOptions& options);

}  // namespace orvalen::fit
