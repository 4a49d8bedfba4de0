// The error models: each point's weight against the variance of its residual found by perturbing the
// pair itself, and the weighted fit on exact data, at its fixed point and beside the bound-only fit.
#include "analyses/engine/ErrorModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "analyses/engine/NormalEquations.h"
#include "analyses/engine/Residuals.h"
#include "models/McGheeVonHippel.h"
#include "support/FitTitrations.h"

namespace orvalen::fit {
namespace {

using namespace orvalen::fit::testing;
using models::McGheeVonHippel;

struct Design {
  Extended dnaTotal, K, n;
};
// Small and large sites, weak and strong binding, a dilute and a concentrated lattice.
const Design kDesigns[] = {{5e-5L, 2e5L, 1.0L}, {4e-5L, 3e5L, 3.6L}, {1e-4L, 1.5e4L, 9.96L}, {2e-6L, 1e7L, 23.4L}};

std::vector<double> TrueCoordinates(const Design& d) {
  std::vector<double> theta(2);
  theta[McGheeVonHippel::kK] = std::log(static_cast<double>(d.K));
  theta[McGheeVonHippel::kN] = static_cast<double>(d.n);
  return theta;
}

// The residual of pair i at θ, its [E]_b and [E]_f multiplied by 1 + εb and 1 + εf, through the fit's
// own path from the pairs (ν formed in extended precision, the logarithms, the root).
double ResidualOf(const Titration& t, std::size_t i, double eb, double ef, std::span<const double> theta) {
  Titration changed = t;
  changed.bound[i] *= 1.0L + static_cast<Extended>(eb);
  changed.freeLigand[i] *= 1.0L + static_cast<Extended>(ef);
  return ResidualsAt(models::NonCooperative(), DataOf(InputOf(changed)), theta)[i];
}

// ∂r_i/∂ε by central differences of a relative change h of the pair, [E]_b and [E]_f moved by `db`
// and `df` times ε.
double Sensitivity(const Titration& t, std::size_t i, double db, double df, std::span<const double> theta) {
  constexpr double h = 1e-6;
  return (ResidualOf(t, i, db * h, df * h, theta) - ResidualOf(t, i, -db * h, -df * h, theta)) / (2.0 * h);
}

TEST(ErrorModel, WeightsAreTheInverseOfTheResidualsVarianceFoundByPerturbingThePairs) {
  const ErrorModel kModels[] = {{ErrorKind::Both, 1.0}, {ErrorKind::Both, 0.3}, {ErrorKind::Both, 2.5},
                                {ErrorKind::MassBalance, 1.0}};
  for (const Design& d : kDesigns) {
    const Titration t = ModelTitration(d.dnaTotal, d.K, d.n, kSaturations);
    const std::vector<double> theta = TrueCoordinates(d);
    for (const ErrorModel& errors : kModels) {
      Residuals res(models::NonCooperative(), DataOf(InputOf(t)));
      res.WeighAt(errors, theta);
      ASSERT_TRUE(res.weighted());
      ASSERT_EQ(res.weights().size(), t.bound.size());
      for (std::size_t i = 0; i < t.bound.size(); ++i) {
        // Var r / σ_b² to first order: the sum of the squared sensitivities to each independent error,
        // a relative error of σ_f = ρ σ_b on [E]_f; under the mass balance one error moves both, the
        // absolute change of [E]_f minus that of [E]_b.
        double variance = 0.0;
        if (errors.kind == ErrorKind::Both) {
          const double byBound = Sensitivity(t, i, 1.0, 0.0, theta);
          const double byFree = Sensitivity(t, i, 0.0, errors.ratio, theta);
          EXPECT_NEAR(byBound, 1.0, 1e-6) << i;
          variance = byBound * byBound + byFree * byFree;
        } else {
          const double toFree = -static_cast<double>(t.bound[i] / t.freeLigand[i]);
          const double both = Sensitivity(t, i, 1.0, toFree, theta);
          variance = both * both;
          // The variance is larger than the bound-only one: the two errors push r the same way.
          EXPECT_GT(variance, 1.0) << i;
        }
        EXPECT_NEAR(1.0 / res.weights()[i], variance, 1e-6 * variance)
            << ErrorKindKey(errors.kind) << " " << errors.ratio << " n " << static_cast<double>(d.n) << " point " << i;
      }
    }
    // The bound-only model leaves the residuals as they are: no weights, r_i the plain difference.
    Residuals plain(models::NonCooperative(), DataOf(InputOf(t)));
    plain.WeighAt(ErrorModel{ErrorKind::Bound, 1.0}, theta);
    EXPECT_FALSE(plain.weighted());
    EXPECT_TRUE(plain.weights().empty());
    for (std::size_t i = 0; i < t.bound.size(); ++i)
      EXPECT_NEAR(Sensitivity(t, i, 1.0, 0.0, theta), 1.0, 1e-6) << i;
  }
}

TEST(ErrorModel, SlopeOfTheRootIsItsDerivativeInLnL) {
  const McGheeVonHippel& model = models::NonCooperative();
  for (const Design& d : kDesigns) {
    const std::vector<double> theta = TrueCoordinates(d);
    for (double lnL : {-16.0, -12.0, -9.0, -6.0}) {
      double gradient[2], up[2], down[2];
      const double lnNu = model.SolveLnNu(lnL, theta, NAN, gradient);
      constexpr double h = 1e-5;
      const double numeric =
          (model.SolveLnNu(lnL + h, theta, NAN, up) - model.SolveLnNu(lnL - h, theta, NAN, down)) / (2.0 * h);
      const double slope = model.SlopeInLnL(lnL, theta, lnNu);
      EXPECT_NEAR(slope, numeric, 1e-7 * std::max(1.0, slope)) << lnL;
      // ν depends on K L alone: the slope in ln L is the one in ln K.
      EXPECT_NEAR(slope, gradient[McGheeVonHippel::kK], 1e-12) << lnL;
      EXPECT_GT(slope, 0.0);
      EXPECT_LE(slope, 1.0 + 1e-15);
    }
  }
}

TEST(ErrorModel, KeysAndWords) {
  for (ErrorKind kind : {ErrorKind::Bound, ErrorKind::Both, ErrorKind::MassBalance})
    EXPECT_EQ(ErrorKindOfKey(ErrorKindKey(kind)), kind);
  EXPECT_EQ(ErrorKindKey(ErrorKind::MassBalance), "mass-balance");
  for (const char* word : {"", "Both", "bound ", "mass balance", "none"}) EXPECT_FALSE(ErrorKindOfKey(word)) << word;
  EXPECT_EQ(ErrorModelText({ErrorKind::Both, 1.0}), "relative errors on [E]_b and [E]_f, ratio 1");
  EXPECT_EQ(ErrorModelText({ErrorKind::Both, 0.1}), "relative errors on [E]_b and [E]_f, ratio 0.1");
  EXPECT_EQ(ErrorModelText({ErrorKind::Bound, 1.0}), "relative errors on [E]_b only");
}

TEST(ErrorModel, WeightedFitRecoversExactDataAndSettlesAtItsFixedPoint) {
  const ErrorModel kModels[] = {{ErrorKind::Both, 1.0}, {ErrorKind::Both, 0.5}, {ErrorKind::MassBalance, 1.0}};
  for (const Design& d : kDesigns) {
    const Titration exact = ModelTitration(d.dnaTotal, d.K, d.n, kSaturations);
    for (const ErrorModel& errors : kModels) {
      FitOptions options;
      options.errors = errors;
      const FitResult r = FitIsotherm(InputOf(exact), options);
      ASSERT_TRUE(r.fitted);
      EXPECT_EQ(r.errors, errors);
      EXPECT_TRUE(r.converged) << static_cast<double>(d.n);
      EXPECT_NEAR(r.Of("n").value, static_cast<double>(d.n), 1e-6 * static_cast<double>(d.n));
      EXPECT_NEAR(r.Of("K").value, static_cast<double>(d.K), 1e-6 * static_cast<double>(d.K));

      // On scattered data the estimate is the weighted minimum with the weights at the estimate itself:
      // the weighted residuals are orthogonal to the weighted Jacobian's columns there.
      const FitInput input = InputOf(WithScatter(exact, 0.03));
      const FitResult s = FitIsotherm(input, options);
      ASSERT_TRUE(s.fitted && s.converged) << static_cast<double>(d.n);
      EXPECT_GT(s.passes, 1);
      if (s.AnyAtBound()) continue;
      Residuals res(models::NonCooperative(), DataOf(input));
      res.WeighAt(errors, s.Coordinates());
      const std::size_t all[] = {0, 1};
      const NormalEquations normal(res, all);
      for (std::size_t j = 0; j < 2; ++j)
        EXPECT_LE(std::abs(normal.g(j)), 1e-6 * std::sqrt(normal.N(j, j) * Dot(res.r(), res.r())))
            << ErrorKindKey(errors.kind) << " n " << static_cast<double>(d.n) << " " << j;
      // S_min is the weighted sum there, and the residual standard deviation its own.
      EXPECT_NEAR(Dot(res.r(), res.r()), s.sumOfSquares, 1e-9 * s.sumOfSquares);
    }
  }
}

TEST(ErrorModel, BoundOnlyIsThePlainFitAndTheOthersMoveIt) {
  const FitInput input = InputOf(WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.03));
  const FitResult plain = FitIsotherm(input);
  FitOptions bound;
  bound.errors = {ErrorKind::Bound, 1.0};
  const FitResult asked = FitIsotherm(input, bound);
  EXPECT_EQ(asked.errors.kind, ErrorKind::Bound);
  EXPECT_EQ(asked.passes, 1);
  for (const char* key : {"n", "K"}) {
    EXPECT_EQ(asked.Of(key).value, plain.Of(key).value) << key;
    EXPECT_EQ(asked.Of(key).profile.low.value, plain.Of(key).profile.low.value) << key;
    EXPECT_EQ(asked.Of(key).se, plain.Of(key).se) << key;
  }
  // Weighing the points moves the estimate, a little.
  FitOptions both;
  both.errors = {ErrorKind::Both, 1.0};
  const FitResult weighted = FitIsotherm(input, both);
  EXPECT_NE(weighted.Of("n").value, plain.Of("n").value);
  EXPECT_NEAR(weighted.Of("n").value, plain.Of("n").value, 0.1);
  // The bootstrap refits its resamples under the same model.
  both.bootstrapReplications = 20;
  both.bootstrapSeed = 7;
  const FitResult resampled = FitIsotherm(input, both);
  ASSERT_TRUE(resampled.bootstrapped);
  EXPECT_EQ(resampled.Of("n").value, weighted.Of("n").value);
  EXPECT_LT(resampled.Of("n").bootstrap.low.value, weighted.Of("n").value);
  EXPECT_GT(resampled.Of("n").bootstrap.high.value, weighted.Of("n").value);
}

}  // namespace
}  // namespace orvalen::fit
