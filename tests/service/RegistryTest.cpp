// The analysis registry: one entry per digit, the selection of a request by digits and back, and what
// every output takes from an entry (its files, its colour) told apart from every other entry's.
#include "service/Registry.h"
#include "service/RunAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace orvalen {
namespace {

TEST(Registry, EachDigitOnceGridMethodsFirst) {
  std::string digits;
  for (const Analysis& a : Analyses()) {
    digits += a.info.digit;
    EXPECT_EQ(AnalysisOfDigit(a.info.digit), &a) << a.info.digit;
    // A grid method is computed by the run sequence, a fit by its entry.
    if (a.info.kind == AnalysisKind::GridMethod) {
      EXPECT_EQ(a.info.method, a.info.digit - '0');
      EXPECT_EQ(a.fit, nullptr) << a.info.digit;
    } else {
      EXPECT_NE(a.fit, nullptr) << a.info.digit;
      EXPECT_NE(a.info.fitTitle, nullptr) << a.info.digit;
    }
  }
  EXPECT_EQ(digits, "1234567");
  for (char notOne : {'0', '8', 'n', ' '}) EXPECT_EQ(AnalysisOfDigit(notOne), nullptr) << notOne;

  // The outputs' list is the registry's, in its order.
  ASSERT_EQ(AnalysisInfos().size(), Analyses().size());
  for (size_t k = 0; k < Analyses().size(); ++k) EXPECT_EQ(AnalysisInfos()[k], &Analyses()[k].info);
}

TEST(Registry, SelectsByDigitsAndGivesThemBack) {
  struct Case {
    const char* digits;
    std::array<bool, 5> methods;
    const char* fits;
    const char* selected;  // in the registry's order
  };
  const Case kCases[] = {
      {"1234567", {true, true, true, true, true}, "67", "1234567"},
      {"7654321", {true, true, true, true, true}, "67", "1234567"},
      {"51", {true, false, false, false, true}, "", "15"},
      {"6", {false, false, false, false, false}, "6", "6"},
      {"27", {false, true, false, false, false}, "7", "27"},
      {"", {false, false, false, false, false}, "", ""},  // -m none
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.digits);
    RunRequest request;
    ASSERT_TRUE(SelectDigits(c.digits, request));
    EXPECT_EQ(request.methods, c.methods);
    EXPECT_EQ(request.fits, c.fits);
    EXPECT_EQ(SelectedDigits(request), c.selected);
    RunRequest again;
    ASSERT_TRUE(SelectDigits(SelectedDigits(request), again));
    EXPECT_EQ(again.methods, request.methods);
    EXPECT_EQ(again.fits, request.fits);
  }

  // A character that is no analysis's digit refuses the whole selection and leaves the request alone.
  for (const char* bad : {"128", "0", "none", "1 2", "6a"}) {
    SCOPED_TRACE(bad);
    RunRequest request;
    ASSERT_TRUE(SelectDigits("25", request));
    EXPECT_FALSE(SelectDigits(bad, request));
    EXPECT_EQ(request.methods, (std::array<bool, 5>{false, true, false, false, true}));
    EXPECT_EQ(request.fits, "");
    EXPECT_EQ(SelectedDigits(request), "25");
  }
}

// Two analyses writing one file would overwrite each other's results (the fits share <base>.FIT, which
// holds a section of each); two sharing a colour could not be told apart in the figures.
TEST(Registry, FilesAndColoursAreEachAnalysissOwn) {
  std::set<std::string> extensions;
  std::set<uint32_t> colours;
  for (const Analysis& a : Analyses()) {
    SCOPED_TRACE(a.info.digit);
    EXPECT_FALSE(a.info.extensions.empty());
    for (const std::string& extension : a.info.extensions) {
      if (a.info.kind == AnalysisKind::Fit) {
        EXPECT_EQ(extension, kFitExtension);
        continue;
      }
      EXPECT_TRUE(extensions.insert(extension).second) << extension << " is another analysis's too";
      // The report and the data copy belong to the run, not to one analysis.
      EXPECT_NE(extension, ".OUT");
      EXPECT_NE(extension, ".DXY");
    }
    EXPECT_TRUE(colours.insert(a.info.colour).second) << std::hex << a.info.colour;
  }
  EXPECT_EQ(extensions.count(kFitExtension), 0u) << "a grid method writes the fits' file";
}

}  // namespace
}  // namespace orvalen
