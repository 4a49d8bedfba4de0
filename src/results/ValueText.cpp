/*
 * Turns the numbers of a run into text, one function for each style of output. The plain
 * extended-precision styles pass straight to ExtendedToText and differ in what they make of a NaN
 * or an infinity. The styles for sentences and fits take doubles, and SentenceNumber hands what is
 * not finite to FitNumber.
 */
#include "results/ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/NumberText.h"

namespace orvalen {

std::string JsonNumberText(Extended x) { return std::isfinite(x) ? ExtendedToText(x, 21) : "null"; }

std::string CsvNumber(Extended x) { return std::isfinite(x) ? ExtendedToText(x, 21) : ""; }

std::string RecordNumber(Extended x) { return ExtendedToText(x, 21); }

std::string WindowNumberOfN(Extended n, int digits) { return ExtendedToText(n, digits); }

std::string WindowNumberOfK(Extended K, int digits) {
  // What the screen can show: beyond the range of a double, the general form.
  if (!std::isfinite(static_cast<double>(K))) return ExtendedToText(K, digits);
  char buffer[64];
  // In scientific form the precision counts digits after the point, so digits - 1 leaves `digits`
  // significant ones.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, K, std::chars_format::scientific, digits - 1);
  const std::string text(buffer, result.ptr);  // d.ddde[+-]xx
  const size_t e = text.find('e');
  // Passing the exponent through atoi drops its plus sign and leading zero: 1.994e+05 becomes
  // 1.994E5.
  return text.substr(0, e) + "E" + std::to_string(std::atoi(text.c_str() + e + 1));
}

std::string WindowNumberOfData(Extended x) { return WindowNumberOfK(x, 6); }

std::string FitNumber(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "infinity" : "-infinity";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6).ptr;
  std::string text(buffer, end);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

std::string SentenceNumber(double x) {
  if (!std::isfinite(x)) return FitNumber(x);
  char buffer[32];
  const double size = std::abs(x);
  std::to_chars_result r;
  // Zero fails the lower limit and takes the scientific branch, so log10 below never receives it.
  if (size >= 1e-3 && size < 1e4) {
    // Two significant digits of the value as it rounds (9.96 is "10", not "10.0").
    const double rounded = std::stod(std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, x,
                                                                        std::chars_format::scientific, 1).ptr));
    // Decimals that leave two significant digits: 0.0031 has a floor of -3 and gets 4; 1234,
    // already rounded to 1200, gets 0.
    const int decimals = std::max(0, 1 - static_cast<int>(std::floor(std::log10(std::abs(rounded)))));
    r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
    // Zeros after the last significant digit say nothing in a sentence: "0.001", "3".
    if (decimals > 0) {
      while (r.ptr[-1] == '0') --r.ptr;
      // The point ends the loop above, so zeros before it survive.
      if (r.ptr[-1] == '.') --r.ptr;
    }
  } else {
    r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 1);
  }
  std::string text(buffer, r.ptr);
  for (char& ch : text)
    if (ch == 'e') ch = 'E';
  return text;
}

}  // namespace orvalen
