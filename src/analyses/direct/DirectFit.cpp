#include "analyses/direct/DirectFit.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "models/Isotherm.h"

namespace orvalen::fit {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The residuals r_i = ln ν_i − ln ν(L_i; K, n) and their derivatives by ln K and n. Each point keeps the
// last root it was solved for, the start of its next solve: successive evaluations are close together,
// so the solver usually needs one or two steps.
class Residuals {
 public:
  explicit Residuals(const FitInput& input) {
    const std::size_t m = input.nu.size();
    lnNu_.resize(m);
    lnL_.resize(m);
    guess_.assign(m, NAN);
    r_.resize(m);
    dK_.resize(m);
    dN_.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
      lnNu_[i] = std::log(input.nu[i]);
      lnL_[i] = std::log(input.freeLigand[i]);
    }
  }

  std::size_t size() const { return lnNu_.size(); }

  // Starts every point's next solve from its measured ν, or just below saturation at site size n: after
  // a jump in n the last roots are no better a start than the data.
  void StartFromData(double n) {
    const double top = -std::log(n) - 1e-3;
    for (std::size_t i = 0; i < lnNu_.size(); ++i) guess_[i] = std::min(lnNu_[i], top);
  }

  // Fills the residuals and the Jacobian at (ln K, n); returns the sum of squares.
  double Evaluate(double lnK, double n) {
    double S = 0.0;
    for (std::size_t i = 0; i < lnNu_.size(); ++i) {
      const BoundDensity root = SolveBoundDensity(lnL_[i], lnK, n, guess_[i]);
      guess_[i] = root.lnNu;
      r_[i] = lnNu_[i] - root.lnNu;
      dK_[i] = -root.dLnNuDLnK;
      dN_[i] = -root.dLnNuDn;
      S += r_[i] * r_[i];
    }
    return S;
  }

  const std::vector<double>& r() const { return r_; }
  const std::vector<double>& dK() const { return dK_; }
  const std::vector<double>& dN() const { return dN_; }
  const std::vector<double>& lnNu() const { return lnNu_; }
  const std::vector<double>& lnL() const { return lnL_; }

 private:
  std::vector<double> lnNu_, lnL_, guess_, r_, dK_, dN_;
};

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

struct Point {
  double lnK, n, S;
};

// Minimises S over one parameter with the other held: Gauss–Newton along that parameter, each step
// halved until S does not rise, until the decrease it promises is below `relative` of S. `overN` chooses
// n as the free parameter (kept within 1 to 100), ln K otherwise. On return the residuals and their
// derivatives are those of the point returned.
Point MinimiseAlong(Residuals& res, Point p, bool overN, double relative = 1e-12, int maxSteps = 50) {
  p.S = res.Evaluate(p.lnK, p.n);
  for (int iteration = 0; iteration < maxSteps; ++iteration) {
    const std::vector<double>& d = overN ? res.dN() : res.dK();
    const double den = Dot(d, d);
    if (!(den > 0.0)) break;
    const double g = Dot(res.r(), d);
    if (g * g / den <= relative * p.S) break;
    double step = -g / den;
    bool moved = false;
    for (int halving = 0; halving < 40; ++halving) {
      Point q = p;
      if (overN) q.n = std::clamp(p.n + step, kLowestN, kHighestN);
      else q.lnK = p.lnK + step;
      if (q.n == p.n && q.lnK == p.lnK) break;
      q.S = res.Evaluate(q.lnK, q.n);
      if (q.S <= p.S) {
        p = q;
        moved = true;
        break;
      }
      step *= 0.5;
    }
    if (!moved) {
      res.Evaluate(p.lnK, p.n);
      break;
    }
  }
  return p;
}

