#pragma once
// The one error that abandons a run: a failed file operation or a text that is not a number, carrying the
// description the user is shown.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace orvalen {

class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& description, std::string detail = "")
      : std::runtime_error(description), detail_(std::move(detail)) {}
  // Shown apart from the description: where in a data file the fault lies, for one.
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

// The description of a system error number: "File not found", "Path not found", "File access denied",
// "Disk full" (a file-size limit too), "Too many open files", or "I/O error N" for anything else.
std::string DescribeErrno(int errorNumber);

// A run stopped by an interrupt (Ctrl-C or a request to terminate): it abandons the run like an error, but
// the user asked for it, so no message is shown for it.
class RunInterrupted : public FileError {
 public:
  explicit RunInterrupted(int signalNumber) : FileError("Interrupted"), signal(signalNumber) {}
  int signal;
};

[[noreturn]] void ThrowErrno(int errorNumber);
[[noreturn]] void ThrowReadBeyondEnd();
[[noreturn]] void ThrowInvalidNumericInput(const std::string& detail = "");

// Writes all `size` bytes to an open descriptor, going on after an interrupted write; a failure throws
// FileError.
void WriteAll(int fd, const void* data, size_t size);

}  // namespace orvalen
