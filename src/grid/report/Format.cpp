#include "grid/report/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/NumberText.h"
#include "platform/Real48.h"

namespace orvalen {
namespace {

// The 18 significant digits of |x| (x finite, non-zero), rounded to nearest with ties to even, and the
// decimal exponent of the first digit.
struct Digits18 {
  std::string digits;  // exactly 18 characters
  int exponent;
};

Digits18 EighteenDigits(Extended x) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific, 17);
  const std::string text(buffer, result.ptr);  // d.ddddddddddddddddde[+-]xx
  Digits18 out;
  out.digits = text.substr(0, 1) + text.substr(2, 17);
  out.exponent = std::atoi(text.c_str() + text.find('e') + 1);
  return out;
}

// Keeps the first `keep` digits of a digit string, rounding half up on the first digit dropped; returns
// true when the carry ran out of the first digit (the kept digits are then "1" followed by zeros).
bool RoundHalfUp(std::string& digits, int keep) {
  const bool up = keep < static_cast<int>(digits.size()) && digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep), '0');
  if (!up) return false;
  for (int i = keep - 1; i >= 0; --i) {
    if (digits[static_cast<size_t>(i)] == '9') {
      digits[static_cast<size_t>(i)] = '0';
    } else {
      ++digits[static_cast<size_t>(i)];
      return false;
    }
  }
  digits.insert(digits.begin(), '1');
  digits.pop_back();
  return true;
}

// Fixed-point text with the given decimals, from the 18-digit form.
std::string FixedText(Extended v, int decimals) {
  std::string integerPart = "0";
  std::string fraction(static_cast<size_t>(decimals), '0');
  if (v != 0.0L) {
    Digits18 d = EighteenDigits(v);
    // Digit k of d.digits has the place value 10^(exponent - k); keep those down to 10^-decimals.
    const int keep = d.exponent + 1 + decimals;
    std::string all;  // the kept digits, first one of place value 10^(exponent)
    int topExponent = d.exponent;
    if (keep < 0) {
      all = "";
    } else if (keep == 0) {
      // Only the rounding of the first digit can reach the last decimal place.
      all = d.digits[0] >= '5' ? "1" : "";
      topExponent = -decimals;
    } else {
      std::string digits = d.digits;
      if (keep > static_cast<int>(digits.size())) digits.resize(static_cast<size_t>(keep), '0');
      if (RoundHalfUp(digits, keep)) {
        digits.push_back('0');
        ++topExponent;
      }
      all = digits;
    }
    if (!all.empty()) {
      // Place the digits: positions with place value >= 10^0 form the integer part.
      const int integerDigits = topExponent + 1;
      if (integerDigits > 0) {
        integerPart = all.substr(0, static_cast<size_t>(integerDigits));
        fraction = all.substr(static_cast<size_t>(integerDigits));
      } else {
        fraction = std::string(static_cast<size_t>(-integerDigits), '0') + all;
      }
      fraction.resize(static_cast<size_t>(decimals), '0');
    }
  }
  std::string text = std::signbit(v) ? "-" : "";
  text += integerPart;
  if (decimals > 0) text += "." + fraction;
  return text;
}

// Scientific notation with 4 significant digits and a trimmed exponent.
std::string ScientificText(Extended v) {
  Digits18 d = EighteenDigits(v);
  std::string digits = d.digits;
  int exponent = d.exponent;
  if (RoundHalfUp(digits, 4)) ++exponent;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%c%c.%.3sE%c%04d", std::signbit(v) ? '-' : ' ', digits[0],
                digits.c_str() + 1, exponent < 0 ? '-' : '+', std::abs(exponent));
  std::string text = buffer;
  TrimExponent(text);
  return text;
}

std::string WholeText(Extended v) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
}

}  // namespace

void TrimExponent(std::string& text) {
  const size_t e = text.find('E');
  if (e == std::string::npos) return;
  const size_t at = e + 2;
  while (at < text.size() && text[at] == '0') text.erase(at, 1);
}

std::string FormatReal(Extended value, uint8_t decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const Real48Rounding rounded = RoundToReal48(value);
  if (rounded.outOfRange) return ScientificText(value);
  const Extended v = rounded.value;
  if (v == truncl(v)) {
    if (std::fabs(v) >= 1e36L) return ScientificText(value);
    return WholeText(v == 0.0L ? 0.0L : v);
  }
  const int shown = decimals > 18 ? 18 : decimals;
  const std::string t = FixedText(v, shown);
  Extended readBack = 0.0L;
  ParseRealNumber(t, readBack);
  const Extended w = RoundToReal48(readBack).value;
  if (std::fabs(w) < 0.001L) return ScientificText(v);
  return t;
}

std::string RightAligned(const std::string& text, unsigned width) {
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

void WriteNumberField(TextWriter& report, Extended value, uint8_t width, uint8_t decimals, bool tabAfter,
                      bool endLine) {
  report.Write(RightAligned(FormatReal(value, decimals), width));
  if (endLine) {
    report.Line();
  } else if (tabAfter) {
    report.Write("\t");
  }
}

void WriteConfidenceInterval(TextWriter& report, const std::string& name, Extended lower, Extended upper,
                             uint8_t decimals) {
  report.Line();
  report.Write(" Confidence interval for " + name.substr(0, 2) + " : [ ");
  WriteNumberField(report, lower, 3, decimals, false, false);
  report.Write(" , ");
  WriteNumberField(report, upper, 3, decimals, false, false);
  report.Line(" ] ");
}

}  // namespace orvalen
