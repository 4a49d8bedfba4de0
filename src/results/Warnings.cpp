#include "results/Warnings.h"

#include <cctype>
#include <cmath>

#include "grid/methods/Bootstrap.h"
#include "results/ValueText.h"

namespace orvalen::fit {

const char* const kGridUpperExtreme = "grid-upper-extreme";
const char* const kBootstrapAttemptLimit = "bootstrap-attempt-limit";
const char* const kEveryMethodFailed = "every-method-failed";
const char* const kFitTooFewPoints = "fit-too-few-points";
const char* const kFitNAtBound = "fit-n-at-bound";
const char* const kFitNotIdentifiable = "fit-not-identifiable";
const char* const kFitNotConverged = "fit-not-converged";
const char* const kFitFileNotWritten = "fit-file-not-written";
const char* const kResultsUnreadable = "results-unreadable";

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
  return Warning{kBootstrapAttemptLimit, "Method 5: the bootstrap stopped at its limit of " + std::to_string(kBootstrapMaxAttempts) + " attempts with " +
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

namespace {

// The parameters of a fit's model as a list for people: "n and K", "n, K and ω".
std::string ParameterList(const FitResult& fit) {
  const auto parameters = fit.model->Parameters();
  const auto order = fit.model->ReadingOrder();
  std::string list;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) list += i + 1 == order.size() ? " and " : ", ";
    list += parameters[order[i]].text;
  }
  return list;
}

std::string Lowered(const char* label) {
  std::string text = label;
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

Warning FitTooFewPointsWarning(const char* label, const FitResult& fit) {
  return Warning{kFitTooFewPoints, std::string(label) + ": only " + std::to_string(fit.pointsUsed) + " of the " +
                                       std::to_string(fit.pairs) + " pairs have [E]_b and [E]_f above zero; fitting " +
                                       ParameterList(fit) + " needs at least " +
                                       std::to_string(fit.model->Parameters().size() + 1) + ", so there is no " +
                                       Lowered(label) + "."};
}

Warning FitAtBoundWarning(const char* label, const models::Parameter& parameter, double bound) {
  const std::string text = parameter.text;
  return Warning{std::string("fit-") + parameter.key + "-at-bound",
                 std::string(label) + ": " + text + " lies at its bound " + FitNumber(bound) + " (" + text +
                     " is kept within " + FitNumber(parameter.low) + " to " + FitNumber(parameter.high) +
                     "); the data do not fix " + text + " inside that range."};
}

Warning FitNotIdentifiableWarning(const char* label, const FitResult& fit) {
  return Warning{kFitNotIdentifiable,
                 std::string(label) + ": the data cannot tell " + ParameterList(fit) +
                     " apart (the Jacobian is singular, as when every point has the same binding density); no "
                     "asymptotic interval is given."};
}

Warning FitNotConvergedWarning(const char* label, int iterations) {
  return Warning{kFitNotConverged, std::string(label) + ": the fit did not converge in " +
                                       std::to_string(iterations) +
                                       " iterations; the estimates are the best values found."};
}

std::vector<Warning> FitWarnings(const char* label, const FitResult& fit) {
  std::vector<Warning> warnings;
  if (!fit.fitted) {
    warnings.push_back(FitTooFewPointsWarning(label, fit));
    return warnings;
  }
  const auto parameters = fit.model->Parameters();
  for (std::size_t j : fit.model->ReadingOrder())
    if (fit.estimates[j].atBound) warnings.push_back(FitAtBoundWarning(label, parameters[j], fit.estimates[j].value));
  if (!fit.identifiable) warnings.push_back(FitNotIdentifiableWarning(label, fit));
  if (!fit.converged) warnings.push_back(FitNotConvergedWarning(label, fit.iterations));
  return warnings;
}

}  // namespace orvalen::fit
