#pragma once
// The fuzz targets as plain functions: libFuzzer calls them through LLVMFuzzerTestOneInput, and the
// hardening tests replay kept inputs through them in every build. A broken promise throws FuzzFault.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvalen::fuzz {

class FuzzFault : public std::logic_error {
 public:
  explicit FuzzFault(const std::string& what) : std::logic_error(what) {}
};

// The text with every byte outside printable ASCII written as \xNN, for messages.
inline std::string Printable(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Throws FuzzFault with the text when the condition does not hold.
inline void Require(bool condition, const std::string& what) {
  if (!condition) throw FuzzFault(what);
}

// Set-up and Methods 1 to 4 on the bytes as a data file, in a temporary folder, on a grid of 13 candidates.
void FuzzRun(const uint8_t* data, size_t size);
// FormatReal on a 10-byte record pattern (bytes 0 to 9) with the decimals of byte 10.
void FuzzFormat(const uint8_t* data, size_t size);
// The settings parsers, the unit-partitions reader and ReadUpperExtreme on the text.
void FuzzSettings(const uint8_t* data, size_t size);

}  // namespace orvalen::fuzz
