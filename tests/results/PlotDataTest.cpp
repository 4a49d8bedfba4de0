/*
 * Checks that the figures MakePlotData builds from a run's record agree exactly with the numbers
 * in the run's result files. A job runs in a temporary folder, the test decodes the files by their
 * record layout, and values, labels and styles are compared with the figures. Two further tests
 * take data made from the model itself, whose residuals must vanish, and altered copies of a
 * record, which must end in a FileError.
 */
#include "results/PlotData.h"

#include <cmath>

#include "support/ExampleRun.h"
#include "grid/model/Ranking.h"
#include "platform/FileError.h"
#include "results/ValueText.h"
#include "service/Registry.h"

namespace orvalen::testing {
namespace {

// The figure of an analysis is the one drawn in its registry style.
const FigureFit* FigureOf(const RunPlotData& plot, const AnalysisInfo& info) {
  // Yields null when no figure has this legend. The pointer reaches into plot.fits, so it holds
  // only while that plot lives unchanged.
  for (const FigureFit& f : plot.fits)
    if (f.style.legend == info.legend) return &f;
  return nullptr;
}

TEST(MakePlotData, FollowsTheResultFiles) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  ASSERT_TRUE(run.results);
  const RunPlotData plot = MakePlotData("t", run, DefaultSettings());
  EXPECT_EQ(plot.title, "t");

  const std::vector<Extended> copy = ReadExtendedRecords(dir / "t.DXY");
  // One record precedes the pairs, so pair i sits at 1 + 2i and 2 + 2i: 16 pairs make 33 records.
  ASSERT_EQ(plot.measured.size() * 2 + 1, copy.size());
  for (size_t i = 0; i < plot.measured.size(); ++i) {
    EXPECT_EQ(plot.measured[i].x, copy[1 + 2 * i]);
    EXPECT_EQ(plot.measured[i].y, copy[2 + 2 * i]);
  }

  // The best n and K of each method as its files hold them: the figure's legend line names them and its
  // isotherm starts at K.
  const auto expectBest = [&](char digit, Extended n, Extended K) {
    SCOPED_TRACE(digit);
    const AnalysisInfo& info = AnalysisOfDigit(digit)->info;
    const AnalysisSummary* summary = SummaryOf(run.summaries, digit);
    // A failed ASSERT leaves only this lambda; the caller goes on to the next method.
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->Estimate("n")->value, n);
    EXPECT_EQ(summary->Estimate("K")->value, K);
    const FigureFit* figure = FigureOf(plot, info);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->label,
              std::string(info.legend) + ": n = " + WindowNumberOfN(n) + ", K = " + WindowNumberOfK(K));
    EXPECT_EQ(figure->style.colour, info.colour);
    EXPECT_EQ(figure->style.mark, info.mark);
    ASSERT_FALSE(figure->isotherm.empty());
    // At ν = 0 both lattice factors of the isotherm are 1, so ν/L is K itself and exact equality
    // holds.
    EXPECT_EQ(figure->isotherm.front().y, K);
  };
  // Methods 1 to 4 have an error profile; the bootstrap adds a fifth figure but no profile.
  ASSERT_EQ(plot.profiles.size(), 4u);
  ASSERT_EQ(plot.fits.size(), 5u);
  for (int method = 1; method <= 4; ++method) {
    const CandidateLayout& layout = LayoutOfMethod(method);
    const std::vector<Extended> records = ReadExtendedRecords(dir / (std::string("t") + ResultExtension(layout.tag)));
    const ErrorProfile& profile = plot.profiles[static_cast<size_t>(method - 1)];
    EXPECT_EQ(profile.style.legend, "M" + std::to_string(method));
    // Record 0 holds the number of candidates. The file's length would not do, because some
    // methods store ranges after the last candidate.
    ASSERT_EQ(profile.points.size(), TruncToWord(records[0]));
    for (size_t j = 0; j < profile.points.size(); ++j) {
      EXPECT_EQ(profile.points[j].x, records[1 + layout.Stride() * j]);
      EXPECT_EQ(profile.points[j].y, records[1 + layout.Stride() * j + layout.errorField]);
    }
    // The ranking's first word is the zero-based index of the best candidate, whose fields
    // therefore start at 1 + stride * best, n first.
    const uint16_t best = ReadWords(dir / (std::string("t") + RankingExtension(layout.tag)))[0];
    expectBest(static_cast<char>('0' + method), records[1 + layout.Stride() * best],
               records[1 + layout.Stride() * best + layout.kField]);
  }
  const std::vector<Extended> summary = ReadExtendedRecords(dir / "t.M5");
  expectBest('5', summary[1], summary[2]);

  const std::vector<Extended> replicates = ReadExtendedRecords(dir / "t.M5b");
  size_t counted = 0;
  for (const HistogramBin& bin : plot.histogram) {
    size_t expected = 0;
    // Each replicate takes three records after record 0, with n first. A bin stands for one exact
    // n, so the values are compared without a tolerance.
    for (size_t r = 1; r < replicates.size(); r += 3) expected += replicates[r] == bin.n;
    EXPECT_EQ(bin.count, expected);
    counted += bin.count;
  }
  // The comparison bin by bin cannot notice a replicate whose n has no bin; the total does.
  EXPECT_EQ(counted, (replicates.size() - 1) / 3);
}

