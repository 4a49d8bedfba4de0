/*
 * Declares the report options on the command-line parser and, after parsing, turns them into
 * settings of the FitCommand or into the text that refuses them. The parser writes into the
 * objects given to AddReportOptions, so these must outlive the parsing. CheckReportOptions and
 * ReportOutputs read the paths from command.report, where the parsed values must be by then.
 */
#include "cli/ReportOptions.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/FitOptions.h"
#include "results/ConcentrationUnit.h"

namespace orvalen {
namespace {

// Why a file cannot be made at `path`, or empty: its folder must exist, be a folder and take files.
std::string FolderProblem(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The three cases: "out.html" gives ".", "/out.html" gives "/", and "a/b/out.html" gives "a/b".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st{};
  // ENOTDIR means that a part of the path is a file, so it is told as a missing folder; other
  // errors keep the system's own text.
  if (::stat(folder.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "the folder " + folder + " does not exist"
                                               : "the folder " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  // Making a file in a folder takes both write and search permission on it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder + " cannot take files";
  return "";
}

}  // namespace

void AddReportOptions(CLI::App& app, ReportCommand& report, ReportTexts& texts) {
  app.add_option("--report-html", report.html,
                 "one self-contained page: each file's status, n and K with their intervals, warnings and figures, "
                 "and plots of n and K across the files")
      ->type_name("FILE");
  app.add_option("--xlsx", report.xlsx,
                 "every table (summary, results, candidates, replicates, curves) as a sheet of one workbook")
      ->type_name("FILE");
  app.add_option("--unit", texts.unit,
                 "the unit of the data's concentrations, written with K's unit (its reciprocal) beside the results "
                 "(default: not stated)")
      ->type_name("M|mM|uM|nM");
}

std::string CheckReportOptions(const CLI::App& app, const ReportTexts& texts, FitCommand& command) {
  // The parser is asked whether the option was given, so an empty value is still checked and not
  // taken as absent.
  if (!app.get_option("--unit")->empty()) {
    const std::optional<std::string> unit = ConcentrationUnitOf(texts.unit);
    if (!unit) return "--unit: '" + texts.unit + "' is not M, mM, uM or nM";
    command.request.concentrationUnit = *unit;
  }
  struct Named {
    const char* option;
    const std::string& path;
    const char* extension;
  };
  const Named files[] = {{"--report-html", command.report.html, ".html"}, {"--xlsx", command.report.xlsx, ".xlsx"}};
  for (const Named& file : files) {
    if (app.get_option(file.option)->empty()) continue;
    // A lone "-" is refused, as these outputs do not go to standard output.
    if (file.path.empty() || file.path == "-") return std::string(file.option) + ": give a file name";
    // Case is ignored and the page may also end in .htm: page.HTM passes, page.txt does not.
    if (!EndsWithInAnyCase(file.path, file.extension) &&
        !(std::string(file.extension) == ".html" && EndsWithInAnyCase(file.path, ".htm")))
      return std::string(file.option) + ": the file must end in " + file.extension + ": " + file.path;
    const std::string problem = FolderProblem(file.path);
    if (!problem.empty()) return std::string(file.option) + ": " + problem;
  }
  // A signal fit has no run of its own to carry the unit or to report.
  if (command.signal) {
    // command.signal is filled by CheckSignalOptions, which therefore has to run before this
    // check. Just the first option found is named.
    const char* option = !command.report.html.empty() ? "--report-html"
                         : !command.report.xlsx.empty() ? "--xlsx"
                         : !app.get_option("--unit")->empty() ? "--unit"
                                                              : nullptr;
    if (option != nullptr) return std::string(option) + " belongs to runs of data files, not to --signal";
  }
  return "";
}

std::vector<NamedPath> ReportOutputs(const FitCommand& command) {
  std::vector<NamedPath> outputs;
  if (!command.report.html.empty()) outputs.emplace_back("--report-html", command.report.html);
  if (!command.report.xlsx.empty()) outputs.emplace_back("--xlsx", command.report.xlsx);
  return outputs;
}

}  // namespace orvalen
