/*
 * Combines the separate fits of several titrations on their shared parameters, each fit reduced to
 * a weight, the inverse of its covariance block. SharedBlocksOf builds the weights and sets `made`
 * only once every fit has given one; the other functions check it before they read them. From the
 * weights and their inverted sum come an interval's degrees of freedom, the reference for the
 * agreement statistic and the titration furthest from the rest.
 */
#include "analyses/global/SharedBlocks.h"

#include <gsl/gsl_cdf.h>

#include <cmath>

namespace orvalen::fit {
namespace {

// The default `skip` is the largest size_t, which matches no index, so every term is added.
// `terms` must not be empty, since its first element sets the size.
Square Sum(const std::vector<Square>& terms, std::size_t skip = static_cast<std::size_t>(-1)) {
  Square s(terms.front().size);
  for (std::size_t t = 0; t < terms.size(); ++t)
    if (t != skip)
      for (std::size_t k = 0; k < s.a.size(); ++k) s.a[k] += terms[t].a[k];
  return s;
}

}  // namespace

SharedBlocks SharedBlocksOf(const std::vector<bool>& shared, const std::vector<const FitResult*>& alone) {
  SharedBlocks b;
  for (std::size_t j = 0; j < shared.size(); ++j)
    if (shared[j]) b.shared.push_back(j);
  const std::size_t s = b.shared.size(), p = shared.size();
  if (s == 0) return b;
  for (const FitResult* fit : alone) {
    // Requiring more points than parameters also keeps the unsigned difference below from
    // wrapping, and every dof above zero.
    if (!fit->fitted || !fit->asymptotic || fit->pointsUsed <= p) return b;
    Square covariance(s), weight;
    for (std::size_t i = 0; i < s; ++i)
      for (std::size_t j = 0; j < s; ++j) {
        const std::size_t u = b.shared[i], v = b.shared[j];
        covariance(i, j) = fit->estimates[u].se * fit->estimates[v].se * (u == v ? 1.0 : fit->correlation[u * p + v]);
      }
    if (!Invert(covariance, weight)) return b;
    b.weight.push_back(std::move(weight));
    b.dof.push_back(static_cast<double>(fit->pointsUsed - p));
  }
  b.made = true;
  return b;
}

// Here j is a position in b.shared, not the model's index; 0 means that no value could be formed.
double IntervalDof(const SharedBlocks& b, std::size_t j) {
  if (!b.made) return 0.0;
  Square inv;
  if (!Invert(Sum(b.weight), inv)) return 0.0;
  double kappa = 1.0;
  for (std::size_t t = 0; t < b.weight.size(); ++t) {
    const Square share = Product(Product(inv, b.weight[t]), inv);
    const double g = share(j, j) / inv(j, j);
    const double k = Product(Product(share, b.weight[t]), inv)(j, j) / inv(j, j);
    // For one shared parameter and two equal weights with dof 12, g = 1/2 and k = 1/4, so each
    // titration adds 0.125 and the result is 2 / 0.25 = 8.
    kappa += 2.0 / b.dof[t] * (2.0 * g - 2.0 * k + g * g);
  }
  return kappa > 1.0 ? 2.0 / (kappa - 1.0) : 0.0;
}

WelchJames WelchJamesOf(const SharedBlocks& b, double statistic, std::size_t q) {
  WelchJames w;
  Square inv;
  if (!b.made || q == 0 || !Invert(Sum(b.weight), inv)) return w;
  const std::size_t s = b.shared.size();
  double A = 0.0;
  for (std::size_t t = 0; t < b.weight.size(); ++t) {
    Square m = Product(inv, b.weight[t]);
    for (std::size_t i = 0; i < s; ++i)
      for (std::size_t j = 0; j < s; ++j) m(i, j) = (i == j ? 1.0 : 0.0) - m(i, j);
    const Square m2 = Product(m, m);
    for (std::size_t i = 0; i < s; ++i) A += m2(i, i) / b.dof[t];
  }
  const double Q = static_cast<double>(q);
  // In that same case with q = 1, A = 1/24, which gives scale 1 and dof 24.
  w.scale = Q + 2.0 * A - 6.0 * A / (Q + 2.0);
  w.dof = Q * (Q + 2.0) / (3.0 * A);
  w.p = statistic > 0.0 ? gsl_cdf_fdist_Q(statistic / w.scale, Q, w.dof) : 1.0;
  return w;
}

Furthest FurthestTitration(const SharedBlocks& b, const std::vector<const FitResult*>& alone) {
  Furthest f;
  if (!b.made || b.weight.size() < 2) return f;
  const std::size_t s = b.shared.size();
  // Starts below zero so that a distance of 0 is still recorded; on a tie the earlier titration
  // stays.
  f.distance = -1.0;
  for (std::size_t t = 0; t < b.weight.size(); ++t) {
    Square othersCovariance, ownCovariance, metric;
    if (!Invert(Sum(b.weight, t), othersCovariance) || !Invert(b.weight[t], ownCovariance)) continue;
    std::vector<double> weighted(s, 0.0), d(s, 0.0);
    for (std::size_t u = 0; u < b.weight.size(); ++u) {
      if (u == t) continue;
      for (std::size_t i = 0; i < s; ++i)
        for (std::size_t j = 0; j < s; ++j) weighted[i] += b.weight[u](i, j) * alone[u]->estimates[b.shared[j]].coordinate;
    }
    // The covariance of the difference between two independent estimates is the sum of theirs.
    Square both = ownCovariance;
    for (std::size_t k = 0; k < both.a.size(); ++k) both.a[k] += othersCovariance.a[k];
    if (!Invert(both, metric)) continue;
    for (std::size_t i = 0; i < s; ++i) {
      double mean = 0.0;
      for (std::size_t k = 0; k < s; ++k) mean += othersCovariance(i, k) * weighted[k];
      d[i] = alone[t]->estimates[b.shared[i]].coordinate - mean;
    }
    double distance = 0.0, largest = -1.0;
    std::size_t parameter = b.shared.front();
    for (std::size_t i = 0; i < s; ++i) {
      for (std::size_t j = 0; j < s; ++j) distance += d[i] * metric(i, j) * d[j];
      // The parameter on which it lies furthest: its own difference over its standard deviation.
      const double term = d[i] * d[i] / both(i, i);
      if (term > largest) {
        largest = term;
        parameter = b.shared[i];
      }
    }
    if (distance > f.distance) f = Furthest{t, parameter, distance};
  }
  return f;
}

}  // namespace orvalen::fit
