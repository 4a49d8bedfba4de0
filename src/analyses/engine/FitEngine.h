#pragma once
// The fit engine: nonlinear least squares of a binding model's isotherm to a titration,
//   r_i = ln ν_i − ln ν(L_i; θ),
// ν(L; θ) the model's bound amount at the measured free ligand, over any number of parameters, with a
// profile-likelihood interval for each, the asymptotic intervals and correlations, and the bootstrap.
// Double precision throughout; it reads nothing of the grid methods and writes no file.
#include "analyses/engine/FitData.h"
#include "analyses/engine/FitResult.h"
#include "models/BindingModel.h"

namespace orvalen::fit {

// Fits the model's parameters to the data, starting from the model's own start, with the intervals at
// options.level. Too few points (no more than the parameters) give a record that says so. Throws
// std::invalid_argument for a level outside (0, 1) and for a model with a parameter bounded at one end
// only.
FitResult FitModel(const models::BindingModel& model, const FitData& data, const FitOptions& options = {});

}  // namespace orvalen::fit
