#pragma once
// What the HTML report keeps of one run until the page is written: its status, each analysis's estimates
// with their intervals, its warnings, the links to its files and its figures. A batch's records are let
// go as its runs end; this is all the page needs of them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "results/GlobalRecord.h"
#include "results/RunRecord.h"

namespace orvalen {

struct ReportAnalysis {
  const AnalysisInfo* info = nullptr;
  std::string status;   // the summary's status word
  std::string message;  // why it failed, or which interval ends are open
  std::vector<SummaryEstimate> estimates;
};

struct ReportLink {
  std::string text;  // what the file is: "report", ".FIT", "data"
  std::string href;  // relative to the page
};

struct ReportRun {
  std::string dataFile;
  std::string status;   // the run's own word (finished, refused, setup failed, ...)
  std::string message;  // the message that ended it, empty for a finished run
  std::vector<ReportAnalysis> analyses;  // the analyses that were asked for, in the registry's order
  std::vector<fit::Warning> warnings;
  std::string verdict;            // the test of cooperativity in words, where it was made
  std::vector<ReportLink> links;  // the run's files that are on disk
  std::string figures;            // the figures as an inline <svg> element, or empty
  std::string figuresMissing;     // why there are none, when there are none
};

// What the page keeps of a run: its status and, when it finished, the summaries of the analyses it ran
// (not the ones it was not asked for), the warnings, and links from `pageFolder` to the files of `files`
// that exist.
ReportRun ReportRunOf(const RunRecord& record, const RunFiles& files, const std::string& pageFolder);
// The same of a global fit: its shared estimates, its warnings and a link to <NAME>.FIT.
ReportRun ReportRunOf(const GlobalRecord& global, const std::string& pageFolder);

}  // namespace orvalen
