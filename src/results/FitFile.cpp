/*
 * Turns finished fits into the text of a report, as strings only; saving them is left to the
 * caller. FitFileText puts the unit line first, then one section per summary, then the warnings.
 * FitSectionText appends line by line to one string and passes each interval through IntervalText
 * and EndText, so an end without a number reads the same in every kind of interval. IntervalLine
 * lends that wording to the global fit's file.
 */
#include "results/FitFile.h"

#include "results/ConcentrationUnit.h"
#include "results/ValueText.h"
#include "results/Verdict.h"

namespace orvalen::fit {

const char* const kFitLineEnd = "\r\n";

namespace {

const char* const kLineEnd = kFitLineEnd;

// An end the data do not bound, or that is no measured number (not finite, 0 on a log scale), is never
// printed as one: at a bound of the parameter it is that bound, said to be open; without a bound there is
// no end.
std::string EndText(const IntervalEnd& end, const models::Parameter& parameter, bool low) {
  // The order of the tests matters: a measured end prints as a bare number even for a bounded
  // parameter, and only then is an open bound tried. Whatever fails both, also a closed end that
  // is not finite, reads as having no end.
  if (Measured(end, parameter)) return FitNumber(end.value);
  if (parameter.Bounded() && end.open) return FitNumber(end.value) + " (open: the bound of " + parameter.text + ")";
  return low ? "open (no lower end)" : "open (no upper end)";
}

std::string IntervalText(const Interval& interval, const models::Parameter& parameter) {
  return EndText(interval.low, parameter, true) + " to " + EndText(interval.high, parameter, false);
}

// The test of cooperativity: the F test and AICc against the non-cooperative fit on the same points,
// then the verdict with the fit that stands.
std::string ComparisonText(const FitResult& result) {
  // Dereferenced without a test: FitSectionText calls this only when result.nested is set.
  const NestedComparison& c = *result.nested;
  std::string text = "Test of cooperativity, against the non-cooperative fit on the same points";
  text += kLineEnd;
  // When the comparison was not made, the F and AICc lines drop out, but the heading and the
  // verdict still appear.
  if (c.made) {
    text += "F test: F = " + FitNumber(c.F) + " with " + std::to_string(c.extra) + " and " + std::to_string(c.dof) +
            " degrees of freedom, p = " + FitNumber(c.p) + kLineEnd;
    text += "AICc: " + FitNumber(c.aiccFull) + " (cooperative), " + FitNumber(c.aiccNested) + " (non-cooperative)" +
            kLineEnd;
  }
  text += "Verdict: " + VerdictOfFit(result).text + kLineEnd;
  return text;
}

}  // namespace

std::string IntervalLine(const std::string& text, double level, const Interval& interval,
                         const models::Parameter& parameter) {
  // The level is a fraction: 0.95 becomes 100 · 0.95 and reads "(95 %)".
  return text + " (" + FitNumber(100.0 * level) + " %): " + IntervalText(interval, parameter);
}

std::string FitSectionText(const AnalysisInfo& info, const FitResult& result) {
  return FitSectionText(std::string(info.fitTitle), result);
}

std::string FitSectionText(const std::string& title, const FitResult& result) {
  std::string text;
  auto line = [&text](const std::string& s) { text += s + kLineEnd; };
  line(title);
  line("Points used: " + std::to_string(result.pointsUsed) + " of " + std::to_string(result.pairs));
  // A failed fit ends its section here, before result.model is dereferenced or an estimate is
  // read, so neither needs to be filled in.
  if (!result.fitted) {
    line("No fit");
    return text;
  }
  line("Error model: " + ErrorModelText(result.errors));
  // Index j means the same parameter in parameters and in result.estimates; order only decides the
  // sequence in which the indices are printed.
  const auto parameters = result.model->Parameters();
  const auto order = result.model->ReadingOrder();
  // Serves the intervals that exist for all parameters or for none. Profile intervals are decided
  // per parameter, so their loop below is written out with its own test.
  const auto each = [&](const std::string& before, auto rest) {
    for (std::size_t j : order) line(before + parameters[j].text + rest(j));
  };
  const std::string level = FitNumber(100.0 * result.level) + " %";
  for (std::size_t j : order) line(std::string(parameters[j].text) + ": " + FitNumber(result.estimates[j].value));
  for (std::size_t j : order)
    if (result.estimates[j].profiled)
      line("Profile interval of " + std::string(parameters[j].text) + " (" + level +
           "): " + IntervalText(result.estimates[j].profile, parameters[j]));
  if (result.asymptotic) {
    each("Asymptotic interval of ", [&](std::size_t j) {
      return " (" + level + "): " + IntervalText(result.estimates[j].asymptotic, parameters[j]);
    });
  } else {
    line("Asymptotic intervals: none (singular Jacobian)");
  }
  if (result.bootstrapped) {
    const std::string resamples = level + ", " + std::to_string(result.bootstrapReplicates) + " resamples";
    each("Bootstrap interval of ", [&](std::size_t j) {
      return " (" + resamples + "): " + IntervalText(result.estimates[j].bootstrap, parameters[j]);
    });
  }
  line("Residual standard deviation of ln [E]_b: " + FitNumber(result.residualSd));
  line("Iterations: " + std::to_string(result.iterations) + (result.converged ? "" : " (not converged)"));
  // ComparisonText ends its own lines, so it is appended directly; through line() it would leave a
  // blank one.
  if (result.nested) text += ComparisonText(result);
  return text;
}

std::string FitFileText(std::span<const AnalysisSummary* const> fits, std::span<const Warning> warnings,
                        const std::string& unit) {
  std::string text;
  if (!unit.empty()) text += UnitLine(unit) + kLineEnd;
  // Both pointers are followed untested: each summary passed in must have its info and hold a fit.
  for (const AnalysisSummary* s : fits) text += FitSectionText(*s->info, *s->fit);
  if (warnings.empty()) text += std::string("Warnings: none") + kLineEnd;
  for (const Warning& warning : warnings) text += "Warning " + warning.code + ": " + warning.text + kLineEnd;
  return text;
}

}  // namespace orvalen::fit
