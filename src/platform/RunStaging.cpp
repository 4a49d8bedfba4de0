#include "platform/RunStaging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/CommitJournal.h"
#include "platform/FileError.h"
#include "platform/HiddenName.h"
#include "platform/FlushSet.h"
#include "platform/RecordFile.h"

namespace orvalen {
namespace {

// The journal of a commit, in the staging folder (see CommitJournal.h). No file of a run has this name:
// every one is the base name and an extension.
constexpr const char* kJournalName = "commit";
constexpr size_t kLargestJournal = 1 << 16;

std::atomic<CommitObserver> commitObserver{nullptr};
std::atomic<bool> commitSyncs{true};

void Observe(CommitStep step, size_t renamesDone) {
  if (const CommitObserver observer = commitObserver.load()) observer(step, renamesDone);
}

// What the registry knows of one staging folder: where its files go, and the names the run created or
// erased there, in order.
struct StagingEntry {
  std::string targetFolder;  // the folder of the results, with its trailing "/", or empty
  int unavailableError = 0;
  std::vector<std::string> names;
  std::string base;                                          // the result set's base name
  const std::vector<std::string>* extensions = nullptr;      // what its files may end in, when known
};

// The staging folders of the runs of this process. Methods may run side by side, and so may runs, so
// every use is under the mutex.
std::mutex registryMutex;
std::map<std::string, StagingEntry>& Registry() {
  static std::map<std::string, StagingEntry> registry;
  return registry;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOrDot(const std::string& folder) { return folder.empty() ? "." : folder; }

void NoteName(StagingEntry& entry, const std::string& name) {
  if (std::find(entry.names.begin(), entry.names.end(), name) == entry.names.end()) entry.names.push_back(name);
}

// Puts the items on the disk, all at once; the first failure, in the items' order, is thrown.
void Flush(const std::vector<FlushItem>& items) {
  if (!commitSyncs.load(std::memory_order_relaxed)) return;
  for (const int error : FlushAll(items))
    if (error != 0) ThrowErrno(error);
}

// Why a staging folder can be neither finished nor discarded, told before anything is changed: what it
// holds and what to remove.
[[noreturn]] void ThrowWedged(const std::string& staging, const std::string& what) {
  std::string folder = staging;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  throw FileError(DescribeErrno(EACCES), "the staging folder " + folder + " " + what +
                                             ": no run of this program leaves that; remove " + folder + " to go on");
}

// Reads the journal of a staging folder: false when there is none or it was cut short (the commit had
// not begun). A complete journal is carried out only for the result files of `files`: an entry naming
// any other file (the data file, another base's file), or one whose file is a folder, is refused with
// the staging folder named, before any file is touched.
bool ReadJournal(const std::string& staging, const RunFiles& files, const std::vector<std::string>& extensions,
                 std::vector<JournalEntry>& entries) {
  std::string text;
  int openError = 0;
  const WholeFile read = ReadWholeFile(staging + kJournalName, text, kLargestJournal, openError);
  if (read == WholeFile::CannotOpen && openError == ENOENT) return false;
  if (read == WholeFile::CannotOpen && (openError == EMFILE || openError == ENFILE)) ThrowErrno(openError);
  if (read != WholeFile::Read) ThrowWedged(staging, "holds a commit list that cannot be read");
  std::string fault;
  const JournalState state = ParseJournal(text, entries, fault);
  if (state == JournalState::Incomplete) return false;
  if (state == JournalState::Foreign) ThrowWedged(staging, "holds a commit list with the line \"" + fault + "\"");
  const std::string& target = files.ResultFolder();
  for (const JournalEntry& e : entries) {
    const bool known = std::any_of(extensions.begin(), extensions.end(), [&](const std::string& extension) {
      return !RunFiles::IsDataExtension(extension) && e.name == files.BaseName + extension;
    });
    if (!known) ThrowWedged(staging, "holds a commit list naming " + e.name + ", no result file of " + files.BaseName);
    struct stat st{};
    if (e.rename && ::lstat((staging + e.name).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      ThrowWedged(staging, "holds " + e.name + ", which is not a file");
    if (::lstat((target + e.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      ThrowWedged(staging, "holds a commit list for " + target + e.name + ", which is a folder");
  }
  return true;
}

// Gives a staged file the permission bits (and, where the user may, the owner) of the file it replaces;
// a link or a missing file gives nothing, so the new file keeps the bits it was created with.
void KeepModeOf(const std::string& target, const std::string& staged) {
  struct stat old{};
  if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  struct stat now{};
  if (::lstat(staged.c_str(), &now) != 0) ThrowErrno(errno);
  // chmod follows links: a link in a staging list must never hand its target the report's bits.
  if (!S_ISREG(now.st_mode)) return;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::lchown(staged.c_str(), old.st_uid, old.st_gid) != 0) {
    // Only the owner's bits matter then: a file that cannot be given back to its owner keeps ours.
  }
  if (::chmod(staged.c_str(), old.st_mode & 07777) != 0) ThrowErrno(errno);
}

// Carries out a complete journal: renames what is still staged, erases what the run erased, syncs the
// folder. Safe to repeat after a crash at any point.
void Replay(const std::string& staging, const std::string& target, const std::vector<JournalEntry>& entries) {
  size_t renamed = 0;
  ReplacedFiles replaced;
  for (const JournalEntry& e : entries) {
    const std::string from = staging + e.name;
    const std::string to = target + e.name;
    if (e.rename) {
      struct stat st{};
      if (::lstat(from.c_str(), &st) != 0) {
        if (errno == ENOENT) continue;  // moved before a crash
        ThrowErrno(errno);
      }
      KeepModeOf(to, from);
      replaced.Hold(to);
      if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno);
      Observe(CommitStep::Renamed, ++renamed);
    } else if (::unlink(to.c_str()) != 0 && errno != ENOENT) {
      ThrowErrno(errno);
    }
  }
  Flush({{FolderOrDot(target), true}});
}

// Removes a staging folder and every file in it; a folder inside it is named, not removed.
void RemoveStaging(const std::string& staging) {
  DIR* dir = ::opendir(staging.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) return;
    ThrowErrno(errno);
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    if (::unlink((staging + name).c_str()) == 0 || errno == ENOENT) continue;
    if (errno == EISDIR || errno == EPERM) ThrowWedged(staging, "holds a folder " + name);
    ThrowErrno(errno);
  }
  if (::rmdir(staging.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno);
}

void RemoveStagingQuietly(const std::string& staging) noexcept {
  try {
    RemoveStaging(staging);
  } catch (const FileError&) {
    // Left for the next run, which discards it: its list was never complete.
  }
}

// May the file at a result's final name be replaced? A folder, a pipe, a device or a socket there is
// refused, as is a file the user may not write; a link is replaced, never followed.
void CheckReplaceable(const std::string& target) {
  struct stat st{};
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    ThrowErrno(errno);
  }
  // In a folder with the sticky bit (one anyone may write), only the owner of a file, of the folder, or
  // root may replace it: refused now rather than part-way through the commit.
  std::string folder, name;
  SplitPath(target, folder, name);
  struct stat dir{};
  const uid_t me = ::geteuid();
  if (::stat(FolderOrDot(folder).c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && me != 0 &&
      st.st_uid != me && dir.st_uid != me)
    ThrowErrno(EACCES);
  if (S_ISLNK(st.st_mode)) return;
  if (!S_ISREG(st.st_mode)) ThrowErrno(EACCES);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) ThrowErrno(errno == EROFS ? EROFS : EACCES);
}

}  // namespace

std::string LockFileOf(const RunFiles& files) { return files.ResultFolder() + HiddenName(files.BaseName, ".lock"); }
std::string StagingFolderOf(const RunFiles& files) {
  return files.ResultFolder() + HiddenName(files.BaseName, ".staging") + "/";
}

RunLock::RunLock(const RunFiles& files, std::chrono::milliseconds wait) {
  const std::string path = LockFileOf(files);
  // A pipe planted at the lock's name must not hang the open, nor a link lead the lock elsewhere. The
  // lock gives others no access, for anyone who may open it may hold it: only the group's members (a
  // lab's shared folder) may, as the creation mask allows.
  const int flags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  do {
    fd_ = ::open(path.c_str(), O_RDWR | flags, 0660);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | flags, 0660);
  if (fd_ < 0) {
    error_ = (errno == ENOENT || errno == ENOTDIR || errno == EMFILE || errno == ENFILE) ? errno : EACCES;
    return;
  }
  struct stat st{};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    error_ = EACCES;
    return;
  }
  // A lock an earlier version made open to others is closed to them, when it is this user's.
  if ((st.st_mode & 0007) != 0 && st.st_uid == ::geteuid()) ::fchmod(fd_, st.st_mode & 0770);
  // flock has no time limit of its own: it is tried every 20 ms until the wait is over.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      state_ = State::Held;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error_ = EACCES;
      break;
    }
    if (InterruptSignal() != 0) {
      ::close(fd_);
      fd_ = -1;
      StopIfInterrupted();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      state_ = State::Busy;
      break;
    }
    const timespec pause{0, 20 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  ::close(fd_);
  fd_ = -1;
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

void RecoverStaging(const RunFiles& files, const std::vector<std::string>& resultExtensions) {
  const std::string staging = StagingFolderOf(files);
  struct stat st{};
  if (::lstat(staging.substr(0, staging.size() - 1).c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    ThrowErrno(errno);
  }
  // Only a folder of this user's can be a staging folder this program made for them. Root is no
  // exception: in a folder anyone may write, another user's folder there is a plant, and its list would
  // have root rename that user's files over the results.
  if (!S_ISDIR(st.st_mode)) ThrowWedged(staging, "is not a folder");
  if (st.st_uid != ::geteuid()) ThrowWedged(staging, "belongs to another user");
  std::vector<JournalEntry> entries;
  if (ReadJournal(staging, files, resultExtensions, entries)) Replay(staging, files.ResultFolder(), entries);
  RemoveStaging(staging);
}

RunStaging::RunStaging(const RunFiles& files, int unavailableError, const std::vector<std::string>* resultExtensions)
    : staged_(files), folder_(StagingFolderOf(files)) {
  StagingEntry entry;
  entry.targetFolder = files.ResultFolder();
  entry.unavailableError = unavailableError;
  entry.base = files.BaseName;
  entry.extensions = resultExtensions;
  if (unavailableError == 0 && ::mkdir(folder_.substr(0, folder_.size() - 1).c_str(), 0700) != 0)
    entry.unavailableError = errno == EEXIST ? EACCES : errno;
  {
    const std::lock_guard<std::mutex> lock(registryMutex);
    Registry()[folder_] = entry;
  }
  registered_ = true;
  staged_.StagingDirectory = folder_;
}

RunStaging::~RunStaging() {
  int unavailable = 0;
  std::vector<std::string> names;
  if (registered_) {
    const std::lock_guard<std::mutex> lock(registryMutex);
    unavailable = Registry()[folder_].unavailableError;
    names = std::move(Registry()[folder_].names);
    Registry().erase(folder_);
  }
  if (committed_ || journalWritten_ || unavailable != 0) return;
  // The files the run made are known by name, so they go without a descriptor for the folder: a run
  // that failed for want of descriptors leaves nothing either.
  for (const std::string& name : names) ::unlink((folder_ + name).c_str());
  ::unlink((folder_ + kJournalName).c_str());
  if (::rmdir(folder_.c_str()) == 0 || errno == ENOENT) return;
  RemoveStagingQuietly(folder_);
}

void RunStaging::Commit() {
  std::vector<std::string> names;
  {
    const std::lock_guard<std::mutex> lock(registryMutex);
    const StagingEntry& entry = Registry()[folder_];
    if (entry.unavailableError != 0) {
      // Nothing was created, so there is nothing to commit; a run that erased a file needs the folder.
      if (entry.names.empty()) {
        committed_ = true;
        return;
      }
      ThrowErrno(entry.unavailableError);
    }
    names = entry.names;
  }
  std::vector<JournalEntry> entries;
  entries.reserve(names.size());
  std::vector<FlushItem> stagedFiles;
  for (const std::string& name : names) {
    const std::string staged = folder_ + name;
    struct stat st{};
    if (::lstat(staged.c_str(), &st) == 0) {
      stagedFiles.push_back({staged, false});
      entries.push_back({true, name});
    } else if (errno == ENOENT) {
      entries.push_back({false, name});
    } else {
      ThrowErrno(errno);
    }
  }
  // Every staged file's data before the journal that names it.
  Flush(stagedFiles);
  Observe(CommitStep::FilesSynced, 0);
  const std::string journal = JournalText(entries);
  {
    const std::string path = folder_ + kJournalName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) ThrowErrno(errno);
    try {
      WriteAll(fd, journal.data(), journal.size());
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
    // The journal, the staging folder's names and the staging folder's own name, before the first rename.
    Flush({{path, false}, {folder_, true}, {FolderOrDot(staged_.ResultFolder()), true}});
  }
  journalWritten_ = true;
  Replay(folder_, staged_.ResultFolder(), entries);
  RemoveStaging(folder_);
  committed_ = true;
}

int CreateRunFile(const std::string& path) {
  StopIfInterrupted();
  std::string folder, name;
  SplitPath(path, folder, name);
  bool staged = false;
  std::string target;
  {
    const std::lock_guard<std::mutex> lock(registryMutex);
    const auto found = Registry().find(folder);
    if (found != Registry().end()) {
      if (found->second.unavailableError != 0) ThrowErrno(found->second.unavailableError);
      // A file that a later recovery would refuse to put in place is refused now, where it is made.
      const StagingEntry& entry = found->second;
      if (entry.extensions != nullptr &&
          std::none_of(entry.extensions->begin(), entry.extensions->end(),
                       [&](const std::string& extension) { return name == entry.base + extension; }))
        throw FileError(DescribeErrno(EACCES), name + " is no result file of " + entry.base +
                                                   ": its extension is missing from the list of result files");
      staged = true;
      target = found->second.targetFolder + name;
    }
  }
  int fd;
  if (!staged) {
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowErrno(errno);
    return fd;
  }
  CheckReplaceable(target);
  // A file the run creates a second time starts again empty.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno);
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowErrno(errno);
  try {
    const std::lock_guard<std::mutex> lock(registryMutex);
    const auto found = Registry().find(folder);
    if (found != Registry().end()) NoteName(found->second, name);
  } catch (...) {
    ::close(fd);
    throw;
  }
  return fd;
}

void EraseFile(const std::string& path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  if (::unlink(path.c_str()) != 0) ThrowErrno(errno);
  const std::lock_guard<std::mutex> lock(registryMutex);
  const auto found = Registry().find(folder);
  // Erased in the staging folder, the file is erased from the results when the run commits.
  if (found != Registry().end()) NoteName(found->second, name);
}

void SetCommitObserver(CommitObserver observer) { commitObserver.store(observer); }
void SetCommitSyncs(bool on) { commitSyncs.store(on); }

}  // namespace orvalen
