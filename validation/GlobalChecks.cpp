/*
 * Tests a finished global fit again by other routes, for the validation program to set beside the
 * fit's own agreement test and intervals. The functions on the linearised model start from
 * SharedBlocks, which turns each titration's fit alone into a covariance of the shared coordinates
 * with its Cholesky factor and inverse, and combine these as matrices of one or two rows.
 * WithTrueSigma makes a new fit, and LinearisedReference takes random numbers from the caller's
 * Draws, so its result depends on that engine's state. A statistic that cannot be made is left as
 * NaN, false or, for the furthest titration, the number of titrations.
 */
#include "GlobalChecks.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "analyses/engine/FitEngine.h"
#include "analyses/engine/Residuals.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::validation {
namespace {

// A square matrix of one or two rows, row by row; of one row only [0] is read.
struct Small {
  std::size_t size = 0;
  std::array<double, 4> a{};
  double operator()(std::size_t i, std::size_t j) const { return a[size * i + j]; }
};

// Divides by the determinant without testing it, so the matrix must be invertible; SharedBlocks
// calls this on a covariance after Cholesky has accepted it.
Small Inverse(const Small& m) {
  Small inv{m.size, {}};
  if (m.size == 1) {
    inv.a[0] = 1.0 / m.a[0];
    return inv;
  }
  const double det = m.a[0] * m.a[3] - m.a[1] * m.a[2];
  inv.a = {m.a[3] / det, -m.a[1] / det, -m.a[2] / det, m.a[0] / det};
  return inv;
}

// The lower Cholesky factor; false when the matrix is not positive definite.
bool Cholesky(const Small& m, Small& l) {
  // Zeroing the factor first leaves its upper entry, a[1], at 0. The tests below are written as
  // !(x > 0.0) so that a NaN pivot is refused along with zero and negative ones.
  l = Small{m.size, {}};
  if (!(m.a[0] > 0.0)) return false;
  l.a[0] = std::sqrt(m.a[0]);
  if (m.size == 1) return true;
  l.a[2] = m.a[2] / l.a[0];
  const double rest = m.a[3] - l.a[2] * l.a[2];
  if (!(rest > 0.0)) return false;
  l.a[3] = std::sqrt(rest);
  return true;
}

// Σ_t x_tᵀ W_t x_t − bᵀ (Σ W_t)⁻¹ b, b = Σ W_t x_t: the weighted scatter of the x_t about their mean.
double Scatter(const std::vector<Small>& weights, const std::vector<std::array<double, 2>>& x) {
  // For one coordinate with weights 1 and 3 and x of 0 and 2, the quadratic term is 12, b is 6 and
  // the sum of weights 4, so the scatter is 12 − 36/4 = 3. There must be at least one weight,
  // since the size is read from the first.
  const std::size_t s = weights.front().size;
  Small sum{s, {}};
  double b[2] = {}, quadratic = 0.0;
  for (std::size_t t = 0; t < weights.size(); ++t)
    for (std::size_t i = 0; i < s; ++i)
      for (std::size_t j = 0; j < s; ++j) {
        sum.a[s * i + j] += weights[t](i, j);
        b[i] += weights[t](i, j) * x[t][j];
        quadratic += x[t][i] * weights[t](i, j) * x[t][j];
      }
  const Small inv = Inverse(sum);
  double mean = 0.0;
  for (std::size_t i = 0; i < s; ++i)
    for (std::size_t j = 0; j < s; ++j) mean += b[i] * inv(i, j) * b[j];
  return quadratic - mean;
}

// A · B of two matrices of one size.
Small Product(const Small& a, const Small& b) {
  Small c{a.size, {}};
  for (std::size_t i = 0; i < a.size; ++i)
    for (std::size_t j = 0; j < a.size; ++j)
      for (std::size_t k = 0; k < a.size; ++k) c.a[a.size * i + j] += a(i, k) * b(k, j);
  return c;
}

// The shared coordinates (model's indices) and, of each titration's fit alone, their covariance with
// its factor and inverse, and the degrees of freedom of its σ̂. Empty when a fit alone gave no
// covariance or the agreement test was not made.
struct Blocks {
  std::vector<std::size_t> shared;
  std::vector<Small> factor, weight;
  std::vector<int> dof;
  bool made = false;
};

Blocks SharedBlocks(const fit::GlobalFit& g) {
  Blocks b;
  // Each early return leaves `made` false, though `shared` and some of the matrices may already be
  // filled; callers must test `made` before they use the vectors.
  if (!g.fitted || !g.agreement.test.made) return b;
  for (std::size_t j = 0; j < g.shared.size(); ++j)
    if (g.shared[j]) b.shared.push_back(j);
  const std::size_t s = b.shared.size(), p = g.shared.size();
  // Small holds four entries, so at most two shared coordinates fit in it.
  if (s == 0 || s > 2) return b;
  for (const fit::GlobalTitration& t : g.titrations) {
    const fit::FitResult& alone = t.alone;
    if (!alone.asymptotic) return b;
    Small covariance{s, {}}, factor;
    for (std::size_t i = 0; i < s; ++i)
      for (std::size_t j = 0; j < s; ++j) {
        const std::size_t u = b.shared[i], v = b.shared[j];
        // The correlation matrix is stored row by row over all p coordinates of the model, hence u
        // * p + v, while the block is indexed by the s shared ones. The diagonal is se² without
        // reading the correlation.
        covariance.a[s * i + j] = alone.estimates[u].se * alone.estimates[v].se * (u == v ? 1.0 : alone.correlation[u * p + v]);
      }
    if (!Cholesky(covariance, factor)) return b;
    b.factor.push_back(factor);
    b.weight.push_back(Inverse(covariance));
    // All p coordinates of the fit alone are counted, shared or not: 40 points and two coordinates
    // leave 38.
    b.dof.push_back(static_cast<int>(alone.pointsUsed - p));
  }
  b.made = true;
  return b;
}

// Σ of the matrices.
Small Sum(const std::vector<Small>& m) {
  // Adding all four entries also serves matrices of one row, whose other entries are not read.
  Small sum{m.front().size, {}};
  for (const Small& x : m)
    for (std::size_t k = 0; k < 4; ++k) sum.a[k] += x.a[k];
  return sum;
}

}  // namespace

