#include "results/Warnings.h"

#include <cmath>

#include "results/ValueText.h"

namespace orvalen::fit {

const char* const kGridUpperExtreme = "grid-upper-extreme";
const char* const kBootstrapAttemptLimit = "bootstrap-attempt-limit";
const char* const kEveryMethodFailed = "every-method-failed";
const char* const kFitTooFewPoints = "fit-too-few-points";
const char* const kFitNAtBound = "fit-n-at-bound";
const char* const kFitNotIdentifiable = "fit-not-identifiable";
const char* const kFitNotConverged = "fit-not-converged";

std::optional<Warning> GridUpperExtremeWarning(int method, double bestN, int upperExtreme,
                                               double partitionStep) {
  if (!(bestN > upperExtreme - 0.5 * partitionStep)) return std::nullopt;
  return Warning{kGridUpperExtreme, "Method " + std::to_string(method) + ": the best n is the upper extreme " +
                                        std::to_string(upperExtreme) +
                                        " of the grid, so the best fit may lie beyond it; raise the upper "
                                        "extreme."};
}

std::optional<Warning> BootstrapAttemptLimitWarning(uint32_t replicatesObtained, uint32_t replicationsAsked) {
  if (replicatesObtained >= replicationsAsked) return std::nullopt;
  return Warning{kBootstrapAttemptLimit, "Method 5: the bootstrap stopped at its limit of 5001 attempts with " +
                                             std::to_string(replicatesObtained) + " of the " +
                                             std::to_string(replicationsAsked) +
                                             " replications asked for; its summary rests on fewer replicates."};
}

std::optional<Warning> EveryMethodFailedWarning(std::span<const bool> selected, std::span<const bool> succeeded) {
  bool anySelected = false;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!selected[i]) continue;
    anySelected = true;
    if (i < succeeded.size() && succeeded[i]) return std::nullopt;
  }
  if (!anySelected) return std::nullopt;
  return Warning{kEveryMethodFailed, "Every method that ran failed: none of Methods 1 to 5 gives an estimate of n and K from these data."};
}

Warning FitTooFewPointsWarning(std::size_t pointsUsable, std::size_t pairs) {
  return Warning{kFitTooFewPoints, "Direct fit: only " + std::to_string(pointsUsable) + " of the " +
                                       std::to_string(pairs) +
                                       " pairs have [E]_b and [E]_f above zero; fitting n and K needs at "
                                       "least 3, so there is no direct fit."};
}

Warning FitNAtBoundWarning(double bound) {
  return Warning{kFitNAtBound, "Direct fit: n lies at its bound " + FormatNumber(bound) +
                                   " (n is kept within 1 to 100); the data do not fix n inside that range."};
}

Warning FitNotIdentifiableWarning() {
  return Warning{kFitNotIdentifiable,
                 "Direct fit: the data cannot tell n and K apart (the Jacobian is singular, as when every "
                 "point has the same binding density); no asymptotic interval is given."};
}

Warning FitNotConvergedWarning(int iterations) {
  return Warning{kFitNotConverged, "Direct fit: the fit did not converge in " + std::to_string(iterations) +
                                       " iterations; the estimates are the best values found."};
}

std::vector<Warning> FitWarnings(const DirectFitResult& fit) {
  std::vector<Warning> warnings;
  if (!fit.fitted) {
    warnings.push_back(FitTooFewPointsWarning(fit.pointsUsed, fit.pairs));
    return warnings;
  }
  if (fit.nAtBound) warnings.push_back(FitNAtBoundWarning(fit.n));
  if (!fit.identifiable) warnings.push_back(FitNotIdentifiableWarning());
  if (!fit.converged) warnings.push_back(FitNotConvergedWarning(fit.iterations));
  return warnings;
}

}  // namespace orvalen::fit
