#include "outputs/ReportRun.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "grid/FileNames.h"
#include "outputs/HtmlText.h"
#include "results/GlobalSummary.h"
#include "results/Verdict.h"
#include "service/GlobalRun.h"
#include "service/Registry.h"

namespace orvalen {

ReportRun ReportRunOf(const RunRecord& record, const RunFiles& files, const std::string& pageFolder) {
  ReportRun run;
  run.dataFile = record.dataFile;
  run.status = RunStatusWord(record);
  run.message = RunEndMessage(record);
  // A run that did not finish has no analysis to show: each would only repeat the run's word.
  for (const AnalysisSummary& s : record.summaries) {
    if (s.info == nullptr || s.status == "not run" || run.status != "finished") continue;
    run.analyses.push_back({s.info, s.status, s.message, s.estimates});
    // The analysis whose columns hold the verdict on cooperativity says it, as in the window's pane.
    const bool hasVerdict = std::any_of(s.info->summaryColumns.begin(), s.info->summaryColumns.end(),
                                        [](const SummaryColumn& c) { return c.kind == SummaryColumn::Verdict; });
    if (s.fit && hasVerdict && run.verdict.empty()) run.verdict = VerdictOfFit(*s.fit).text;
  }
  run.warnings = record.analysis.warnings;

  // The data file, the report and the copy of the data, then each analysis's files, each once; only
  // those on disk, since a method that found nothing leaves none.
  std::vector<std::string> extensions = {kReportExtension, kDataCopyExtension};
  for (const Analysis& a : Analyses())
    for (const std::string& extension : a.info.extensions)
      if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
        extensions.push_back(extension);
  const auto link = [&](const std::string& text, const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) run.links.push_back({text, RelativeLink(pageFolder, path)});
  };
  link("data", record.dataFile);
  for (const std::string& extension : extensions) link(extension, files.FinalPath(extension));
  return run;
}

ReportRun ReportRunOf(const GlobalRecord& global, const std::string& pageFolder) {
  ReportRun run;
  run.dataFile = "global fit " + global.request.name;
  const AnalysisSummary s = SharedSummary(global);
  run.status = global.Succeeded() ? "finished" : "failed";
  run.message = global.Succeeded() ? std::string() : global.failure;
  run.analyses.push_back({s.info, s.status, s.message, s.estimates});
  run.warnings = global.warnings;
  std::error_code error;
  const std::string path = GlobalFilePath(global.request);
  if (std::filesystem::is_regular_file(path, error)) run.links.push_back({".FIT", RelativeLink(pageFolder, path)});
  return run;
}

}  // namespace orvalen