// The start: a coarse scan of n. At each n the measured points give their own ln K; to first order the
// residual of point i is (ln K_i − ln K) / F'_i, F'_i the slope of the isotherm in ln ν at the point, so
// the best ln K is their weighted mean and the scan needs no root. A point beyond saturation at that n
// (nν ≥ 1) scores at least its distance ln(nν) from it. The two best n of the scan are then minimised
// over ln K on the isotherm itself, and the better one kept.
Point ScanStart(Residuals& res) {
  static const double kScan[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.4, 2.8, 3.3, 3.9, 4.6, 5.4, 6.4, 7.5, 8.8,
                                 10.4, 12.3, 14.5, 17.0, 20.0, 25.0, 32.0, 42.0, 55.0, 75.0, 100.0};
  struct Scored {
    double n, lnK, score;
  };
  std::vector<Scored> scored;
  const std::size_t m = res.size();
  std::vector<double> lnKi(m), weight(m);
  for (double n : kScan) {
    const double k = n - 1.0;
    double sumW = 0.0, sumWK = 0.0, outside = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      const double nu = std::exp(res.lnNu()[i]);
      const double s = 1.0 - n * nu;
      if (!(s > 0.0)) {
        weight[i] = 0.0;
        const double beyond = std::log(n * nu) + 0.1;
        outside += beyond * beyond;
        continue;
      }
      const double q = 1.0 - k * nu;
      lnKi[i] = res.lnNu()[i] - res.lnL()[i] - n * std::log1p(-n * nu) + k * std::log1p(-k * nu);
      const double slope = 1.0 + n * n * nu / s - k * k * nu / q;
      weight[i] = 1.0 / (slope * slope);
      sumW += weight[i];
      sumWK += weight[i] * lnKi[i];
    }
    if (!(sumW > 0.0)) continue;
    const double lnK = sumWK / sumW;
    double score = outside;
    for (std::size_t i = 0; i < m; ++i)
      if (weight[i] > 0.0) score += weight[i] * (lnKi[i] - lnK) * (lnKi[i] - lnK);
    scored.push_back(Scored{n, lnK, score});
  }
  std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
  Point best{0.0, 1.0, kInfinity};
  for (std::size_t j = 0; j < std::min<std::size_t>(2, scored.size()); ++j) {
    res.StartFromData(scored[j].n);
    const Point p = MinimiseAlong(res, Point{scored[j].lnK, scored[j].n, 0.0}, false, 1e-6, 3);
    if (p.S < best.S) best = p;
  }
  if (!std::isfinite(best.S)) {
    // Every point lies beyond saturation at every n of the scan: start from n = 1 and the mean ln(ν/L).
    double lnK = 0.0;
    for (std::size_t i = 0; i < m; ++i) lnK += (res.lnNu()[i] - res.lnL()[i]) / m;
    res.StartFromData(1.0);
    best = MinimiseAlong(res, Point{lnK, 1.0, 0.0}, false, 1e-6, 3);
  }
  res.Evaluate(best.lnK, best.n);
  return best;
}

// n = 1 + 99 σ(u): the solver works in u, which has no bounds.
double NOfU(double u) { return kLowestN + (kHighestN - kLowestN) / (1.0 + std::exp(-u)); }
double DnDu(double u) {
  const double s = 1.0 / (1.0 + std::exp(-u));
  return (kHighestN - kLowestN) * s * (1.0 - s);
}
double UOfN(double n) {
  const double s = std::clamp((n - kLowestN) / (kHighestN - kLowestN), 1e-6, 1.0 - 1e-6);
  return std::log(s / (1.0 - s));
}

int GslResiduals(const gsl_vector* x, void* data, gsl_vector* f) {
  auto* res = static_cast<Residuals*>(data);
  res->Evaluate(gsl_vector_get(x, 0), NOfU(gsl_vector_get(x, 1)));
  for (std::size_t i = 0; i < res->size(); ++i) gsl_vector_set(f, i, res->r()[i]);
  return GSL_SUCCESS;
}

