#include <charconv>
#include <cmath>

#include "results/FitFile.h"
#include "results/ValueText.h"

namespace orvalen::fit {

std::string FormatNumber(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "infinity" : "-infinity";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6).ptr;
  std::string text(buffer, end);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

namespace {

const char* const kLineEnd = "\r\n";

std::string LowEnd(const IntervalEnd& end, bool ofN) {
  if (!end.open) return FormatNumber(end.value);
  return ofN ? FormatNumber(end.value) + " (open: the bound of n)" : "open (no lower end)";
}

std::string HighEnd(const IntervalEnd& end, bool ofN) {
  if (!end.open) return FormatNumber(end.value);
  return ofN ? FormatNumber(end.value) + " (open: the bound of n)" : "open (no upper end)";
}

std::string IntervalText(const Interval& interval, bool ofN) {
  return LowEnd(interval.low, ofN) + " to " + HighEnd(interval.high, ofN);
}

}  // namespace

std::string FitFileText(const DirectFitResult& result, std::span<const Warning> warnings) {
  std::string text;
  auto line = [&text](const std::string& s) { text += s + kLineEnd; };
  line("Direct fit of the isotherm: ln [E]_b against the model's bound amount at each [E]_f");
  line("Points used: " + std::to_string(result.pointsUsed) + " of " + std::to_string(result.pairs));
  if (result.fitted) {
    const std::string level = FormatNumber(100.0 * result.level) + " %";
    line("n: " + FormatNumber(result.n));
    line("K: " + FormatNumber(result.K));
    line("Profile interval of n (" + level + "): " + IntervalText(result.profileN, true));
    line("Profile interval of K (" + level + "): " + IntervalText(result.profileK, false));
    if (result.asymptotic) {
      line("Asymptotic interval of n (" + level + "): " + IntervalText(result.asymptoticN, true));
      line("Asymptotic interval of K (" + level + "): " + IntervalText(result.asymptoticK, false));
    } else {
      line("Asymptotic intervals: none (singular Jacobian)");
    }
    if (result.bootstrapped) {
      const std::string resamples = level + ", " + std::to_string(result.bootstrapReplicates) + " resamples";
      line("Bootstrap interval of n (" + resamples + "): " + IntervalText(result.bootstrapN, true));
      line("Bootstrap interval of K (" + resamples + "): " + IntervalText(result.bootstrapK, false));
    }
    line("Residual standard deviation of ln [E]_b: " + FormatNumber(result.residualSd));
    line("Iterations: " + std::to_string(result.iterations) + (result.converged ? "" : " (not converged)"));
  } else {
    line("No fit");
  }
  if (warnings.empty()) line("Warnings: none");
  for (const Warning& warning : warnings) line("Warning " + warning.code + ": " + warning.text);
  return text;
}

}  // namespace orvalen::fit
