#include "GlobalSets.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_sf_gamma.h>

#include <algorithm>
#include <cmath>

#include "Draws.h"
#include "analyses/engine/FitData.h"
#include "analyses/engine/Residuals.h"
#include "models/McGheeVonHippel.h"
#include "support/Titrations.h"

namespace orvalen::validation {
namespace {

using models::McGheeVonHippel;
constexpr std::size_t kK = McGheeVonHippel::kK, kN = McGheeVonHippel::kN;

double At(const Matrix2& m, std::size_t i, std::size_t j) { return m[2 * i + j]; }
double Determinant(const Matrix2& m) { return m[0] * m[3] - m[1] * m[2]; }

// One titration of n and K with its design and noise drawn; `points` 0 draws them too.
SetTitration DrawTitration(Draws& draw, double n, double K, int points) {
  SetTitration t;
  t.n = n;
  t.K = K;
  t.dnaTotal = draw.LogUniform(1e-5, 1e-4);
  if (points == 0) points = draw.Integer(12, 40);
  t.start = draw.Uniform(0.03, 0.15);
  t.top = draw.Uniform(0.55, 0.92);
  t.sigma = draw.Uniform(0.01, 0.05);
  const Extended lattice = t.n, constant = t.K, dna = t.dnaTotal;
  for (int k = 0; k < points; ++k) {
    const Extended saturation =
        static_cast<Extended>(t.start) + (static_cast<Extended>(t.top) - static_cast<Extended>(t.start)) * k / (points - 1);
    const Extended nu = saturation / lattice;
    const Extended L = testing::ModelFreeLigand(constant, lattice, nu);
    t.trueBound.push_back(nu * dna);
    t.trueFreeLigand.push_back(L);
    const double eb = draw.Normal(), ef = draw.Normal();
    t.bound.push_back(nu * dna * (1.0L + static_cast<Extended>(t.sigma * eb)));
    t.freeLigand.push_back(L * (1.0L + static_cast<Extended>(t.sigma * ef)));
  }
  return t;
}

// P(χ²(k, λ) > c), the noncentral χ² as the Poisson mixture of central ones.
double NoncentralChiSquareQ(double c, double k, double lambda) {
  if (!(lambda > 0.0)) return gsl_cdf_chisq_Q(c, k);
  const double half = 0.5 * lambda;
  const int last = static_cast<int>(half + 12.0 * std::sqrt(half) + 60.0);
  double sum = 0.0;
  for (int j = 0; j <= last; ++j)
    sum += std::exp(-half + j * std::log(half) - gsl_sf_lngamma(j + 1.0)) * gsl_cdf_chisq_Q(c, k + 2.0 * j);
  return sum;
}

}  // namespace

std::size_t TitrationsOf(SetRow row) { return row == SetRow::Speed ? 10 : 3; }

TitrationSet DrawSet(SetRow row, std::uint32_t index) {
  Draws draw(kGlobalSeed, static_cast<std::uint32_t>(row), index);
  TitrationSet set;
  set.row = row;
  set.index = index;
  set.n = draw.Uniform(1.5, 10.0);
  set.K = row == SetRow::SiteSizeOnly ? draw.LogUniform(1e4, 1e6) : draw.LogUniform(1e4, 1e7);
  const std::size_t count = TitrationsOf(row);
  if (row == SetRow::Power) set.odd = static_cast<std::size_t>(draw.Integer(0, static_cast<int>(count) - 1));
  for (std::size_t t = 0; t < count; ++t) {
    const double n = row == SetRow::Power && t == set.odd ? kPowerFactor * set.n : set.n;
    const double K = row == SetRow::SiteSizeOnly ? set.K * draw.LogUniform(1.0, 10.0) : set.K;
    set.titrations.push_back(DrawTitration(draw, n, K, row == SetRow::Speed ? 40 : 0));
  }
  return set;
}

std::vector<fit::FitInput> InputsOf(const TitrationSet& set) {
  std::vector<fit::FitInput> inputs;
  for (const SetTitration& t : set.titrations) inputs.push_back(fit::MakeFitInput(t.dnaTotal, t.bound, t.freeLigand));
  return inputs;
}

std::vector<bool> SharedOf(SetRow row) {
  std::vector<bool> shared(2, true);
  if (row == SetRow::SiteSizeOnly) shared[kK] = false;
  return shared;
}

Matrix2 InformationAtTruth(const SetTitration& t) {
  const fit::FitData data = fit::DataOf(fit::MakeFitInput(t.dnaTotal, t.trueBound, t.trueFreeLigand));
  fit::Residuals res(models::NonCooperative(), data);
  std::vector<double> theta(2);
  theta[kK] = std::log(t.K);
  theta[kN] = t.n;
  // Each column is ∂ln ν/∂θ_j over the residual's sd in units of σ: the information is JᵀJ / σ².
  res.WeighAt(fit::ErrorModel{fit::ErrorKind::Both, 1.0}, theta);
  Matrix2 info;
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 2; ++j) info[2 * i + j] = fit::Dot(res.Column(i), res.Column(j)) / (t.sigma * t.sigma);
  return info;
}

