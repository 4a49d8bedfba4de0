#include "platform/FileError.h"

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
      return "Disk full";
    default:
      return "I/O error " + std::to_string(errorNumber);
  }
}

void ThrowErrno(int errorNumber) { throw FileError(DescribeErrno(errorNumber)); }
void ThrowReadBeyondEnd() { throw FileError("Read beyond end of file"); }
void ThrowInvalidNumericInput(const std::string& detail) { throw FileError("Invalid numeric input", detail); }

}  // namespace orvalen
