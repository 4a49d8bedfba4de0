/*
 * Takes a user's choice of titrations, model and shared parameters through to a global fit and to
 * what the results pane displays. GlobalChoiceProblem screens the choice; RunGlobalFit then runs
 * the files in turn, gathers the points they gave and has them fitted together;
 * SummariseGlobalForPane reads the GlobalOutcome that results. The outcome is filled in stages, so
 * a failure leaves the finished stages in place beside its reason.
 */
#include "window/GlobalFitRun.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "grid/settings/SettingsText.h"
#include "results/GlobalFitText.h"
#include "results/GlobalSummary.h"
#include "results/PlotData.h"
#include "service/GlobalRun.h"
#include "service/RunAnalysis.h"

namespace orvalen {
namespace {

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole text comes back;
// "data/A.DAT" gives "A.DAT".
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The length test comes first because size() - 4 would wrap on a shorter text and make substr
// throw. Case is ignored, so "A.DAT" passes.
bool EndsInDat(const std::string& path) { return path.size() > 4 && Lowered(path.substr(path.size() - 4)) == ".dat"; }

}  // namespace

std::string GlobalChoiceProblem(const GlobalChoice& choice) {
  if (choice.dataFiles.size() < 2)
    return "A global fit needs at least two data files: add the titrations with \"Add…\".";
  for (const std::string& dataFile : choice.dataFiles)
    if (!EndsInDat(dataFile)) return FileNameOf(dataFile) + " is not a .dat data file.";
  std::string problem = GlobalNameProblem(choice.name, choice.dataFiles);
  if (!problem.empty()) {
    // GlobalNameProblem gives a fragment; a capital and a full stop make it a sentence. The cast
    // to unsigned char is needed because toupper is undefined for negative values.
    problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
    return problem + ".";
  }
  // The null test must stand first, as the next one dereferences the model. The sizes must agree
  // because flag j stands for parameter j.
  if (choice.model == nullptr || choice.shared.size() != choice.model->Parameters().size() ||
      std::none_of(choice.shared.begin(), choice.shared.end(), [](bool s) { return s; }))
    return "Share at least one parameter: with none shared, each titration is fitted alone.";
  return "";
}

GlobalOutcome RunGlobalFit(const GlobalChoice& choice, const BatchJob& job, const RunSettings& settings,
                           MessageSink& sink) {
  GlobalOutcome outcome;
  outcome.seed = job.request.seed;
  for (const std::string& dataFile : choice.dataFiles) {
    BatchJob one = job;
    one.dataFile = dataFile;
    one.request.files = SplitDataFileName(dataFile);
    one.request.seed = outcome.seed;
    outcome.runs.push_back(RunJob(one, settings, &sink, true));
    const RunRecord& run = outcome.runs.back();
    // A job without a seed leaves this empty for the first file; the seed its run reports is then
    // requested from the second file on. A seed given in the job is kept.
    if (!outcome.seed) outcome.seed = run.report.seedUsed;
    // Both tests matter: asRead is dereferenced below to build the fit's inputs.
    if (run.report.outcome != RunOutcome::Finished || !run.asRead) {
      outcome.failure = "No global fit: the run of " + FileNameOf(dataFile) + " did not finish.";
      return outcome;
    }
  }

  GlobalRequest request = MakeGlobalRequest(choice.name, choice.dataFiles, "");
  request.model = choice.model;
  request.shared = choice.shared;
  request.level = job.request.fitLevel;
  request.errors = job.request.fitErrors;
  // These pointers reach into outcome.runs, so they are taken only after the loop that grows it; a
  // later push_back could move the records and leave them dangling.
  std::vector<const RunRecord*> runs;
  for (const RunRecord& run : outcome.runs) {
    runs.push_back(&run);
    outcome.names.push_back(FileNameOf(run.dataFile));
    outcome.inputs.push_back(FitInputOf(*run.asRead));
  }
  outcome.record = RunGlobal(request, runs);
  const GlobalRecord& record = *outcome.record;
  if (!record.fit || !record.fit->fitted) {
    outcome.failure = "The global fit failed: " + record.failure + ".";
  } else if (!record.written) {
    // The last warning serves as the reason, so a fit that was made but not written must carry at
    // least one.
    outcome.failure = record.warnings.back().text;
  }
  if (!record.fit) return outcome;

  const fit::GlobalFit& g = *record.fit;
  // The shared row is added even when the fit did not succeed; the titrations' rows need a fitted
  // one.
  outcome.rows.push_back(SharedSummary(g));
  if (!g.fitted) return outcome;
  for (std::size_t t = 0; t < g.titrations.size(); ++t) {
    AnalysisSummary row = TitrationSummary(g, t);
    const fit::FitResult& alone = g.titrations[t].alone;
    // names follows the order of the runs, so the fit's titrations must keep that order too.
    row.note = outcome.names[t] + " under the global fit";
    if (alone.fitted) row.note += "; alone: " + EstimatesText(FitSummaryOf(GlobalFitInfo(), alone).estimates);
    outcome.rows.push_back(std::move(row));
  }
  return outcome;
}

PaneSummary SummariseGlobalForPane(const GlobalOutcome& outcome) {
  PaneSummary summary;
  summary.finished = outcome.record.has_value();
  if (!summary.finished) {
    summary.outcome = outcome.failure;
    return summary;
  }
  // Row 0 is the global fit and has no file, so row i takes names[i - 1]: row 2 is labelled with
  // names[1].
  for (std::size_t i = 0; i < outcome.rows.size(); ++i) {
    const AnalysisSummary& s = outcome.rows[i];
    summary.rows.push_back(&s);
    // The titrations stand under the global fit's row, each by its file's name.
    summary.labels.push_back(i == 0 ? std::string(s.info->label) : "   " + outcome.names[i - 1]);
    for (const SummaryEstimate& e : s.estimates) {
      // Rows may repeat a parameter; the pane's list takes each key once, in the order first met.
      const bool known = std::any_of(summary.parameters.begin(), summary.parameters.end(),
                                     [&e](const PaneParameter& p) { return p.key == e.key; });
      if (!known) summary.parameters.push_back({e.key, e.text, e.logScale});
    }
  }
  if (outcome.Made()) summary.agreement = fit::AgreementVerdict(*outcome.record->fit, outcome.names);
  for (const fit::Warning& warning : outcome.record->warnings) summary.warnings.push_back(warning.text);
  return summary;
}

}  // namespace orvalen
