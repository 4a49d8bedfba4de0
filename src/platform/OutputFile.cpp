#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/FileError.h"
#include "platform/LeftoverFiles.h"
#include "platform/WholeFile.h"

namespace orvalen {
namespace {

// The permission bits a new file gets from the process's creation mask, as a plain create would give. The
// mask is read from the process's status, which leaves it untouched for other threads.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    std::string status;
    int ignored = 0;
    mode_t mask = 022;
    if (ReadWholeFile("/proc/self/status", status, 1 << 20, ignored) == WholeFile::Read) {
      const size_t at = status.find("\nUmask:");
      if (at != std::string::npos) mask = static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
    }
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}


std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension of a file name with its dot ("" without one), kept on the temporary file so that a
// writer choosing the format by the name still sees the target's.
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

// What identifies a file: its device and inode where it exists, else its absolute path with the links of
// its folders resolved.
std::string FileKey(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0)
    return "i:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ignored);
  if (resolved.empty()) resolved = absolute.lexically_normal();
  return "p:" + resolved.string();
}

// May the link at `link` be followed? In a folder that anyone may write (one with the sticky bit), only
// a link of this user's or of the folder's owner: the rule the system applies to opening a file through
// such a link, which resolving the link by name would bypass. Another user's link there is a plant.
bool MayFollowLink(const std::string& link, const struct stat& linkStat) {
  const std::string folder = FolderOf(link);
  struct stat dir{};
  if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return true;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == dir.st_uid;
}

}  // namespace

OutputFileWriter::OutputFileWriter(std::string path) : target_(std::move(path)) {
  struct stat st{};
  if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (!MayFollowLink(target_, st)) ThrowErrno(EACCES);
    // The file a link leads to is replaced; a link that leads nowhere is itself replaced.
    char resolved[PATH_MAX];
    if (::realpath(target_.c_str(), resolved) != nullptr) target_ = resolved;
  }
  mode_t mode = NewFileMode();
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
      do {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      } while (fd_ < 0 && errno == EINTR);
      if (fd_ < 0) ThrowErrno(errno);
      direct_ = true;
      working_ = target_;
      return;
    } else {
      if (!S_ISREG(st.st_mode)) ThrowErrno(EACCES);
      if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) ThrowErrno(EACCES);
      mode = st.st_mode & 07777;
    }
  }
  const std::string name = NameOf(target_);
  const std::string extension = ExtensionOf(name);
  RemoveLeftoverTemporaries(FolderOf(target_));
  std::string pattern = FolderOf(target_) + TemporaryPattern(name, extension);
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkostemps(buffer.data(), static_cast<int>(extension.size()), O_CLOEXEC);
  if (fd_ < 0) ThrowErrno(errno);
  working_ = buffer.data();
  // Locked while it is written: a run that finds it held knows that it is no leftover.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  if (::fchmod(fd_, mode) != 0) {
    const int error = errno;
    Discard();
    ThrowErrno(error);
  }
}

OutputFileWriter::~OutputFileWriter() {
  if (!finished_) Discard();
}

void OutputFileWriter::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!direct_ && !working_.empty()) ::unlink(working_.c_str());
  working_.clear();
}

void OutputFileWriter::Write(const std::string& bytes) {
  if (fd_ < 0) ThrowErrno(EBADF);
  try {
    WriteAll(fd_, bytes.data(), bytes.size());
  } catch (...) {
    Discard();
    throw;
  }
}

void OutputFileWriter::Finish() {
  if (fd_ < 0) ThrowErrno(EBADF);
  const int fd = fd_;
  fd_ = -1;
  if (direct_) {
    finished_ = true;
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
    return;
  }
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  // Renamed while still open, so still locked: no other run takes it for a leftover meanwhile.
  if (error == 0 && ::rename(working_.c_str(), target_.c_str()) != 0) error = errno;
  if (::close(fd) != 0 && errno != EINTR && error == 0) error = errno;
  if (error != 0) {
    Discard();
    ThrowErrno(error);
  }
  finished_ = true;
}

void WriteOutputFile(const std::string& path, const std::string& bytes) {
  OutputFileWriter writer(path);
  writer.Write(bytes);
  writer.Finish();
}

std::string FindOutputClash(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& runFiles) {
  // Without outputs nothing can clash: a batch's many run files are not looked up.
  if (outputs.empty()) return "";
  std::vector<std::string> runKeys;
  runKeys.reserve(runFiles.size());
  for (const NamedPath& file : runFiles) runKeys.push_back(FileKey(file.second));
  std::vector<std::string> outputKeys;
  for (const NamedPath& output : outputs) {
    const std::string key = FileKey(output.second);
    for (size_t j = 0; j < runFiles.size(); ++j)
      if (runKeys[j] == key)
        return output.first + " " + output.second + " is " + runFiles[j].first + " " + runFiles[j].second;
    for (size_t k = 0; k < outputKeys.size(); ++k)
      if (outputKeys[k] == key)
        return outputs[k].first + " " + outputs[k].second + " and " + output.first + " " + output.second +
               " are the same file";
    outputKeys.push_back(key);
  }
  return "";
}

}  // namespace orvalen
