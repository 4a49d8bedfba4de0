#pragma once
// The cooperative fit: n, K and ω of the cooperative lattice by the fit engine, on the direct fit's
// points under its error model, with the test of whether binding is cooperative, the comparison with the
// non-cooperative model's fit on the same points (FitResult::nested).
#include "analyses/direct/DirectFit.h"
#include "analyses/engine/FitResult.h"

namespace orvalen::fit {

// The cooperative model's fit with its intervals at options.level, started from the model's own start
// and from the non-cooperative fit's estimate at ω = 1, so that it ends above that fit's sum only where
// the two fits' weights differ (1 % of non-cooperative titrations in the validation, by more than 1E-6).
// `nonCooperative` is that fit when made already on the same input and options (it is used only when
// its points, level and error model are these); otherwise it is made here. Throws std::invalid_argument
// for a level outside (0, 1).
FitResult FitCooperative(const FitInput& input, const FitOptions& options = {},
                         const FitResult* nonCooperative = nullptr);

// What the comparison says of the data: at p < 1 − the level, cooperative (ω > 1) or anti-cooperative
// (ω < 1); otherwise no evidence, and the non-cooperative fit stands. Undecided when no comparison could
// be made.
enum class Cooperativity { Cooperative, AntiCooperative, NoEvidence, Undecided };
Cooperativity VerdictOf(const FitResult& cooperative);

}  // namespace orvalen::fit
