#pragma once
// The direct fit under an error model, measured on a validation set beside the bound-only fit on the
// same titrations: how often the 95 % profile intervals cover the true n and K (with Wilson intervals),
// the median n error, and the variance of the estimates against the Cramér–Rao bound of that error model
// at each titration's true n and K and true pairs.
#include <vector>

#include "TitrationFile.h"
#include "analyses/engine/ErrorModel.h"

namespace orvalen::validation {

// Prints the table for `titrations` fitted under `errors` on `threads` threads; the exit status.
int ErrorModelTable(const std::vector<Titration>& titrations, const fit::ErrorModel& errors, unsigned threads);

}  // namespace orvalen::validation