int GslJacobian(const gsl_vector* x, void* data, gsl_matrix* J) {
  auto* res = static_cast<Residuals*>(data);
  const double u = gsl_vector_get(x, 1);
  res->Evaluate(gsl_vector_get(x, 0), NOfU(u));
  const double chain = DnDu(u);
  for (std::size_t i = 0; i < res->size(); ++i) {
    gsl_matrix_set(J, i, 0, res->dK()[i]);
    gsl_matrix_set(J, i, 1, res->dN()[i] * chain);
  }
  return GSL_SUCCESS;
}

struct SolverOutcome {
  Point point;
  int iterations = 0;
  bool success = false;
};

// Trust-region least squares (Levenberg–Marquardt with geodesic acceleration off) from the start.
SolverOutcome SolveFromStart(Residuals& res, const Point& start, int maxIterations) {
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  params.trs = gsl_multifit_nlinear_trs_lm;
  params.scale = gsl_multifit_nlinear_scale_more;
  gsl_multifit_nlinear_fdf fdf;
  fdf.f = GslResiduals;
  fdf.df = GslJacobian;
  fdf.fvv = nullptr;
  fdf.n = res.size();
  fdf.p = 2;
  fdf.params = &res;
  gsl_multifit_nlinear_workspace* w =
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, res.size(), 2);
  SolverOutcome outcome;
  outcome.point = start;
  if (w == nullptr) return outcome;
  double x0[2] = {start.lnK, UOfN(start.n)};
  gsl_vector_view x = gsl_vector_view_array(x0, 2);
  gsl_multifit_nlinear_init(&x.vector, &fdf, w);
  int info = 0;
  const int status = gsl_multifit_nlinear_driver(maxIterations, 1e-12, 1e-12, 0.0, nullptr, nullptr, &info, w);
  const gsl_vector* xs = gsl_multifit_nlinear_position(w);
  outcome.point.lnK = gsl_vector_get(xs, 0);
  outcome.point.n = NOfU(gsl_vector_get(xs, 1));
  outcome.iterations = static_cast<int>(gsl_multifit_nlinear_niter(w));
  outcome.success = status == GSL_SUCCESS;
  gsl_multifit_nlinear_free(w);
  outcome.point.S = res.Evaluate(outcome.point.lnK, outcome.point.n);
  return outcome;
}

// Gauss–Newton steps in (ln K, n) itself, each accepted only when S does not rise: they take an estimate
// inside the bounds to full precision, which the transformed parameter may not near the bounds.
Point Polish(Residuals& res, Point p, int maxSteps, int& steps) {
  for (int iteration = 0; iteration < std::min(8, maxSteps); ++iteration) {
    ++steps;
    p.S = res.Evaluate(p.lnK, p.n);
    const double A = Dot(res.dK(), res.dK()), B = Dot(res.dK(), res.dN()), C = Dot(res.dN(), res.dN());
    const double gK = Dot(res.dK(), res.r()), gN = Dot(res.dN(), res.r());
    const double det = A * C - B * B;
    if (!(det > 1e-14 * A * C)) break;
    const double stepK = -(C * gK - B * gN) / det;
    const double stepN = -(A * gN - B * gK) / det;
    const Point q{p.lnK + stepK, p.n + stepN, 0.0};
    if (!(q.n > kLowestN && q.n < kHighestN)) break;
    const double Sq = res.Evaluate(q.lnK, q.n);
    if (!(Sq <= p.S)) break;
    const bool small = std::abs(stepK) < 1e-14 * std::max(1.0, std::abs(p.lnK)) && std::abs(stepN) < 1e-14 * p.n;
    p = Point{q.lnK, q.n, Sq};
    if (small) break;
  }
  p.S = res.Evaluate(p.lnK, p.n);
  return p;
}

// The profile of one parameter: S minimised over the other with this one held.
class Profile {
 public:
  Profile(Residuals& res, const Point& best, bool ofN) : res_(res), best_(best), ofN_(ofN), last_(best) {}

  // sqrt(P(θ) − S_min): near the estimate it grows like |θ − θ̂|, which makes the ends easy to find.
  double Rise(double theta) {
    Point start = last_;
    if (ofN_) start.n = theta;
    else start.lnK = theta;
    last_ = MinimiseAlong(res_, start, !ofN_);
    return std::sqrt(std::max(last_.S - best_.S, 0.0));
  }

