// Names in the outputs: UTF-8 as it is, any other bytes as \xHH, so every output shows a name alike.
#include "platform/ShownText.h"

#include <gtest/gtest.h>

namespace orvalen {
namespace {

TEST(ShownText, UTF8AsItIsAndOtherBytesEscaped) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case kCases[] = {
      {"run 1.dat", "run 1.dat"},
      {"caf\xC3\xA9.dat", "caf\xC3\xA9.dat"},        // UTF-8 é
      {"a\\b.dat", "a\\b.dat"},                      // a backslash in a UTF-8 name stays
      {"caf\xE9.dat", "caf\\xE9.dat"},               // Latin-1 é
      {"caf\xE9\\x.dat", "caf\\xE9\\x5Cx.dat"},      // its backslash escaped, so the escapes read back
      {"\xC3\xA9\xE9", "\xC3\xA9\\xE9"},             // the well-formed part kept
      {"\xC0\xAF", "\\xC0\\xAF"},                    // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"ab\xC3", "ab\\xC3"},                         // cut short at the end
      {std::string("a\0b", 3) + "\xFF", std::string("a\0b", 3) + "\\xFF"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ShownText(c.bytes), c.shown) << c.shown;
    EXPECT_TRUE(IsUtf8(ShownText(c.bytes))) << c.shown;
  }
}

}  // namespace
}  // namespace orvalen
