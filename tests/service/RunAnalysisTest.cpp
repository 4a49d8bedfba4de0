// The fits and the run's warnings, made from what a run hands back: <base>.FIT beside the legacy
// files, which stay those of a run without it, byte for byte.
#include <filesystem>
#include <map>

#include "support/ExampleRun.h"
#include "results/FitFile.h"
#include "service/Registry.h"
#include "service/RunAnalysis.h"

namespace orvalen::testing {
namespace {

std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

std::vector<std::string> Codes(const RunRecord& record) {
  std::vector<std::string> codes;
  for (const fit::Warning& w : record.analysis.warnings) codes.push_back(w.code);
  return codes;
}

const AnalysisInfo& DirectFit() { return AnalysisOfDigit('6')->info; }

TEST(RunAnalysis, TheDirectFitAddsItsFileAndChangesNoLegacyByte) {
  TempDir dir;
  const RunRecord legacy = RunExample(dir, "t");
  EXPECT_TRUE(legacy.analysis.fits.empty());
  EXPECT_EQ(legacy.analysis.FitOf(DirectFit()), nullptr);
  const std::map<std::string, std::string> legacyFiles = FilesOf(dir.path());
  ASSERT_EQ(legacyFiles.count("t.FIT"), 0u);

  BatchJob job = ExampleJob(dir, "t");
  job.request.fits = "6";
  const RunRecord record = RunJob(job, DefaultSettings(), nullptr, false);
  ASSERT_EQ(record.report.outcome, RunOutcome::Finished);
  EXPECT_EQ(record.messages.size(), legacy.messages.size());
  std::map<std::string, std::string> files = FilesOf(dir.path());
  ASSERT_EQ(files.count("t.FIT"), 1u);
  const fit::FitResult* direct = record.analysis.FitOf(DirectFit());
  ASSERT_TRUE(direct != nullptr && direct->fitted);
  const AnalysisSummary* summary = SummaryOf(record.summaries, '6');
  ASSERT_TRUE(summary != nullptr && summary->fit);
  const AnalysisSummary* const fits[] = {summary};
  EXPECT_EQ(files["t.FIT"], fit::FitFileText(fits, record.analysis.warnings));
  EXPECT_NEAR(direct->Of("n").value, 3.0, 0.05);  // the example was made with n = 3
  files.erase("t.FIT");
  EXPECT_TRUE(files == legacyFiles) << "a legacy file differs";
}

TEST(RunAnalysis, AFitFileThatCannotBeWrittenIsAWarningAndTheRunStands) {
  TempDir dir;
  std::filesystem::create_directory(dir / "t.FIT");  // a folder where the file would go
  BatchJob job = ExampleJob(dir, "t");
  job.request.fits = "6";
  WriteFile(dir / "t.dat", ExampleText());
  RecordingSink sink;
  const RunRecord record = RunJob(job, DefaultSettings(), &sink, true);
  EXPECT_EQ(record.report.outcome, RunOutcome::Finished);
  EXPECT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});
  EXPECT_EQ(Codes(record), std::vector<std::string>{fit::kFitFileNotWritten});
  EXPECT_TRUE(std::filesystem::is_directory(dir / "t.FIT"));
  EXPECT_TRUE(FileExists(dir / "t.M5"));
}

