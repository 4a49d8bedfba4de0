#pragma once
// Names (and messages that hold them) in every output beyond the legacy files: the CSV tables, the JSON
// and the lines on the terminal. A file name is bytes, which need not be UTF-8; a text that is UTF-8 is
// written as it is, and one that is not has each byte outside a well-formed UTF-8 sequence written as
// \xHH (two upper-case hex digits) and each backslash as \x5C, so that the text is valid UTF-8, every
// byte of the name can be read back from it, and the one rule holds in every output.
#include <string>

namespace orvalen {

// True when the bytes are well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
bool IsUtf8(const std::string& text);

// `text` as the outputs show it (see above).
std::string ShownText(const std::string& text);

}  // namespace orvalen
