/*
 * Fits a binding model and the signal's linear coefficients together to raw titration data.
 * FitSignal validates the rows, turns them into approximate pairs for a quick isotherm fit, and
 * hands that estimate to ScanStart as one candidate among a grid of binding parameters. For each
 * candidate the scan solves the mass balance row by row and gets the coefficients by linear least
 * squares, so only the binding parameters are searched. The best candidate starts the full
 * nonlinear fit, whose coefficients are then turned back into pairs and compared with each other.
 * The helpers keep no state between calls.
 */
#include "analyses/signal/SignalFit.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "analyses/engine/FitEngine.h"
#include "analyses/engine/SmallMatrix.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::fit {
namespace {

// The row with the most (mostLigand: the least) DNA per ligand.
std::size_t MostDnaPerLigand(const SignalInput& input, bool least) {
  // Row 0 is the answer until another beats it, so callers must rule out an empty input before
  // indexing with the result.
  std::size_t best = 0;
  for (std::size_t i = 1; i < input.signal.size(); ++i) {
    const double ratio = input.totalDna[i] / input.totalLigand[i], bestRatio = input.totalDna[best] / input.totalLigand[best];
    // The comparisons are strict, so among rows of equal ratio the first one is taken.
    if (least ? ratio < bestRatio : ratio > bestRatio) best = i;
  }
  return best;
}

// Takes its argument by value, so sorting leaves the caller's row order alone. An even count
// averages the two middle values: {8, 1, 4, 2} gives 0.5·(2 + 4) = 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// [E]_b and [E]_f of each row from the coefficients, the rows whose pair is not above 0 left out.
FitInput PairsFrom(const SignalInput& input, double sb, double sf, double s0) {
  FitInput pairs;
  // Counts the rows given, not the pairs kept: nu and freeLigand can be shorter than this.
  pairs.pairs = input.signal.size();
  pairs.dnaTotal = Median(input.totalDna);
  for (std::size_t i = 0; i < input.signal.size(); ++i) {
    // With s_b = 10, s_f = 2, s_0 = 0, a total of 1 and a signal of 6, B = (6 − 2)/8 = 0.5 and L =
    // 0.5.
    const double B = (input.signal[i] - s0 - sf * input.totalLigand[i]) / (sb - sf);
    const double L = input.totalLigand[i] - B;
    // The negated comparisons also drop a NaN, which equal coefficients give as 0/0. An infinite B
    // from the same cause is dropped too.
    if (!(B > 0.0) || !(L > 0.0) || !std::isfinite(B)) continue;
    pairs.nu.push_back(B / input.totalDna[i]);
    pairs.freeLigand.push_back(L);
  }
  return pairs;
}

// The coefficients that fit the signal best at the binding model's θ, the rows' L and B given: the signal
// is linear in them, so they are the least-squares solution; with S there. NaN S when singular.
struct Projected {
  // S stays NaN until a solution exists, and NaN compares false with everything, so a singular
  // candidate can't win the scan.
  double sb = 0.0, sf = 0.0, s0 = 0.0, S = NAN;
};
Projected ProjectCoefficients(const SignalInput& input, const std::vector<double>& L, const std::vector<double>& B,
                              std::optional<double> freeSignal, bool offset) {
  // The columns of the coefficients fitted, and the signal less the given ones.
  std::vector<std::vector<double>> x;
  // The order of the columns fixes how c is read below: B first, L second when s_f is fitted, the
  // column of ones last.
  x.push_back(B);
  if (!freeSignal) x.push_back(L);
  if (offset) x.push_back(std::vector<double>(L.size(), 1.0));
  std::vector<double> y = input.signal;
  if (freeSignal)
    for (std::size_t i = 0; i < y.size(); ++i) y[i] -= *freeSignal * L[i];
  const std::size_t k = x.size();
  // The normal equations XᵀX c = Xᵀy, of size 1 to 3 depending on which coefficients are fitted.
  Square normal(k), inverse;
  std::vector<double> right(k, 0.0), c(k, 0.0);
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t i = 0; i < y.size(); ++i) right[a] += x[a][i] * y[i];
    for (std::size_t b = 0; b < k; ++b)
      for (std::size_t i = 0; i < y.size(); ++i) normal(a, b) += x[a][i] * x[b][i];
  }
  Projected p;
  if (!Invert(normal, inverse)) return p;
  for (std::size_t a = 0; a < k; ++a)
    for (std::size_t b = 0; b < k; ++b) c[a] += inverse(a, b) * right[b];
  p.sb = c[0];
  p.sf = freeSignal ? *freeSignal : c[1];
  p.s0 = offset ? c[k - 1] : 0.0;
  p.S = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    // Taken from the measured signal, not from y, because y has already lost a given s_f·L and
    // that term is in the model here.
    const double r = input.signal[i] - (p.s0 + p.sf * L[i] + p.sb * B[i]);
    p.S += r * r;
  }
  return p;
}

