#pragma once
// The options of the outputs for people and spreadsheets: --report-html FILE, --xlsx FILE and --unit,
// with the checks that make them bad usage (exit 2) before any run.
#include <string>
#include <vector>

#include "platform/OutputFile.h"

namespace CLI {
class App;
}

namespace orvalen {

struct FitCommand;

struct ReportCommand {
  std::string html;  // --report-html: the page, or empty
  std::string xlsx;  // --xlsx: the workbook, or empty
  bool Asked() const { return !html.empty() || !xlsx.empty(); }
};

struct ReportTexts {
  std::string unit;
};

// Adds the options to the command line.
void AddReportOptions(CLI::App& app, ReportCommand& report, ReportTexts& texts);

// Checks the options once parsed: the unit is one of the units (set in the command's request, so every
// run carries it), each file is named and ends as its kind does, its folder exists and takes files. The
// text that refuses them, or empty.
std::string CheckReportOptions(const CLI::App& app, const ReportTexts& texts, FitCommand& command);

// The files these options write, for the check that no two outputs are one file.
std::vector<NamedPath> ReportOutputs(const FitCommand& command);

}  // namespace orvalen