  // The end on one side (direction ±1) where the rise reaches `target`, searched out to `limit`.
  IntervalEnd End(double direction, double firstStep, double target, double limit) {
    const double estimate = ofN_ ? best_.n : best_.lnK;
    last_ = best_;
    if (estimate == limit) return IntervalEnd{limit, true};
    if (!(target > 0.0)) return IntervalEnd{estimate, false};
    double a = estimate, fa = -target;
    double b = estimate, fb = -target;
    // Out from the estimate: the rise grows about linearly, so each try aims a little past the end that
    // the last one predicts.
    double step = 1.05 * firstStep;
    for (;;) {
      b = estimate + direction * step;
      if ((b - limit) * direction >= 0.0) b = limit;
      fb = Rise(b) - target;
      if (fb >= 0.0) break;
      if (b == limit) return IntervalEnd{limit, true};
      a = b;
      fa = fb;
      const double rise = fb + target;
      step *= rise > 0.0 ? std::clamp(1.1 * target / rise, 1.2, 4.0) : 4.0;
    }
    // Regula falsi with the Illinois modification, on a bracket [a, b] with fa < 0 ≤ fb.
    int side = 0;
    for (int iteration = 0; iteration < 60; ++iteration) {
      const double x = (fb - fa) != 0.0 ? b - fb * (b - a) / (fb - fa) : 0.5 * (a + b);
      const double fx = Rise(x) - target;
      if (std::abs(fx) <= 1e-7 * target || std::abs(b - a) <= 1e-10 * std::max(1.0, std::abs(x))) {
        a = b = x;
        break;
      }
      if (fx < 0.0) {
        a = x;
        fa = fx;
        if (side == -1) fb *= 0.5;
        side = -1;
      } else {
        b = x;
        fb = fx;
        if (side == 1) fa *= 0.5;
        side = 1;
      }
    }
    return IntervalEnd{0.5 * (a + b), false};
  }

 private:
  Residuals& res_;
  Point best_;
  bool ofN_;
  Point last_;
};

struct Estimation {
  Point best;
  int iterations = 0;
  bool solverSucceeded = false;
  bool atBound = false;
};

// The estimates: the scan's start, the solver from it, the better of the two kept; at a bound of n the
// best ln K there; inside the bounds refined in (ln K, n). Leaves the residuals at the estimate.
Estimation EstimateParameters(Residuals& res, int maxIterations) {
  const Point start = ScanStart(res);
  const SolverOutcome solved = SolveFromStart(res, start, maxIterations);
  Estimation e;
  e.best = solved.point.S <= start.S ? solved.point : start;
  e.iterations = solved.iterations;
  e.solverSucceeded = solved.success;
  // n near a bound: the best ln K at the bound itself is taken when it is no worse.
  for (double bound : {kLowestN, kHighestN}) {
    if (std::abs(e.best.n - bound) > 0.01 * (kHighestN - kLowestN)) continue;
    const Point atBound = MinimiseAlong(res, Point{e.best.lnK, bound, 0.0}, false);
    if (atBound.S <= e.best.S) e.best = atBound;
  }
  e.atBound = e.best.n == kLowestN || e.best.n == kHighestN;
  if (!e.atBound) e.best = Polish(res, e.best, maxIterations - e.iterations, e.iterations);
  e.best.S = res.Evaluate(e.best.lnK, e.best.n);
  return e;
}

