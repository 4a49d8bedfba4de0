#include "analyses/signal/SignalResiduals.h"

#include <cmath>

namespace orvalen::fit {

MassBalanceRoot SolveMassBalance(const models::BindingModel& binding, std::span<const double> theta, double total,
                                 double dna, double guessLnL, std::span<double> gradient) {
  const double lnTotal = std::log(total);
  double lnNuGuess = NAN;
  MassBalanceRoot root;
  // g(u) = e^u + D·ν(e^u) − T, with its slope e^u + D·ν·∂ln ν/∂ln L.
  const auto g = [&](double u, double& slope) {
    const double lnNu = binding.SolveLnNu(u, theta, lnNuGuess, gradient);
    lnNuGuess = lnNu;
    root.lnNu = lnNu;
    const double nuD = dna * std::exp(lnNu);
    slope = std::exp(u) + nuD * binding.SlopeInLnL(u, theta, lnNu);
    return std::exp(u) + nuD - total;
  };
  // At ln T, g = D·ν > 0. Below, g < 0 where L (1 + D·ν/L) < T: ν/L is K at ν = 0, so from
  // ln T − ln(1 + D·K) downwards, farther where ν/L rises with ν (cooperative binding).
  double high = lnTotal, low = lnTotal - std::log1p(dna * std::exp(theta[0])), slope = 0.0;
  for (int step = 0; step < 400 && g(low, slope) > 0.0; ++step) {
    high = low;
    low -= 2.0;
  }
  double u = std::isfinite(guessLnL) && guessLnL > low && guessLnL < high ? guessLnL : 0.5 * (low + high);
  for (int step = 0; step < 200; ++step) {
    const double value = g(u, slope);
    if (value == 0.0) break;
    if (value > 0.0) high = u; else low = u;
    double next = u - value / slope;
    // A Newton step that leaves the bracket, or has no slope, is a bisection instead.
    if (!(next > low && next < high)) next = 0.5 * (low + high);
    const bool done = std::abs(next - u) <= 1e-15 * std::max(1.0, std::abs(u)) || high - low <= 1e-15 * std::max(1.0, std::abs(u));
    u = next;
    if (done) break;
  }
  // Once more at the root itself, so that ln ν, the slope and the gradient are all of this ln L.
  g(u, slope);
  root.lnL = u;
  // At the root g(u, θ) = 0: ∂u/∂θ = −(D·ν·∂ln ν/∂θ) / (∂g/∂u).
  const double nuD = dna * std::exp(root.lnNu);
  for (double& d : gradient) d = -nuD * d / slope;
  return root;
}

SignalResiduals::SignalResiduals(const models::SignalModel& model, SignalData data)
    : Residuals(model, data.signal.size(), model.Parameters().size()), signalModel_(model), data_(std::move(data)) {
  guessLnL_.assign(data_.signal.size(), NAN);
  free_.resize(data_.signal.size());
  bound_.resize(data_.signal.size());
  gradient_.resize(model.binding().Parameters().size());
}

void SignalResiduals::StartFromData(std::span<const double>) { guessLnL_.assign(guessLnL_.size(), NAN); }

void SignalResiduals::WeighAt(const ErrorModel&, std::span<const double> theta) { Evaluate(theta); }

double SignalResiduals::Evaluate(std::span<const double> theta) {
  const models::SignalModel& m = signalModel_;
  const std::size_t p = gradient_.size();
  const std::span<const double> binding = theta.first(p);
  const double sb = theta[m.boundSignal()];
  const double sf = m.freeSignal() == models::SignalModel::kNone ? data_.freeSignal : theta[m.freeSignal()];
  const double s0 = m.offset() == models::SignalModel::kNone ? data_.offset : theta[m.offset()];
  std::vector<double>& r = residuals();
  double S = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const MassBalanceRoot root =
        SolveMassBalance(m.binding(), binding, data_.totalLigand[i], data_.totalDna[i], guessLnL_[i], gradient_);
    guessLnL_[i] = root.lnL;
    const double L = std::exp(root.lnL), B = data_.totalDna[i] * std::exp(root.lnNu);
    free_[i] = L;
    bound_[i] = B;
    r[i] = data_.signal[i] - (s0 + sf * L + sb * B);
    // B = T − L moves against L: the signal moves by (s_f − s_b) dL.
    for (std::size_t j = 0; j < p; ++j) column(j)[i] = -(sf - sb) * L * gradient_[j];
    column(m.boundSignal())[i] = -B;
    if (m.freeSignal() != models::SignalModel::kNone) column(m.freeSignal())[i] = -L;
    if (m.offset() != models::SignalModel::kNone) column(m.offset())[i] = -1.0;
    S += r[i] * r[i];
  }
  return S;
}

}  // namespace orvalen::fit
