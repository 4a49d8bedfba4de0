#pragma once
// What the titrations' fits alone say of the shared parameters, for the statistics of the global fit:
// each titration's covariance of the shared coordinates from its fit alone, and the degrees of freedom of
// its σ. The global fit weighs each titration by 1/σ̂² of its own points, an estimate of 10 to 40 degrees
// of freedom, not a known σ: the test of agreement and the intervals of the shared parameters take that
// into account here, in the linear approximation about the estimates.
#include <cstddef>
#include <vector>

#include "analyses/engine/FitResult.h"
#include "analyses/engine/SmallMatrix.h"

namespace orvalen::fit {

struct SharedBlocks {
  std::vector<std::size_t> shared;  // the shared parameters, the model's indices
  std::vector<Square> weight;       // W_t: the inverse covariance of titration t's shared coordinates alone
  std::vector<double> dof;          // f_t = m_t − p: the degrees of freedom of its σ̂
  bool made = false;                // false when a fit alone gave no covariance, or it is singular
};
SharedBlocks SharedBlocksOf(const std::vector<bool>& shared, const std::vector<const FitResult*>& alone);

// The degrees of freedom of the interval of shared parameter `j` (index into blocks.shared): the t of
// 2/(κ − 1) degrees of freedom, κ = 1 + Σ_t (2/f_t)(2 g_t − 2 k_t + g_t²) the variance of
// (estimate − truth)/se to first order in 1/f_t, g_t = (W⁻¹W_tW⁻¹)_jj / W⁻¹_jj titration t's share of
// the variance and k_t = (W⁻¹W_tW⁻¹W_tW⁻¹)_jj / W⁻¹_jj. For one titration alone it is its own f.
double IntervalDof(const SharedBlocks& blocks, std::size_t j);

// The Welch–James reference of the agreement statistic X (the shared fit's weighed sum less the separate
// fits'): X / c against F(q, ν), c = q + 2A − 6A/(q + 2), ν = q(q + 2)/(3A), A = Σ_t tr((I − W⁻¹W_t)²)/f_t.
struct WelchJames {
  double scale = 0.0, dof = 0.0, p = 1.0;
};
WelchJames WelchJamesOf(const SharedBlocks& blocks, double statistic, std::size_t q);

// The titration whose fit alone lies furthest from the others' combined, in the metric of both:
// (θ̂_t − θ̄₋ₜ)ᵀ (V_t + W₋ₜ⁻¹)⁻¹ (θ̂_t − θ̄₋ₜ), θ̄₋ₜ the others' estimates weighed by their W; with the
// shared parameter (model's index) whose own term is largest, and the distance.
struct Furthest {
  std::size_t titration = 0, parameter = 0;
  double distance = 0.0;
};
Furthest FurthestTitration(const SharedBlocks& blocks, const std::vector<const FitResult*>& alone);

}  // namespace orvalen::fit
