// The non-cooperative model in extended precision: its parameters, and ν/L at ν and ν at L for the
// curves and residuals of every analysis.
#include <cmath>
#include <limits>

#include "models/McGheeVonHippel.h"

namespace orvalen::models {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const Parameter kParameters[] = {{"K", "K", Scale::Log, 0.0, kInfinity}, {"n", "n", Scale::Linear, 1.0, 100.0}};
const std::size_t kReadingOrder[] = {McGheeVonHippel::kN, McGheeVonHippel::kK};

}  // namespace

std::span<const Parameter> McGheeVonHippel::Parameters() const { return kParameters; }
std::span<const std::size_t> McGheeVonHippel::ReadingOrder() const { return kReadingOrder; }

bool McGheeVonHippel::Describes(std::span<const Extended> values) const {
  const Extended n = values[kN];
  return n >= 1.0L && std::isfinite(n) && std::isfinite(values[kK]);
}

Extended McGheeVonHippel::FullLattice(std::span<const Extended> values) const { return 1.0L / values[kN]; }

bool McGheeVonHippel::Inside(Extended nu, std::span<const Extended> values) const {
  const Extended n = values[kN];
  if (!(n >= 1.0L) || !(nu >= 0.0L)) return false;
  return 1.0L - n * nu >= 0.0L && 1.0L - (n - 1.0L) * nu > 0.0L;
}

Extended McGheeVonHippel::NuOverL(Extended nu, std::span<const Extended> values) const {
  const Extended n = values[kN];
  const Extended b = 1.0L - n * nu;
  // At ν = 1/n the lattice is full and the isotherm is 0; rounding of n·ν must not take b below 0.
  if (b <= 0.0L) return 0.0L;
  const Extended a = 1.0L - (n - 1.0L) * nu;
  return values[kK] * b * std::pow(b / a, n - 1.0L);
}

bool McGheeVonHippel::NuAtFreeLigand(Extended freeLigand, std::span<const Extended> values, Extended& nu) const {
  const Extended n = values[kN], K = values[kK];
  if (!(n >= 1.0L) || !std::isfinite(n) || !(K > 0.0L) || !std::isfinite(K) || !(freeLigand > 0.0L) ||
      !std::isfinite(freeLigand))
    return false;
  nu = BisectBoundAtFreeLigand(*this, freeLigand, values);
  return true;
}

const McGheeVonHippel& NonCooperative() {
  static const McGheeVonHippel model;
  return model;
}

}  // namespace orvalen::models
