#pragma once
// The bootstrap of a fit: percentile intervals over fits to resampled points.
#include "analyses/engine/Coordinates.h"
#include "analyses/engine/FitData.h"
#include "analyses/engine/FitResult.h"
#include "models/BindingModel.h"

namespace orvalen::fit {

// Fits options.bootstrapReplications resamples of the data's points, drawn with replacement, and sets
// each estimate's percentile interval at options.level, with the count of resamples that gave estimates
// (intervals need two). The generator is the fit's own (a 32-bit xorshift from options.bootstrapSeed),
// so no other stream of the run is touched.
void Bootstrap(const models::BindingModel& model, const CoordinateSpace& space, const FitData& data,
               const FitOptions& options, FitResult& result);

}  // namespace orvalen::fit