double AgreementStatistic(const fit::GlobalFit& g) {
  return g.agreement.test.made ? g.agreement.test.F * static_cast<double>(g.agreement.test.extra) : NAN;
}

KnownSigma WithTrueSigma(const fit::GlobalFit& g, const std::vector<fit::FitInput>& inputs, const TitrationSet& set,
                         const fit::FitOptions& options) {
  KnownSigma known;
  if (!g.fitted || !g.agreement.test.made) return known;
  const models::BindingModel& model = *g.model;
  const auto parameters = model.Parameters();
  // The program's layout again: its coordinates, each titration's σ the true one.
  fit::GroupedFit layout;
  // A shared coordinate has one index in the joint fit for all titrations, so the loop below
  // writes its parameter once per titration, with the same value each time.
  layout.parameters.resize(g.joint.estimates.size());
  double separate = 0.0;
  for (std::size_t t = 0; t < inputs.size(); ++t) {
    for (std::size_t j = 0; j < parameters.size(); ++j) layout.parameters[g.coordinates[t][j]] = parameters[j];
    // A true σ of 0.03 gives a scale of about 1111. The same scale multiplies the sum of the fit
    // alone, so that the shared and separate sums are in the same units when subtracted.
    const double scale = 1.0 / (set.titrations[t].sigma * set.titrations[t].sigma);
    layout.groups.push_back(fit::Group{fit::DataOf(inputs[t]), g.coordinates[t], scale});
    separate += g.titrations[t].alone.sumOfSquares * scale;
  }
  // The sum, the estimates and their standard errors are all that is read from this fit, so the
  // profiles are switched off; starting at the program's shared estimate keeps it near the same
  // minimum.
  fit::FitOptions joint = options;
  joint.profiles = false;
  joint.start = g.joint.Coordinates();
  const fit::FitResult r = fit::FitGroups(model, layout, joint);
  if (!r.fitted) return known;
  // The difference can come out slightly negative when the two minima are found to finite
  // precision; it is then taken as 0, which gives p = 1.
  known.p = gsl_cdf_chisq_Q(std::max(r.sumOfSquares - separate, 0.0), static_cast<double>(g.agreement.test.extra));
  // Here p is already set and is kept; the coverage flags stay false because there is no standard
  // error to build an interval from.
  if (!r.asymptotic) return known;
  // With σ known the standard error is the information's alone, the engine's over its s.
  const double z = gsl_cdf_ugaussian_Qinv(0.5 * (1.0 - options.level));
  for (std::size_t j = 0; j < parameters.size(); ++j) {
    if (!g.shared[j]) continue;
    // Titration 0 stands for all of them here, as a shared coordinate has the same index in each.
    const fit::Estimate& e = r.estimates[g.coordinates[0][j]];
    const double truth = j == models::McGheeVonHippel::kK ? std::log(set.K) : set.n;
    known.covers[j] = std::abs(e.coordinate - truth) <= z * e.se / r.residualSd;
  }
  return known;
}

