/*
 * Names, requests and carries out one fit over the data of several runs. RunGlobal gathers each
 * run's data, fits them together, renders the fit with its warnings as text and commits that
 * through CommitResultFiles. A failed run, fit or write comes back in the GlobalRecord as text,
 * while an interrupt during the commit passes through. RunGlobal does not check the name itself,
 * so GlobalNameProblem has to be asked beforehand.
 */
#include "service/GlobalRun.h"

#include <unistd.h>

#include <cctype>
#include <set>

#include "grid/settings/SettingsText.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "platform/ShownText.h"
#include "platform/ThreadPool.h"
#include "results/GlobalFitText.h"
#include "service/CommitFiles.h"
#include "service/RunAnalysis.h"

namespace orvalen {
namespace {

// The base name of a data file, as the global fit's file names its titrations.
std::string FileNameOf(const std::string& dataFile) {
  // The extension stays: "runs/a.dat" gives "a.dat".
  const std::size_t slash = dataFile.rfind('/');
  return slash == std::string::npos ? dataFile : dataFile.substr(slash + 1);
}

std::string Lowered(std::string text) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF, which bytes above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string GlobalNameProblem(const std::string& name, const std::vector<std::string>& dataFiles) {
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.' || name[0] == '-')
    return "the name '" + name + "' of the global fit's file has a folder in it, or begins with \".\" or \"-\"";
  std::set<std::string> bases;
  for (const std::string& dataFile : dataFiles) {
    const std::string base = SplitDataFileName(dataFile).BaseName;
    // With the bases "Run1" and "run1", the second insert finds "run1" already there and is
    // refused.
    if (!bases.insert(Lowered(base)).second)
      return "two data files have the base name " + base + ", and the global fit names its titrations by it";
  }
  if (bases.count(Lowered(name)) != 0)
    return "the name " + name + " is the base name of a data file, whose own " + name + kFitExtension +
           " the global fit would replace";
  return "";
}

GlobalRequest MakeGlobalRequest(const std::string& name, const std::vector<std::string>& dataFiles,
                                const std::string& resultFolder) {
  GlobalRequest request;
  request.name = name;
  // Copied before the base name and result folder are set, since the copy would overwrite both.
  if (!dataFiles.empty()) request.files = SplitDataFileName(dataFiles.front());
  request.files.BaseName = name;
  request.files.ResultDirectory = resultFolder;
  request.model = &models::NonCooperative();
  // One flag per parameter of this model, so a request given another model needs its flags sized
  // anew.
  request.shared.assign(request.model->Parameters().size(), true);
  return request;
}

std::string GlobalFilePath(const GlobalRequest& request) { return request.files.FinalPath(kFitExtension); }

GlobalRecord RunGlobal(const GlobalRequest& request, const std::vector<const RunRecord*>& runs) {
  GlobalRecord record;
  record.request = request;
  std::vector<fit::FitInput> inputs;
  std::vector<std::string> names;
  for (const RunRecord* run : runs) {
    record.dataFiles.push_back(run->dataFile);
    names.push_back(FileNameOf(run->dataFile));
    // RunJob with readResults moves the data from the report into the record, so the record is
    // looked at first.
    const std::optional<DataSet>& data = run->asRead ? run->asRead : run->report.asRead;
    // Only the first unusable run is named, but the loop goes on so that dataFiles lists them all.
    if (record.failure.empty() && (run->report.outcome != RunOutcome::Finished || !data))
      record.failure = "the run of " + run->dataFile + " did not finish, and the global fit needs every titration";
    // Inputs and names match by index whenever the fit is made, because a run without data has set
    // the failure.
    if (data) inputs.push_back(FitInputOf(*data));
  }
  if (record.failure.empty()) {
    fit::GlobalOptions options;
    options.model = request.model;
    options.shared = request.shared;
    options.fit.level = request.level;
    options.fit.errors = request.errors;
    options.fit.pool = &ThreadPool::Process();
    record.fit = fit::FitGlobal(inputs, options);
    record.warnings = fit::GlobalWarnings(*record.fit, names);
    // The fit stays in the record even when it failed, so its file is still written.
    if (!record.fit->fitted) record.failure = record.fit->failure;
  } else {
    record.warnings.push_back(fit::Warning{fit::kGlobalFitFailed, "Global fit: " + record.failure + ".", "global"});
  }
  if (!record.fit) return record;
  // The names as every output beyond the legacy files shows them; the warnings keep the bytes, for the
  // outputs that show them.
  const std::string unit = runs.empty() ? std::string() : runs.front()->request.concentrationUnit;
  // Rendered before the commit, so a warning that the write failed reaches the record only.
  const std::string text = ShownText(fit::GlobalFileText(*record.fit, names, record.warnings, unit));
  const std::string why =
      CommitResultFiles(request.files, [&](const RunFiles& staged) { WriteTextFile(staged.Path(kFitExtension), text); });
  record.written = why.empty();
  if (!record.written)
    record.warnings.push_back(fit::Warning{fit::kFitFileNotWritten,
                                           "The global fit's file " + GlobalFilePath(request) +
                                               " cannot be written: " + why + ".",
                                           "global"});
  return record;
}

}  // namespace orvalen
