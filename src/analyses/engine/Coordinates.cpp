#include "analyses/engine/Coordinates.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace orvalen::fit {

double BoundedMap::Value(double u) const { return low + (high - low) / (1.0 + std::exp(-u)); }

double BoundedMap::Derivative(double u) const {
  const double s = 1.0 / (1.0 + std::exp(-u));
  return (high - low) * s * (1.0 - s);
}

double BoundedMap::Unbounded(double x) const {
  // An end itself lies at u = ±infinity, where σ is flat and no step of a solver moves it: a coordinate
  // at or next to an end starts 1E-6 of the range inside (|u| ≈ 13.8), where σ' is still about 1E-6.
  const double s = std::clamp((x - low) / (high - low), 1e-6, 1.0 - 1e-6);
  return std::log(s / (1.0 - s));
}

CoordinateSpace::CoordinateSpace(std::span<const models::Parameter> parameters) : parameters_(parameters) {
  for (const models::Parameter& p : parameters) {
    low_.push_back(p.CoordinateLow());
    high_.push_back(p.CoordinateHigh());
    bounded_.push_back(p.Bounded());
    if (std::isfinite(low_.back()) != std::isfinite(high_.back()))
      throw std::invalid_argument(std::string("the parameter ") + p.key +
                                  " is bounded at one end only; fit it on a log scale");
  }
}

bool CoordinateSpace::AtBound(std::size_t j, double x) const {
  return bounded_[j] && (x == low_[j] || x == high_[j]);
}

bool CoordinateSpace::Inside(std::span<const double> theta) const {
  for (std::size_t j = 0; j < theta.size(); ++j)
    if (bounded_[j] && !(theta[j] > low_[j] && theta[j] < high_[j])) return false;
  return true;
}

double CoordinateSpace::Value(std::size_t j, double x) const {
  return parameters_[j].scale == models::Scale::Log ? std::exp(x) : x;
}

std::vector<std::size_t> CoordinateSpace::All() const {
  std::vector<std::size_t> all;
  for (std::size_t j = 0; j < size(); ++j) all.push_back(j);
  return all;
}

std::vector<std::size_t> CoordinateSpace::AllBut(std::size_t j) const {
  std::vector<std::size_t> others;
  for (std::size_t k = 0; k < size(); ++k)
    if (k != j) others.push_back(k);
  return others;
}

}  // namespace orvalen::fit