double LikelihoodRatioP(const fit::GlobalFit& g) {
  if (!g.fitted || !g.agreement.test.made) return NAN;
  // The ratio of two sums of one titration is free of its σ, so no scale is needed. A titration of
  // 40 points whose sum grows by 10 % under the shared fit adds 40 ln 1.1 ≈ 3.81.
  double lambda = 0.0;
  for (const fit::GlobalTitration& t : g.titrations)
    lambda += static_cast<double>(t.alone.pointsUsed) * std::log(t.global.sumOfSquares / t.alone.sumOfSquares);
  return gsl_cdf_chisq_Q(std::max(lambda, 0.0), static_cast<double>(g.agreement.test.extra));
}

Linearised LinearisedReference(const fit::GlobalFit& g, Draws& draw, int draws, double level) {
  Linearised out;
  const double statistic = AgreementStatistic(g);
  const Blocks b = SharedBlocks(g);
  if (!b.made || !std::isfinite(statistic)) return out;
  const std::size_t s = b.shared.size(), T = b.weight.size();
  std::vector<Small> drawnWeight(T);
  std::vector<std::array<double, 2>> x(T);
  std::vector<double> pivots[2];
  int reaching = 0;
  for (int d = 0; d < draws; ++d) {
    for (std::size_t t = 0; t < T; ++t) {
      // The second normal is drawn when two coordinates are shared and skipped otherwise. The
      // order of the draws, these first and then those of chi, decides the result for a given
      // seed.
      const double z[2] = {draw.Normal(), s == 2 ? draw.Normal() : 0.0};
      // The factor times z has the covariance of the fit alone. The truth is put at zero, since
      // neither the scatter about the mean nor the error of that mean depends on where it lies.
      x[t] = {b.factor[t](0, 0) * z[0], s == 2 ? b.factor[t](1, 0) * z[0] + b.factor[t](1, 1) * z[1] : 0.0};
      double chi = 0.0;
      // A sum of dof squared normals is a χ² draw for the titration's own variance estimate. With
      // 38 degrees of freedom and chi = 30.4 the weights grow by 38/30.4 = 1.25.
      for (int k = 0; k < b.dof[t]; ++k) {
        const double e = draw.Normal();
        chi += e * e;
      }
      drawnWeight[t] = b.weight[t];
      for (double& w : drawnWeight[t].a) w *= static_cast<double>(b.dof[t]) / chi;
    }
    reaching += Scatter(drawnWeight, x) >= statistic;
    // The weighted mean and its standard errors as the drawn weights give them.
    const Small inv = Inverse(Sum(drawnWeight));
    double weighted[2] = {};
    for (std::size_t t = 0; t < T; ++t)
      for (std::size_t i = 0; i < s; ++i)
        for (std::size_t k = 0; k < s; ++k) weighted[i] += drawnWeight[t](i, k) * x[t][k];
    for (std::size_t i = 0; i < s; ++i) {
      double mean = 0.0;
      for (std::size_t k = 0; k < s; ++k) mean += inv(i, k) * weighted[k];
      // With the truth at zero the weighted mean is itself the error, here over the standard error
      // that the same drawn weights give.
      pivots[i].push_back(std::abs(mean) / std::sqrt(inv(i, i)));
    }
  }
  // Counting the program's own statistic among the draws keeps p above 0: with 1000 draws, 49
  // reaching give 50/1001 ≈ 0.050 and none gives 1/1001.
  out.p = (1.0 + reaching) / (1.0 + draws);
  for (std::size_t i = 0; i < s; ++i) {
    std::sort(pivots[i].begin(), pivots[i].end());
    // For level 0.95 and 1000 draws this is index 949, the 950th smallest. The level must be above
    // 0 and at most 1 for the index to lie inside the vector.
    out.pivot[b.shared[i]] = pivots[i][static_cast<std::size_t>(std::ceil(level * draws)) - 1];
  }
  return out;
}

double WelchJamesP(const fit::GlobalFit& g) {
  const double statistic = AgreementStatistic(g);
  const Blocks b = SharedBlocks(g);
  if (!b.made || !std::isfinite(statistic)) return NAN;
  const std::size_t s = b.shared.size();
  const Small inv = Inverse(Sum(b.weight));
  double A = 0.0;
  for (std::size_t t = 0; t < b.weight.size(); ++t) {
    Small M = Product(inv, b.weight[t]);
    // Turns W⁻¹W_t into I − W⁻¹W_t in place; each entry depends on its own old value alone.
    for (std::size_t i = 0; i < s; ++i)
      for (std::size_t j = 0; j < s; ++j) M.a[s * i + j] = (i == j ? 1.0 : 0.0) - M(i, j);
    const Small M2 = Product(M, M);
    double trace = 0.0;
    for (std::size_t i = 0; i < s; ++i) trace += M2(i, i);
    A += trace / b.dof[t];
  }
  const double q = static_cast<double>(g.agreement.test.extra);
  // Three equally weighted titrations with one shared coordinate and 38 degrees of freedom each
  // have A = 3 · (2/3)² / 38 ≈ 0.0351 and q = 2, so c ≈ 2.018 and ν = 76.
  const double c = q + 2.0 * A - 6.0 * A / (q + 2.0), nu = q * (q + 2.0) / (3.0 * A);
  return gsl_cdf_fdist_Q(statistic / c, q, nu);
}

