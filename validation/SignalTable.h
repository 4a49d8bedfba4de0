#pragma once
// What orvalen-validate-signal keeps of each titration's fits, and the table it prints of them
// (validation/SignalTable.cpp).
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SignalTitrations.h"

namespace orvalen::validation {

// Index of the arrays below: the model's, 0 ln K (K for the intervals), 1 n.
struct SignalOutcome {
  SignalRow row = SignalRow::Calibrated;
  std::uint32_t index = 0;
  double n = NAN, K = NAN, strength = NAN;  // strength: K·[DNA]
  double top = NAN;
  std::size_t points = 0;
  std::string failure;  // FitSignal threw
  bool fitted = false, converged = false, identifiable = false, signalsAlike = false;
  double seconds = 0.0;
  std::array<double, 2> error{NAN, NAN}, z{NAN, NAN};  // the coordinates' errors, and over their se
  std::array<bool, 2> profileCovers{}, asymptoticCovers{}, profileOpen{}, atBound{};
  double estimateStrength = NAN;  // K̂·[DNA] at the estimate
  // The profile of S made apart from the engine (validation/SignalProfile.h) beside the intervals'
  // threshold: at the truth (within it: the truth lies in the profile's own interval), and at each closed
  // end of the program's interval (below it by more than 1 % of the rise there: the end is short). A
  // profile interval that misses: the side of it the truth lies on (−1 below, +1 above).
  double threshold = NAN;
  std::array<double, 2> profileAtTruth{NAN, NAN};
  std::array<bool, 2> exactCovers{};
  std::array<int, 2> shortEnds{}, missSide{};
  bool profileBelow = false;  // the profile here lies below S_min somewhere: S_min is not the least S
  std::array<double, 2> bound{NAN, NAN};  // the Cramér–Rao sds at the truth
  // The two steps: s_b from the most saturated point, the pairs fitted by FitIsotherm.
  bool twoFitted = false, twoConverged = false;
  std::size_t twoPairs = 0;
  std::array<double, 2> twoError{NAN, NAN};
  // The least S against S at the truth; where the fit's lies above it, the fit from the truth.
  double sumAtEstimate = NAN, sumAtTruth = NAN, sumFromTruth = NAN;
  std::array<double, 2> fromTruthError{NAN, NAN};
};

// The time of FitSignal (with its intervals) on one thread.
struct SignalSpeed {
  std::size_t fits = 0, points = 0, notFitted = 0, notConverged = 0;
  double median = NAN, low = NAN, high = NAN;  // seconds, s_f given
  double medianFree = NAN;                     // the same titrations with s_f fitted
  double medianBare = NAN;                     // s_f given, without the profile intervals
};

struct SignalRun {
  std::size_t titrations = 0;
  unsigned threads = 0;
  double wall = 0.0;
  bool relative = false;
};

void PrintSignalTable(const std::vector<SignalOutcome>& outcomes, const SignalSpeed& speed, const SignalRun& run);

}  // namespace orvalen::validation
