#pragma once
// The hidden files the program keeps beside a file (a result set's lock and staging folder, an output's
// temporary file) are named after it: "." + the name + a suffix. For a name close to the file system's
// limit that would not fit, so the name is cut and a hash of the whole name keeps it apart from every
// other name cut alike.
#include <string>

namespace orvalen {

// The longest file name (in bytes) that the file systems the program writes to allow.
constexpr size_t kLongestFileName = 255;

// ".<name><suffix>" when it fits in kLongestFileName bytes, else ".<the name cut>~<16 hex digits><suffix>".
std::string HiddenName(const std::string& name, const std::string& suffix);

}  // namespace orvalen
