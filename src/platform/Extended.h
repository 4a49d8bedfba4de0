#pragma once
// The 80-bit extended real every computation of Orvalen uses, and its 10-byte record form.
#include <cstdint>
#include <limits>

namespace orvalen {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Orvalen needs the x87 80-bit extended real (64-bit significand)");

constexpr int kExtendedRecordSize = 10;

// Stores x as its 10-byte little-endian x87 layout (significand, then sign and exponent).
void EncodeExtended(Extended x, unsigned char out[kExtendedRecordSize]);
// Reads a value stored by EncodeExtended.
Extended DecodeExtended(const unsigned char in[kExtendedRecordSize]);

// Truncation toward zero of a real, kept in the given unsigned width (the low bits of the integer part).
// Values whose integer part does not fit in 64 bits give 0 in the low bits they lack.
uint64_t TruncToUnsigned64(Extended x);
inline uint8_t TruncToByte(Extended x) { return static_cast<uint8_t>(TruncToUnsigned64(x)); }
inline uint16_t TruncToWord(Extended x) { return static_cast<uint16_t>(TruncToUnsigned64(x)); }

}  // namespace orvalen
