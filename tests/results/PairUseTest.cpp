// Which pairs each analysis used: the marks agree with the points each analysis counts, a pair with a
// negative [E]_f counts for no fit and no logarithmic method, and a pair beyond a full lattice for no grid fill.
#include "results/PairUse.h"

#include "service/Registry.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

TEST(PairsUsed, TheMarksAgreeWithTheCountsOfEachAnalysis) {
  TempDir dir;
  // The example's 16 pairs, then one whose [E]_f is below 0 (ν/L just below 0, no logarithm) and one at
  // ν = 0.9, beyond 1/n for any n above 1.12.
  std::string text = ExampleText();
  text.replace(text.find("\n16\n"), 4, "\n18\n");
  WriteFile(dir / "t.dat", text + "3.0E-6 -1.0\n2.7E-5 1.0E-4\n");
  BatchJob job = ExampleJob(dir, "t");
  job.request.fits = "67";
  const RunRecord record = RunJob(job, DefaultSettings(), nullptr, true);
  ASSERT_EQ(record.report.outcome, RunOutcome::Finished);
  const std::vector<PairUse> uses = PairsUsed(record, DefaultSettings());

  struct Case {
    char digit;
    bool negative, beyondLattice;  // whether pairs 17 and 18 are used
  };
  const Case cases[] = {{'1', true, false}, {'2', false, false}, {'3', false, false}, {'4', true, false},
                        {'5', true, true},  {'6', false, true},  {'7', false, true}};
  ASSERT_EQ(uses.size(), std::size(cases));
  for (std::size_t k = 0; k < uses.size(); ++k) {
    const Case& c = cases[k];
    const PairUse& use = uses[k];
    SCOPED_TRACE(c.digit);
    ASSERT_EQ(use.summary->info->digit, c.digit);
    ASSERT_EQ(use.used.size(), 18u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_TRUE(use.used[i]) << "pair " << i + 1;
    EXPECT_EQ(use.used[16], c.negative);
    EXPECT_EQ(use.used[17], c.beyondLattice);
    EXPECT_FALSE(use.how.empty());
    // The bootstrap counts no points of its own: it resamples every pair.
    if (c.digit == '5') continue;
    ASSERT_TRUE(use.summary->points.has_value());
    EXPECT_EQ(static_cast<Extended>(std::count(use.used.begin(), use.used.end(), true)), *use.summary->points);
  }
}

TEST(PairsUsed, AnAnalysisWithoutAResultHasNoMarks) {
  TempDir dir;
  WriteFile(dir / "t.dat", ExampleText());
  BatchJob job = ExampleJob(dir, "t");
  job.request.methods = {true, false, false, false, false};
  job.request.fits = "6";
  const RunRecord record = RunJob(job, DefaultSettings(), nullptr, true);
  std::string digits;
  for (const PairUse& use : PairsUsed(record, DefaultSettings())) digits += use.summary->info->digit;
  EXPECT_EQ(digits, "16");
}

}  // namespace
}  // namespace orvalen::testing
