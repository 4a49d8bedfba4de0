// The engine on a model of three parameters that it has never seen: nothing in it counts to two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analyses/engine/FitEngine.h"
#include "analyses/engine/Minimise.h"
#include "analyses/engine/Residuals.h"

namespace orvalen::fit {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// ln(1 + e^a) without overflow.
double SoftPlus(double a) { return a > 0.0 ? a + std::log1p(std::exp(-a)) : std::log1p(std::exp(a)); }

// The Hill isotherm, ν = N (KL)^h / (1 + (KL)^h): K fitted as ln K, the exponent h within 0.2 to 5, and
// the capacity N fitted as ln N. Its closed form makes exact data and an exact gradient.
class Hill final : public models::BindingModel {
 public:
  static constexpr std::size_t kK = 0, kH = 1, kN = 2;

  std::string_view Name() const override { return "Hill"; }
  std::span<const models::Parameter> Parameters() const override { return kParameters; }
  std::span<const std::size_t> ReadingOrder() const override { return kOrder; }

  bool Describes(std::span<const Extended> v) const override { return v[kK] > 0.0L && v[kN] > 0.0L; }
  Extended FullLattice(std::span<const Extended> v) const override { return v[kN]; }
  bool Inside(Extended nu, std::span<const Extended> v) const override { return nu >= 0.0L && nu <= v[kN]; }
  Extended NuOverL(Extended nu, std::span<const Extended> v) const override {
    if (!(nu > 0.0L && nu < v[kN])) return 0.0L;
    return nu * v[kK] / powl(nu / (v[kN] - nu), 1.0L / v[kH]);
  }
  bool NuAtFreeLigand(Extended L, std::span<const Extended> v, Extended& nu) const override {
    const Extended y = powl(v[kK] * L, v[kH]);
    nu = v[kN] * y / (1.0L + y);
    return true;
  }

  double SolveLnNu(double lnL, std::span<const double> theta, double, std::span<double> gradient) const override {
    const double x = theta[kH] * (theta[kK] + lnL);
    const double unbound = 1.0 / (1.0 + std::exp(x));  // ∂ ln ν / ∂x, the fraction of sites left free
    gradient[kK] = theta[kH] * unbound;
    gradient[kH] = (theta[kK] + lnL) * unbound;
    gradient[kN] = 1.0;
    return theta[kN] - SoftPlus(-x);
  }
  double SlopeInLnL(double lnL, std::span<const double> theta, double) const override {
    return theta[kH] / (1.0 + std::exp(theta[kH] * (theta[kK] + lnL)));
  }
  double LnNuCeiling(std::span<const double> theta) const override { return theta[kN]; }
  // ln L = ln(ν / (N − ν)) / h − ln K.
  double LnFreeAt(double lnNu, std::span<const double> theta, std::span<double> gradient,
                  double& slope) const override {
    const double nu = std::exp(lnNu), N = std::exp(theta[kN]), h = theta[kH];
    const double lnRatio = std::log(nu / (N - nu));
    gradient[kK] = -1.0;
    gradient[kH] = -lnRatio / (h * h);
    gradient[kN] = -N / (h * (N - nu));
    slope = N / (h * (N - nu));
    return lnRatio / h - theta[kK];
  }

  // The Hill plot: with the capacity N a quarter above the largest ν, ln(ν/(N − ν)) = h ln K + h ln L is a
  // line in ln L, whose least-squares slope and intercept give h (kept inside its bounds) and ln K; then
  // all three refined on the isotherm.
  models::Refined Start(const models::StartData& data, const models::Refine& refine) const override {
    const std::size_t m = data.lnNu.size();
    double lnN = -kInf;
    for (double lnNu : data.lnNu) lnN = std::max(lnN, lnNu + std::log(1.25));
    double meanX = 0.0, meanY = 0.0;
    std::vector<double> y(m);
    for (std::size_t i = 0; i < m; ++i) {
      const double nu = std::exp(data.lnNu[i]);
      y[i] = std::log(nu / (std::exp(lnN) - nu));
      meanX += data.lnL[i] / static_cast<double>(m);
      meanY += y[i] / static_cast<double>(m);
    }
    double sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      sxy += (data.lnL[i] - meanX) * (y[i] - meanY);
      sxx += (data.lnL[i] - meanX) * (data.lnL[i] - meanX);
    }
    std::vector<double> theta(3);
    theta[kH] = std::clamp(sxy / sxx, 0.25, 4.9);
    theta[kK] = (meanY - theta[kH] * meanX) / theta[kH];
    theta[kN] = lnN;
    const std::size_t all[] = {kK, kH, kN};
    return refine(theta, all, 1e-10, 30);
  }

 private:
  static constexpr models::Parameter kParameters[] = {{"K", "K", models::Scale::Log, 0.0, kInf},
                                                      {"h", "h", models::Scale::Linear, 0.2, 5.0},
                                                      {"N", "N", models::Scale::Log, 0.0, kInf}};
  static constexpr std::size_t kOrder[] = {kN, kH, kK};
};

const Hill kHill;

// Twelve points of the isotherm at K, h and N, from KL = 0.05 to 20, each ν scaled by 1 + scatter·pattern.
FitData HillData(double K, double h, double N, double scatter = 0.0) {
  static const double kPattern[] = {0.7, -1.1, 0.4, 1.3, -0.2, -0.9, 1.0, -0.5, 0.1, -1.4, 0.8, -0.3};
  FitData data;
  for (int i = 0; i < 12; ++i) {
    const double lnKL = std::log(0.05) + i * (std::log(20.0) - std::log(0.05)) / 11.0;
    const double y = std::exp(h * lnKL);
    data.lnNu.push_back(std::log(N * y / (1.0 + y) * (1.0 + scatter * kPattern[i])));
    data.lnL.push_back(lnKL - std::log(K));
  }
  data.pairs = data.lnNu.size();
  return data;
}

