#pragma once
// Reading numbers from text the same way whatever the process locale is, and writing extended values as
// exact decimal text.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Extended.h"

namespace orvalen {

// A whole number: optional blanks, an optional sign and decimal digits, nothing else. The value saturates
// at the ends of the 64-bit range, so a long run of digits is still a (very large) whole number.
bool ParseWholeNumber(std::string_view text, int64_t& value);

enum class RealParse { Number, NotANumber, OutOfRange };

// A real number: optional blanks, an optional sign, digits with an optional point and fraction (at least
// one digit in all) and an optional exponent ("E" or "e", an optional sign, digits). It is converted to
// the nearest extended value; a magnitude beyond the extended range is OutOfRange.
RealParse ParseRealNumber(std::string_view text, Extended& value);

// The extended value as decimal text in the C form with the given significant digits (1 to 21), in the
// shortest of fixed or scientific notation ("%Lg" style). 21 digits read back as the same 80-bit value.
std::string ExtendedToText(Extended x, int significantDigits);

// The shortest text of x (fewest significant digits) for which accepts(text) holds; 21 digits at most.
template <class Accepts>
std::string ShortestText(Extended x, Accepts accepts) {
  for (int digits = 1; digits < 21; ++digits) {
    std::string text = ExtendedToText(x, digits);
    if (accepts(text)) return text;
  }
  return ExtendedToText(x, 21);
}

// Reads the numbers of a text file one by one: blanks, tabs and line ends before a number are skipped,
// and a number runs to the next blank, tab, CR, LF or the end of the text.
class NumberTextReader {
 public:
  explicit NumberTextReader(std::string text) : text_(std::move(text)) {}
  // The next number's text; false at the end of the text.
  bool NextToken(std::string& token);
  // Skips the rest of the current line, its line end included.
  void SkipLine();
  // The line (counted from 1) of the last token read.
  int TokenLine() const { return tokenLine_; }
  // The column (the byte of its line, counted from 1) of the last token read.
  int TokenColumn() const { return tokenColumn_; }
  // The line and column where reading stands now: the end of the text once NextToken found no number.
  int Line() const { return line_; }
  int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }
  // The text not read yet, from where reading stands.
  std::string_view Rest() const { return std::string_view(text_).substr(pos_); }

 private:
  std::string text_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t lineStart_ = 0;
  int tokenLine_ = 0;
  int tokenColumn_ = 0;
};

}  // namespace orvalen
