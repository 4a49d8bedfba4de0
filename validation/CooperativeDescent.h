#pragma once
// The minimum a cooperative fit is held to: the lowest sum of squares over more starts, each followed by
// the engine and by a descent of this tool's own, which knows nothing of the engine's choice of start;
// and one titration of the table printed with all of them, a case to look at by itself.
#include <cstdint>
#include <string>
#include <vector>

#include "CooperativeTitrations.h"
#include "analyses/engine/FitData.h"
#include "analyses/engine/Residuals.h"
#include "models/BindingModel.h"

namespace orvalen::validation {

// Passes of Levenberg–Marquardt steps from θ, each on the residuals weighed under `errors` at the pass's
// start, a coordinate at a bound held there while the gradient pushes it out, until a pass moves no
// coordinate by more than 1E-10 of itself; the point reached with its S weighed there, as the engine's
// sum is. With `weighAt`, one pass under the weights at that point instead, its S under those weights.
fit::Point OwnDescent(const models::BindingModel& model, const fit::FitData& data, const fit::ErrorModel& errors,
                      std::vector<double> theta, const std::vector<double>* weighAt = nullptr);

// The lowest S of the cooperative model's fit over 21 starts: the truth, then n ∈ {1.5, 3, 6, 12} ×
// ω ∈ {0.01, 0.1, 1, 10, 100} at ln K = lnKStart. From each start, the engine's fit without profiles
// (which descends from the start only when its unweighted S is below the model's own start's) and a
// descent of this tool's own that always follows the start, each S weighed at its end point as the
// engine's is. `from` is the fit it came from (k for the engine from start k, 21 + k for the own
// descent; start 0 the truth, 1 + 5 i + j the grid's n_i, ω_j), −1 when there was none.
struct LowestSum {
  double S = 0.0;
  int from = -1;
  std::vector<double> theta;
};
LowestSum LowestCooperativeSum(const fit::FitData& data, const fit::FitOptions& options,
                               const CooperativeTitration& t, double lnKStart);
// The fit `from` of LowestCooperativeSum in words: "truth, engine", "n 3, ω 0.1, own descent".
std::string StartName(int from);

// Prints one titration of a row with the program's fit of it, every fit of LowestCooperativeSum, and
// the sums at the truth, the non-cooperative estimate, the model's own start and the estimates: a case
// of the table to look at by itself.
int PrintTitration(std::uint32_t row, std::uint32_t index);

}  // namespace orvalen::validation
