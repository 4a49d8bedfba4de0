#pragma once
// A binding model: how much ligand a lattice binds at a free concentration, given the model's parameters.
// The fits ask it for the bound amount at each measured free ligand (with the gradient in the parameters)
// and for a start; the curves and residuals of every analysis, the grid methods' included, ask it for
// ν/L at ν. A model names its parameters, their bounds and their text in outputs, so that whatever shows
// estimates loops over them and never asks how many there are.
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Extended.h"

namespace orvalen::models {

// How a parameter is fitted: its value itself, or the logarithm of its value (a constant that spans
// decades, and is never at or below zero).
enum class Scale { Linear, Log };

struct Parameter {
  const char* key;   // for programs: JSON keys and columns ("n", "K")
  const char* text;  // for people, in every output ("n", "K")
  Scale scale;
  double low, high;  // the bounds of the value; -infinity / +infinity (0 / +infinity on a log scale) where
                     // the model sets none
  // The bounds of the fitted coordinate: the value's, or their logarithms.
  double CoordinateLow() const;
  double CoordinateHigh() const;
  bool Bounded() const;  // both ends of the coordinate are finite
};

// What a model's start needs of the data: ln ν and ln L of every point used.
struct StartData {
  std::span<const double> lnNu, lnL;
};
// Coordinates with the sum of squares of the residuals there.
struct Refined {
  std::vector<double> theta;
  double S;
};
// Minimises the sum of squares over the parameters `free` (indices into the parameters) from the
// coordinates θ, with the points' roots started from the data, at most `steps` steps and until the
// decrease promised falls below `relative` of the sum; the coordinates reached and the sum there.
using Refine = std::function<Refined(std::vector<double> theta, std::span<const std::size_t> free,
                                     double relative, int steps)>;

class BindingModel {
 public:
  virtual ~BindingModel() = default;
  virtual std::string_view Name() const = 0;
  // The parameters, in the order of every vector of values or coordinates below.
  virtual std::span<const Parameter> Parameters() const = 0;
  // The order in which outputs list the parameters (the site size before the constant, say).
  virtual std::span<const std::size_t> ReadingOrder() const = 0;

  // Extended precision, for curves and residuals; `values` on the parameters' own scale.
  // True when the values give an isotherm to draw.
  virtual bool Describes(std::span<const Extended> values) const = 0;
  // The ν of a full lattice.
  virtual Extended FullLattice(std::span<const Extended> values) const = 0;
  // True when ν lies where the isotherm is defined, from 0 to a full lattice.
  virtual bool Inside(Extended nu, std::span<const Extended> values) const = 0;
  // ν/L at ν (0 on a full lattice).
  virtual Extended NuOverL(Extended nu, std::span<const Extended> values) const = 0;
  // The ν at which the isotherm meets a free ligand concentration; false when there is none.
  virtual bool NuAtFreeLigand(Extended freeLigand, std::span<const Extended> values, Extended& nu) const = 0;

  // Double precision, for the fits; `theta` the fitted coordinates.
  // ln ν at ln L, the root inside the model's domain, started from `guess` (NaN: none), with its gradient
  // in the coordinates written to `gradient` (one entry per parameter).
  virtual double SolveLnNu(double lnL, std::span<const double> theta, double guess,
                           std::span<double> gradient) const = 0;
  // ∂ln ν/∂ln L at fixed θ, at the root `lnNu` that SolveLnNu gave for `lnL`: how far an error in the
  // measured free ligand moves the root, which an error model on both concentrations weighs.
  virtual double SlopeInLnL(double lnL, std::span<const double> theta, double lnNu) const = 0;
  // ln L at ln ν on the isotherm at θ, in closed form (ν/L is explicit in ν), with ∂ln L/∂θ written to
  // `gradient` and ∂ln L/∂ln ν returned in `slope`: what the mass balance of a titration of total ligand
  // solves in ν, without a root of ν at each L.
  virtual double LnFreeAt(double lnNu, std::span<const double> theta, std::span<double> gradient,
                          double& slope) const = 0;
  // The largest ln ν of the domain at θ: the roots' starts stay below it.
  virtual double LnNuCeiling(std::span<const double> theta) const = 0;
  // The coordinates a fit starts from, found by the model's own scan of the data, with the sum of squares
  // there as `refine` gave it; `refine` minimises over some of the parameters on the isotherm itself.
  virtual Refined Start(const StartData& data, const Refine& refine) const = 0;
};

// The ν in (0, a full lattice) at which a model's isotherm meets the free ligand L, by bisection on the
// sign of ν/L(ν)·L − ν, for a model's NuAtFreeLigand once it has checked its values and L.
Extended BisectBoundAtFreeLigand(const BindingModel& model, Extended freeLigand, std::span<const Extended> values);

}  // namespace orvalen::models
