/*
 * Names, describes and weighs an error model by switching on its kind; the return after each
 * switch is reached only by a value outside the three enumerators.
 */
#include "analyses/engine/ErrorModel.h"

#include <charconv>

namespace orvalen::fit {

std::string_view ErrorKindKey(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Bound: return "bound";
    case ErrorKind::Both: return "both";
    case ErrorKind::MassBalance: return "mass-balance";
  }
  return "";
}

std::optional<ErrorKind> ErrorKindOfKey(std::string_view key) {
  // Words are read back through ErrorKindKey, so the two directions cannot disagree; a new kind
  // must join this list too, or its word gives none.
  for (ErrorKind kind : {ErrorKind::Bound, ErrorKind::Both, ErrorKind::MassBalance})
    if (key == ErrorKindKey(kind)) return kind;
  return std::nullopt;
}

std::string ErrorModelText(const ErrorModel& errors) {
  switch (errors.kind) {
    case ErrorKind::Bound: return "relative errors on [E]_b only";
    case ErrorKind::Both: {
      // The ratio as the shortest text that reads back as itself: "1", "0.5".
      char text[32];
      // to_chars writes no terminating zero, so the end it returns marks where the string stops.
      const auto end = std::to_chars(text, text + sizeof text, errors.ratio).ptr;
      return "relative errors on [E]_b and [E]_f, ratio " + std::string(text, end);
    }
    case ErrorKind::MassBalance: return "relative errors on [E]_b, [E]_f = total - [E]_b (mass balance)";
  }
  return "";
}

double RelativeResidualVariance(const ErrorModel& errors, double g, double boundOverFree) {
  switch (errors.kind) {
    case ErrorKind::Bound: return 1.0;
    case ErrorKind::Both: {
      // A ratio of 0.5 and a slope of 2 give 1 + 1² = 2.
      const double rg = errors.ratio * g;
      return 1.0 + rg * rg;
    }
    case ErrorKind::MassBalance: {
      // ε_f = δ[E]_f/[E]_f = −([E]_b/[E]_f) ε_b, so r ≈ ε_b − g ε_f = (1 + g [E]_b/[E]_f) ε_b.
      const double factor = 1.0 + g * boundOverFree;
      // A slope of 1 with [E]_b/[E]_f = 3 gives 4² = 16.
      return factor * factor;
    }
  }
  return 1.0;
}

}  // namespace orvalen::fit
