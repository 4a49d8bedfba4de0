// The warnings of a global fit: the fit's own once, a parameter fitted per titration's named by its
// titration, and the disagreement of the titrations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/McGheeVonHippel.h"
#include "results/GlobalFitText.h"
#include "support/FitTitrations.h"

namespace orvalen::fit {
namespace {

FitInput Titration(Extended dnaTotal, Extended n, double scatter) {
  return testing::InputOf(testing::WithScatter(testing::ModelTitration(dnaTotal, 2e5L, n, testing::kSaturations), scatter));
}

std::vector<std::string> Codes(const std::vector<Warning>& warnings) {
  std::vector<std::string> codes;
  for (const Warning& w : warnings) codes.push_back(w.code);
  return codes;
}

TEST(GlobalWarnings, SayWhichTitrationAnOwnParameterWarningConcerns) {
  const std::vector<std::string> names = {"a.dat", "b.dat", "c.dat"};
  struct Case {
    const char* shared;
    Extended secondN;
    std::vector<std::string> codes;
    const char* text;  // a warning's text begins so
  };
  const Case kCases[] = {
      {"all", 4.0L, {}, ""},
      {"all", 5.5L, {kGlobalTitrationsDisagree}, "Global fit: the titrations disagree on n: p = "},
      // n fitted per titration: the second's lies below 1, and its bound holds it, in its own name (held
      // there, its K is not the others').
      {"K", 0.7L, {kFitNAtBound, kGlobalTitrationsDisagree}, "Global fit, titration 2 (b.dat): n lies at its bound 1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shared);
    GlobalOptions options;
    options.model = &models::NonCooperative();
    options.fit.errors = {ErrorKind::Both, 1.0};
    ASSERT_TRUE(ParseShared(models::NonCooperative(), c.shared, options.shared));
    const std::vector<FitInput> inputs = {Titration(3e-5L, 4.0L, 0.01), Titration(6e-5L, c.secondN, 0.015),
                                          Titration(1e-4L, 4.0L, 0.02)};
    const GlobalFit g = FitGlobal(inputs, options);
    ASSERT_TRUE(g.fitted) << g.failure;
    const std::vector<Warning> warnings = GlobalWarnings(g, names);
    EXPECT_EQ(Codes(warnings), c.codes);
    if (!warnings.empty()) {
      EXPECT_EQ(warnings.front().text.rfind(c.text, 0), 0u) << warnings.front().text;
      EXPECT_EQ(warnings.front().analysis, "global");
    }
  }
}

}  // namespace
}  // namespace orvalen::fit
