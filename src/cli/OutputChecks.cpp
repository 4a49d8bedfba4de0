#include "cli/OutputChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "cli/FitOptions.h"
#include "cli/GlobalOptions.h"
#include "cli/ReportOptions.h"
#include "grid/FileNames.h"
#include "grid/data/DataSetup.h"
#include "platform/OutputFile.h"
#include "platform/RunStaging.h"
#include "service/Registry.h"

namespace orvalen {
namespace {

// The folder a file goes in, as the user spelt it: "." for a bare name.
std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The files each run reads or writes, which no output may be written over.
std::vector<NamedPath> RunFilesOf(const FitCommand& command) {
  // The report and the data copy, then every file of every analysis, each once.
  std::vector<std::string> extensions = {kReportExtension, kDataCopyExtension};
  for (const Analysis& a : Analyses())
    for (const std::string& extension : a.info.extensions)
      if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
        extensions.push_back(extension);
  std::vector<NamedPath> files;
  for (const std::string& dataFile : command.dataFiles) {
    const RunFiles run = command.FilesOf(dataFile);
    files.emplace_back("the data file", dataFile);
    std::string clash;
    const std::string found = FindDataFile(run, clash);
    if (!found.empty() && found != dataFile) files.emplace_back("the data file", found);
    for (const std::string& extension : extensions) files.emplace_back("the result file", run.Path(extension));
    files.emplace_back("the lock file", LockFileOf(run));
    std::string staging = StagingFolderOf(run);
    while (staging.size() > 1 && staging.back() == '/') staging.pop_back();
    files.emplace_back("the staging folder", staging);
  }
  return files;
}

}  // namespace

std::string OutputFolderProblem(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return "the folder " + folder + " does not exist";
    if (errno == ENOTDIR) return folder + " is not a folder";
    if (errno == EACCES) return "the folder " + folder + " cannot be reached";
    return "the folder " + folder + " cannot be used";
  }
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder + " cannot be written";
  return "";
}

std::string OutputPathProblem(const std::string& path) {
  if (path.back() == '/') return path + " is a folder, not a file";
  // A pipe or a device (/dev/null, a terminal) is written in place, whatever its folder allows.
  struct stat device{};
  if (::stat(path.c_str(), &device) == 0 && (S_ISFIFO(device.st_mode) || S_ISCHR(device.st_mode)))
    return ::access(path.c_str(), W_OK) == 0 ? "" : path + " cannot be written";
  const std::string folder = OutputFolderProblem(FolderOfPath(path));
  if (!folder.empty()) return folder;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file";
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0) return path + " cannot be written";
  }
  return "";
}

std::string CheckOutputs(const FitCommand& command) {
  std::vector<NamedPath> files;
  const char* onStandardOutput = nullptr;
  for (const auto& [option, path] : command.Outputs()) {
    if (path->empty()) continue;
    if (*path == "-") {
      if (onStandardOutput != nullptr)
        return std::string(onStandardOutput) + " and " + option + " cannot both write to standard output";
      onStandardOutput = option;
      continue;
    }
    if (std::string(option) == "--plot") {
      for (const std::string& dataFile : command.dataFiles)
        files.emplace_back(option, PlotPathFor(command.plot, dataFile, command.dataFiles.size()));
    } else {
      files.emplace_back(option, *path);
    }
  }
  for (NamedPath& output : GlobalOutputs(command)) files.push_back(std::move(output));
  for (NamedPath& output : ReportOutputs(command)) files.push_back(std::move(output));
  for (const NamedPath& file : files) {
    const std::string problem = OutputPathProblem(file.second);
    if (!problem.empty()) return file.first + ": " + problem;
  }
  // Without outputs nothing can clash: a long batch's run files (some 17 names a data file) are not even
  // listed.
  if (files.empty()) return "";
  return FindOutputClash(files, RunFilesOf(command));
}

}  // namespace orvalen
