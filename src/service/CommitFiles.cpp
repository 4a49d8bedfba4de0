/*
 * Puts a caller's files in place under the lock of their result set, handing back a failure as a
 * phrase that fits into a longer message.
 */
#include "service/CommitFiles.h"

#include <chrono>

#include "platform/FileError.h"
#include "platform/RecordFile.h"
#include "platform/RunStaging.h"
#include "service/ResultNames.h"
#include "service/RunSequence.h"

namespace orvalen {

std::string CommitResultFiles(const RunFiles& files, const std::function<void(const RunFiles& staged)>& write) {
  try {
    RunLock lock(files, std::chrono::milliseconds(kLockWaitMilliseconds));
    if (lock.state() == RunLock::State::Busy) return "another run holds its lock";
    if (lock.state() != RunLock::State::Held) return DescribeErrno(lock.error());
    // What an earlier run left may only be touched once the lock is held.
    RecoverResultSet(files);
    RunStaging staging(files, 0, &ResultExtensions());
    write(staging.Files());
    staging.Commit();
  } catch (const RunInterrupted&) {
    // An interrupt leaves as an exception, so no caller mistakes it for a failed write.
    throw;
  } catch (const FileError& error) {
    return error.what();
  }
  return "";
}

void WriteTextFile(const std::string& path, const std::string& text) {
  TextWriter file(path);
  file.Create();
  file.Write(text);
  file.Close();
}

}  // namespace orvalen
