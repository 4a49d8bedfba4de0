#pragma once
// The 6-byte real: 8-bit exponent and 40-bit significand. The four Student t settings are held in this
// form and every value passes through it just before it is printed.
#include "platform/Extended.h"

namespace orvalen {

struct Real48Rounding {
  Extended value;   // the rounded value, exact in extended (0 for magnitudes below the smallest one)
  bool outOfRange;  // NaN, infinity, or a magnitude that rounds beyond the largest 6-byte real
};

// Rounds to a 40-bit significand, half up (away from zero) on the first dropped bit. The range is judged
// after rounding: a value that rounds up to the smallest magnitude (2^-128) is kept, one that rounds to
// 2^127 or more is out of range.
Real48Rounding RoundToReal48(Extended x);

// A value held in 6-byte precision; widening to extended is exact.
class Real48 {
 public:
  constexpr Real48() = default;
  // Rounds x to 6-byte precision; an out-of-range x must be refused by the caller first.
  static Real48 FromExtended(Extended x) { return Real48(RoundToReal48(x).value); }
  constexpr Extended ToExtended() const { return value_; }

 private:
  constexpr explicit Real48(Extended v) : value_(v) {}
  Extended value_ = 0.0L;
};

}  // namespace orvalen
