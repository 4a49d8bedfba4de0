#pragma once
// The error model of a fit: how the measured pairs carry their errors, and so how large the variance of
// each point's residual r = ln ν − ln ν(L; θ) is. To first order in the relative errors ε_b of [E]_b and
// ε_f of [E]_f, r ≈ ε_b − g ε_f, g = ∂ln ν/∂ln L at the point (the model's slope at the root):
//   bound         errors on [E]_b only:                      Var r = σ_b²
//   both          relative errors on both, σ_f = ρ σ_b:      Var r = σ_b² (1 + ρ² g²)
//   mass-balance  [E]_f = total − [E]_b, so δ[E]_f = −δ[E]_b: Var r = σ_b² (1 + g [E]_b/[E]_f)²
// The fit weighs each residual by the inverse of that variance over σ_b² (docs/design.md, "The error
// model").
#include <optional>
#include <string>
#include <string_view>

namespace orvalen::fit {

enum class ErrorKind { Bound, Both, MassBalance };

struct ErrorModel {
  ErrorKind kind = ErrorKind::Bound;
  double ratio = 1.0;  // ρ = σ_f/σ_b, for `both`: positive and finite

  bool operator==(const ErrorModel&) const = default;
};

// The word of the kind on the command line and in the JSON: "bound", "both", "mass-balance".
std::string_view ErrorKindKey(ErrorKind kind);
// The kind of a word; none for a word that names no kind.
std::optional<ErrorKind> ErrorKindOfKey(std::string_view key);
// The model in words, for the .FIT file: "relative errors on [E]_b and [E]_f, ratio 1".
std::string ErrorModelText(const ErrorModel& errors);

// Var r / σ_b² of a point whose root has the slope g = ∂ln ν/∂ln L, with `boundOverFree` its
// [E]_b/[E]_f (read only by the mass balance).
double RelativeResidualVariance(const ErrorModel& errors, double g, double boundOverFree);

}  // namespace orvalen::fit