TEST(MakePlotData, ResidualsVanishOnDataMadeFromTheModel) {
  TempDir dir;
  std::vector<Extended> nus;
  // ν runs from 0.02 to 0.28, below 1/3, where a lattice with n = 3 is full.
  for (int i = 1; i <= 14; ++i) nus.push_back(0.02L * i);
  WriteFile(dir / "m.dat", DataFileText(3e-5L, ModelPairs(3e-5L, 2e5L, 3.0L, nus), 18));
  BatchJob job = ExampleJob(dir, "m");
  job.request.methods = {false, true, true, false, false};
  const RunRecord run = RunJob(job, DefaultSettings(), nullptr, true);
  ASSERT_EQ(run.report.outcome, RunOutcome::Finished);
  const RunPlotData plot = MakePlotData("m", run, DefaultSettings());
  ASSERT_EQ(plot.fits.size(), 2u);
  for (char digit : {'2', '3'})
    EXPECT_NEAR(static_cast<double>(SummaryOf(run.summaries, digit)->Estimate("n")->value), 3.0, 1e-15) << digit;
  for (const FigureFit& f : plot.fits) {
    ASSERT_EQ(f.residuals.nuOverL.size(), nus.size()) << f.label;
    ASSERT_EQ(f.residuals.bound.size(), nus.size()) << f.label;
    for (size_t i = 0; i < nus.size(); ++i) {
      // Both limits are relative to the measured size. At ν = 0.02 the bound concentration is 0.02
      // * 3e-5 = 6e-7, so its residual may reach 6e-19.
      EXPECT_LE(std::fabs(f.residuals.nuOverL[i].y), 1e-12L * plot.measured[i].y) << i;
      EXPECT_LE(std::fabs(f.residuals.bound[i].y), 1e-12L * nus[i] * 3e-5L) << i;
    }
  }
}

// The figures are drawn from the record alone: a data file changed after the run changes nothing, and
// a record whose data are not those its data copy was converted from (or that lacks either) is refused
// rather than drawn with residuals of other data.
TEST(MakePlotData, RefusesDataThatAreNotTheRuns) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  ASSERT_TRUE(run.results && run.asRead);
  const RunPlotData before = MakePlotData("t", run, DefaultSettings());
  std::string text = ExampleText();
  // Only the last digit of one value changes. Were the number absent from the example, replace
  // would throw, so the test cannot pass on an unchanged file.
  text.replace(text.find("5.98465E-07"), 11, "5.98466E-07");
  WriteFile(dir / "t.dat", text);
  const RunPlotData after = MakePlotData("t", run, DefaultSettings());
  ASSERT_EQ(after.fits.size(), before.fits.size());
  for (size_t k = 0; k < after.fits.size(); ++k) EXPECT_EQ(after.fits[k].label, before.fits[k].label);

  RunRecord changed = run;
  // A change of one part in a million in a single value is enough for the record to be refused.
  changed.asRead->X[3] *= 1.0L + 1e-6L;
  RunRecord unread = run;
  unread.results.reset();
  // The reason stored with the record has to reappear in the error's text.
  unread.readError = "t.M2: cut short";
  RunRecord noData = run;
  noData.asRead.reset();
  const std::pair<const RunRecord*, const char*> kRefused[] = {
      {&changed, "no longer holds"}, {&unread, "t.M2: cut short"}, {&noData, "cannot be read"}};
  for (const auto& [record, why] : kRefused) {
    try {
      MakePlotData("t", *record, DefaultSettings());
      // Reached only when nothing was thrown; an exception of another type passes the handler and
      // fails the test too.
      ADD_FAILURE() << why;
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace orvalen::testing
