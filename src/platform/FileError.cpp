/*
 * Turns system error numbers into the short descriptions users are shown and throws them as
 * FileError. WriteAll repeats write until all bytes are out, and its failures take the same path
 * through ThrowErrno and DescribeErrno.
 */
#include "platform/FileError.h"

#include <unistd.h>

#include <cerrno>

namespace orvalen {

std::string DescribeErrno(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // beyond the file-size limit (ulimit -f): the same for the user as a full disk
      return "Disk full";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    default:
      return "I/O error " + std::to_string(errorNumber);
  }
}

void ThrowErrno(int errorNumber) { throw FileError(DescribeErrno(errorNumber)); }
void ThrowReadBeyondEnd() { throw FileError("Read beyond end of file"); }
void ThrowInvalidNumericInput(const std::string& detail) { throw FileError("Invalid numeric input", detail); }

void WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      // A signal came before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    // One write may take only part: if it takes 4 of 10 bytes, the next starts at the fifth with 6
    // left.
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace orvalen
