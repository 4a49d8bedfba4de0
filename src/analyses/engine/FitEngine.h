#pragma once
// The fit engine: nonlinear least squares of a binding model's isotherm to a titration,
//   r_i = ln ν_i − ln ν(L_i; θ),
// ν(L; θ) the model's bound amount at the measured free ligand, over any number of parameters, with a
// profile-likelihood interval for each, the asymptotic intervals and correlations, and the bootstrap.
// Double precision throughout; it reads nothing of the grid methods and writes no file.
#include "analyses/engine/FitData.h"
#include "analyses/engine/FitResult.h"
#include "analyses/engine/Residuals.h"
#include "models/BindingModel.h"

namespace orvalen::fit {

// Fits the model's parameters to the data, starting from the model's own start, with the intervals at
// options.level. Too few points (no more than the parameters) give a record that says so. Throws
// std::invalid_argument for a level outside (0, 1) and for a model with a parameter bounded at one end
// only.
FitResult FitModel(const models::BindingModel& model, const FitData& data, const FitOptions& options = {});

// A fit of one model to several titrations at once: the titrations, each with its own coordinates among
// the fit's, the fit's coordinates as parameters of their own (a parameter shared by every titration is
// one coordinate, one fitted per titration is one coordinate for each), and the coordinates whose
// profile intervals are made, in that order.
struct GroupedFit {
  std::vector<Group> groups;
  std::vector<models::Parameter> parameters;
  std::vector<std::size_t> profiled;
  // Per coordinate, the degrees of freedom of the t of its intervals (empty, or 0 for a coordinate: those
  // of the residuals, m − P).
  std::vector<double> dof;
};
// Fits the coordinates of `layout` from options.start alone (which must give every coordinate), every
// titration's residuals weighed by its group's scale besides the error model. The record's estimates are
// the layout's coordinates, its model null; no bootstrap. Throws std::invalid_argument for a level
// outside (0, 1) or a start of another size.
FitResult FitGroups(const models::BindingModel& model, const GroupedFit& layout, const FitOptions& options);

// Fits the parameters of `model` to residuals of another kind (a titration's signal), from options.start
// alone, with the profile intervals of every parameter in its reading order; `pairs` the rows of the
// titration. Throws as FitGroups does.
FitResult FitResidualsOf(const models::BindingModel& model, Residuals& res, std::size_t pairs, const FitOptions& options);

}  // namespace orvalen::fit