// Percentile intervals of n and K over fits to resampled pairs. The generator is the fit's own (a 32-bit
// xorshift from the seed given), so no other stream of the run is touched.
void Bootstrap(const FitInput& input, const FitOptions& options, DirectFitResult& result) {
  uint32_t state = options.bootstrapSeed ^ 0x9E3779B9u;
  if (state == 0) state = 1;
  auto draw = [&state](std::size_t count) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<std::size_t>((static_cast<uint64_t>(state) * count) >> 32);
  };
  const std::size_t m = input.nu.size();
  std::vector<double> ns, lnKs;
  FitInput resample;
  resample.nu.resize(m);
  resample.freeLigand.resize(m);
  resample.pairs = m;
  for (int b = 0; b < options.bootstrapReplications; ++b) {
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t j = draw(m);
      resample.nu[i] = input.nu[j];
      resample.freeLigand[i] = input.freeLigand[j];
    }
    Residuals res(resample);
    const Estimation e = EstimateParameters(res, options.maxIterations);
    if (!std::isfinite(e.best.S)) continue;
    ns.push_back(e.best.n);
    lnKs.push_back(e.best.lnK);
  }
  result.bootstrapReplicates = static_cast<int>(ns.size());
  if (ns.size() < 2) return;
  auto quantile = [](std::vector<double>& v, double p) {
    std::sort(v.begin(), v.end());
    const double x = p * static_cast<double>(v.size() - 1);
    const std::size_t i = static_cast<std::size_t>(x);
    const double f = x - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] + f * (v[i + 1] - v[i]) : v[i];
  };
  const double tail = 0.5 * (1.0 - options.level);
  result.bootstrapN.low = IntervalEnd{quantile(ns, tail), false};
  result.bootstrapN.high = IntervalEnd{quantile(ns, 1.0 - tail), false};
  result.bootstrapK.low = IntervalEnd{std::exp(quantile(lnKs, tail)), false};
  result.bootstrapK.high = IntervalEnd{std::exp(quantile(lnKs, 1.0 - tail)), false};
  // A percentile that is a bound of n is no measured end.
  for (IntervalEnd* end : {&result.bootstrapN.low, &result.bootstrapN.high})
    end->open = end->value == kLowestN || end->value == kHighestN;
  result.bootstrapped = true;
}

}  // namespace

FitInput MakeFitInput(Extended dnaTotal, std::span<const Extended> bound, std::span<const Extended> freeLigand) {
  FitInput input;
  input.pairs = std::min(bound.size(), freeLigand.size());
  for (std::size_t i = 0; i < input.pairs; ++i) {
    if (!(bound[i] > 0.0L) || !(freeLigand[i] > 0.0L)) continue;
    const double nu = static_cast<double>(bound[i] / dnaTotal);
    const double L = static_cast<double>(freeLigand[i]);
    if (!std::isfinite(nu) || !(nu > 0.0) || !std::isfinite(L) || !(L > 0.0)) continue;
    input.nu.push_back(nu);
    input.freeLigand.push_back(L);
  }
  return input;
}

double ModelBindingDensity(double freeLigand, double K, double n) {
  return std::exp(SolveBoundDensity(std::log(freeLigand), std::log(K), n).lnNu);
}

std::vector<double> FitResiduals(const FitInput& input, double K, double n) {
  Residuals res(input);
  res.Evaluate(std::log(K), n);
  return res.r();
}

