/*
 * Checks the isotherm functions against hand-worked values, then the plot data collected from a
 * finished run. The collection tests run a job in a temporary folder, pass its files and report to
 * CollectPlotData, and compare the outcome with the raw records in the result files or with the
 * model that generated the data. The run has to come first, since the collection reads what it
 * left on disk.
 */
#include "results/PlotData.h"

#include <cmath>

#include "ExtrasSupport.h"
#include "grid/model/Ranking.h"
#include "platform/FileError.h"

namespace orvalen::testing {
namespace {

TEST(Isotherm, MatchesTheModelAtAFewPoints) {
  struct Case {
    Extended n, nu, expectedOverK;  // ν/L / K worked out by hand
  };
  const Case kCases[] = {
      {1.0L, 0.2L, 0.8L},                           // 1 − ν
      {2.0L, 0.25L, 1.0L / 3.0L},                   // 0.5 · (0.5 / 0.75)
      {3.0L, 0.1L, 0.7L * 0.875L * 0.875L},         // 0.7 · (0.7 / 0.8)²
      {1.5L, 0.4L, 0.4L * std::sqrt(0.5L)},         // 0.4 · (0.4 / 0.8)^0.5
      {4.0L, 0.25L, 0.0L},                          // the lattice is full at ν = 1/n
      {2.0L, 0.0L, 1.0L},                           // K at ν = 0
  };
  const Extended K = 2.5e5L;
  for (const Case& c : kCases) {
    const Extended got = IsothermNuOverL(c.n, K, c.nu);
    EXPECT_NEAR(static_cast<double>(got / K), static_cast<double>(c.expectedOverK), 1e-15) << c.n << " " << c.nu;
    // The check above compares in double; this one stays in Extended, so an error too small for a
    // double still fails. With K = 2.5e5 it allows 2.5e-12.
    EXPECT_LE(std::fabs(got - K * c.expectedOverK), 1e-17L * K) << c.n << " " << c.nu;
  }
  const std::vector<PlotPoint> curve = IsothermCurve(3.0L, K, 200);
  // 200 intervals have 201 end points, from ν = 0 to ν = 1/n.
  ASSERT_EQ(curve.size(), 201u);
  EXPECT_EQ(curve.front().x, 0.0L);
  EXPECT_EQ(curve.front().y, K);
  EXPECT_EQ(curve.back().x, 1.0L / 3.0L);
  // Only near zero is required, because 1/3 has no exact binary value and 1 − nν may leave a
  // rounding remainder.
  EXPECT_LE(curve.back().y, 1e-18L * K);
}

TEST(NuAtFreeLigand, FindsTheBindingDensityOfTheIsotherm) {
  struct Case {
    Extended n, K, nu;
  };
  const Case kCases[] = {{1.0L, 1e5L, 0.3L}, {3.0L, 2e5L, 0.1L}, {2.6L, 3e5L, 0.35L}, {7.5L, 1e6L, 1e-4L}};
  for (const Case& c : kCases) {
    // Dividing ν by ν/L gives the free ligand: for n = 1, K = 1e5, ν = 0.3 the isotherm is 7e4, so
    // L is about 4.29e-6. Solving back from L must return the same ν.
    const Extended L = c.nu / IsothermNuOverL(c.n, c.K, c.nu);
    Extended nu = 0.0L;
    ASSERT_TRUE(NuAtFreeLigand(c.n, c.K, L, nu));
    EXPECT_LE(std::fabs(nu - c.nu), 1e-17L * c.nu) << c.n;
  }
  Extended nu = 0.0L;
  EXPECT_FALSE(NuAtFreeLigand(3.0L, -1.0L, 1e-6L, nu));
  EXPECT_FALSE(NuAtFreeLigand(3.0L, 1e5L, 0.0L, nu));
}

TEST(CollectPlotData, FollowsTheResultFiles) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  ASSERT_TRUE(run.results);
  const RunPlotData plot = CollectPlotData(run.request.files, DefaultSettings(), run.report);

  const std::vector<Extended> copy = ReadExtendedRecords(dir / "t.DXY");
  // One leading record, then an x and a y for each point, so point i sits at 1 + 2i and 2 + 2i.
  ASSERT_EQ(plot.measured.size() * 2 + 1, copy.size());
  for (size_t i = 0; i < plot.measured.size(); ++i) {
    EXPECT_EQ(plot.measured[i].x, copy[1 + 2 * i]);
    EXPECT_EQ(plot.measured[i].y, copy[2 + 2 * i]);
  }