std::array<double, 2> AloneBound(const Matrix2& information) {
  const double det = Determinant(information);
  if (!(det > 0.0)) return {NAN, NAN};
  std::array<double, 2> sd;
  sd[kK] = std::sqrt(At(information, kN, kN) / det);
  sd[kN] = std::sqrt(At(information, kK, kK) / det);
  return sd;
}

std::array<double, 2> SharedBound(const std::vector<Matrix2>& information, bool siteSizeOnly) {
  if (siteSizeOnly) {
    // Each titration's own ln K taken out: n's information is what is left of each titration's, the
    // Schur complement I_nn − I_nK² / I_KK, summed.
    double nn = 0.0;
    for (const Matrix2& I : information) nn += At(I, kN, kN) - At(I, kN, kK) * At(I, kK, kN) / At(I, kK, kK);
    return {NAN, nn > 0.0 ? 1.0 / std::sqrt(nn) : NAN};
  }
  Matrix2 sum{};
  for (const Matrix2& I : information)
    for (std::size_t k = 0; k < 4; ++k) sum[k] += I[k];
  return AloneBound(sum);
}

double LinearisedPower(const TitrationSet& set, const std::vector<Matrix2>& information, std::size_t extra,
                       double level) {
  // λ = Σ θ_tᵀ I_t θ_t − bᵀ (Σ I_t)⁻¹ b, b = Σ I_t θ_t: the weighted scatter of the true θ_t about their
  // information-weighted mean.
  Matrix2 sum{};
  double b[2] = {}, quadratic = 0.0;
  for (std::size_t t = 0; t < set.titrations.size(); ++t) {
    const Matrix2& I = information[t];
    // About the first titration's truth, which leaves λ as it is and keeps the sums small.
    double theta[2];
    theta[kK] = std::log(set.titrations[t].K / set.titrations[0].K);
    theta[kN] = set.titrations[t].n - set.titrations[0].n;
    for (std::size_t i = 0; i < 2; ++i)
      for (std::size_t j = 0; j < 2; ++j) {
        sum[2 * i + j] += At(I, i, j);
        b[i] += At(I, i, j) * theta[j];
        quadratic += theta[i] * At(I, i, j) * theta[j];
      }
  }
  const double det = Determinant(sum);
  if (!(det > 0.0)) return NAN;
  const double mean = (b[0] * (sum[3] * b[0] - sum[1] * b[1]) + b[1] * (sum[0] * b[1] - sum[2] * b[0])) / det;
  const double lambda = std::max(quadratic - mean, 0.0);
  const double k = static_cast<double>(extra);
  return NoncentralChiSquareQ(gsl_cdf_chisq_Qinv(1.0 - level, k), k, lambda);
}

}  // namespace orvalen::validation