DirectFitResult FitIsotherm(const FitInput& input, const FitOptions& options) {
  // GSL's default error handler aborts the process; the fit checks every status itself.
  gsl_set_error_handler_off();
  if (!(options.level > 0.0 && options.level < 1.0))
    throw std::invalid_argument("the confidence level of the direct fit must lie between 0 and 1");
  DirectFitResult result;
  result.level = options.level;
  result.pairs = input.pairs;
  result.pointsUsed = input.nu.size();
  const std::size_t m = result.pointsUsed;
  if (m < 3) {
    return result;
  }

  Residuals res(input);
  const Estimation estimation = EstimateParameters(res, options.maxIterations);
  const Point best = estimation.best;
  result.iterations = estimation.iterations;
  result.nAtBound = estimation.atBound;

  result.fitted = true;
  result.n = best.n;
  result.lnK = best.lnK;
  result.K = std::exp(best.lnK);
  result.sumOfSquares = best.S;
  const double dof = static_cast<double>(m - 2);
  result.residualSd = std::sqrt(best.S / dof);

  // Convergence: the solver's own tests, or residuals orthogonal to the Jacobian's columns, or residuals
  // at the level of rounding.
  const double A = Dot(res.dK(), res.dK()), B = Dot(res.dK(), res.dN()), C = Dot(res.dN(), res.dN());
  const double normR = std::sqrt(best.S);
  const double cosK = std::abs(Dot(res.dK(), res.r())) / (normR * std::sqrt(A));
  const double cosN = std::abs(Dot(res.dN(), res.r())) / (normR * std::sqrt(C));
  result.converged = estimation.solverSucceeded || result.nAtBound || normR <= 1e-12 * std::sqrt(static_cast<double>(m)) ||
                     (cosK <= 1e-6 && cosN <= 1e-6);

  // Identifiability: the two columns of the Jacobian must not be (nearly) parallel.
  result.identifiable = A > 0.0 && C > 0.0 && (A * C - B * B) > 1e-12 * A * C;

  result.t = gsl_cdf_tdist_Pinv(1.0 - 0.5 * (1.0 - options.level), dof);
  const double t = result.t;
  if (result.identifiable) {
    const double det = A * C - B * B;
    const double s2 = best.S / dof;
    result.seLnK = std::sqrt(s2 * C / det);
    result.seN = std::sqrt(s2 * A / det);
    result.correlation = -B / std::sqrt(A * C);
    result.asymptotic = true;
    const double nLow = result.n - t * result.seN, nHigh = result.n + t * result.seN;
    result.asymptoticN.low = nLow <= kLowestN ? IntervalEnd{kLowestN, true} : IntervalEnd{nLow, false};
    result.asymptoticN.high = nHigh >= kHighestN ? IntervalEnd{kHighestN, true} : IntervalEnd{nHigh, false};
    result.asymptoticK.low = IntervalEnd{std::exp(result.lnK - t * result.seLnK), false};
    result.asymptoticK.high = IntervalEnd{std::exp(result.lnK + t * result.seLnK), false};
  }

  // Profile intervals: P(θ) ≤ S_min (1 + t² / (m − 2)), that is sqrt(P − S_min) ≤ t s. When the data
  // cannot tell n and K apart, one of them follows the other along a valley of S, so neither is bounded:
  // both intervals are open at both ends rather than numbers that look measured.
  if (!result.identifiable) {
    result.profileN = Interval{IntervalEnd{kLowestN, true}, IntervalEnd{kHighestN, true}};
    result.profileK = Interval{IntervalEnd{0.0, true}, IntervalEnd{kInfinity, true}};
  }
  const double target = t * result.residualSd;
  if (result.identifiable) {
    Profile profile(res, best, true);
    const double step = result.identifiable && result.seN > 0.0 ? t * result.seN : 0.1 * best.n;
    const double firstStep = std::min(step, 0.5 * (kHighestN - kLowestN));
    result.profileN.low = profile.End(-1.0, firstStep, target, kLowestN);
    result.profileN.high = profile.End(+1.0, firstStep, target, kHighestN);
  }
  if (result.identifiable) {
    Profile profile(res, best, false);
    const double step = result.identifiable && result.seLnK > 0.0 ? t * result.seLnK : 0.1;
    const double firstStep = std::min(step, 5.0);
    constexpr double kSpan = 40.0;  // e^40 ≈ 2E17: beyond it ln K is taken as unbounded
    const IntervalEnd low = profile.End(-1.0, firstStep, target, best.lnK - kSpan);
    const IntervalEnd high = profile.End(+1.0, firstStep, target, best.lnK + kSpan);
    result.profileK.low = low.open ? IntervalEnd{0.0, true} : IntervalEnd{std::exp(low.value), false};
    result.profileK.high = high.open ? IntervalEnd{kInfinity, true} : IntervalEnd{std::exp(high.value), false};
  }

  if (options.bootstrapReplications > 0) Bootstrap(input, options, result);
  return result;
}

}  // namespace orvalen::fit
