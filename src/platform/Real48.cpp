#include "platform/Real48.h"

#include <cmath>
#include <cstdint>

namespace orvalen {

Real48Rounding RoundToReal48(Extended x) {
  if (std::isnan(x) || std::isinf(x)) return {x, true};
  if (x == 0.0L) return {0.0L, false};
  const bool negative = std::signbit(x);
  int e = 0;
  const Extended m = frexpl(negative ? -x : x, &e);  // |x| = m * 2^e, 0.5 <= m < 1
  // The 64-bit significand, exact.
  uint64_t sig = static_cast<uint64_t>(ldexpl(m, 64));
  // Half up on the first of the 24 dropped bits; a carry out of the top bit raises the exponent.
  const uint64_t half = uint64_t{1} << 23;
  const uint64_t kept = (sig >> 24) + ((sig & half) ? 1 : 0);  // at most 2^40
  Extended magnitude = ldexpl(static_cast<Extended>(kept), e - 40);
  const Extended smallest = ldexpl(1.0L, -128);
  const Extended beyond = ldexpl(1.0L, 127);
  if (magnitude < smallest) return {0.0L, false};
  if (magnitude >= beyond) return {negative ? -magnitude : magnitude, true};
  return {negative ? -magnitude : magnitude, false};
}

}  // namespace orvalen
