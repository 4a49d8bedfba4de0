/*
 * Opens the file first and judges the open descriptor, so that the type and size checked belong to
 * the very file then read; the limit is checked again as the bytes arrive.
 */
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/FileError.h"

namespace orvalen {

WholeFile ReadWholeFile(const std::string& path, std::string& bytes, size_t limit, int& openError) {
  int fd;
  do {
    // Without O_NONBLOCK, opening a pipe that has no writer would block here, before the type
    // check could refuse it.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    openError = errno;
    return WholeFile::CannotOpen;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return WholeFile::NotRegular;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return WholeFile::TooLarge;
  }
  bytes.clear();
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may change errno, so the error of the read is saved first.
      const int error = errno;
      ::close(fd);
      ThrowErrno(error);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > limit) {  // the file grew while it was read
      ::close(fd);
      return WholeFile::TooLarge;
    }
  }
  ::close(fd);
  return WholeFile::Read;
}

}  // namespace orvalen
