#include "platform/LeftoverFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <mutex>
#include <set>

#include "platform/HiddenName.h"

namespace orvalen {
namespace {

constexpr size_t kRandomLength = 6;  // the XXXXXX mkstemp fills in

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Is `name` the temporary file of an output? "." + the output's name + "." + 6 letters or digits + the
// output's extension again (never empty), or the same after a name cut to fit (which ends in "~" and 16
// hex digits). A user's ".notes.backup" or ".a.tar.backup.gz" is not.
bool IsTemporaryName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (name.size() < 2 || name[0] != '.' || dot == std::string::npos || dot == 0) return false;
  const std::string extension = name.substr(dot);
  if (extension.size() < 2 || dot < kRandomLength + 2) return false;
  const size_t random = dot - kRandomLength;
  if (name[random - 1] != '.') return false;
  for (size_t i = random; i < dot; ++i)
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
  const std::string output = name.substr(1, random - 2);
  if (output.empty()) return false;
  if (EndsWith(output, extension)) return true;
  // A cut name: "~" and the hash of the whole name.
  if (output.size() < 17 || output[output.size() - 17] != '~') return false;
  for (size_t i = output.size() - 16; i < output.size(); ++i)
    if (std::isxdigit(static_cast<unsigned char>(output[i])) == 0) return false;
  return true;
}

void RemoveIfLeftover(const std::string& path) {
  struct stat named{};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid() ||
      named.st_nlink != 1)
    return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened{};
  // The lock is a writer's: held, the file is being written.
  if (::fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    ::unlink(path.c_str());
  ::close(fd);
}

}  // namespace

std::string TemporaryPattern(const std::string& name, const std::string& extension) {
  return HiddenName(name, "." + std::string(kRandomLength, 'X') + extension);
}

void RemoveLeftoverTemporaries(const std::string& folder) noexcept {
  static std::mutex mutex;
  static std::set<std::string> done;
  try {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!done.insert(folder).second) return;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    std::set<std::string> found;
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] == '.' && IsTemporaryName(entry->d_name)) found.insert(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : found) RemoveIfLeftover(folder + name);
  } catch (...) {
    // Out of memory: the leftovers wait for another run.
  }
}

}  // namespace orvalen
