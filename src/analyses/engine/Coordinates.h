#pragma once
// The coordinates a fit moves in: each parameter's value, or its logarithm on a log scale, with the
// bounds of the coordinate, and the map that lets a solver without bounds move a bounded one.
#include <cstddef>
#include <span>
#include <vector>

#include "models/BindingModel.h"

namespace orvalen::fit {

// A coordinate bounded at both ends as a function of one that has none: x = low + (high − low) σ(u), σ
// the logistic function. The solvers that know no bounds work in u.
struct BoundedMap {
  double low, high;
  double Value(double u) const;       // x at u
  double Derivative(double u) const;  // dx/du at u
  double Unbounded(double x) const;   // u at x, with x taken no nearer an end than 1E-6 of the range
};

// The coordinates of a model's parameters. A coordinate is bounded at both ends or at neither: a
// parameter that only has to stay positive is fitted on a log scale instead.
class CoordinateSpace {
 public:
  // Throws std::invalid_argument for a coordinate bounded at one end only.
  explicit CoordinateSpace(std::span<const models::Parameter> parameters);

  std::size_t size() const { return parameters_.size(); }
  const models::Parameter& Parameter(std::size_t j) const { return parameters_[j]; }
  double Low(std::size_t j) const { return low_[j]; }
  double High(std::size_t j) const { return high_[j]; }
  bool Bounded(std::size_t j) const { return bounded_[j]; }
  BoundedMap Map(std::size_t j) const { return BoundedMap{low_[j], high_[j]}; }
  // True when coordinate j is bounded and x is one of its ends.
  bool AtBound(std::size_t j, double x) const;
  // True when every bounded coordinate of θ lies strictly inside its bounds.
  bool Inside(std::span<const double> theta) const;
  // The value of parameter j at coordinate x: x itself, or e^x on a log scale.
  double Value(std::size_t j, double x) const;
  // The indices of every parameter, and of every one but j.
  std::vector<std::size_t> All() const;
  std::vector<std::size_t> AllBut(std::size_t j) const;

 private:
  std::span<const models::Parameter> parameters_;
  std::vector<double> low_, high_;
  std::vector<bool> bounded_;
};

}  // namespace orvalen::fit