// Each warning of the legacy results, from a small case.
TEST(RunAnalysis, WarningsOfTheGridMethods) {
  struct Case {
    const char* name;
    int32_t upperExtreme;
    std::array<bool, 5> methods;
    uint16_t replications;
    Real48 tIntercept;
    std::vector<std::string> codes;
  };
  const Real48 usual = Real48::FromExtended(3.0L), rejectAll = Real48::FromExtended(0.0L);
  const Case cases[] = {
      {"a grid that ends at the best n", 3, {true, true, false, false, false}, 300, usual,
       {fit::kGridUpperExtreme, fit::kGridUpperExtreme}},
      {"every method failing", 9, {true, false, false, true, false}, 300, rejectAll, {fit::kEveryMethodFailed}},
      {"no warning", 9, {true, true, true, true, false}, 300, usual, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    BatchJob job = ExampleJob(dir, "t");
    job.request.upperExtreme = c.upperExtreme;
    job.request.methods = c.methods;
    WriteFile(dir / "t.dat", ExampleText());
    RunSettings settings = DefaultSettings();
    settings.BootstrapReplications = c.replications;
    settings.TIntercept = c.tIntercept;
    const RunRecord record = RunJob(job, settings, nullptr, false);
    EXPECT_EQ(Codes(record), c.codes) << c.name;
  }
}

// A bootstrap that cannot reach its replications within 5001 attempts: of two points, half the resamples
// repeat one point and give no fit, so 5000 replications need about 10000 attempts.
TEST(RunAnalysis, WarningOfTheBootstrapLimit) {
  TempDir dir;
  WriteFile(dir / "t.dat", DataFileText(1E-5L, ModelPairs(1E-5L, 1E5L, 3.0L, {0.05L, 0.2L})));
  BatchJob job = ExampleJob(dir, "t");
  job.request.methods = {false, false, false, false, true};
  RunSettings settings = DefaultSettings();
  settings.BootstrapReplications = 5000;
  const RunRecord record = RunJob(job, settings, nullptr, true);
  ASSERT_EQ(record.report.outcome, RunOutcome::Finished);
  ASSERT_TRUE(record.results && record.results->bootstrap);
  ASSERT_LT(record.results->bootstrap->replicates.size(), 5000u);
  EXPECT_EQ(Codes(record), (std::vector<std::string>{fit::kDataFewPoints, fit::kBootstrapAttemptLimit}));
}


// Pairs from the model at saturations nν evenly from `from` to `to`, each concentration scaled by a fixed
// pattern of relative scatter of about `scatter` (the same for every run).
std::vector<std::pair<Extended, Extended>> Pairs(Extended dna, Extended K, Extended n, Extended from, Extended to,
                                                 int points, Extended scatter = 0.0L) {
  static const Extended kPattern[] = {0.7L, -1.1L, 0.4L, 1.3L, -0.2L, -0.9L, 1.0L, -0.5L, 0.1L, -1.4L, 0.8L, -0.3L, 1.6L};
  std::vector<Extended> nus;
  for (int i = 0; i < points; ++i) nus.push_back((from + (to - from) * i / (points - 1)) / n);
  auto pairs = ModelPairs(dna, K, n, nus);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    pairs[i].first *= 1.0L + scatter * kPattern[i % 13];
    pairs[i].second *= 1.0L + scatter * kPattern[(i + 5) % 13];
  }
  return pairs;
}

