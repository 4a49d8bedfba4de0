/*
 * Gathers a result set's file extensions into one list and recovers an interrupted commit with it.
 * A caller already holding the set's lock recovers directly; a reader goes through a check that
 * takes the lock itself and returns a sentence only when recovery fails.
 */
#include "service/ResultNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "grid/FileNames.h"
#include "platform/FileError.h"
#include "platform/LeftoverFiles.h"
#include "platform/RunStaging.h"
#include "service/Registry.h"
#include "service/RunStamp.h"
#include "service/SignalRun.h"

namespace orvalen {

const std::vector<std::string>& ResultExtensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> list = {kReportExtension, kDataCopyExtension};
    const auto add = [&list](const std::string& extension) {
      // Both fits name ".FIT", so a repeated extension is dropped and the first place kept.
      if (std::find(list.begin(), list.end(), extension) == list.end()) list.push_back(extension);
    };
    for (const Analysis& a : Analyses())
      for (const std::string& extension : a.info.extensions) add(extension);
    add(kSignalExtension);
    add(std::string(kSignalPairsSuffix) + ".dat");
    add(kRunStampExtension);
    return list;
  }();
  return extensions;
}

void RecoverResultSet(const RunFiles& files) {
  RecoverStaging(files, ResultExtensions());
  RemoveLeftoverTemporaries(files.ResultFolder());
}

std::string FinishEarlierCommit(const RunFiles& files) {
  std::string staging = StagingFolderOf(files);
  staging.pop_back();
  struct stat st{};
  // No staging entry means nothing to finish, so no lock is taken; any other lstat failure goes on
  // to the lock.
  if (::lstat(staging.c_str(), &st) != 0 && errno == ENOENT) return "";
  std::string why;
  try {
    // A run that holds the lock for long is computing, not committing: what lies in the folder is then
    // the earlier set, whole. A commit under way takes milliseconds.
    RunLock lock(files, std::chrono::milliseconds(1000));
    if (lock.state() == RunLock::State::Busy) return "";
    if (lock.state() == RunLock::State::Held) {
      RecoverResultSet(files);
      return "";
    }
    // Neither busy nor held: the lock's own error becomes the reason in the sentence.
    why = DescribeErrno(lock.error());
  } catch (const RunInterrupted&) {
    // An interruption goes on to the caller and is not worded as a failed recovery.
    throw;
  } catch (const FileError& error) {
    why = error.what() + std::string(error.detail().empty() ? "" : ": " + error.detail());
  }
  return "the results of " + files.BaseName + " may mix two runs: an unfinished commit lies in " + staging +
         ", which cannot be finished here (" + why + "); the next run on its data file finishes it";
}

}  // namespace orvalen
