#pragma once
// A file read whole into memory, refusing what would never end.
#include <cstddef>
#include <string>

namespace orvalen {

// How reading a whole file ended.
enum class WholeFile { Read, CannotOpen, NotRegular, TooLarge };

// Reads a whole regular file of at most `limit` bytes into `bytes`. A file that cannot be opened (its error
// number in openError), that is not a regular file (a device or a pipe would never end or never answer) or
// that is larger than the limit is reported, not read; a read error after opening throws FileError.
WholeFile ReadWholeFile(const std::string& path, std::string& bytes, size_t limit, int& openError);

}  // namespace orvalen