// Every warning of the data, of Method 5, of the direct fit and of the two side by side, each from a
// small data file run whole; noise-free data fitted exactly, at n = 1 (where the fit lands on n's bound)
// and at n = 3, give none.
TEST(RunAnalysis, EveryWarningFromASmallFixture) {
  using namespace fit;
  const auto text = [](Extended dna, const std::vector<std::pair<Extended, Extended>>& pairs) {
    return DataFileText(dna, pairs);
  };
  auto dropped = Pairs(2e-5L, 1e5L, 3.0L, 0.05L, 0.8L, 12);
  dropped[4].first = -dropped[4].first;
  std::string beyond = text(2e-5L, Pairs(2e-5L, 1e5L, 3.0L, 0.05L, 0.8L, 12));
  beyond.replace(beyond.find("\r\n12\r\n"), 6, "\r\n10\r\n");
  beyond += "measured on 3 May, 25 C\r\n2 mM NaCl\r\n";  // notes after the pairs stay silent
  std::vector<std::pair<Extended, Extended>> falling;
  for (int i = 0; i < 6; ++i) falling.emplace_back(4e-6L - 5e-7L * i, 1e-7L * (1 + i));
  auto swapped = Pairs(2e-5L, 1e5L, 3.0L, 0.05L, 0.8L, 12);
  std::swap(swapped[10].first, swapped[11].first);  // noise that swaps two neighbours near saturation
  const std::string exact237 = text(5e-5L, Pairs(5e-5L, 3e4L, 2.37L, 0.05L, 0.85L, 20));
  const std::string twoPeaks =
      "1.867124E-05\r\n"
      "28\r\n"
      "1.179219E-06\t1.152313E-07\r\n"
      "1.420938E-06\t1.447784E-07\r\n"
      "1.427496E-06\t1.598946E-07\r\n"
      "1.734320E-06\t1.797891E-07\r\n"
      "1.987651E-06\t2.122405E-07\r\n"
      "2.005592E-06\t2.488905E-07\r\n"
      "2.331745E-06\t2.613105E-07\r\n"
      "2.471619E-06\t2.870150E-07\r\n"
      "2.485671E-06\t3.337925E-07\r\n"
      "2.588701E-06\t3.515955E-07\r\n"
      "2.644331E-06\t4.147703E-07\r\n"
      "3.070737E-06\t4.123726E-07\r\n"
      "3.120826E-06\t4.470163E-07\r\n"
      "3.192779E-06\t5.124477E-07\r\n"
      "3.426754E-06\t5.481813E-07\r\n"
      "3.463648E-06\t6.184556E-07\r\n"
      "3.624402E-06\t6.566095E-07\r\n"
      "3.891325E-06\t6.620301E-07\r\n"
      "3.949227E-06\t8.190865E-07\r\n"
      "4.434915E-06\t9.297754E-07\r\n"
      "4.512510E-06\t1.047859E-06\r\n"
      "4.647164E-06\t1.089212E-06\r\n"
      "4.473132E-06\t1.163289E-06\r\n"
      "4.844009E-06\t1.299029E-06\r\n"
      "4.683045E-06\t1.431068E-06\r\n"
      "4.999358E-06\t1.662065E-06\r\n"
      "5.238496E-06\t1.770227E-06\r\n"
      "5.714587E-06\t1.993779E-06\r\n";
  struct Case {
    const char* name;
    std::string data;
    bool method5;   // Method 5 runs (100 replications) beside Methods 1 to 4 and the direct fit
    uint32_t seed;  // of Method 5
    std::vector<std::string> codes;
    fit::ErrorKind errors = fit::ErrorKind::Both;  // the direct fit's error model (ratio 1)
  };
  const Case cases[] = {
      {"noise-free, n = 1", text(3e-5L, Pairs(3e-5L, 1e6L, 1.0L, 0.1L, 0.9L, 12)), false, 1, {}},
      {"noise-free, n = 3", text(2e-5L, Pairs(2e-5L, 1e5L, 3.0L, 0.05L, 0.8L, 12)), true, 12345, {}},
      {"two neighbours swapped near saturation", text(2e-5L, swapped), true, 12345, {}},
      {"five points", text(2e-5L, Pairs(2e-5L, 1e5L, 3.0L, 0.1L, 0.8L, 5)), false, 1, {kDataFewPoints}},
      {"two pairs beyond the count", beyond, false, 1, {kDataPairsBeyondCount}},
      {"a negative [E]_b", text(2e-5L, dropped), false, 1, {kFitPairsDropped}},
      // Weighed as errors on both concentrations the falling pairs give n and K that cannot be told apart;
      // with errors on [E]_b alone K runs off without an upper end and n is left undetermined. Neither
      // tells ω, nor do a plateau or n = 20 at low saturation; the cooperative fit, which does not stand,
      // adds only that.
      {"[E]_b falling as [E]_f rises", text(2e-5L, falling), true, 12345,
       {kDataFewPoints, kDataNotRising, kFitNotIdentifiable, kFitOmegaUnidentifiable}},
      {"[E]_b falling as [E]_f rises, errors on [E]_b only", text(2e-5L, falling), true, 12345,
       {kDataFewPoints, kDataNotRising, kFitNUndetermined, kFitKUnbounded, kFitOmegaUnidentifiable},
       fit::ErrorKind::Bound},
      {"a plateau near saturation", text(2e-5L, Pairs(2e-5L, 1e7L, 3.0L, 0.97L, 0.99L, 10, 0.02L)), false, 1,
       {kDataNotRising, kFitKUnbounded, kFitOmegaUnidentifiable}},
      {"n = 20 below 10 % saturation", text(1e-4L, Pairs(1e-4L, 1e5L, 20.0L, 0.02L, 0.1L, 12, 0.05L)), false, 1,
       {kGridUpperExtreme, kGridUpperExtreme, kGridUpperExtreme, kGridUpperExtreme, kFitNUndetermined,
        kFitOmegaUnidentifiable}},
      {"Method 5 on n = 1", text(3e-5L, Pairs(3e-5L, 1e6L, 1.0L, 0.1L, 0.8L, 12)), true, 12345,
       {kBootstrapOutsideRange}},
      {"Method 5 on n = 2.37", exact237, true, 12345, {kMethodsDisagree}},
      // A titration of the validation set (n 2.135, 4 % noise) whose replicates' n gather at 2.0 to 2.2
      // and at 10.7 to 10.8.
      {"Method 5 with two peaks", twoPeaks, true, 12345, {kBootstrapOutsideRange, kBootstrapTwoPeaked}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "t.dat", c.data);
    BatchJob job = ExampleJob(dir, "t", c.seed);
    job.request.fits = "67";
    job.request.upperExtreme = 25;
    job.request.methods = {true, true, true, true, c.method5};
    job.request.fitErrors = fit::ErrorModel{c.errors, 1.0};
    RunSettings settings = DefaultSettings();
    settings.BootstrapReplications = 100;
    const RunRecord record = RunJob(job, settings, nullptr, false);
    ASSERT_EQ(record.report.outcome, RunOutcome::Finished) << c.name;
    EXPECT_EQ(Codes(record), c.codes) << c.name;
  }
  // The fit of noise-free data at n = 1 lands on n's bound itself, where the profile rises at once.
  TempDir dir;
  WriteFile(dir / "t.dat", cases[0].data);
  BatchJob job = ExampleJob(dir, "t");
  job.request.fits = "6";
  job.request.methods = {false, false, false, false, false};
  const RunRecord record = RunJob(job, DefaultSettings(), nullptr, false);
  ASSERT_TRUE(record.analysis.FitOf(DirectFit()) != nullptr);
  EXPECT_TRUE(record.analysis.FitOf(DirectFit())->Of("n").atBound);
}

}  // namespace
}  // namespace orvalen::testing
