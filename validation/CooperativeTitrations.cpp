#include "CooperativeTitrations.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>

#include "CooperativeDescent.h"
#include "Draws.h"
#include "analyses/direct/DirectFit.h"
#include "analyses/engine/FitEngine.h"
#include "analyses/engine/Residuals.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "support/Titrations.h"

namespace orvalen::validation {
using models::Cooperative;

CooperativeTitration DrawCooperativeTitration(std::uint32_t row, std::uint32_t index, double omegaLow,
                                              double omegaHigh) {
  Draws draw(kCooperativeSeed, row, index);
  CooperativeTitration t;
  t.n = draw.Uniform(1.5, 8.0);
  t.K = draw.LogUniform(1e4, 3e6);
  t.dnaTotal = draw.LogUniform(1e-5, 1e-4);
  const int points = draw.Integer(16, 40);
  t.top = draw.Uniform(0.60, 0.90);
  t.sigma = draw.Uniform(0.01, 0.05);
  t.omega = omegaLow == omegaHigh ? omegaLow : draw.LogUniform(omegaLow, omegaHigh);
  const Extended n = t.n, K = t.K, omega = t.omega, dna = t.dnaTotal;
  for (int k = 0; k < points; ++k) {
    const Extended saturation = 0.05L + (static_cast<Extended>(t.top) - 0.05L) * k / (points - 1);
    const Extended nu = saturation / n;
    const Extended L = t.omega == 1.0 ? testing::ModelFreeLigand(K, n, nu)
                                      : testing::CooperativeFreeLigand(K, n, omega, nu);
    t.trueBound.push_back(nu * dna);
    t.trueFreeLigand.push_back(L);
    const double eb = draw.Normal(), ef = draw.Normal();
    t.bound.push_back(nu * dna * (1.0L + static_cast<Extended>(t.sigma * eb)));
    t.freeLigand.push_back(L * (1.0L + static_cast<Extended>(t.sigma * ef)));
  }
  return t;
}

std::vector<double> TrueCoordinates(const CooperativeTitration& t) {
  std::vector<double> theta(3);
  theta[Cooperative::kK] = std::log(t.K);
  theta[Cooperative::kN] = t.n;
  theta[Cooperative::kOmega] = std::log(t.omega);
  return theta;
}

double CramerRaoLnOmega(const CooperativeTitration& t) {
  const fit::FitData data = fit::DataOf(fit::MakeFitInput(t.dnaTotal, t.trueBound, t.trueFreeLigand));
  fit::Residuals res(models::CooperativeLattice(), data);
  const std::vector<double> theta = TrueCoordinates(t);
  // The weights at the true θ on the true pairs: each column is ∂ln ν/∂θ_j over the residual's sd in
  // units of σ, so the information is JᵀJ / σ².
  res.WeighAt(fit::ErrorModel{fit::ErrorKind::Both, 1.0}, theta);
  double N[3][3];
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) N[i][j] = fit::Dot(res.Column(i), res.Column(j));
  const double det = N[0][0] * (N[1][1] * N[2][2] - N[1][2] * N[2][1]) -
                     N[0][1] * (N[1][0] * N[2][2] - N[1][2] * N[2][0]) +
                     N[0][2] * (N[1][0] * N[2][1] - N[1][1] * N[2][0]);
  // The ωω cofactor over the determinant: the ωω entry of the inverse.
  const std::size_t w = Cooperative::kOmega, a = (w + 1) % 3, b = (w + 2) % 3;
  const double cofactor = N[a][a] * N[b][b] - N[a][b] * N[b][a];
  if (!(det > 0.0) || !(cofactor > 0.0)) return NAN;
  return t.sigma * std::sqrt(cofactor / det);
}

double PredictedPower(const CooperativeTitration& t, double level) {
  const fit::FitData data = fit::DataOf(fit::MakeFitInput(t.dnaTotal, t.trueBound, t.trueFreeLigand));
  const std::size_t m = data.lnNu.size();
  if (m < 6) return NAN;
  // The non-cooperative model's best fit to the true pairs, by the engine and by the own descent from
  // the truth, whichever is lower: S₀/σ² is the test's noncentrality λ.
  fit::FitOptions options;
  options.errors = fit::ErrorModel{fit::ErrorKind::Both, 1.0};
  options.profiles = false;
  std::vector<double> truth(2);
  truth[models::McGheeVonHippel::kK] = std::log(t.K);
  truth[models::McGheeVonHippel::kN] = t.n;
  options.start = truth;
  const fit::FitResult r = fit::FitModel(models::NonCooperative(), data, options);
  const fit::Point own = OwnDescent(models::NonCooperative(), data, options.errors, truth);
  double S0 = own.S;
  if (r.fitted && r.sumOfSquares < S0) S0 = r.sumOfSquares;
  const double mu = std::sqrt(std::max(S0, 0.0)) / t.sigma;
  // F(1, d; λ) = T², T = (Z + √λ) / sqrt(V/d) with V ~ χ²(d): P(|T| > t_c) averaged over V at the
  // midpoints of 400 equal steps of its distribution.
  const double d = static_cast<double>(m - 3);
  const double tc = gsl_cdf_tdist_Pinv(1.0 - 0.5 * (1.0 - level), d);
  constexpr int kSteps = 400;
  double power = 0.0;
  for (int k = 0; k < kSteps; ++k) {
    const double c = tc * std::sqrt(gsl_cdf_chisq_Pinv((k + 0.5) / kSteps, d) / d);
    power += gsl_cdf_ugaussian_Q(c - mu) + gsl_cdf_ugaussian_P(-c - mu);
  }
  return power / kSteps;
}

bool OmegaOfRow(std::uint32_t row, double& low, double& high) {
  if (row == 1) {
    low = high = 1.0;
  } else if (row == 2) {
    low = 0.1;
    high = 100.0;
  } else if (row >= 10 && row < 10 + kPowerRows) {
    low = high = kPowerOmegas[row - 10];
  } else {
    return false;
  }
  return true;
}

}  // namespace orvalen::validation
