/*
 * Turns raw text, colours and file paths into strings that can stand directly in a page's markup.
 * The functions share no state; link building also depends on the current directory, against which
 * relative paths are resolved.
 */
#include "outputs/HtmlText.h"

#include <cstdio>
#include <filesystem>

#include "outputs/JsonText.h"

namespace orvalen {

std::string HtmlEscaped(const std::string& text) {
  const std::string utf8 = ShownText(text);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // A control character other than a tab or a line end is not allowed in a page.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
          out += "&#xFFFD;";
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string HtmlColour(uint32_t rgb) {
  char buffer[8];
  // The mask leaves at most six hex digits, so "#", the digits and the closing null just fill the
  // eight bytes: 0xFF gives "#0000FF".
  std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
  return buffer;
}

std::string RelativeLink(const std::string& pageFolder, const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path from = fs::absolute(pageFolder.empty() ? fs::path(".") : fs::path(pageFolder)).lexically_normal();
  const fs::path to = fs::absolute(fs::path(target)).lexically_normal();
  fs::path relative = to.lexically_relative(from);
  // No relative path exists between different roots, such as two Windows drives; the link then
  // holds the absolute path.
  if (relative.empty()) relative = to;
  std::string link;
  static const char kHex[] = "0123456789ABCDEF";
  for (char ch : relative.generic_string()) {
    // Unsigned, because a negative char would index outside kHex; a blank, 0x20, becomes "%20".
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      link += ch;
    } else {
      link += '%';
      link += kHex[c >> 4];
      link += kHex[c & 0x0F];
    }
  }
  return link;
}

}  // namespace orvalen
