/*
 * Presents a binding model together with the coefficients of a measured signal as one model with a
 * longer parameter list. The binding model's own parameters come first, so each isotherm query
 * cuts the caller's values to that leading part and hands it on; the two that return a gradient
 * also set the coefficients' entries to 0. The signal itself is not computed here. SignalModelOf
 * hands out shared instances, built together on the first call.
 */
#include "models/SignalModel.h"

#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::models {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLeastK = 1.0, kLargestK = 1e12;

}  // namespace

// The binding model is held by reference and must outlive this object. With a binding of two
// parameters and both flags set, s_b, s_f and s_0 get the indices 2, 3 and 4; with the offset
// alone, s_0 moves up to 3, so callers must ask for the index and not assume it.
SignalModel::SignalModel(const BindingModel& binding, bool fitsFreeSignal, bool fitsOffset) : binding_(binding) {
  name_ = "signal of the " + std::string(binding.Name());
  const auto own = binding.Parameters();
  parameters_.assign(own.begin(), own.end());
  // K within 1 to 1E12 per mol/L: beyond either end a titration's signal no longer changes with K (no
  // ligand bound, or all of it), and a step of the solver or a profile out there finds S flat or the
  // mass balance beyond the range of a double.
  for (Parameter& p : parameters_)
    if (std::string_view(p.key) == "K") {
      p.low = kLeastK;
      p.high = kLargestK;
    }
  order_.assign(binding.ReadingOrder().begin(), binding.ReadingOrder().end());
  // The index is read before the push, when the size is still the place the new entry will take.
  // The bounds are infinite, so a coefficient may have either sign.
  const auto add = [this](const char* key, const char* text, std::size_t& index) {
    index = parameters_.size();
    parameters_.push_back(Parameter{key, text, Scale::Linear, -kInfinity, kInfinity});
    order_.push_back(index);
  };
  add("s_b", "s_b", boundSignal_);
  if (fitsFreeSignal) add("s_f", "s_f", freeSignal_);
  if (fitsOffset) add("s_0", "s_0", offset_);
}

bool SignalModel::Describes(std::span<const Extended> values) const {
  // The length is tested first because first() on a span that is too short is undefined. The
  // methods below make no such test and rely on a full set of values.
  return values.size() >= binding_.Parameters().size() && binding_.Describes(values.first(binding_.Parameters().size()));
}
Extended SignalModel::FullLattice(std::span<const Extended> values) const {
  return binding_.FullLattice(values.first(binding_.Parameters().size()));
}
bool SignalModel::Inside(Extended nu, std::span<const Extended> values) const {
  return binding_.Inside(nu, values.first(binding_.Parameters().size()));
}
Extended SignalModel::NuOverL(Extended nu, std::span<const Extended> values) const {
  return binding_.NuOverL(nu, values.first(binding_.Parameters().size()));
}
bool SignalModel::NuAtFreeLigand(Extended freeLigand, std::span<const Extended> values, Extended& nu) const {
  return binding_.NuAtFreeLigand(freeLigand, values.first(binding_.Parameters().size()), nu);
}

double SignalModel::SolveLnNu(double lnL, std::span<const double> theta, double guess,
                              std::span<double> gradient) const {
  const std::size_t p = binding_.Parameters().size();
  // ln ν does not depend on the coefficients, so their derivatives are 0. The gradient must have
  // room for at least the binding's p entries.
  for (std::size_t j = p; j < gradient.size(); ++j) gradient[j] = 0.0;
  return binding_.SolveLnNu(lnL, theta.first(p), guess, gradient.first(p));
}
double SignalModel::SlopeInLnL(double lnL, std::span<const double> theta, double lnNu) const {
  return binding_.SlopeInLnL(lnL, theta.first(binding_.Parameters().size()), lnNu);
}
double SignalModel::LnFreeAt(double lnNu, std::span<const double> theta, std::span<double> gradient,
                             double& slope) const {
  const std::size_t p = binding_.Parameters().size();
  for (std::size_t j = p; j < gradient.size(); ++j) gradient[j] = 0.0;
  return binding_.LnFreeAt(lnNu, theta.first(p), gradient.first(p), slope);
}
double SignalModel::LnNuCeiling(std::span<const double> theta) const {
  return binding_.LnNuCeiling(theta.first(binding_.Parameters().size()));
}
Refined SignalModel::Start(const StartData&, const Refine&) const {
  throw std::logic_error("a fit of a signal starts from a start it is given");
}

const SignalModel& SignalModelOf(const BindingModel& binding, bool fitsFreeSignal, bool fitsOffset) {
  // Made once each, on first use, from any thread.
  static std::once_flag once;
  static std::unique_ptr<SignalModel> models[2][2][2];
  // If a constructor throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    const BindingModel* bindings[] = {&NonCooperative(), &CooperativeLattice()};
    for (int b = 0; b < 2; ++b)
      for (int f = 0; f < 2; ++f)
        for (int o = 0; o < 2; ++o) models[b][f][o] = std::make_unique<SignalModel>(*bindings[b], f == 1, o == 1);
  });
  // The binding is recognised by its address, so an equal copy of a known model is refused like an
  // unknown one.
  const int b = &binding == &CooperativeLattice() ? 1 : 0;
  if (b == 0 && &binding != &NonCooperative()) throw std::invalid_argument("no signal model of " + std::string(binding.Name()));
  return *models[b][fitsFreeSignal ? 1 : 0][fitsOffset ? 1 : 0];
}

}  // namespace orvalen::models