// The start: a scan of the binding model's n, K (and ω) with the coefficients projected out at each,
// ln K over the decades where K·L spans the titration's range (1/100 of the smallest total ligand's
// reciprocal to 100 times the largest's), and the lowest S kept; among the scanned points the two
// steps' estimate, when they gave one.
std::vector<double> ScanStart(const SignalInput& input, const SignalOptions& options, const models::SignalModel& model,
                              const std::vector<double>& twoStep) {
  const models::BindingModel& binding = model.binding();
  const std::size_t p = binding.Parameters().size();
  const auto [lowest, highest] = std::minmax_element(input.totalLigand.begin(), input.totalLigand.end());
  // Totals from 1e-6 to 1e-5 scan K from 1e5/100 = 1e3 to 1e6·100 = 1e8.
  const double lnKLow = -std::log(*highest) - std::log(100.0), lnKHigh = -std::log(*lowest) + std::log(100.0);
  std::vector<std::vector<double>> candidates;
  if (!twoStep.empty()) candidates.push_back(twoStep);
  const double ns[] = {1.5, 3.0, 6.0, 12.0};
  const double lnOmegas[] = {-1.5, 0.0, 1.5, 3.0};
  // The number of equal steps in ln K, whatever range they span; the loop includes both ends, so
  // 17 values are tried.
  constexpr int kDecades = 16;
  for (double n : ns)
    for (int k = 0; k <= kDecades; ++k)
      for (double lnOmega : lnOmegas) {
        // A model without ω would repeat the same candidate for each lnOmega, so only the pass at
        // 0 is kept.
        if (p < 3 && lnOmega != 0.0) continue;
        std::vector<double> theta(p, 0.0);
        // The layout assumed for the binding coordinates: ln K at 0, n at 1, ln ω at 2.
        theta[0] = lnKLow + (lnKHigh - lnKLow) * k / kDecades;
        theta[1] = n;
        if (p >= 3) theta[2] = lnOmega;
        candidates.push_back(std::move(theta));
      }
  std::vector<double> L(input.signal.size()), B(input.signal.size()), gradient(p);
  std::vector<double> best;
  double bestS = INFINITY;
  Projected bestCoefficients;
  for (const std::vector<double>& theta : candidates) {
    for (std::size_t i = 0; i < input.signal.size(); ++i) {
      // Solved without a guess, since neighbouring candidates can lie far apart. The gradient is
      // only a buffer the solver needs; the scan doesn't read it.
      const MassBalanceRoot root = SolveMassBalance(binding, theta, input.totalLigand[i], input.totalDna[i], NAN, gradient);
      L[i] = std::exp(root.lnL);
      B[i] = input.totalDna[i] * std::exp(root.lnNu);
    }
    const Projected c = ProjectCoefficients(input, L, B, options.freeSignal, options.offset);
    // Strictly lower, so on a tie the earlier candidate stays, and the two steps' estimate comes
    // first in the list.
    if (c.S < bestS) {
      bestS = c.S;
      best = theta;
      bestCoefficients = c;
    }
  }
  // The binding parameters come first, then the coefficients at the indices the model gives; those
  // it doesn't fit are kNone and have no slot.
  std::vector<double> start(model.Parameters().size(), 0.0);
  for (std::size_t j = 0; j < p; ++j) start[j] = best[j];
  start[model.boundSignal()] = bestCoefficients.sb;
  if (model.freeSignal() != models::SignalModel::kNone) start[model.freeSignal()] = bestCoefficients.sf;
  if (model.offset() != models::SignalModel::kNone) start[model.offset()] = bestCoefficients.s0;
  return start;
}

// Throws before anything is computed, so the divisions by the totals and their logarithms further
// on have arguments above 0. The row in the message counts from 1.
void Check(const SignalInput& input, const SignalOptions& options) {
  if (options.binding == nullptr) throw std::invalid_argument("a signal fit needs a binding model");
  const std::size_t m = input.signal.size();
  if (input.totalLigand.size() != m || input.totalDna.size() != m)
    throw std::invalid_argument("a signal fit needs the total ligand, total DNA and signal of every row");
  for (std::size_t i = 0; i < m; ++i)
    if (!(input.totalLigand[i] > 0.0) || !(input.totalDna[i] > 0.0) || !std::isfinite(input.totalLigand[i]) ||
        !std::isfinite(input.totalDna[i]) || !std::isfinite(input.signal[i]))
      throw std::invalid_argument("row " + std::to_string(i + 1) +
                                  " of the signal needs a total ligand and DNA above 0 and a finite signal");
}

}  // namespace

// Returns 0 for no rows; otherwise the whole signal above the offset is put down to the total
// ligand of the chosen row.
double FreeSignalGuess(const SignalInput& input, double offset) {
  if (input.signal.empty()) return 0.0;
  const std::size_t i = MostDnaPerLigand(input, true);
  return (input.signal[i] - offset) / input.totalLigand[i];
}

