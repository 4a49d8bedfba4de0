/*
 * Puts a signal fit into words, as a list of warnings and as the lines of its text file.
 * SignalWarnings starts from the general fit warnings, drops those about the signal's coefficients
 * and adds its own when the two signals cannot be told apart. SignalFileText does not call it: the
 * caller passes the warnings in, and they are printed after the fit's section whether or not there
 * was a fit.
 */
#include "results/SignalFitText.h"

#include <algorithm>

#include "results/FitFile.h"
#include "results/ValueText.h"

namespace orvalen::fit {

std::vector<Warning> SignalWarnings(const SignalFit& f) {
  const auto& free = f.derived.freeLigand;
  // An empty list has no maximum to dereference, so 0 stands for it.
  const double largestFree = free.empty() ? 0.0 : *std::max_element(free.begin(), free.end());
  std::vector<Warning> warnings = FitWarnings("Signal fit", f.fit, largestFree);
  // "Undetermined" speaks of the binding model's n (points nearer saturation would fix it); of the
  // signal's coefficients the warning below speaks.
  std::erase_if(warnings, [](const Warning& w) { return w.code.rfind("fit-s_", 0) == 0; });
  if (f.fit.fitted && f.signalsAlike)
    warnings.push_back(Warning{kSignalBoundLikeFree,
                               "Signal fit: the bound signal s_b = " + FitNumber(f.boundSignal) +
                                   " cannot be told from the free signal s_f = " + FitNumber(f.freeSignal) +
                                   " (their difference lies within its interval of 0): the signal does not show "
                                   "the binding, and n and K rest on nothing."});
  // Done last, so that the warning added above is labelled along with the general ones.
  for (Warning& w : warnings) w.analysis = "signal";
  return warnings;
}

std::string SignalFileText(const SignalFit& f, const std::string& table, const std::string& derivedFile,
                           std::span<const Warning> warnings) {
  std::string text;
  auto line = [&text](const std::string& s) { text += s + kFitLineEnd; };
  // Null when the fit used another kind of model; the lines on the binding model and the given
  // values are then left out.
  const auto* model = dynamic_cast<const models::SignalModel*>(f.fit.model);
  line("Signal fit: the signal against s_0 + s_f·[E]_f + s_b·[E]_b, the mass balance solved at each point");
  line("Table: " + table);
  if (model != nullptr) line("Binding model: " + std::string(model->binding().Name()));
  line("Rows used: " + std::to_string(f.fit.pointsUsed) + " of " + std::to_string(f.rows));
  if (!f.fit.fitted) {
    line("No fit");
  } else {
    const auto parameters = f.fit.model->Parameters();
    // The order holds indices that serve both the parameters and the estimates; it changes only
    // the sequence in which they are printed.
    const auto order = f.fit.model->ReadingOrder();
    // kNone marks a coefficient that is not among the fitted parameters, so the loop below would
    // not show it and its given value is written here.
    if (model != nullptr && model->freeSignal() == models::SignalModel::kNone)
      line("s_f (given): " + FitNumber(f.freeSignal));
    if (model != nullptr && model->offset() == models::SignalModel::kNone) line("s_0 (given): 0");
    for (std::size_t j : order) line(std::string(parameters[j].text) + ": " + FitNumber(f.fit.estimates[j].value));
    // Profile intervals are decided estimate by estimate, whereas the asymptotic ones below exist
    // for all parameters or for none.
    for (std::size_t j : order)
      if (f.fit.estimates[j].profiled)
        line(IntervalLine("Profile interval of " + std::string(parameters[j].text), f.fit.level,
                          f.fit.estimates[j].profile, parameters[j]));
    if (f.fit.asymptotic) {
      for (std::size_t j : order)
        line(IntervalLine("Asymptotic interval of " + std::string(parameters[j].text), f.fit.level,
                          f.fit.estimates[j].asymptotic, parameters[j]));
    } else {
      line("Asymptotic intervals: none (singular Jacobian)");
    }
    line("Residual standard deviation of the signal: " + FitNumber(f.fit.residualSd));
    line("Iterations: " + std::to_string(f.fit.iterations) + (f.fit.converged ? "" : " (not converged)"));
    // An empty name means that no file of pairs was written, so none is announced.
    if (!derivedFile.empty())
      line("The pairs the fitted s_b and s_f imply: " + derivedFile + " (" + std::to_string(f.derived.nu.size()) +
           " pairs)");
  }
  if (warnings.empty()) line("Warnings: none");
  for (const Warning& warning : warnings) line("Warning " + warning.code + ": " + warning.text);
  return text;
}

}  // namespace orvalen::fit
