#pragma once
// Other statistics of the global fit, made beside the program's on the same fits, to tell where the
// agreement test's size and the intervals' coverage come from and what would set them right: the same
// fit with the true σ of each titration as its weight; the likelihood ratio with each titration's
// variance its own; the program's statistic and estimates against their distribution on the linearised
// model when each titration's σ is estimated from its own points; and the closed forms of Welch and
// James and of Satterthwaite for that distribution.
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Draws.h"
#include "GlobalSets.h"
#include "analyses/global/GlobalFit.h"

namespace orvalen::validation {

// The program's statistic: the shared fit's sum less the separate fits', both in the units of each
// titration's σ̂ (the sum of the separate fits is then their degrees of freedom exactly). F is it over q.
double AgreementStatistic(const fit::GlobalFit& g);

// The shared fit made again with each titration weighed by 1/σ² of its true σ, from the program's
// shared estimate: p of its sum less Σ_t S_t(alone)/σ_t² against χ²(q), and whether the shared
// coordinates ± z se hold the truth, z the normal quantile at `options.level` and se the standard error
// with σ known. NaN and false when the fit cannot be made.
struct KnownSigma {
  double p = NAN;
  std::array<bool, 2> covers{};  // the model's order: K, n
};
KnownSigma WithTrueSigma(const fit::GlobalFit& g, const std::vector<fit::FitInput>& inputs, const TitrationSet& set,
                         const fit::FitOptions& options);

// Λ = Σ_t m_t ln(S_t(shared) / S_t(alone)) at the program's shared estimate, S_t each titration's own
// sum under the error model, against χ²(q).
double LikelihoodRatioP(const fit::GlobalFit& g);

// The program's statistic and the shared estimates against their distribution on the linearised model
// under agreement: each titration's estimate of the shared coordinates normal about the truth with the
// covariance its fit alone gives, and weighed by the inverse of that covariance times χ²(f_t)/f_t,
// f_t = m_t − 2, as the program weighs it by its own σ̂_t. `p` is (1 + reaching) / (1 + draws), the
// share of draws whose statistic reaches the program's; `pivot` the `level` quantile of
// abs(θ̄_j − θ_j) / se_j of each shared coordinate j (model's order; NaN for one not shared), se_j from
// the drawn weights as the program's from its own.
struct Linearised {
  double p = NAN;
  std::array<double, 2> pivot{NAN, NAN};
};
Linearised LinearisedReference(const fit::GlobalFit& g, Draws& draw, int draws, double level);

// The Welch–James approximation to the statistic's distribution on the linearised model with each σ̂_t
// of f_t degrees of freedom: statistic / c against F(q, ν), c = q + 2A − 6A/(q + 2), ν = q(q + 2)/(3A),
// A = Σ_t tr((I − W⁻¹W_t)²)/f_t, W_t the inverse covariance of titration t's shared coordinates from its
// fit alone and W = Σ W_t. (A from the statistic's mean to first order in 1/f_t: q + 2A.)
double WelchJamesP(const fit::GlobalFit& g);

// The titration whose fit alone lies furthest from the others' combined: (θ̂_t − θ̄₋ₜ)ᵀ (V_t + W₋ₜ⁻¹)⁻¹
// (θ̂_t − θ̄₋ₜ) over the shared coordinates, θ̄₋ₜ = W₋ₜ⁻¹ Σ_{s≠t} W_s θ̂_s the others' mean weighed by
// their inverse covariances alone and W₋ₜ their sum; the number of titrations when it cannot be told.
std::size_t LeaveOneOutFurthest(const fit::GlobalFit& g);

// Satterthwaite's degrees of freedom of shared coordinate j's variance W⁻¹_jj = Σ_t v_t,
// v_t = (W⁻¹ W_t W⁻¹)_jj each of f_t degrees of freedom: (Σ v_t)² / Σ (v_t² / f_t).
double SatterthwaiteDof(const fit::GlobalFit& g, std::size_t j);

// The variance of shared coordinate j's pivot (θ̄_j − θ_j) / se_j on the linearised model, to first
// order in 1/f_t: κ = 1 + Σ_t (2/f_t) (2 g_t − 2 k_t + g_t²), g_t = (W⁻¹W_tW⁻¹)_jj / W⁻¹_jj the share of
// titration t in the variance and k_t = (W⁻¹W_tW⁻¹W_tW⁻¹)_jj / W⁻¹_jj. One titration alone has κ of its
// t(f) to that order. The program's intervals take t at 2/(κ − 1) of its own κ; this is the tool's, made
// apart.
double PivotVariance(const fit::GlobalFit& g, std::size_t j);

}  // namespace orvalen::validation
