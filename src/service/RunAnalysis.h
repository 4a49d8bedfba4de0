#pragma once
// What a run adds to the grid methods: the fits asked for (each written as a section of <base>.FIT),
// the summaries of every analysis and the run's warnings. All are made from what the run hands back (the
// data as set-up read them and the results read from the run's own files) before the commit, and never
// change a legacy file, message or exit: a fit that fails, or whose file cannot be written, is a warning.
#include "analyses/direct/DirectFit.h"
#include "grid/data/DataSetup.h"
#include "results/RunRecord.h"

#include <vector>

namespace orvalen {

// The extension of the fits' file.
extern const char* const kFitExtension;  // ".FIT"

// The fits `request` asks for, made from the data as set-up read them, in the registry's order. They need
// nothing of the methods, so a run may make them beside the methods.
std::vector<FitOutcome> MakeFits(const RunRequest& request, const DataSet& asRead);

// Takes the run's fits (`fits`, from MakeFits) into the record, with the summaries of every analysis of
// the registry (from the record's results, which may be absent when they could not be read back) and the
// run's warnings, and writes <base>.FIT among the run's staged files when a fit ran.
void AnalyseRun(const RunFiles& staged, RunRecord& record, const RunSettings& settings, const DataSet& asRead,
                std::vector<FitOutcome> fits);

// The direct fit's input from the data as set-up read them.
fit::FitInput FitInputOf(const DataSet& asRead);

}  // namespace orvalen
