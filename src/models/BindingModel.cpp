#include "models/BindingModel.h"

#include <cmath>

namespace orvalen::models {

double Parameter::CoordinateLow() const { return scale == Scale::Log ? std::log(low) : low; }
double Parameter::CoordinateHigh() const { return scale == Scale::Log ? std::log(high) : high; }
bool Parameter::Bounded() const { return std::isfinite(CoordinateLow()) && std::isfinite(CoordinateHigh()); }

// ν/L(ν)·L − ν is K·L > 0 at ν = 0 and below 0 on a full lattice. Its sign is that of ln L − ln L(ν),
// where L(ν) = ν / (ν/L) is the free ligand that binds ν, which rises with ν for any lattice model
// (ν/L itself may rise at first where binding is cooperative): the sign changes once, and bisection
// finds the root to the last bit of the extended ν.
Extended BisectBoundAtFreeLigand(const BindingModel& model, Extended freeLigand, std::span<const Extended> values) {
  Extended low = 0.0L;
  Extended high = model.FullLattice(values);
  for (int step = 0; step < 20000; ++step) {
    const Extended middle = low + (high - low) / 2.0L;
    if (middle <= low || middle >= high) break;
    if (model.NuOverL(middle, values) * freeLigand - middle > 0.0L) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low + (high - low) / 2.0L;
}

}  // namespace orvalen::models
