#pragma once
// The residuals of a titration of signal: r_i = y_i − (s_0 + s_f·L_i + s_b·B_i), where for each point
// the free ligand L_i is the root of the mass balance T_i = L + D_i·ν(L) and B_i = D_i·ν(L_i), with
// their Jacobian in the binding model's coordinates (through the root) and in the coefficients. The
// signal carries the noise, so the residuals are unweighted whatever the error model of the pairs.
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "analyses/engine/Residuals.h"
#include "models/SignalModel.h"

namespace orvalen::fit {

// A titration of signal: at each point the total ligand, the total DNA (constant, or diluted point by
// point) and the signal measured, with the coefficients that are known rather than fitted.
struct SignalData {
  std::vector<double> totalLigand, totalDna, signal;
  double freeSignal = 0.0;  // s_f, when the model does not fit it
  double offset = 0.0;      // s_0, when the model does not fit it
};

// The root of the mass balance T = L + D·ν(L) on the binding model at θ: ln L and ln ν there. It is
// solved in ln ν, where the model's ln L is explicit: L(ν) + D·ν rises from 0 to without end as ν goes
// from 0 to a full lattice, so the root is one, found by Newton steps kept inside a bracket that
// bisection shrinks, from `guessLnNu` when it lies inside (NaN: none). `gradient` (one entry per
// parameter of the binding model) receives ∂ln L/∂θ at the root, T and D held.
struct MassBalanceRoot {
  double lnL = 0.0, lnNu = 0.0;
};
MassBalanceRoot SolveMassBalance(const models::BindingModel& binding, std::span<const double> theta, double total,
                                 double dna, double guessLnNu, std::span<double> gradient);

class SignalResiduals final : public Residuals {
 public:
  SignalResiduals(const models::SignalModel& model, SignalData data);

  std::unique_ptr<Residuals> Clone() const override { return std::make_unique<SignalResiduals>(*this); }
  void StartFromData(std::span<const double> theta) override;
  double Evaluate(std::span<const double> theta) override;
  // The signal's residuals carry no weights.
  void WeighAt(const ErrorModel& errors, std::span<const double> theta) override;
  bool Weighs(const ErrorModel&) const override { return false; }

  // The free ligand and the bound amount of each point at the coordinates last evaluated.
  const std::vector<double>& freeLigand() const { return free_; }
  const std::vector<double>& bound() const { return bound_; }

 private:
  const models::SignalModel& signalModel_;
  SignalData data_;
  std::vector<double> guessLnNu_, free_, bound_, gradient_;
};

}  // namespace orvalen::fit
