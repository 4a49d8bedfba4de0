// Method 4's fit computes the leave-one-out moments side by side; this checks it against the plain
// transcription, one leave-one-out fit after another, on the bits of every output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "grid/methods/Methods.h"
#include "grid/model/Kernels.h"

namespace orvalen {
namespace {

// Returns true when the candidate is rejected, in which case the caller must not use the contents
// of out. u is the last index, so at least four points are needed.
bool PlainMethod4Fit(const Values& X, const Values& Y, uint8_t u, const RunSettings& s, Method4Result& out) {
  if (u < 3) return true;
  const Extended tol = s.Tolerance;
  Extended mX, vX, mY, vY, c;
  MeanVariance(X, u, mX, vX);
  MeanVariance(Y, u, mY, vY);
  if (vX < tol || vX * vY < tol) return true;
  Covariance(X, Y, u, mX, mY, c);
  const Extended b = c / vX, a = mY - b * mX, R = (c * c) / (vX * vY);
  Extended E = 0.0L, mean[3] = {}, S[3] = {};
  uint8_t f = 0;
  for (unsigned k = 0; k <= u; ++k) {
    Extended mXk, vXk, mYk, vYk, ck;
    MeanVarianceExcluding(X, u, static_cast<uint8_t>(k), mXk, vXk);
    MeanVarianceExcluding(Y, u, static_cast<uint8_t>(k), mYk, vYk);
    // A point whose removal leaves too little spread is skipped, and f counts only the points
    // kept, so the divisors below use f and not u + 1.
    if (vXk < tol || vXk * vYk < tol) continue;
    CovarianceExcluding(X, Y, u, static_cast<uint8_t>(k), mXk, mYk, ck);
    const Extended bk = ck / vXk, ak = mYk - bk * mXk, Rk = (ck * ck) / (vXk * vYk);
    const Extended e = Y[k] - bk * X[k];
    E = E + e * e;
    ++f;
    // These are jackknife pseudo-values: with N = u + 1 points, b + u(b - bk) equals N·b - (N -
    // 1)·bk. For u = 3, b = 2 and bk = 1.9, both give 2.3.
    const Extended pseudo[3] = {b + u * (b - bk), a + u * (a - ak), R + u * (R - Rk)};
    for (int j = 0; j < 3; ++j) MeanVarianceStep(pseudo[j], mean[j], S[j], f);
  }
  // The standard errors divide by f - 1, so a single kept point cannot give one.
  if (f < 2) return true;
  const Extended F = f;
  out.ECM = sqrtl(E / F);
  Extended se[3];
  for (int j = 0; j < 3; ++j) se[j] = sqrtl((S[j] / F) / (F - 1.0L));
  if (1.0L - mean[2] > tol && mean[2] < s.TPearsonR2.ToExtended() * se[2]) return true;
  if (std::fabs(mean[1]) > s.TIntercept.ToExtended() * se[1]) return true;
  out.R2 = 1.0L - (out.ECM * out.ECM) / (mY * mY + vY);
  out.K = mean[0];
  out.KInf = mean[0] - s.TSlope.ToExtended() * se[0];
  out.KSup = mean[0] + s.TSlope.ToExtended() * se[0];
  return !(std::isfinite(out.KInf) && std::isfinite(out.KSup) && std::isfinite(out.R2));
}

// An x87 extended value fills 10 bytes and the rest of its storage is padding with no defined
// content, so only those 10 are compared. Unlike ==, this tells 0 from -0.
bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(Method4Fit, SideBySideMomentsEqualThePlainOnesToTheBit) {
  std::mt19937_64 random(2024);
  std::normal_distribution<double> noise(0.0, 1.0);
  RunSettings s = DefaultSettings();
  int accepted = 0;
  for (unsigned u : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u, 50u, 200u}) {
    for (int trial = 0; trial < 6; ++trial) {
      Values X(u + 1), Y(u + 1);
      for (unsigned i = 0; i <= u; ++i) {
        X[i] = 1.0L - static_cast<Extended>(i) / (u + 2) + static_cast<Extended>(noise(random)) * 1E-3L;
        Y[i] = 2E5L * X[i] * (1.0L + static_cast<Extended>(noise(random)) * (trial % 3) * 1E-2L);
      }
      // The first three trials use an ordinary limit on the intercept; the others raise it so far
      // that this test hardly ever rejects, which leaves more fits to compare.
      s.TIntercept = Real48::FromExtended(trial < 3 ? 3.0L : 1E6L);
      Method4Result fast{}, plain{};
      const bool fastRejected = Method4Fit(X, Y, static_cast<uint8_t>(u), s, fast);
      const bool plainRejected = PlainMethod4Fit(X, Y, static_cast<uint8_t>(u), s, plain);
      ASSERT_EQ(fastRejected, plainRejected) << u << " " << trial;
      if (fastRejected) continue;
      ++accepted;
      for (auto [a, b] : {std::pair{fast.KInf, plain.KInf}, {fast.K, plain.K}, {fast.KSup, plain.KSup},
                          {fast.ECM, plain.ECM}, {fast.R2, plain.R2}})
        EXPECT_TRUE(SameBits(a, b)) << u << " " << trial;
    }
  }
  // Without this the test could pass with every candidate rejected and no output compared; more
  // than 20 of the 60 trials must be accepted.
  EXPECT_GT(accepted, 20);
}

}  // namespace
}  // namespace orvalen
