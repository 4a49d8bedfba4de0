#include "SignalTitrations.h"

#include <algorithm>
#include <cmath>

#include "Draws.h"
#include "analyses/engine/SmallMatrix.h"
#include "models/McGheeVonHippel.h"
#include "support/Titrations.h"

namespace orvalen::validation {
namespace {

constexpr std::size_t kK = models::McGheeVonHippel::kK, kN = models::McGheeVonHippel::kN;

// The signal's sd at each point.
std::vector<double> SdsOf(const SignalTitration& t) {
  std::vector<double> sd(t.trueSignal.size(), t.sigma);
  if (t.relative)
    for (std::size_t i = 0; i < sd.size(); ++i) sd[i] = kSignalNoise * t.trueSignal[i];
  return sd;
}

// ∂ν/∂(ln K) and ∂ν/∂n at fixed total ligand, from the tests' isotherm written as
//   ln L = ln ν − ln K − n ln(1 − nν) + (n − 1) ln(1 − (n − 1)ν),
// through the mass balance T = L(ν) + D·ν: ∂ν/∂θ = −L ∂ln L/∂θ / (L ∂ln L/∂ν + D).
std::array<long double, 2> NuSlopes(long double K, long double n, long double dna, long double nu) {
  const long double L = testing::ModelFreeLigand(K, n, nu);
  const long double a = 1.0L - n * nu, b = 1.0L - (n - 1.0L) * nu;
  const long double byNu = 1.0L / nu + n * n / a - (n - 1.0L) * (n - 1.0L) / b;
  const long double byN = -logl(a) + n * nu / a + logl(b) - (n - 1.0L) * nu / b;
  const long double denominator = L * byNu + dna;
  std::array<long double, 2> slope;
  slope[kK] = L / denominator;  // ∂ln L/∂ln K = −1
  slope[kN] = -L * byN / denominator;
  return slope;
}

}  // namespace

long double NuAtTotal(long double K, long double n, long double dna, long double total) {
  // T(ν) = L(ν) + D·ν rises from 0 at ν = 0 to infinity at ν = 1/n: Newton's steps on it, from ν where
  // the first binding would put it, kept inside a bracket that each step shrinks (a bisection instead
  // where one would leave it), to the rounding of extended precision.
  long double low = 0.0L, high = 1.0L / n;
  long double nu = std::min({K * total / (1.0L + K * dna), total / dna, 0.5L * high});
  if (!(nu > low && nu < high)) nu = 0.5L * (low + high);
  for (int step = 0; step < 400; ++step) {
    const long double L = testing::ModelFreeLigand(K, n, nu);
    const long double excess = L + dna * nu - total;
    if (excess == 0.0L) break;
    (excess < 0.0L ? low : high) = nu;
    const long double a = 1.0L - n * nu, b = 1.0L - (n - 1.0L) * nu;
    const long double slope = L * (1.0L / nu + n * n / a - (n - 1.0L) * (n - 1.0L) / b) + dna;
    long double next = nu - excess / slope;
    if (!(next > low && next < high)) next = 0.5L * (low + high);
    const bool done = fabsl(next - nu) <= 4e-19L * nu || high - low <= 4e-19L * high;
    nu = next;
    if (done) break;
  }
  return nu;
}

SignalTitration DrawSignalTitration(SignalRow row, std::uint32_t index, bool relative) {
  Draws draw(kSignalSeed, row == SignalRow::Speed ? 4u : 1u, index);
  SignalTitration t;
  t.row = row;
  t.index = index;
  t.relative = relative;
  t.n = draw.Uniform(1.5, 10.0);
  t.K = draw.LogUniform(1e4, 1e7);
  t.dnaTotal = draw.LogUniform(1e-5, 1e-4);
  t.boundSignal = draw.Uniform(0.3, 0.7) * t.freeSignal;
  const int points = row == SignalRow::Speed ? 30 : draw.Integer(15, 30);
  t.top = draw.Uniform(0.6, 0.9);
  const long double K = t.K, n = t.n, dna = t.dnaTotal;
  const long double lastNu = static_cast<long double>(t.top) / n;
  const long double lastTotal = testing::ModelFreeLigand(K, n, lastNu) + dna * lastNu;
  std::vector<long double> signal;
  for (int k = 1; k <= points; ++k) {
    const long double total = lastTotal * k / points;
    const long double nu = k == points ? lastNu : NuAtTotal(K, n, dna, total);
    const long double B = dna * nu, L = total - B;
    t.trueTotal.push_back(static_cast<double>(total));
    t.trueFree.push_back(static_cast<double>(L));
    t.trueBound.push_back(static_cast<double>(B));
    signal.push_back(t.freeSignal * L + t.boundSignal * B);
    t.trueSignal.push_back(static_cast<double>(signal.back()));
  }
  // The signal rises with the total ligand (by s_b to s_f per unit of it): its range is last − first.
  t.sigma = kSignalNoise * (relative ? t.trueSignal.back() : t.trueSignal.back() - t.trueSignal.front());
  const std::vector<double> sd = SdsOf(t);
  for (std::size_t i = 0; i < signal.size(); ++i)
    t.signal.push_back(static_cast<double>(signal[i] + static_cast<long double>(sd[i] * draw.Normal())));
  t.totalLigand = t.trueTotal;
  if (row == SignalRow::LigandError) {
    Draws ligand(kSignalSeed, 3u, index);
    for (double& T : t.totalLigand) T *= 1.0 + kLigandError * ligand.Normal();
  }
  return t;
}

fit::SignalInput InputOf(const SignalTitration& t) {
  return fit::SignalInput{t.totalLigand, std::vector<double>(t.totalLigand.size(), t.dnaTotal), t.signal};
}

std::vector<double> TrueCoordinates(const SignalTitration& t, bool fitsFree) {
  std::vector<double> theta(fitsFree ? 4 : 3);
  theta[kK] = std::log(t.K);
  theta[kN] = t.n;
  theta[2] = t.boundSignal;
  if (fitsFree) theta[3] = t.freeSignal;
  return theta;
}

std::array<double, 2> CramerRao(const SignalTitration& t, bool fitsFree) {
  // The signal is s_f·T + (s_b − s_f)·D·ν: its derivatives by ln K and n are (s_b − s_f)·D·∂ν/∂θ, by s_b
  // B = D·ν and by s_f L = T − B. Each column scaled to unit length before the inverse, and back after.
  const std::size_t p = fitsFree ? 4 : 3, m = t.trueTotal.size();
  const std::vector<double> sd = SdsOf(t);
  std::vector<std::vector<double>> J(p, std::vector<double>(m));
  for (std::size_t i = 0; i < m; ++i) {
    const long double nu = static_cast<long double>(t.trueBound[i]) / t.dnaTotal;
    const std::array<long double, 2> slope = NuSlopes(t.K, t.n, t.dnaTotal, nu);
    const long double contrast = (static_cast<long double>(t.boundSignal) - t.freeSignal) * t.dnaTotal;
    J[kK][i] = static_cast<double>(contrast * slope[kK]) / sd[i];
    J[kN][i] = static_cast<double>(contrast * slope[kN]) / sd[i];
    J[2][i] = t.trueBound[i] / sd[i];
    if (fitsFree) J[3][i] = t.trueFree[i] / sd[i];
  }
  std::vector<double> norm(p);
  for (std::size_t a = 0; a < p; ++a) {
    double s = 0.0;
    for (double x : J[a]) s += x * x;
    norm[a] = std::sqrt(s);
  }
  fit::Square information(p), inverse;
  for (std::size_t a = 0; a < p; ++a)
    for (std::size_t b = 0; b < p; ++b) {
      double s = 0.0;
      for (std::size_t i = 0; i < m; ++i) s += J[a][i] * J[b][i];
      information(a, b) = s / (norm[a] * norm[b]);
    }
  if (!fit::Invert(information, inverse)) return {NAN, NAN};
  std::array<double, 2> bound;
  for (std::size_t j : {kK, kN}) {
    const double variance = inverse(j, j) / (norm[j] * norm[j]);
    bound[j] = variance > 0.0 ? std::sqrt(variance) : NAN;
  }
  return bound;
}

double SumAtTruth(const SignalTitration& t) {
  double S = 0.0;
  for (std::size_t i = 0; i < t.signal.size(); ++i) {
    const long double total = t.totalLigand[i];
    const long double B = t.dnaTotal * NuAtTotal(t.K, t.n, t.dnaTotal, total);
    const long double mean = t.freeSignal * (total - B) + t.boundSignal * B;
    const double r = static_cast<double>(t.signal[i] - mean);
    S += r * r;
  }
  return S;
}

}  // namespace orvalen::validation
