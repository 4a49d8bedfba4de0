#include "analyses/engine/Residuals.h"

#include <algorithm>
#include <cmath>

namespace orvalen::fit {

Residuals::Residuals(const models::BindingModel& model, const FitData& data)
    : model_(model), lnNu_(data.lnNu), lnL_(data.lnL) {
  const std::size_t m = lnNu_.size();
  guess_.assign(m, NAN);
  r_.resize(m);
  gradient_.resize(model.Parameters().size());
  columns_.assign(gradient_.size(), std::vector<double>(m));
}

void Residuals::StartFromData(std::span<const double> theta) {
  // 1E-3 below the ceiling: a start on the ceiling itself (a full lattice) is where the isotherm's
  // slope is infinite, and the root lies below it anyway.
  const double top = model_.LnNuCeiling(theta) - 1e-3;
  for (std::size_t i = 0; i < lnNu_.size(); ++i) guess_[i] = std::min(lnNu_[i], top);
}

double Residuals::Evaluate(std::span<const double> theta) {
  double S = 0.0;
  for (std::size_t i = 0; i < lnNu_.size(); ++i) {
    const double lnNu = model_.SolveLnNu(lnL_[i], theta, guess_[i], gradient_);
    guess_[i] = lnNu;
    r_[i] = lnNu_[i] - lnNu;
    for (std::size_t j = 0; j < gradient_.size(); ++j) columns_[j][i] = -gradient_[j];
    S += r_[i] * r_[i];
  }
  return S;
}

double LnNuAt(const models::BindingModel& model, double lnL, std::span<const double> theta) {
  std::vector<double> gradient(model.Parameters().size());
  return model.SolveLnNu(lnL, theta, NAN, gradient);
}

std::vector<double> ResidualsAt(const models::BindingModel& model, const FitData& data,
                                std::span<const double> theta) {
  Residuals res(model, data);
  res.Evaluate(theta);
  return res.r();
}

}  // namespace orvalen::fit
