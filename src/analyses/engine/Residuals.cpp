#include "analyses/engine/Residuals.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <typeinfo>

namespace orvalen::fit {

Residuals::Residuals(const models::BindingModel& model, const FitData& data)
    : model_(model), lnNu_(data.lnNu), lnL_(data.lnL) {
  const std::size_t m = lnNu_.size(), p = model.Parameters().size();
  guess_.assign(m, NAN);
  r_.resize(m);
  gradient_.resize(p);
  columns_.assign(p, std::vector<double>(m));
  std::vector<std::size_t> identity(p);
  for (std::size_t j = 0; j < p; ++j) identity[j] = j;
  groups_.push_back(Span{0, m, data.lnDnaTotal, 1.0, std::move(identity)});
}

Residuals::Residuals(const models::BindingModel& model, std::span<const Group> groups, std::size_t coordinates)
    : model_(model) {
  for (const Group& group : groups) {
    const std::size_t begin = lnNu_.size();
    lnNu_.insert(lnNu_.end(), group.data.lnNu.begin(), group.data.lnNu.end());
    lnL_.insert(lnL_.end(), group.data.lnL.begin(), group.data.lnL.end());
    groups_.push_back(Span{begin, lnNu_.size(), group.data.lnDnaTotal, group.scale, group.coordinates});
    scaled_ = scaled_ || group.scale != 1.0;
  }
  const std::size_t m = lnNu_.size();
  guess_.assign(m, NAN);
  r_.resize(m);
  gradient_.resize(model.Parameters().size());
  // A coordinate no parameter of a group stands for has a zero column over its points, never written.
  columns_.assign(coordinates, std::vector<double>(m, 0.0));
}

std::unique_ptr<Residuals> Residuals::Clone() const {
  // A class that derives from these residuals fills them its own way and copies itself.
  if (typeid(*this) != typeid(Residuals)) throw std::logic_error("residuals of another kind must copy themselves");
  return std::unique_ptr<Residuals>(new Residuals(*this));
}

std::span<const double> Residuals::ModelTheta(const Span& g, std::span<const double> theta) {
  local_.resize(g.coordinates.size());
  for (std::size_t j = 0; j < g.coordinates.size(); ++j) local_[j] = theta[g.coordinates[j]];
  return local_;
}

void Residuals::StartFromData(std::span<const double> theta) {
  evaluatedAt_.clear();
  for (const Span& g : groups_) {
    // 1E-3 below the ceiling: a start on the ceiling itself (a full lattice) is where the isotherm's
    // slope is infinite, and the root lies below it anyway.
    const double top = model_.LnNuCeiling(ModelTheta(g, theta)) - 1e-3;
    for (std::size_t i = g.begin; i < g.end; ++i) guess_[i] = std::min(lnNu_[i], top);
  }
}

double Residuals::Evaluate(std::span<const double> theta) {
  // The solver asks for the residuals and then the Jacobian at one point, and a descent ends where its
  // last step went: the same θ from the same roots gives the same residuals.
  if (!evaluatedAt_.empty() && std::equal(theta.begin(), theta.end(), evaluatedAt_.begin(), evaluatedAt_.end()))
    return evaluatedS_;
  evaluatedAt_.clear();
  double S = 0.0;
  for (const Span& g : groups_) {
    const std::span<const double> local = ModelTheta(g, theta);
    if (weighted_) {
      for (std::size_t i = g.begin; i < g.end; ++i) {
        const double lnNu = model_.SolveLnNu(lnL_[i], local, guess_[i], gradient_);
        guess_[i] = lnNu;
        r_[i] = rootWeight_[i] * (lnNu_[i] - lnNu);
        for (std::size_t j = 0; j < gradient_.size(); ++j) columns_[g.coordinates[j]][i] = -rootWeight_[i] * gradient_[j];
        S += r_[i] * r_[i];
      }
      continue;
    }
    for (std::size_t i = g.begin; i < g.end; ++i) {
      const double lnNu = model_.SolveLnNu(lnL_[i], local, guess_[i], gradient_);
      guess_[i] = lnNu;
      r_[i] = lnNu_[i] - lnNu;
      for (std::size_t j = 0; j < gradient_.size(); ++j) columns_[g.coordinates[j]][i] = -gradient_[j];
      S += r_[i] * r_[i];
    }
  }
  evaluatedAt_.assign(theta.begin(), theta.end());
  evaluatedS_ = S;
  return S;
}

void Residuals::WeighAt(const ErrorModel& errors, std::span<const double> theta) {
  evaluatedAt_.clear();
  if (!Weighs(errors)) {
    weighted_ = false;
    weight_.clear();
    rootWeight_.clear();
    Evaluate(theta);
    return;
  }
  const std::size_t m = lnNu_.size();
  weight_.resize(m);
  rootWeight_.resize(m);
  for (const Span& g : groups_) {
    const std::span<const double> local = ModelTheta(g, theta);
    for (std::size_t i = g.begin; i < g.end; ++i) {
      const double lnNu = model_.SolveLnNu(lnL_[i], local, guess_[i], gradient_);
      guess_[i] = lnNu;
      const double slope = model_.SlopeInLnL(lnL_[i], local, lnNu);
      // [E]_b/[E]_f = ν [DNA]_o / L on the isotherm, not from the measured [E]_b, so that a weight does
      // not follow its own point's error.
      const double boundOverFree = std::exp(lnNu + g.lnDnaTotal - lnL_[i]);
      weight_[i] = g.scale / RelativeResidualVariance(errors, slope, boundOverFree);
      rootWeight_[i] = std::sqrt(weight_[i]);
    }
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
