// The cooperative model in extended precision: its parameters, and ν/L at ν and ν at L for the curves
// and residuals.
#include <cmath>
#include <limits>

#include "models/Cooperative.h"
#include "models/CooperativeShape.h"

namespace orvalen::models {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const Parameter kParameters[] = {{"K", "K", Scale::Log, 0.0, kInfinity},
                                 {"n", "n", Scale::Linear, 1.0, 100.0},
                                 {"omega", "ω", Scale::Log, 1e-3, 1e4}};
const std::size_t kReadingOrder[] = {Cooperative::kN, Cooperative::kK, Cooperative::kOmega};

}  // namespace

std::span<const Parameter> Cooperative::Parameters() const { return kParameters; }
std::span<const std::size_t> Cooperative::ReadingOrder() const { return kReadingOrder; }

bool Cooperative::Describes(std::span<const Extended> values) const {
  const Extended n = values[kN], omega = values[kOmega];
  return n >= 1.0L && std::isfinite(n) && std::isfinite(values[kK]) && omega > 0.0L && std::isfinite(omega);
}

Extended Cooperative::FullLattice(std::span<const Extended> values) const { return 1.0L / values[kN]; }

bool Cooperative::Inside(Extended nu, std::span<const Extended> values) const {
  const Extended n = values[kN];
  if (!(n >= 1.0L) || !(nu >= 0.0L)) return false;
  return 1.0L - n * nu >= 0.0L;
}

Extended Cooperative::NuOverL(Extended nu, std::span<const Extended> values) const {
  const Extended n = values[kN];
  // A full lattice binds no more: the isotherm is 0 there (and beyond, by rounding of nν).
  if (!(1.0L - n * nu > 0.0L)) return 0.0L;
  // At ν = 0 the isotherm is K itself (every factor is 1 there, but Q would be 0/0).
  if (nu == 0.0L) return values[kK];
  return values[kK] * std::exp(CooperativeLogShape<Extended>(nu, n, values[kOmega]));
}

bool Cooperative::NuAtFreeLigand(Extended freeLigand, std::span<const Extended> values, Extended& nu) const {
  const Extended K = values[kK];
  if (!Describes(values) || !(K > 0.0L) || !(freeLigand > 0.0L) || !std::isfinite(freeLigand)) return false;
  nu = BisectBoundAtFreeLigand(*this, freeLigand, values);
  return true;
}

const Cooperative& CooperativeLattice() {
  static const Cooperative model;
  return model;
}

}  // namespace orvalen::models
