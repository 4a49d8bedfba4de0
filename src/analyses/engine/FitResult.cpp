/*
 * Reads a fit's record: finds an estimate by its parameter's key, copies numbers out in the order
 * of the estimates, and tells whether an interval's end is a usable number.
 */
#include "analyses/engine/FitResult.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace orvalen::fit {

bool Measured(const IntervalEnd& end, const models::Parameter& parameter) {
  if (end.open || !std::isfinite(end.value)) return false;
  // Zero is finite but has no logarithm, so a log-scale end must lie above it; on other scales
  // zero and negative ends count.
  return parameter.scale != models::Scale::Log || end.value > 0.0;
}

const Estimate& FitResult::Of(std::string_view key) const {
  // FitGroups leaves the model null, its estimates being the layout's coordinates, so no key can
  // be looked up.
  if (model == nullptr) throw std::out_of_range("a fit of several titrations has no parameter " + std::string(key));
  const auto parameters = model->Parameters();
  // Estimates are matched to parameters by position.
  for (std::size_t j = 0; j < parameters.size() && j < estimates.size(); ++j)
    if (key == parameters[j].key) return estimates[j];
  throw std::out_of_range("the model has no parameter " + std::string(key));
}

std::vector<Extended> FitResult::Values() const {
  std::vector<Extended> values;
  for (const Estimate& e : estimates) values.push_back(static_cast<Extended>(e.value));
  return values;
}

std::vector<double> FitResult::Coordinates() const {
  std::vector<double> coordinates;
  for (const Estimate& e : estimates) coordinates.push_back(e.coordinate);
  return coordinates;
}

bool FitResult::AnyAtBound() const {
  for (const Estimate& e : estimates)
    if (e.atBound) return true;
  return false;
}

}  // namespace orvalen::fit
