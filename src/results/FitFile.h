#pragma once
// <base>.FIT, the file of the fits beyond the grid methods: one section per fit that ran, in the
// registry's order, then every warning of the run once, last. CR LF lines, numbers with 6 significant
// digits.
#include <span>
#include <string>

#include "results/Summary.h"
#include "results/Warnings.h"

namespace orvalen::fit {

// One fit's section: its title, the points used, each estimate, its intervals and diagnostics.
std::string FitSectionText(const AnalysisInfo& info, const FitResult& result);
std::string FitSectionText(const std::string& title, const FitResult& result);
// "<text> (95 %): <low> to <high>" of an interval, each end as the sections print it.
std::string IntervalLine(const std::string& text, double level, const Interval& interval,
                         const models::Parameter& parameter);
extern const char* const kFitLineEnd;  // "\r\n"
// The whole file: the sections of `fits` (summaries that hold a fit), then `warnings`.
std::string FitFileText(std::span<const AnalysisSummary* const> fits, std::span<const Warning> warnings,
                        const std::string& unit = "");

}  // namespace orvalen::fit
