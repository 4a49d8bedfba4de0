#pragma once
// The comparison of a fit with the fit of a model nested in it, on the same points under the same error
// model: does the larger model fit better than its extra parameters alone would make it?
#include <cstddef>

namespace orvalen::fit {

struct FitResult;

struct NestedComparison {
  bool made = false;       // both fits were made, with degrees of freedom left for the test and AICc
  std::size_t points = 0;  // m
  std::size_t extra = 0;   // q, the parameters the larger model adds
  std::size_t dof = 0;     // m − p of the larger model
  double sumNested = 0.0, sumFull = 0.0;  // each fit's S at its minimum
  // The extra-sum-of-squares F = ((S_nested − S_full) / q) / (S_full / (m − p)) with its p value from
  // F(q, m − p). A larger fit that ends above the nested one's sum (which its start from the nested
  // estimate allows only by the reweighting of the residuals) gives F = 0, p = 1.
  double F = 0.0, p = 1.0;
  // AICc = m ln(S/m) + 2k + 2k(k + 1)/(m − k − 1) of each, k its parameters with the residuals' variance.
  double aiccNested = 0.0, aiccFull = 0.0;
  double level = 0.95;     // the F test decides at p < 1 − level
  bool rejectsNested = false;  // p < 1 − level: the larger model fits better than chance allows
  bool aiccPrefersFull = false;
  // The two criteria disagree: one prefers the larger model and the other the nested one.
  bool Disagree() const { return made && rejectsNested != aiccPrefersFull; }
};

// `full` and `nested` are fits on the same points; `level` the fits' confidence level.
NestedComparison CompareNested(const FitResult& full, const FitResult& nested, double level);

}  // namespace orvalen::fit
