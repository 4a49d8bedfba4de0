#pragma once
// The scan a model's start makes without solving for any root: at fixed values of every parameter but
// ln K, each point inside the lattice gives its own ln K_i, and to first order its residual in ln ν is
// (ln K_i − ln K) / F'_i, F'_i the slope of the isotherm in ln ν at the point. The best ln K is then
// their mean weighted by 1/F'_i², and the score is what is left, plus `outside`: what the points beyond a
// full lattice at these values score.
#include <cstddef>
#include <optional>
#include <span>

namespace orvalen::models {

struct ScanScore {
  double lnK, score;
};

// `weight` holds 1/F'_i² of each point inside, 0 for a point beyond (whose ln K_i is not read); none when
// no point lies inside.
inline std::optional<ScanScore> FirstOrderScore(std::span<const double> lnKi, std::span<const double> weight,
                                                double outside) {
  double sumW = 0.0, sumWK = 0.0;
  for (std::size_t i = 0; i < weight.size(); ++i) {
    if (weight[i] == 0.0) continue;
    sumW += weight[i];
    sumWK += weight[i] * lnKi[i];
  }
  if (!(sumW > 0.0)) return std::nullopt;
  const double lnK = sumWK / sumW;
  double score = outside;
  for (std::size_t i = 0; i < weight.size(); ++i)
    if (weight[i] > 0.0) score += weight[i] * (lnKi[i] - lnK) * (lnKi[i] - lnK);
  return ScanScore{lnK, score};
}

}  // namespace orvalen::models
