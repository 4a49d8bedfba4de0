#pragma once
// <base>.FIT, the file of the analyses beyond the grid methods, as text.
#include <span>
#include <string>

#include "analyses/direct/DirectFit.h"
#include "results/Warnings.h"

namespace orvalen::fit {

// The text of <base>.FIT: the estimates, the two intervals, the diagnostics, then `warnings` (every
// warning of the run, the fit's own among them), in CR LF lines.
std::string FitFileText(const DirectFitResult& result, std::span<const Warning> warnings);

}  // namespace orvalen::fit
