// The direct fit's warnings and its section of .FIT, made in the results from the fit's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/FitTitrations.h"
#include "analyses/direct/DirectFit.h"
#include "models/McGheeVonHippel.h"
#include "results/FitFile.h"
#include "results/Warnings.h"
#include "service/Registry.h"

namespace orvalen::fit {
namespace {

using namespace orvalen::fit::testing;

// The direct fit as the registry lists it: its label and its title in .FIT.
const AnalysisInfo& DirectInfo() { return AnalysisOfDigit('6')->info; }

// Order and repeats are kept, so comparing two lists of codes also checks the sequence of the
// warnings and that none comes twice.
std::vector<std::string> Codes(const std::vector<Warning>& warnings) {
  std::vector<std::string> codes;
  for (const Warning& w : warnings) codes.push_back(w.code);
  return codes;
}

// Twelve points from 2 % to 10 % of saturation.
const std::vector<Extended> kLowSaturations = {0.02L,  0.027L, 0.035L, 0.042L, 0.049L, 0.056L,
                                               0.064L, 0.071L, 0.078L, 0.085L, 0.093L, 0.1L};

// Each row runs a real fit and turns its record into warnings, so a change in the fit's flags
// shows here as well as a change in FitWarnings.
TEST(FitWarnings, EachFlagOfARealFitGivesItsWarning) {
  FitOptions stoppedEarly;
  stoppedEarly.maxIterations = 1;
  struct Case {
    const char* name;
    Titration titration;
    FitOptions options;
    std::vector<std::string> codes;  // the warnings, or the first of them
    bool only;                       // no warning but those
  };
  // Shared by "a good fit" and "stopped early": with the data alike, the limit of one iteration
  // alone accounts for the second row's warning.
  const Titration scattered = WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.04);
  // In "too few points" the second and fourth pairs each hold a zero, which leaves two whole
  // pairs. The n of 0.6 and of 150 lie outside the range 1 to 100 that the fit keeps n in, one
  // beyond each end, and both give the same code. Four copies of one point cannot settle two
  // parameters, and other warnings may come with that one, so its row sets only to false.
  const Case cases[] = {
      {"a good fit", scattered, {}, {}, true},
      {"too few points", Titration{5e-5L, {1e-6L, 0.0L, 2e-6L, 3e-6L}, {1e-6L, 1e-6L, 2e-6L, 0.0L}}, {},
       {kFitTooFewPoints}, true},
      {"n below 1", ModelTitration(5e-5L, 1e5L, 0.6L, kSaturations), {}, {kFitNAtBound}, true},
      {"n beyond 100", ModelTitration(5e-5L, 1e5L, 150.0L, kSaturations), {}, {kFitNAtBound}, true},
      {"n = 20 at saturations below 0.1", WithScatter(ModelTitration(1e-4L, 1e5L, 20.0L, kLowSaturations), 0.05),
       {}, {kFitNUndetermined}, true},
      {"one repeated point", Titration{5e-5L, {1e-6L, 1e-6L, 1e-6L, 1e-6L}, {2e-6L, 2e-6L, 2e-6L, 2e-6L}}, {},
       {kFitNotIdentifiable}, false},
      {"stopped early", scattered, stoppedEarly, {kFitNotConverged}, true},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> codes = Codes(FitWarnings(DirectInfo().label, FitIsotherm(InputOf(c.titration), c.options)));
    if (c.only) {
      // For a row with an empty list this demands that no warning is given at all.
      EXPECT_EQ(codes, c.codes) << c.name;
    } else {
      // Reads the first listed code, so a row with only set to false must name at least one.
      EXPECT_NE(std::find(codes.begin(), codes.end(), c.codes[0]), codes.end()) << c.name;
    }
  }
}

TEST(Warnings, LegacyResultsGiveTheirWarnings) {
  // Grid values near the integers sit a rounding below them.
  EXPECT_EQ(GridUpperExtremeWarning(1, 9.0 - 5e-18, 9, 0.1)->code, kGridUpperExtreme);
  EXPECT_NE(GridUpperExtremeWarning(4, 9.0, 9, 0.1)->text.find("raise the upper extreme"), std::string::npos);
  // 8.9 is one whole grid step of 0.1 below the extreme 9 and so does not count as lying at it.
  EXPECT_FALSE(GridUpperExtremeWarning(1, 8.9, 9, 0.1));
  EXPECT_EQ(BootstrapAttemptLimitWarning(120, 300)->code, kBootstrapAttemptLimit);
  EXPECT_FALSE(BootstrapAttemptLimitWarning(300, 300));
  const bool selected[] = {true, false, true, true};
  const bool noneSucceeded[] = {false, false, false, false};
  const bool oneSucceeded[] = {false, false, true, false};
  // The one success is at index 1, the method that selected leaves out, so it must not silence the
  // warning.
  const bool unselectedOnly[] = {false, true, false, false};
  EXPECT_EQ(EveryMethodFailedWarning(selected, noneSucceeded)->code, kEveryMethodFailed);
  EXPECT_EQ(EveryMethodFailedWarning(selected, unselectedOnly)->code, kEveryMethodFailed);
  EXPECT_FALSE(EveryMethodFailedWarning(selected, oneSucceeded));
  // With no method selected there is nothing that could have failed, hence no warning.
  EXPECT_FALSE(EveryMethodFailedWarning(noneSucceeded, noneSucceeded));
}

// The record is filled by hand, so the expected text depends on the formatting alone and not on
// the fit's arithmetic. Its values carry more digits than are printed, to show the rounding to six
// significant digits: 4.512345678 becomes 4.51235 and 98765.4321 becomes 98765.4.
TEST(FitFileText, SmallCaseWhole) {
  using models::McGheeVonHippel;
  FitResult r;
  r.model = &models::NonCooperative();
  r.fitted = true;
  // The resize has to come before the references n and K are taken, since growing the vector later
  // would leave them dangling.
  r.estimates.resize(2);
  Estimate& n = r.estimates[McGheeVonHippel::kN];
  Estimate& K = r.estimates[McGheeVonHippel::kK];
  n.value = 4.512345678;
  K.value = 123456.789;
  r.level = 0.95;
  n.profile = {{4.4, false}, {4.61234567, false}};
  // The flag beside each end marks it open. An open end at infinity prints no number, "open (no
  // upper end)", while an open end at a finite value, such as n's 1.0 or 100.0 below, prints the
  // number and names the bound.
  K.profile = {{98765.4321, false}, {INFINITY, true}};
  r.asymptotic = true;
  n.asymptotic = {{1.0, true}, {4.7, false}};
  K.asymptotic = {{1.1e5, false}, {1.4e7, false}};
  r.bootstrapped = true;
  r.bootstrapReplicates = 200;
  n.bootstrap = {{4.3, false}, {100.0, true}};
  K.bootstrap = {{9.5e4, false}, {1.5e5, false}};
  r.residualSd = 0.0123456789;
  r.pointsUsed = 11;
  r.pairs = 12;
  r.iterations = 7;
  r.converged = true;
  r.errors = {ErrorKind::Both, 0.5};
  AnalysisSummary summary;
  summary.info = &DirectInfo();
  summary.fit = r;
  const AnalysisSummary* const fits[] = {&summary};
  // The warnings are handed in, not worked out from the record: n is 4.51 here, yet the text
  // carries a warning that n lies at 100. They are printed in the order of this array.
  const Warning warnings[] = {
      FitAtBoundWarning(DirectInfo().label, models::NonCooperative().Parameters()[McGheeVonHippel::kN], 100.0),
      *BootstrapAttemptLimitWarning(120, 300)};
  // The whole text is compared, so wording, line order and the "\r\n" ends are all fixed; a
  // deliberate change of the format has to be made here too.
  EXPECT_EQ(FitFileText(fits, warnings),
            "Direct fit of the isotherm: ln [E]_b against the model's bound amount at each [E]_f\r\n"
            "Points used: 11 of 12\r\n"
            "Error model: relative errors on [E]_b and [E]_f, ratio 0.5\r\n"
            "n: 4.51235\r\n"
            "K: 123457\r\n"
            "Profile interval of n (95 %): 4.4 to 4.61235\r\n"
            "Profile interval of K (95 %): 98765.4 to open (no upper end)\r\n"
            "Asymptotic interval of n (95 %): 1 (open: the bound of n) to 4.7\r\n"
            "Asymptotic interval of K (95 %): 110000 to 1.4E+07\r\n"
            "Bootstrap interval of n (95 %, 200 resamples): 4.3 to 100 (open: the bound of n)\r\n"
            "Bootstrap interval of K (95 %, 200 resamples): 95000 to 150000\r\n"
            "Residual standard deviation of ln [E]_b: 0.0123457\r\n"
            "Iterations: 7\r\n"
            "Warning fit-n-at-bound: Direct fit: n lies at its bound 100 (n is kept within 1 to 100); the "
            "data do not fix n inside that range.\r\n"
            "Warning bootstrap-attempt-limit: Method 5: the bootstrap stopped at its limit of 5001 attempts "
            "with 120 of the 300 replications asked for; its summary rests on fewer replicates.\r\n");
  // A fit with too few points: its record from the fit itself.
  AnalysisSummary none;
  none.info = &DirectInfo();
  // Two points are too few, so the section stops after the count and "No fit", with no lines for
  // estimates or intervals. "Warnings: none" follows from the empty list passed below, although
  // FitWarnings would report too few points for such a fit.
  none.fit = FitIsotherm(InputOf(Titration{5e-5L, {1e-6L, 2e-6L}, {1e-6L, 2e-6L}}));
  const AnalysisSummary* const noFit[] = {&none};
  EXPECT_EQ(FitFileText(noFit, {}),
            "Direct fit of the isotherm: ln [E]_b against the model's bound amount at each [E]_f\r\n"
            "Points used: 2 of 2\r\n"
            "No fit\r\n"
            "Warnings: none\r\n");
}


// An end that is no measured number (0 or infinity on K's log scale) is never printed as one, whatever
// its record says; a measured end keeps its number.
TEST(FitFileText, AnEndThatIsNoMeasuredNumberReadsOpen) {
  using models::McGheeVonHippel;
  FitResult r = FitIsotherm(InputOf(WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.04)));
  // The lines looked for below belong to the asymptotic interval, so a fit that made none would
  // leave nothing to test.
  ASSERT_TRUE(r.asymptotic);
  // Both flags say the ends are closed, so only the values 0 and infinity can make the text read
  // "open".
  r.estimates[McGheeVonHippel::kK].asymptotic = {{0.0, false}, {INFINITY, false}};
  // NaN as an upper end must read as open too, while the finite 2.5 beside it is still printed as
  // a number.
  r.estimates[McGheeVonHippel::kN].asymptotic = {{2.5, false}, {NAN, false}};
  AnalysisSummary summary;
  summary.info = &DirectInfo();
  summary.fit = r;
  const AnalysisSummary* const fits[] = {&summary};
  const std::string text = FitFileText(fits, {});
  // A search for single lines, because the other numbers come from a real fit and are not fixed
  // here.
  EXPECT_NE(text.find("Asymptotic interval of K (95 %): open (no lower end) to open (no upper end)\r\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("Asymptotic interval of n (95 %): 2.5 to open (no upper end)\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace orvalen::fit