// With no rows the pairs stay empty and boundSignal 0, while the given freeSignal is still
// reported.
TwoStep TwoStepPairs(const SignalInput& input, double freeSignal, double offset) {
  TwoStep two;
  two.freeSignal = freeSignal;
  if (input.signal.empty()) return two;
  const std::size_t i = MostDnaPerLigand(input, false);
  two.boundSignal = (input.signal[i] - offset) / input.totalLigand[i];
  two.pairs = PairsFrom(input, two.boundSignal, freeSignal, offset);
  return two;
}

// Runs in a fixed order: the two-step estimate feeds the scan, the scan feeds the full fit, and
// the coefficients and pairs are read only from a fit that succeeded.
SignalFit FitSignal(const SignalInput& input, const SignalOptions& options) {
  Check(input, options);
  const models::BindingModel& binding = *options.binding;
  const bool fitsFree = !options.freeSignal.has_value();
  const models::SignalModel& model = models::SignalModelOf(binding, fitsFree, options.offset);
  SignalFit result;
  result.rows = input.signal.size();

  // The start: the scan, which also tries the binding model's estimate from the two steps' pairs.
  const double freeStart = fitsFree ? FreeSignalGuess(input, 0.0) : *options.freeSignal;
  // The offset is taken as 0 here even when it is to be fitted; the scan then solves for it with
  // the other coefficients.
  const TwoStep two = TwoStepPairs(input, freeStart, 0.0);
  FitOptions startOptions;
  // Only the estimates are used from this fit, so the profile intervals would be wasted work.
  startOptions.profiles = false;
  const FitResult direct = FitIsotherm(two.pairs, startOptions);
  std::vector<double> twoStep;
  // When the pairs can't be fitted, twoStep stays empty and the scan relies on its grid alone.
  if (direct.fitted) {
    // Zero-filled so that a cooperative model starts from ln ω = 0, that is ω = 1, as this fit
    // supplies only K and n.
    twoStep.assign(binding.Parameters().size(), 0.0);
    twoStep[models::McGheeVonHippel::kK] = direct.estimates[models::McGheeVonHippel::kK].coordinate;
    twoStep[models::McGheeVonHippel::kN] = direct.estimates[models::McGheeVonHippel::kN].coordinate;
  }
  FitOptions fitOptions = options.fit;
  // Overrides whatever the caller set: no bootstrap is run for a signal fit.
  fitOptions.bootstrapReplications = 0;
  fitOptions.start = ScanStart(input, options, model, twoStep);
  fitOptions.profileFromEstimate = true;

  // The given s_f is read by the residuals only when the model doesn't fit it, so 0 is a mere
  // filler otherwise.
  SignalData data{input.totalLigand, input.totalDna, input.signal, fitsFree ? 0.0 : *options.freeSignal, 0.0};
  SignalResiduals res(model, std::move(data));
  result.fit = FitResidualsOf(model, res, input.signal.size(), fitOptions);
  // A failed fit returns with its FitResult and the row count; coefficients and derived pairs keep
  // their defaults.
  if (!result.fit.fitted) return result;
  const std::vector<double> theta = result.fit.Coordinates();
  result.boundSignal = theta[model.boundSignal()];
  result.freeSignal = fitsFree ? theta[model.freeSignal()] : *options.freeSignal;
  result.offset = options.offset ? theta[model.offset()] : 0.0;
  result.derived = PairsFrom(input, result.boundSignal, result.freeSignal, result.offset);

  // s_b − s_f against its asymptotic interval: a given s_f has no error of its own.
  const Estimate& sb = result.fit.estimates[model.boundSignal()];
  double variance = sb.se * sb.se;
  if (fitsFree) {
    const std::size_t p = model.Parameters().size();
    const Estimate& sf = result.fit.estimates[model.freeSignal()];
    // The correlation matrix is stored flat, p entries to a row.
    const double rho = result.fit.correlation[model.boundSignal() * p + model.freeSignal()];
    // Var(s_b − s_f) = se_b² + se_f² − 2ρ·se_b·se_f: with 0.3, 0.4 and ρ = 0.5 it is 0.09 + 0.16 −
    // 0.12 = 0.13.
    variance += sf.se * sf.se - 2.0 * rho * sb.se * sf.se;
  }
  const double difference = result.boundSignal - result.freeSignal;
  // Rounding can push the variance just below 0, hence the max before the root. With variance 0.13
  // and t = 2 the half-width is about 0.72, so a difference of 0.7 counts as alike. Without an
  // asymptotic interval, or with a NaN, the answer is also alike.
  result.signalsAlike = !result.fit.asymptotic || !(std::abs(difference) > result.fit.t * std::sqrt(std::max(variance, 0.0)));
  return result;
}

}  // namespace orvalen::fit