std::size_t LeaveOneOutFurthest(const fit::GlobalFit& g) {
  const Blocks b = SharedBlocks(g);
  const std::size_t T = g.titrations.size();
  if (!b.made) return T;
  const std::size_t s = b.shared.size();
  // Starting from T and −1 means that T is returned if no distance compares greater, as when they
  // are all NaN; equal distances keep the earlier titration.
  std::size_t furthest = T;
  double largest = -1.0;
  for (std::size_t t = 0; t < T; ++t) {
    Small others{s, {}};
    double weighted[2] = {};
    for (std::size_t u = 0; u < T; ++u) {
      if (u == t) continue;
      for (std::size_t i = 0; i < s; ++i)
        for (std::size_t j = 0; j < s; ++j) {
          others.a[s * i + j] += b.weight[u](i, j);
          weighted[i] += b.weight[u](i, j) * g.titrations[u].alone.estimates[b.shared[j]].coordinate;
        }
    }
    const Small othersCovariance = Inverse(others);
    // Inverting the weight gives back the titration's own covariance. It adds to that of the
    // others' mean because the two are estimated from separate points.
    Small difference = Inverse(b.weight[t]);
    for (std::size_t k = 0; k < 4; ++k) difference.a[k] += othersCovariance.a[k];
    const Small inv = Inverse(difference);
    double d[2] = {}, distance = 0.0;
    for (std::size_t i = 0; i < s; ++i) {
      double mean = 0.0;
      for (std::size_t k = 0; k < s; ++k) mean += othersCovariance(i, k) * weighted[k];
      d[i] = g.titrations[t].alone.estimates[b.shared[i]].coordinate - mean;
    }
    for (std::size_t i = 0; i < s; ++i)
      for (std::size_t j = 0; j < s; ++j) distance += d[i] * inv(i, j) * d[j];
    if (distance > largest) {
      largest = distance;
      furthest = t;
    }
  }
  return furthest;
}

namespace {

// The row of shared coordinate j (model's index) in the blocks; their size when it has none or the
// blocks were not made.
std::size_t RowOf(const Blocks& b, std::size_t j) {
  if (!b.made) return b.shared.size();
  std::size_t i = 0;
  while (i < b.shared.size() && b.shared[i] != j) ++i;
  return i;
}

}  // namespace

double SatterthwaiteDof(const fit::GlobalFit& g, std::size_t j) {
  const Blocks b = SharedBlocks(g);
  const std::size_t i = RowOf(b, j);
  if (i == b.shared.size()) return NAN;
  const Small inv = Inverse(Sum(b.weight));
  double total = 0.0, squares = 0.0;
  for (std::size_t t = 0; t < b.weight.size(); ++t) {
    const double v = Product(Product(inv, b.weight[t]), inv)(i, i);
    total += v;
    // Three titrations with equal v and 38 degrees of freedom each give (3v)² / (3v²/38) = 114,
    // the sum of their degrees of freedom; unequal shares give less.
    squares += v * v / b.dof[t];
  }
  return total * total / squares;
}

double PivotVariance(const fit::GlobalFit& g, std::size_t j) {
  const Blocks b = SharedBlocks(g);
  const std::size_t i = RowOf(b, j);
  if (i == b.shared.size()) return NAN;
  const Small inv = Inverse(Sum(b.weight));
  double kappa = 1.0;
  for (std::size_t t = 0; t < b.weight.size(); ++t) {
    const Small share = Product(Product(inv, b.weight[t]), inv);
    // With three equal titrations of 38 degrees of freedom gt is 1/3 and kt 1/9, so each adds
    // (2/38)(5/9) and κ ≈ 1.088, which 2/(κ − 1) turns into 22.8 degrees of freedom.
    const double gt = share(i, i) / inv(i, i), kt = Product(Product(share, b.weight[t]), inv)(i, i) / inv(i, i);
    kappa += 2.0 / b.dof[t] * (2.0 * gt - 2.0 * kt + gt * gt);
  }
  return kappa;
}

}  // namespace orvalen::validation
