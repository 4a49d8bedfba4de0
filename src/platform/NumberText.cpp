/*
 * Converts numbers to and from text independently of the process locale, and splits text into
 * tokens with their positions. Both parsers must consume the whole string and set the value only
 * on success, so trailing blanks are refused. The reader's two moving methods share one cursor and
 * line count.
 */
#include "platform/NumberText.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvalen {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

bool ParseWholeNumber(std::string_view text, int64_t& value) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  int64_t v = 0;
  const int64_t limit = std::numeric_limits<int64_t>::max();
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    const int digit = text[i] - '0';
    // Testing before multiplying avoids overflow: at v = 922337203685477580 a 7 still fits and
    // gives exactly the limit, an 8 saturates to it, and further digits leave it there.
    v = (v > (limit - digit) / 10) ? limit : v * 10 + digit;
  }
  // The lowest result is -9223372036854775807, so negating cannot overflow.
  value = negative ? -v : v;
  return true;
}

RealParse ParseRealNumber(std::string_view text, Extended& value) {
  size_t i = SkipBlanks(text);
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // The syntax is checked by hand because strtold also accepts inf, nan and hexadecimal forms.
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return RealParse::NotANumber;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return RealParse::NotANumber;
  }
  if (i != text.size()) return RealParse::NotANumber;
  const std::string number(text.substr(start));
  errno = 0;
  char* end = nullptr;
  const Extended x = strtold_l(number.c_str(), &end, CLocale());
  if (end != number.c_str() + number.size()) return RealParse::NotANumber;
  // A magnitude too small is still a number, read as zero or a subnormal.
  if (std::isinf(x)) return RealParse::OutOfRange;
  value = x;
  return RealParse::Number;
}

std::string ExtendedToText(Extended x, int significantDigits) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general,
                                    significantDigits);
  return std::string(buffer, result.ptr);
}

bool NumberTextReader::NextToken(std::string& token) {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++pos_;
    } else if (c == '\n') {
      ++pos_;
      ++line_;
      lineStart_ = pos_;
    } else {
      break;
    }
  }
  if (pos_ >= text_.size()) return false;
  const size_t start = pos_;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
    ++pos_;
  }
  token.assign(text_, start, pos_ - start);
  tokenLine_ = line_;
  // In "1 2\n 30" the token 30 starts at byte 5 and its line at byte 4, giving column 2.
  tokenColumn_ = static_cast<int>(start - lineStart_) + 1;
  return true;
}

// NextToken stops on the delimiter without consuming it, so skipping after a line's last token
// takes only that line's end, not the next line.
void NumberTextReader::SkipLine() {
  while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  if (pos_ < text_.size()) {
    ++pos_;
    ++line_;
    lineStart_ = pos_;
  }
}

}  // namespace orvalen
