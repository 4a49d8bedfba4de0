#pragma once
// What a run adds to the grid methods: the fits asked for (each written as a section of <base>.FIT),
// the summaries of every analysis and the run's warnings. All are made from what the run hands back (the
// data as set-up read them and the results read from the run's own files) before the commit, and never
// change a legacy file, message or exit: a fit that fails, or whose file cannot be written, is a warning.
#include "analyses/direct/DirectFit.h"
#include "grid/data/DataSetup.h"
#include "results/RunRecord.h"

namespace orvalen {

// The extension of the fits' file.
extern const char* const kFitExtension;  // ".FIT"

// Makes the fits `record.request` asks for from `asRead`, the summaries of every analysis of the
// registry (from the record's results, which may be absent when they could not be read back) and the
// run's warnings, into the record, and writes <base>.FIT among the run's staged files when a fit ran.
void AnalyseRun(const RunFiles& staged, RunRecord& record, const RunSettings& settings, const DataSet& asRead);

// The direct fit's input from the data as set-up read them.
fit::FitInput FitInputOf(const DataSet& asRead);

}  // namespace orvalen
