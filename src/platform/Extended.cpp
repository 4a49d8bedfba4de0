#include "platform/Extended.h"

#include <cmath>
#include <cstring>

namespace orvalen {

void EncodeExtended(Extended x, unsigned char out[kExtendedRecordSize]) {
  unsigned char raw[sizeof(Extended)] = {};
  std::memcpy(raw, &x, sizeof(Extended));
  std::memcpy(out, raw, kExtendedRecordSize);
}

Extended DecodeExtended(const unsigned char in[kExtendedRecordSize]) {
  unsigned char raw[sizeof(Extended)] = {};
  std::memcpy(raw, in, kExtendedRecordSize);
  Extended x;
  std::memcpy(&x, raw, sizeof(Extended));
  return x;
}

uint64_t TruncToUnsigned64(Extended x) {
  if (!std::isfinite(x)) return 0;
  Extended t = truncl(x);
  // Most values fit a signed 64-bit integer: convert directly, the wrap to the low bits included.
  if (t > -9223372036854775808.0L && t < 9223372036854775808.0L)
    return static_cast<uint64_t>(static_cast<int64_t>(t));
  const bool negative = t < 0.0L;
  if (negative) t = -t;
  // Keep the low 64 bits of |t| (two's complement for negatives), as a wrapped integer conversion does.
  const Extended two64 = 18446744073709551616.0L;
  t = fmodl(t, two64);
  uint64_t magnitude = static_cast<uint64_t>(t);
  return negative ? (~magnitude + 1) : magnitude;
}

}  // namespace orvalen
