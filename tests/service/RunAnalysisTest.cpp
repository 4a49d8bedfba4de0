// The sixth analysis and the run's warnings, made from what a run hands back: <base>.FIT beside the legacy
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
  EXPECT_EQ(Codes(record), std::vector<std::string>{fit::kBootstrapAttemptLimit});
}

}  // namespace
}  // namespace orvalen::testing
