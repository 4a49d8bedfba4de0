#pragma once
// What a run adds to the legacy methods: the direct fit of the isotherm (the sixth analysis, written to
// <base>.FIT) and the run's warnings. Both are made from what the run hands back (the data as set-up read
// them and the results read from the run's own files), before the commit, and never change a legacy file,
// message or exit: a direct fit that fails, or whose file cannot be written, is a warning.
#include <optional>
#include <string>
#include <vector>

#include "service/RunSequence.h"
#include "grid/data/DataSetup.h"
#include "results/ResultFiles.h"
#include "analyses/direct/DirectFit.h"
#include "results/FitFile.h"
#include "results/Warnings.h"

namespace orvalen {

// The extension of the direct fit's file.
extern const char* const kFitExtension;  // ".FIT"
// The code of the warning that the direct fit's file could not be written.
extern const char* const kFitFileNotWritten;


// Fits the isotherm (when directFit), gathers the warnings of the legacy results, and writes <base>.FIT
// among the run's staged files. `results` may be absent when they could not be read back.
RunAnalysis AnalyseRun(const RunFiles& staged, bool directFit, const fit::FitOptions& options,
                       int upperExtreme, const RunSettings& settings, const std::array<bool, 5>& selected,
                       const std::array<bool, 5>& succeeded, const DataSet& asRead, const RunResults* results);

// The fit's input from the data as set-up read them.
fit::FitInput FitInputOf(const DataSet& asRead);

}  // namespace orvalen