  ASSERT_EQ(plot.profiles.size(), 4u);
  ASSERT_EQ(plot.fits.size(), 5u);
  for (int method = 1; method <= 4; ++method) {
    const CandidateLayout& layout = LayoutOfMethod(method);
    const std::vector<Extended> records = ReadExtendedRecords(dir / (std::string("t") + ResultExtension(layout.tag)));
    const ErrorProfile& profile = plot.profiles[static_cast<size_t>(method - 1)];
    EXPECT_EQ(profile.method, method);
    // Record 0 holds the number of candidates; candidate j starts at 1 + Stride() · j with its n,
    // and the layout gives the offsets of its other fields.
    ASSERT_EQ(profile.points.size(), TruncToWord(records[0]));
    for (size_t j = 0; j < profile.points.size(); ++j) {
      EXPECT_EQ(profile.points[j].x, records[1 + layout.Stride() * j]);
      EXPECT_EQ(profile.points[j].y, records[1 + layout.Stride() * j + layout.errorField]);
    }
    // The first word of the ranking file is the zero-based index of the best candidate.
    const uint16_t best = ReadWords(dir / (std::string("t") + RankingExtension(layout.tag)))[0];
    const BestFit& fit = plot.fits[static_cast<size_t>(method - 1)].fit;
    EXPECT_EQ(fit.n, records[1 + layout.Stride() * best]);
    EXPECT_EQ(fit.K, records[1 + layout.Stride() * best + layout.kField]);
  }
  const std::vector<Extended> summary = ReadExtendedRecords(dir / "t.M5");
  EXPECT_EQ(plot.fits[4].fit.n, summary[1]);
  EXPECT_EQ(plot.fits[4].fit.K, summary[2]);

  const std::vector<Extended> replicates = ReadExtendedRecords(dir / "t.M5b");
  size_t counted = 0;
  for (const HistogramBin& bin : plot.histogram) {
    size_t expected = 0;
    // Replicates follow one leading record in groups of three, n first. The comparison is exact,
    // so a bin must carry n unrounded.
    for (size_t r = 1; r < replicates.size(); r += 3) expected += replicates[r] == bin.n;
    EXPECT_EQ(bin.count, expected);
    counted += bin.count;
  }
  // Falls short if a replicate's n has no bin, and overshoots if two bins share one n.
  EXPECT_EQ(counted, (replicates.size() - 1) / 3);
}

TEST(CollectPlotData, ResidualsVanishOnDataMadeFromTheModel) {
  TempDir dir;
  std::vector<Extended> nus;
  // ν runs from 0.02 to 0.28, below the full lattice at 1/3 for n = 3, where ν/L would be zero.
  for (int i = 1; i <= 14; ++i) nus.push_back(0.02L * i);
  WriteFile(dir / "m.dat", DataFileText(3e-5L, ModelPairs(3e-5L, 2e5L, 3.0L, nus), 18));
  BatchJob job = ExampleJob(dir, "m");
  job.request.methods = {false, true, true, false, false};
  const RunRecord run = RunJob(job, DefaultSettings(), nullptr, false);
  ASSERT_EQ(run.report.outcome, RunOutcome::Finished);
  const RunPlotData plot = CollectPlotData(run.request.files, DefaultSettings(), run.report);
  ASSERT_EQ(plot.fits.size(), 2u);
  for (const MethodFigure& f : plot.fits) {
    EXPECT_NEAR(static_cast<double>(f.fit.n), 3.0, 1e-15) << f.fit.method;
    ASSERT_EQ(f.residuals.nuOverL.size(), nus.size());
    ASSERT_EQ(f.residuals.bound.size(), nus.size());
    for (size_t i = 0; i < nus.size(); ++i) {
      EXPECT_LE(std::fabs(f.residuals.nuOverL[i].y), 1e-12L * plot.measured[i].y) << i;
      // ν times the total of 3e-5 is the bound concentration, so the tolerance is relative to each
      // point.
      EXPECT_LE(std::fabs(f.residuals.bound[i].y), 1e-12L * nus[i] * 3e-5L) << i;
    }
  }
}

TEST(CollectPlotData, RefusesADataFileChangedSinceTheRun) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  std::string text = ExampleText();
  // The replacement has the same 11 characters but for one digit, so the file's length cannot
  // reveal the change.
  text.replace(text.find("5.98465E-07"), 11, "5.98466E-07");
  WriteFile(dir / "t.dat", text);
  EXPECT_THROW(CollectPlotData(run.request.files, DefaultSettings(), run.report), FileError);
}

}  // namespace
}  // namespace orvalen::testing
