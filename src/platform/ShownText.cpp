/*
 * Walks a byte string one UTF-8 sequence at a time: SequenceAt judges the bytes at one index, and
 * both the test and the escaping advance by the length it returns.
 */
#include "platform/ShownText.h"

#include <cstdint>

namespace orvalen {
namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0 when the byte there begins none.
size_t SequenceAt(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  size_t extra;
  uint32_t code;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    code = c & 0x1Fu;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    code = c & 0x0Fu;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    code = c & 0x07u;
  } else {
    return 0;
  }
  // The last continuation byte must lie inside the text, so a sequence cut off by the end counts
  // as malformed.
  if (i + extra >= text.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    code = (code << 6) | (d & 0x3Fu);
  }
  // Indexed by the number of continuation bytes: C0 80 decodes to 0, below 0x80, so this overlong
  // form is refused.
  const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string ShownText(const std::string& text) {
  if (IsUtf8(text)) return text;
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceAt(text, i);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A malformed byte is escaped alone and the next one judged afresh: FF 41 becomes \xFF
    // followed by A.
    if (length == 0 || c == '\\') {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0x0F];
      ++i;
    } else {
      shown.append(text, i, length);
      i += length;
    }
  }
  return shown;
}

}  // namespace orvalen
