#pragma once
// The global fit as the window makes it: each data file's own run as "Execute" makes it, then the fit of
// every titration together, and what the results pane shows of it. Free of Qt, so the window and its
// tests go through the same steps.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "results/GlobalRecord.h"
#include "results/RunRecord.h"
#include "service/Batch.h"
#include "service/GlobalRun.h"
#include "window/PaneSummary.h"

namespace orvalen {

// What the user chose: the name of <NAME>.FIT, the titrations' files, the model and what is shared.
struct GlobalChoice {
  std::string name;
  std::vector<std::string> dataFiles;
  const models::BindingModel* model = nullptr;
  std::vector<bool> shared;  // per parameter of the model, in its order
};

// Why the choice cannot make a global fit, in a sentence for a message box, as orvalen-fit refuses the
// same; empty when it can.
std::string GlobalChoiceProblem(const GlobalChoice& choice);

struct GlobalOutcome {
  std::vector<RunRecord> runs;  // each file's run, in order; the last one the one that did not finish
  std::optional<uint32_t> seed;  // the bootstrap's starting state, the same for every run
  std::optional<GlobalRecord> record;  // made once every run finished
  std::vector<std::string> names;      // the titrations' file names, as the fit's file names them
  std::vector<fit::FitInput> inputs;   // the points each titration gave the fit
  std::vector<AnalysisSummary> rows;   // the pane's: the shared estimates, then each titration
  std::string failure;  // for a message box: why there is no global fit, or why it is not whole
  bool Made() const { return record && record->fit && record->fit->fitted; }
};

// Runs `job` (the request "Execute" would run, without its file) on every file of the choice, in order,
// with their messages shown through `sink`, stopping at a run that does not finish; then the global fit,
// its file written beside the first data file. The first run's seed is every other run's, so that one
// command line repeats them all. Call with a choice that GlobalChoiceProblem accepts.
GlobalOutcome RunGlobalFit(const GlobalChoice& choice, const BatchJob& job, const RunSettings& settings,
                           MessageSink& sink);

// The pane's view: the global fit's row with the shared estimates, each titration's row under it (its
// parameters under the global fit, its fit alone in its tooltip), the verdict of agreement and the
// warnings. It points into `outcome`, which must outlive it.
PaneSummary SummariseGlobalForPane(const GlobalOutcome& outcome);

}  // namespace orvalen
