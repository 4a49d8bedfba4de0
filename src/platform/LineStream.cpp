#include "platform/LineStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileError.h"
#include "platform/OutputFile.h"

namespace orvalen {

LineStream::LineStream(const std::string& path) {
  struct stat st {};
  const bool device = ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
  // The empty file takes the earlier one's place as any output does (its links and mode kept), so that a
  // reader that had it open goes on reading the old file, not a cut one.
  if (!device) WriteOutputFile(path, "");
  do {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) ThrowErrno(errno);
  regular_ = !device;
}

LineStream::~LineStream() {
  if (fd_ >= 0) ::close(fd_);
}

void LineStream::Append(const std::string& lines) {
  if (fd_ < 0) ThrowErrno(EBADF);
  try {
    WriteAll(fd_, lines.data(), lines.size());
  } catch (const FileError&) {
    if (regular_ && ::ftruncate(fd_, static_cast<off_t>(length_)) != 0) {
      // The cut line stays; the failure said is still the write's.
    }
    throw;
  }
  length_ += static_cast<long long>(lines.size());
}

void LineStream::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  int error = 0;
  if (regular_ && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (::close(fd) != 0 && errno != EINTR && error == 0) error = errno;
  if (error != 0) ThrowErrno(error);
}

}  // namespace orvalen
