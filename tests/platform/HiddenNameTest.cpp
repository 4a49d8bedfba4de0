// The hidden names beside a file fit the name limit for every name that itself fits, stay apart for
// names cut alike, and are the same in every run.
#include <gtest/gtest.h>

#include "platform/HiddenName.h"
#include "platform/LeftoverFiles.h"

namespace orvalen {
namespace {

TEST(HiddenName, FitsTheLimitAndKeepsNamesApart) {
  const std::string longest(251, 'x');  // the longest base whose ".M5b" still fits
  struct Case {
    std::string name, suffix, expected;  // expected empty: cut, so only its length and ending are known
  };
  const Case cases[] = {
      {"titration", ".staging", ".titration.staging"},
      {"", ".lock", "..lock"},
      {std::string(246, 'a'), ".staging", "." + std::string(246, 'a') + ".staging"},
      {std::string(247, 'a'), ".staging", ""},
      {longest, ".lock", ""},
      {longest, ".XXXXXX.json", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    const std::string hidden = HiddenName(c.name, c.suffix);
    EXPECT_LE(hidden.size(), kLongestFileName);
    EXPECT_EQ(hidden.substr(hidden.size() - c.suffix.size()), c.suffix);
    if (!c.expected.empty()) {
      EXPECT_EQ(hidden, c.expected);
    }
    EXPECT_EQ(HiddenName(c.name, c.suffix), hidden);
  }
  // Two names that differ only past the cut.
  EXPECT_NE(HiddenName(longest + "1", ".staging"), HiddenName(longest + "2", ".staging"));
  // A cut never splits a UTF-8 character: the byte before the "~" is no lead byte left alone.
  const std::string accents(60, 'a');
  std::string name = accents;
  for (int i = 0; i < 100; ++i) name += "\xC3\xA9";
  const std::string hidden = HiddenName(name, ".staging");
  const size_t tilde = hidden.rfind('~');
  EXPECT_NE(static_cast<unsigned char>(hidden[tilde - 1]), 0xC3u);
  // An output's temporary name is cut alike.
  EXPECT_EQ(TemporaryPattern("r.json", ".json"), ".r.json.XXXXXX.json");
  EXPECT_LE(TemporaryPattern(longest + ".json", ".json").size(), kLongestFileName);
}

}  // namespace
}  // namespace orvalen
