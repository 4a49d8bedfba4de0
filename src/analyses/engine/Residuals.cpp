#include "analyses/engine/Residuals.h"

#include <algorithm>
#include <cmath>

namespace orvalen::fit {

Residuals::Residuals(const models::BindingModel& model, const FitData& data)
    : model_(model), lnNu_(data.lnNu), lnL_(data.lnL), lnDnaTotal_(data.lnDnaTotal) {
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
  if (weighted_) {
    for (std::size_t i = 0; i < lnNu_.size(); ++i) {
      const double lnNu = model_.SolveLnNu(lnL_[i], theta, guess_[i], gradient_);
      guess_[i] = lnNu;
      r_[i] = rootWeight_[i] * (lnNu_[i] - lnNu);
      for (std::size_t j = 0; j < gradient_.size(); ++j) columns_[j][i] = -rootWeight_[i] * gradient_[j];
      S += r_[i] * r_[i];
    }
    return S;
  }
  for (std::size_t i = 0; i < lnNu_.size(); ++i) {
    const double lnNu = model_.SolveLnNu(lnL_[i], theta, guess_[i], gradient_);
    guess_[i] = lnNu;
    r_[i] = lnNu_[i] - lnNu;
    for (std::size_t j = 0; j < gradient_.size(); ++j) columns_[j][i] = -gradient_[j];
    S += r_[i] * r_[i];
  }
  return S;
}

void Residuals::WeighAt(const ErrorModel& errors, std::span<const double> theta) {
  if (errors.kind == ErrorKind::Bound) {
    weighted_ = false;
    weight_.clear();
    rootWeight_.clear();
    Evaluate(theta);
    return;
  }
  const std::size_t m = lnNu_.size();
  weight_.resize(m);
  rootWeight_.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double lnNu = model_.SolveLnNu(lnL_[i], theta, guess_[i], gradient_);
    guess_[i] = lnNu;
    const double g = model_.SlopeInLnL(lnL_[i], theta, lnNu);
    // [E]_b/[E]_f = ν [DNA]_o / L on the isotherm, not from the measured [E]_b, so that a weight does
    // not follow its own point's error.
    const double boundOverFree = std::exp(lnNu + lnDnaTotal_ - lnL_[i]);
    weight_[i] = 1.0 / RelativeResidualVariance(errors, g, boundOverFree);
    rootWeight_[i] = std::sqrt(weight_[i]);
  }
  weighted_ = true;
  Evaluate(theta);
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
