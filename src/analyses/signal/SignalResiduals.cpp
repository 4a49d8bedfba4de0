#include "analyses/signal/SignalResiduals.h"

#include <cmath>

namespace orvalen::fit {

MassBalanceRoot SolveMassBalance(const models::BindingModel& binding, std::span<const double> theta, double total,
                                 double dna, double guessLnNu, std::span<double> gradient) {
  // In v = ln ν, where L is explicit: h(v) = L(v) + D·e^v − T rises from −T (v → −∞) to +∞ (a full
  // lattice, where L grows without end), with h' = L·∂ln L/∂ln ν + D·e^v.
  MassBalanceRoot root;
  double slopeL = 0.0, slope = 0.0;
  const auto h = [&](double v) {
    const double lnL = binding.LnFreeAt(v, theta, gradient, slopeL);
    root.lnL = lnL;
    root.lnNu = v;
    const double L = std::exp(lnL), bound = dna * std::exp(v);
    slope = L * slopeL + bound;
    return L + bound - total;
  };
  // Below both the domain's ceiling and ln(T/D), where D·ν alone would be T; the lower end is found only
  // when a step needs it.
  double high = std::min(binding.LnNuCeiling(theta), std::log(total / dna)), low = -INFINITY;
  const auto findLow = [&] {
    double at = std::min(high, std::isfinite(guessLnNu) ? guessLnNu : high) - 1.0;
    for (int step = 0; step < 400 && h(at) > 0.0; ++step) {
      high = at;
      at -= 2.0;
    }
    low = at;
  };
  // Without a guess, where little is bound: L ≈ T/(1 + K·D) and ν ≈ K·L.
  const double lowSaturation = theta[0] + std::log(total) - std::log1p(dna * std::exp(theta[0]));
  double v = std::isfinite(guessLnNu) && guessLnNu < high ? guessLnNu : std::min(lowSaturation, high - 0.01);
  for (int step = 0; step < 200; ++step) {
    const double value = h(v);
    // L + D·ν within rounding of T: the root, its ln L and gradient those just found.
    if (std::abs(value) <= 1e-15 * total) break;
    if (value > 0.0) high = std::min(high, v); else low = std::max(low, v);
    double next = v - value / slope;
    // A Newton step that leaves the bracket, or has no slope, is a bisection instead.
    if (!(next > low && next < high)) {
      if (!std::isfinite(low)) findLow();
      next = 0.5 * (low + high);
    }
    // A step this small moves the root by less than its rounding: v is the root, its ln L and gradient
    // those just found.
    if (std::abs(next - v) <= 1e-15 * std::max(1.0, std::abs(v))) break;
    v = next;
  }
  // At the root, L(v, θ) + D·e^v = T: ∂v/∂θ = −L ∂ln L/∂θ / h', and ∂ln L/∂θ in all = ∂ln L/∂θ + ∂ln L/∂v ∂v/∂θ.
  const double L = std::exp(root.lnL);
  for (double& d : gradient) d += slopeL * (-L * d / slope);
  return root;
}

SignalResiduals::SignalResiduals(const models::SignalModel& model, SignalData data)
    : Residuals(model, data.signal.size(), model.Parameters().size()), signalModel_(model), data_(std::move(data)) {
  guessLnNu_.assign(data_.signal.size(), NAN);
  free_.resize(data_.signal.size());
  bound_.resize(data_.signal.size());
  gradient_.resize(model.binding().Parameters().size());
}

void SignalResiduals::StartFromData(std::span<const double>) { guessLnNu_.assign(guessLnNu_.size(), NAN); }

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
        SolveMassBalance(m.binding(), binding, data_.totalLigand[i], data_.totalDna[i], guessLnNu_[i], gradient_);
    guessLnNu_[i] = root.lnNu;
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