TEST(FitModel, RecoversThreeParametersFromExactData) {
  struct Truth {
    double K, h, N;
  };
  for (const Truth t : {Truth{2e4, 1.7, 0.3}, Truth{3e6, 0.6, 0.05}, Truth{15.0, 3.2, 2.0}}) {
    const FitResult r = FitModel(kHill, HillData(t.K, t.h, t.N));
    ASSERT_TRUE(r.fitted) << t.h;
    ASSERT_EQ(r.estimates.size(), 3u);
    EXPECT_TRUE(r.converged && r.identifiable && !r.AnyAtBound()) << t.h;
    EXPECT_NEAR(r.Of("K").value, t.K, 1e-6 * t.K) << t.h;
    EXPECT_NEAR(r.Of("h").value, t.h, 1e-6 * t.h) << t.h;
    EXPECT_NEAR(r.Of("N").value, t.N, 1e-6 * t.N) << t.h;
    // On exact data each profile interval is a closed sliver around its estimate.
    for (const Estimate& e : r.estimates) {
      EXPECT_FALSE(e.profile.low.open || e.profile.high.open) << t.h;
      EXPECT_LE(e.profile.low.value, e.value) << t.h;
      EXPECT_GE(e.profile.high.value, e.value) << t.h;
      EXPECT_LT(e.profile.high.value - e.profile.low.value, 1e-6 * e.value) << t.h;
    }
    EXPECT_EQ(r.correlation.size(), 9u);
  }
}

TEST(FitModel, ProfilesEachOfThreeParametersOverTheOtherTwo) {
  const FitData data = HillData(2e4, 1.7, 0.3, 0.03);
  FitOptions options;
  options.bootstrapReplications = 30;
  options.bootstrapSeed = 7;
  const FitResult r = FitModel(kHill, data, options);
  ASSERT_TRUE(r.fitted && r.asymptotic && r.bootstrapped);
  EXPECT_TRUE(r.converged);
  const CoordinateSpace space(kHill.Parameters());
  const double target = r.t * r.residualSd;
  for (std::size_t j = 0; j < 3; ++j) {
    const Estimate& e = r.estimates[j];
    const char* key = kHill.Parameters()[j].key;
    ASSERT_FALSE(e.profile.low.open || e.profile.high.open) << key;
    EXPECT_LT(e.profile.low.value, e.value) << key;
    EXPECT_GT(e.profile.high.value, e.value) << key;
    EXPECT_LT(e.bootstrap.low.value, e.value) << key;
    EXPECT_GT(e.bootstrap.high.value, e.value) << key;
    // Near-linear at this scatter: the profile is about as wide as the asymptotic interval.
    const double profileWidth = std::log(e.profile.high.value / e.profile.low.value);
    const double asymptoticWidth = std::log(e.asymptotic.high.value / e.asymptotic.low.value);
    EXPECT_NEAR(profileWidth, asymptoticWidth, 0.3 * asymptoticWidth) << key;
    // At each end, S minimised afresh over the other two has risen to the threshold.
    for (double end : {e.profile.low.value, e.profile.high.value}) {
      Residuals res(kHill, data);
      std::vector<double> theta = r.Coordinates();
      theta[j] = kHill.Parameters()[j].scale == models::Scale::Log ? std::log(end) : end;
      const Point p = MinimiseOver(res, space, Point{theta, 0.0}, space.AllBut(j));
      EXPECT_NEAR(std::sqrt(p.S - r.sumOfSquares), target, 1e-4 * target) << key << " " << end;
    }
  }
  // The correlations form a symmetric matrix with a unit diagonal.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(r.correlation[i * 3 + j], r.correlation[j * 3 + i]);
      if (i == j) EXPECT_EQ(r.correlation[i * 3 + j], 1.0);
      else EXPECT_LT(std::abs(r.correlation[i * 3 + j]), 1.0);
    }
}

TEST(FitModel, AParameterBeyondItsRangeStopsAtItsBound) {
  // Data with h = 6.5: the best h within 0.2 to 5 is the bound, and its interval is open there.
  const FitResult r = FitModel(kHill, HillData(2e4, 6.5, 0.3));
  ASSERT_TRUE(r.fitted);
  const Estimate& h = r.Of("h");
  EXPECT_EQ(h.value, 5.0);
  EXPECT_TRUE(h.atBound);
  EXPECT_FALSE(r.Of("K").atBound || r.Of("N").atBound);
  EXPECT_TRUE(r.converged);
  EXPECT_TRUE(h.profile.high.open);
  EXPECT_EQ(h.profile.high.value, 5.0);
}

TEST(FitModel, NeedsMorePointsThanParameters) {
  FitData data = HillData(2e4, 1.7, 0.3);
  data.lnNu.resize(3);
  data.lnL.resize(3);
  const FitResult r = FitModel(kHill, data);
  EXPECT_FALSE(r.fitted);
  EXPECT_EQ(r.estimates.size(), 3u);
  EXPECT_EQ(r.correlation, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  data = HillData(2e4, 1.7, 0.3);
  data.lnNu.resize(4);
  data.lnL.resize(4);
  EXPECT_TRUE(FitModel(kHill, data).fitted);
}

}  // namespace
}  // namespace orvalen::fit
