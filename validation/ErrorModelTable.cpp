#include "ErrorModelTable.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "analyses/direct/DirectFit.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::validation {
namespace {

using models::McGheeVonHippel;

// One fit's errors on one titration, each against the bound's standard error where there is one.
struct Errors {
  bool fitted = false;
  double nError = NAN, lnKError = NAN;  // estimate − truth
  bool coversN = false, coversK = false;
  bool atBound = false;
  int passes = 0;  // least-squares passes until the weights settled
  bool converged = false;
};

struct Outcome {
  Errors model, bound;           // under the error model asked for, and the bound-only fit
  double crbN = NAN, crbLnK = NAN;  // the Cramér–Rao bound's standard errors of n and ln K
  std::size_t dropped = 0;       // pairs the fit leaves out (not positive)
};

Errors ErrorsOf(const fit::FitResult& r, const Titration& t) {
  Errors e;
  if (!r.fitted) return e;
  e.fitted = true;
  const fit::Estimate &n = r.Of("n"), &K = r.Of("K");
  e.nError = n.value - t.n;
  e.lnKError = K.coordinate - std::log(t.K);
  // An open end is the bound of n, or no end at all for K.
  const double nLow = n.profile.low.open ? 1.0 : n.profile.low.value;
  const double nHigh = n.profile.high.open ? 100.0 : n.profile.high.value;
  const double kLow = K.profile.low.open ? 0.0 : K.profile.low.value;
  const double kHigh = K.profile.high.open ? INFINITY : K.profile.high.value;
  e.coversN = nLow <= t.n && t.n <= nHigh;
  e.coversK = kLow <= t.K && t.K <= kHigh;
  e.atBound = n.atBound;
  e.passes = r.passes;
  e.converged = r.converged;
  return e;
}

// The Cramér–Rao bound of n and ln K under `errors`: for a functional relationship with the variance
// ratio known, the information of the pairs is Σ J_i J_iᵀ / Var r_i with J_i the gradient of ln ν in
// (ln K, n) and Var r_i = σ_b² v_i, both at the true n and K and the true pair (the true [E]_f and
// [E]_b/[E]_f), over the pairs the fit uses.
void Bound(const Titration& t, const fit::ErrorModel& errors, Outcome& o) {
  if (t.truth.empty()) return;
  const McGheeVonHippel& model = models::NonCooperative();
  std::vector<double> theta(2);
  theta[McGheeVonHippel::kK] = std::log(t.K);
  theta[McGheeVonHippel::kN] = t.n;
  double A = 0.0, B = 0.0, C = 0.0;
  for (std::size_t i = 0; i < t.pairs.size(); ++i) {
    const double b = std::strtod(t.pairs[i].first.c_str(), nullptr), f = std::strtod(t.pairs[i].second.c_str(), nullptr);
    if (!(b > 0.0 && f > 0.0)) continue;
    const auto [bTrue, fTrue] = t.truth[i];
    double gradient[2];
    const double lnL = std::log(fTrue);
    const double lnNu = model.SolveLnNu(lnL, theta, NAN, gradient);
    const double g = model.SlopeInLnL(lnL, theta, lnNu);
    const double w = 1.0 / fit::RelativeResidualVariance(errors, g, bTrue / fTrue);
    const double gK = gradient[McGheeVonHippel::kK], gN = gradient[McGheeVonHippel::kN];
    A += w * gK * gK;
    B += w * gK * gN;
    C += w * gN * gN;
  }
  const double det = A * C - B * B;
  if (!(det > 0.0)) return;
  o.crbN = t.sigma * std::sqrt(A / det);
  o.crbLnK = t.sigma * std::sqrt(C / det);
}

Outcome Analyse(const Titration& t, const fit::ErrorModel& errors) {
  std::vector<Extended> bound, freeLigand;
  for (const auto& [b, f] : t.pairs) {
    bound.push_back(strtold(b.c_str(), nullptr));
    freeLigand.push_back(strtold(f.c_str(), nullptr));
  }
  const fit::FitInput input = fit::MakeFitInput(strtold(t.dna.c_str(), nullptr), bound, freeLigand);
  Outcome o;
  o.dropped = input.pairs - input.nu.size();
  fit::FitOptions options;
  options.errors = errors;
  o.model = ErrorsOf(fit::FitIsotherm(input, options), t);
  o.bound = ErrorsOf(fit::FitIsotherm(input), t);
  Bound(t, errors, o);
  return o;
}

// The mean of z², z an error over its bound's standard error, with the standard error of that mean:
// Var/CRB averaged over the titrations, 1 for an efficient estimator.
struct Ratio {
  double mean = NAN, se = NAN, robust = NAN;
  std::size_t count = 0;
};

Ratio RatioOf(const std::vector<Outcome>& outcomes, bool ofModel, bool ofN) {
  std::vector<double> z2, absZ;
  for (const Outcome& o : outcomes) {
    const Errors& e = ofModel ? o.model : o.bound;
    const double crb = ofN ? o.crbN : o.crbLnK;
    if (!e.fitted || !std::isfinite(crb) || !(crb > 0.0)) continue;
    const double z = (ofN ? e.nError : e.lnKError) / crb;
    z2.push_back(z * z);
    absZ.push_back(std::abs(z));
  }
  Ratio r;
  r.count = z2.size();
  if (z2.size() < 2) return r;
  double sum = 0.0;
  for (double x : z2) sum += x;
  r.mean = sum / static_cast<double>(z2.size());
  double squares = 0.0;
  for (double x : z2) squares += (x - r.mean) * (x - r.mean);
  r.se = std::sqrt(squares / static_cast<double>(z2.size() - 1) / static_cast<double>(z2.size()));
  // (median |z| / 0.67449)²: the same ratio for normal errors, untouched by a few wild fits.
  const double m = Median(absZ) / 0.6744897501960817;
  r.robust = m * m;
  return r;
}

}  // namespace

