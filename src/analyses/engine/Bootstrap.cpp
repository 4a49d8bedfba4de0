/*
 * Refits the model to resampled points and reads percentile intervals from the spread of the
 * estimates. Estimates are gathered per parameter in fit coordinates, and only the chosen
 * percentiles are turned into parameter values. The random state lives in the call, so equal seeds
 * and inputs draw the same resamples.
 */
#include "analyses/engine/Bootstrap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/engine/Estimation.h"
#include "analyses/engine/Residuals.h"

namespace orvalen::fit {
namespace {

// The p-quantile of v by linear interpolation between order statistics (v is sorted).
double Quantile(std::vector<double>& v, double p) {
  // Needs at least one element, since size() - 1 would wrap on an empty vector. With 101 values
  // and p = 0.025, x is 2.5, so the result lies halfway between v[2] and v[3].
  std::sort(v.begin(), v.end());
  const double x = p * static_cast<double>(v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(x);
  const double f = x - static_cast<double>(i);
  return i + 1 < v.size() ? v[i] + f * (v[i + 1] - v[i]) : v[i];
}

}  // namespace

void Bootstrap(const models::BindingModel& model, const CoordinateSpace& space, const FitData& data,
               const FitOptions& options, FitResult& result) {
  // The golden-ratio constant keeps a seed of 0 from being the xorshift's fixed point.
  uint32_t state = options.bootstrapSeed ^ 0x9E3779B9u;
  // A seed equal to the constant makes the XOR 0, a state the shifts below could never leave.
  if (state == 0) state = 1;
  auto draw = [&state](std::size_t count) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Scales the 32-bit state to 0 .. count - 1: a state of 2^31 with count 10 gives 5.
    return static_cast<std::size_t>((static_cast<uint64_t>(state) * count) >> 32);
  };
  const std::size_t m = data.lnNu.size();
  const std::size_t p = space.size();
  std::vector<std::vector<double>> coordinates(p);
  FitData resample;
  resample.lnNu.resize(m);
  resample.lnL.resize(m);
  resample.pairs = m;
  resample.lnDnaTotal = data.lnDnaTotal;
  for (int b = 0; b < options.bootstrapReplications; ++b) {
    for (std::size_t i = 0; i < m; ++i) {
      // One index serves both vectors, so each ln ν stays with its own ln L.
      const std::size_t j = draw(m);
      resample.lnNu[i] = data.lnNu[j];
      resample.lnL[i] = data.lnL[j];
    }
    Residuals res(model, resample);
    const Estimation e = EstimateParameters(res, space, options.maxIterations, options.errors);
    // A failed resample is skipped for every parameter at once, which keeps the vectors equally
    // long.
    if (!std::isfinite(e.best.S)) continue;
    for (std::size_t j = 0; j < p; ++j) coordinates[j].push_back(e.best.theta[j]);
  }
  result.bootstrapReplicates = p > 0 ? static_cast<int>(coordinates[0].size()) : 0;
  if (result.bootstrapReplicates < 2) return;
  const double tail = 0.5 * (1.0 - options.level);
  for (std::size_t j = 0; j < p; ++j) {
    // A percentile at a bound of the parameter is no measured end.
    auto end = [&](double x) { return IntervalEnd{space.Value(j, x), space.AtBound(j, x)}; };
    Interval& interval = result.estimates[j].bootstrap;
    interval.low = end(Quantile(coordinates[j], tail));
    interval.high = end(Quantile(coordinates[j], 1.0 - tail));
  }
  result.bootstrapped = true;
}

}  // namespace orvalen::fit
