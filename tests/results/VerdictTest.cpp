// The test of cooperativity in words, and the warnings of the cooperative fit from real fits.
#include "results/Verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analyses/cooperative/CooperativeAnalysis.h"
#include "models/Cooperative.h"
#include "results/ValueText.h"
#include "results/Warnings.h"
#include "support/FitTitrations.h"

namespace orvalen {
namespace {

// A cooperative fit's record as the verdict reads it: ω with its profile interval and the comparison.
fit::FitResult Compared(double omega, fit::Interval interval, double p, bool aiccPrefersFull) {
  fit::FitResult r;
  r.model = &models::CooperativeLattice();
  r.fitted = true;
  r.level = 0.95;
  // The resize must come before the indexed writes below; the two entries besides ω keep their
  // default values.
  r.estimates.resize(3);
  r.estimates[models::Cooperative::kOmega].value = omega;
  r.estimates[models::Cooperative::kOmega].profile = interval;
  fit::NestedComparison c;
  c.made = true;
  c.p = p;
  c.level = 0.95;
  // The strict comparison makes p = 0.03 reject the non-cooperative fit and p = 0.07 keep it.
  // AICc's preference is passed separately, so a case can set the two criteria against each other.
  c.rejectsNested = p < 0.05;
  c.aiccPrefersFull = aiccPrefersFull;
  r.nested = c;
  return r;
}

// Each case goes through VerdictOfFit once and is checked on three outputs: the short word, the
// name of the recommended fit and the full sentence.
TEST(Verdict, SaysWhatTheTestFoundAndWhichFitStands) {
  // The flag marks an end as open. The sentence then gives the other end alone, as in "below 0.6"
  // or "above 10", and the 1e-3 or 1e4 stored here must not appear in it.
  const fit::IntervalEnd openLow{1e-3, true}, openHigh{1e4, true};
  struct Case {
    fit::FitResult fit;
    const char* word;
    const char* recommended;
    const char* text;
  };
  // The comparison is present but marked as not made, so its p of 1 must not be read as "no
  // evidence": the expected word is "undecided".
  fit::FitResult notMade = Compared(1.0, {}, 1.0, false);
  notMade.nested->made = false;
  // The expected sentences also pin the rounding: 9.96 becomes 10, 1.01 becomes 1, 0.0123 becomes
  // 0.012, and a p of 0.00004 is written as "p < 0.001".
  const Case kCases[] = {
      {Compared(8.2, {{4.1, false}, {17.0, false}}, 0.001, true), "cooperative", "cooperative",
       "binding looks cooperative (ω = 8.2, 95 % 4.1 to 17; F test p = 0.001): the cooperative fit stands"},
      {Compared(0.21, {openLow, {0.6, false}}, 0.0123, true), "anti-cooperative", "cooperative",
       "binding looks anti-cooperative (ω = 0.21, 95 % below 0.6; F test p = 0.012): the cooperative fit "
       "stands"},
      {Compared(30.0, {{9.96, false}, openHigh}, 0.00004, true), "cooperative", "cooperative",
       "binding looks cooperative (ω = 30, 95 % above 10; F test p < 0.001): the cooperative fit stands"},
      {Compared(1.3, {{0.5, false}, {3.0, false}}, 0.42, false), "no evidence", "direct",
       "no evidence of cooperativity (p = 0.42): the non-cooperative fit stands"},
      // The two criteria disagree: the verdict is the F test's, and says what AICc prefers.
      {Compared(1.9, {{1.01, false}, {3.0, false}}, 0.03, false), "cooperative", "cooperative",
       "binding looks cooperative (ω = 1.9, 95 % 1 to 3; F test p = 0.03, though AICc prefers the "
       "non-cooperative fit): the cooperative fit stands"},
      {Compared(1.5, {{0.9, false}, {2.5, false}}, 0.07, true), "no evidence", "direct",
       "no evidence of cooperativity (p = 0.07, though AICc prefers the cooperative fit): the "
       "non-cooperative fit stands"},
      {notMade, "undecided", "direct",
       "cooperativity not tested (too few points for the comparison): the non-cooperative fit stands"},
  };
  for (const Case& c : kCases) {
    const CooperativityVerdict v = VerdictOfFit(c.fit);
    // STREQ compares the characters, where EXPECT_EQ on two C strings would compare pointers. The
    // sentence is printed on failure to show which case it was.
    EXPECT_STREQ(v.word, c.word) << c.text;
    EXPECT_STREQ(v.recommended, c.recommended) << c.text;
    EXPECT_EQ(v.text, c.text);
  }
}

// Plain notation drops a trailing zero (17, 0.001), while the exponent form keeps it (4.0E-04).
// The cases fix both sides of each change of form: 1234 gives 1200 but 12345 gives 1.2E+04, and
// 0.001 stays plain but 0.0004 does not.
TEST(SentenceNumber, TwoSignificantDigits) {
  const std::pair<double, const char*> kCases[] = {
      {8.2, "8.2"},     {17.0, "17"},       {9.96, "10"},   {0.00123, "0.0012"}, {0.001, "0.001"},
      {1234.0, "1200"}, {12345.0, "1.2E+04"}, {0.0004, "4.0E-04"}, {0.95, "0.95"}, {-3.14, "-3.1"}};
  for (const auto& [x, text] : kCases) EXPECT_EQ(SentenceNumber(x), text) << x;
}

// Keeps the order and any duplicates, so the tests can search the list for one code whatever else
// was warned of.
std::vector<std::string> Codes(const std::vector<fit::Warning>& warnings) {
  std::vector<std::string> codes;
  for (const fit::Warning& w : warnings) codes.push_back(w.code);
  return codes;
}

// Each warning of the cooperative fit from a titration that shows it.
TEST(CooperativeWarnings, EachFromATitrationThatShowsIt) {
  using namespace fit::testing;
  // 16 pairs at 2 % to 10 % of saturation: too little of the lattice is covered for ω to show.
  std::vector<Extended> low;
  // Starts at 0.02 and ends at 0.02 + 0.08 · 15 / 15 = 0.10. The long double factor comes first,
  // so i / 15 is never an integer division.
  for (int i = 0; i < 16; ++i) low.push_back(0.02L + 0.08L * i / 15);
  const fit::FitInput sparse = InputOf(WithScatter(ModelTitration(5e-5L, 1e5L, 4.0L, low), 0.02));
  const fit::FitResult r = fit::FitCooperative(sparse);
  // Fatal, because the lines below read ω's estimate and its profile from this fit.
  ASSERT_TRUE(r.fitted);
  const std::optional<fit::Warning> w = fit::FitOmegaUnidentifiableWarning("Cooperative fit", r, sparse.nu.back());
  ASSERT_TRUE(w.has_value()) << r.Of("omega").profile.low.value << " " << r.Of("omega").profile.high.value << " " << r.Of("omega").value;
  EXPECT_EQ(w->code, fit::kFitOmegaUnidentifiable);
  EXPECT_NE(w->text.find("The 16 points reach"), std::string::npos) << w->text;

  // Strong cooperativity beyond ω's range: ω held at its upper bound, which the data push against.
  std::vector<Extended> saturations;
  for (int i = 0; i < 20; ++i) saturations.push_back(0.05L + 0.8L * i / 19);
  // Builds a titration at the same saturations for any ω, with four sites' worth of binding per
  // unit: ν is s / 4, so s = 0.85 gives ν = 0.2125 and a bound concentration of 0.2125 · 5e-5 =
  // 1.0625e-5.
  const auto titration = [&](Extended omega) {
    Titration t{5e-5L, {}, {}};
    for (Extended s : saturations) {
      t.bound.push_back(s / 4.0L * 5e-5L);
      t.freeLigand.push_back(orvalen::testing::CooperativeFreeLigand(1e4L, 4.0L, omega, s / 4.0L));
    }
    return InputOf(WithScatter(t, 0.01));
  };
  const fit::FitResult held = fit::FitCooperative(titration(2e4L));
  std::vector<std::string> codes = Codes(fit::FitWarnings("Cooperative fit", held));
  EXPECT_NE(std::find(codes.begin(), codes.end(), "fit-omega-at-bound"), codes.end());
  // An ω held at its bound is reported by that warning alone; the unidentifiable one must not come
  // on top of it.
  EXPECT_FALSE(fit::FitOmegaUnidentifiableWarning("Cooperative fit", held, 0.0).has_value());

  // Stopped after one iteration: not converged.
  fit::FitOptions stopped;
  // The data are ordinary, with ω = 5, so the cap on iterations is what keeps this fit from
  // converging.
  stopped.maxIterations = 1;
  const fit::FitResult early = fit::FitCooperative(titration(5.0L), stopped);
  codes = Codes(fit::FitWarnings("Cooperative fit", early));
  EXPECT_NE(std::find(codes.begin(), codes.end(), fit::kFitNotConverged), codes.end());
}

}  // namespace
}  // namespace orvalen