int ErrorModelTable(const std::vector<Titration>& titrations, const fit::ErrorModel& errors, unsigned threads) {
  std::vector<Outcome> outcomes(titrations.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < std::max(1u, threads); ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < titrations.size();) outcomes[i] = Analyse(titrations[i], errors);
    });
  for (std::thread& w : workers) w.join();

  std::size_t dropped = 0, withBound = 0;
  for (const Outcome& o : outcomes) {
    dropped += o.dropped;
    withBound += std::isfinite(o.crbN);
  }
  std::printf("%zu titrations, fitted with the error model: %s; %zu pairs left out as not positive; the "
              "Cramér–Rao bound known for %zu\n\n",
              titrations.size(), fit::ErrorModelText(errors).c_str(), dropped, withBound);
  std::printf("| fit | fitted | n at its bound | profile 95 %% covers n | covers K | median abs(n error) | "
              "Var n / CRB | Var ln K / CRB | robust: n, ln K |\n|---|---|---|---|---|---|---|---|---|\n");
  double medians[2] = {NAN, NAN};
  for (int row = 0; row < 2; ++row) {
    const bool ofModel = row == 0;
    std::vector<double> nErrors;
    std::size_t fitted = 0, atBound = 0, coversN = 0, coversK = 0;
    for (const Outcome& o : outcomes) {
      const Errors& e = ofModel ? o.model : o.bound;
      if (!e.fitted) continue;
      ++fitted;
      atBound += e.atBound;
      coversN += e.coversN;
      coversK += e.coversK;
      nErrors.push_back(std::abs(e.nError));
    }
    medians[row] = Median(nErrors);
    const Ratio n = RatioOf(outcomes, ofModel, true), k = RatioOf(outcomes, ofModel, false);
    const std::string name = ofModel ? fit::ErrorModelText(errors) : "today's fit: " + fit::ErrorModelText({});
    std::printf("| %s | %zu | %zu | %s | %s | %.4f | %.3f ± %.3f | %.3f ± %.3f | %.3f, %.3f |\n", name.c_str(), fitted,
                atBound, ShareWithInterval(coversN, fitted).c_str(), ShareWithInterval(coversK, fitted).c_str(),
                medians[row], n.mean, n.se, k.mean, k.se, n.robust, k.robust);
  }
  std::printf("\nmedian abs(n error) under the error model over today's: %.4f\n", medians[0] / medians[1]);
  std::vector<double> passes;
  std::size_t unsettled = 0;
  int most = 0;
  for (const Outcome& o : outcomes) {
    if (!o.model.fitted) continue;
    passes.push_back(o.model.passes);
    most = std::max(most, o.model.passes);
    unsettled += !o.model.converged;
  }
  std::printf("least-squares passes until the weights settle: median %.0f, largest %d; fits not converged %zu\n",
              Median(passes), most, unsettled);
  return 0;
}

}  // namespace orvalen::validation
