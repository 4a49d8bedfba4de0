#pragma once
// A binding model with the coefficients of a measured signal after its own parameters: the signal of a
// titration of total ligand T and total DNA D is
//   signal = s_0 + s_f·L + s_b·B,   T = L + B,   B = D·ν(L),
// s_b and s_f the signal of bound and free ligand per unit concentration and s_0 an offset. Its
// isotherm is the binding model's (the coefficients do not change where ligand binds), so the curves,
// figures and tables show it as they show the binding model; the fits of the signal take the
// coefficients as further linear parameters. s_f and s_0 are parameters only when they are fitted. K is
// kept within 1 to 1E12 per mol/L, the range in which a titration's signal can tell it.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "models/BindingModel.h"

namespace orvalen::models {

class SignalModel final : public BindingModel {
 public:
  SignalModel(const BindingModel& binding, bool fitsFreeSignal, bool fitsOffset);

  const BindingModel& binding() const { return binding_; }
  // The index of each coefficient among the parameters; kNone for one that is not fitted.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t boundSignal() const { return boundSignal_; }
  std::size_t freeSignal() const { return freeSignal_; }
  std::size_t offset() const { return offset_; }

  std::string_view Name() const override { return name_; }
  std::span<const Parameter> Parameters() const override { return parameters_; }
  std::span<const std::size_t> ReadingOrder() const override { return order_; }

  bool Describes(std::span<const Extended> values) const override;
  Extended FullLattice(std::span<const Extended> values) const override;
  bool Inside(Extended nu, std::span<const Extended> values) const override;
  Extended NuOverL(Extended nu, std::span<const Extended> values) const override;
  bool NuAtFreeLigand(Extended freeLigand, std::span<const Extended> values, Extended& nu) const override;

  // The binding model's root, its gradient by the coefficients 0.
  double SolveLnNu(double lnL, std::span<const double> theta, double guess,
                   std::span<double> gradient) const override;
  double SlopeInLnL(double lnL, std::span<const double> theta, double lnNu) const override;
  double LnFreeAt(double lnNu, std::span<const double> theta, std::span<double> gradient,
                  double& slope) const override;
  double LnNuCeiling(std::span<const double> theta) const override;
  // A fit of the signal starts from the titration converted to pairs; it has no scan of its own.
  Refined Start(const StartData& data, const Refine& refine) const override;

 private:
  const BindingModel& binding_;
  std::string name_;
  std::vector<Parameter> parameters_;
  std::vector<std::size_t> order_;
  std::size_t boundSignal_ = kNone, freeSignal_ = kNone, offset_ = kNone;
};

// The one instance of each combination, which every fit and output of it shares.
const SignalModel& SignalModelOf(const BindingModel& binding, bool fitsFreeSignal, bool fitsOffset);

}  // namespace orvalen::models
