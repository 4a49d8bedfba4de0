// Any 10-byte record pattern and any decimals: FormatReal must give a short text that reads back as the
// value rounded to the 6-byte real, to the precision its notation promises.
#include <cmath>
#include <string>

#include "FuzzTargets.h"
#include "platform/NumberText.h"
#include "platform/Real48.h"
#include "grid/report/Format.h"

namespace orvalen::fuzz {
namespace {

constexpr size_t kLongestText = 40;

Extended ReadBack(const std::string& text, const std::string& context) {
  Extended value = 0.0L;
  const RealParse parse = ParseRealNumber(text, value);
  Require(parse != RealParse::NotANumber, context + ": the text is not a number");
  if (parse == RealParse::OutOfRange) return text[0] == '-' ? -INFINITY : INFINITY;
  return value;
}

// The place value of the last decimal shown: more than 18 decimals act as 18.
Extended Unit(uint8_t decimals) {
  return std::pow(10.0L, -static_cast<Extended>(decimals > 18 ? 18 : decimals));
}

}  // namespace

void FuzzFormat(const uint8_t* data, size_t size) {
  if (size < 11) return;
  const Extended x = DecodeExtended(data);
  const uint8_t decimals = data[10];
  const std::string text = FormatReal(x, decimals);
  const std::string context =
      "FormatReal(" + ExtendedToText(x, 21) + ", " + std::to_string(decimals) + ") = '" + text + "'";
  Require(!text.empty() && text.size() <= kLongestText, context + ": empty or longer than 40 characters");
  if (std::isnan(x)) {
    Require(text == "NAN", context);
    return;
  }
  if (std::isinf(x)) {
    Require(text == (x < 0 ? "-INF" : "INF"), context);
    return;
  }
  const bool scientific = text.find('E') != std::string::npos;
  const Extended back = ReadBack(text, context);
  const Real48Rounding rounded = RoundToReal48(x);
  const Extended v = rounded.value;

  if (scientific) {
    // 4 significant digits: the error is at most half a unit of the fourth digit, from a form that is already
    // rounded to 18 digits.
    Require(text[0] == ' ' || text[0] == '-', context + ": no blank or sign before a scientific number");
    const Extended target = rounded.outOfRange ? x : v;
    if (std::isinf(back)) {
      Require(std::fabs(target) > 1e4931L, context + ": reads back beyond the range");
    } else {
      Require(std::fabs(back - target) <= 5.0001e-4L * std::fabs(target), context + ": not 4 correct digits");
    }
    // Scientific notation is kept for values beyond the 6-byte range, whole values from 1E36 on, and values
    // whose fixed text would read back below 0.001.
    if (!rounded.outOfRange) {
      if (v == std::trunc(v)) {
        Require(std::fabs(v) >= 1e36L, context + ": a whole value in scientific notation");
      } else {
        Require(std::fabs(v) <= 0.001L * (1.0L + 1e-9L) + 0.5L * Unit(decimals) * (1.0L + 1e-12L),
                context + ": scientific notation for a value whose fixed text is not below 0.001");
      }
    }
    return;
  }
  Require(!rounded.outOfRange, context + ": a value beyond the 6-byte range in fixed notation");
  if (v == std::trunc(v)) {
    Require(text.find('.') == std::string::npos && back == v, context + ": a whole value not shown whole");
    return;
  }
  const unsigned shown = decimals > 18 ? 18 : decimals;
  const Extended unit = Unit(decimals);
  const size_t point = text.find('.');
  Require(shown == 0 ? point == std::string::npos
                     : point != std::string::npos && text.size() - point - 1 == shown,
          context + ": not the number of decimals asked for");
  Require(std::fabs(back - v) <= 0.5L * unit * (1.0L + 1e-12L) + 1e-17L * std::fabs(v),
          context + ": not rounded to the decimals");
  Require(std::fabs(RoundToReal48(back).value) >= 0.001L, context + ": fixed notation below 0.001");
}

}  // namespace orvalen::fuzz
