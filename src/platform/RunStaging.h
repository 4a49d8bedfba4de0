#pragma once
// A run's files reach the folder of its results whole or not at all. While a run is written, its new
// files lie in a staging folder beside the results (".<base>.staging"); when the run reaches its end they
// are committed by a small journal: every staged file is synced, the list of renames and erasures is
// written and synced last, then each file is renamed over its old one and each file the run erased is
// removed. A list found complete by a later run is finished; one found incomplete is discarded. All of
// this happens only under the lock of the result set (".<base>.lock"), so two runs never mix their files.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Interrupt.h"
#include "platform/RunSettings.h"

namespace orvalen {

// The hidden files of a result set: its lock file and its staging folder (with a trailing "/"), named
// after its base name (see HiddenName.h).
std::string LockFileOf(const RunFiles& files);
std::string StagingFolderOf(const RunFiles& files);

// The advisory lock of one result set. The lock file stays in the folder; the lock itself ends with the
// object (or the process).
class RunLock {
 public:
  enum class State {
    Held,         // this run may write the results
    Busy,         // another run held the lock for the whole wait
    Unavailable,  // the lock file cannot be had (error() says why): nothing can be written there
  };
  // Waits up to `wait` for the lock; an interrupt during the wait throws RunInterrupted.
  RunLock(const RunFiles& files, std::chrono::milliseconds wait);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  State state() const { return state_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
  int error_ = 0;
};

// Finishes the commit that an earlier run left with a complete list, or discards a staging folder whose
// list is missing or incomplete. Only under the lock. A list is carried out only for the result files of
// `files` (its base name and one of `resultExtensions`); one naming any other file, or a staging folder
// that holds a folder, is refused with FileError naming the staging folder, and nothing is changed.
// Any other failure throws FileError.
void RecoverStaging(const RunFiles& files, const std::vector<std::string>& resultExtensions);

// The staging folder of one run, made anew under the lock. Its files are created through the record and
// text files as usual: RunFiles::Path names them in the staging folder, and creating or erasing one there
// is noted here. The destructor discards whatever was not committed.
class RunStaging {
 public:
  // With unavailableError not 0, no staging folder is made and the first file the run creates fails
  // with that error, at the point where the run creates it. With resultExtensions, a file whose name is
  // not the base name and one of them (which a recovery would refuse) fails where it is created.
  explicit RunStaging(const RunFiles& files, int unavailableError = 0,
                      const std::vector<std::string>* resultExtensions = nullptr);
  ~RunStaging();
  RunStaging(const RunStaging&) = delete;
  RunStaging& operator=(const RunStaging&) = delete;

  // The run's files while it runs: every file but the data file in the staging folder.
  const RunFiles& Files() const { return staged_; }
  // Puts the run's files in place. A failure throws FileError; journalWritten() then says whether the
  // list was complete, so that the next run finishes the commit.
  void Commit();
  bool journalWritten() const { return journalWritten_; }

 private:
  RunFiles staged_;
  std::string folder_;  // the staging folder, with its trailing "/"
  bool registered_ = false;
  bool committed_ = false;
  bool journalWritten_ = false;
};

// Opens for writing a file of a run, created anew: in a staging folder exclusively and without following
// links, after checking that what lies at its final name may be replaced (a folder, a pipe or a device
// there, or a file the user may not write, is "File access denied"); elsewhere simply created or
// truncated. Returns the descriptor; a failure throws FileError.
int CreateRunFile(const std::string& path);

// Steps of a commit, for a test that stops a commit part-way: after the staged files are synced (the
// list not yet written), and after each rename.
enum class CommitStep { FilesSynced, Renamed };
using CommitObserver = void (*)(CommitStep step, size_t renamesDone);
void SetCommitObserver(CommitObserver observer);

// Durability costs a few syncs per run; with syncs off (a measurement only) the commit is the same but
// nothing waits for the disk.
void SetCommitSyncs(bool on);


}  // namespace orvalen
