// One summary per analysis, made once from the run's record: each agrees with what the run wrote (the
// methods' result files, the bootstrap's summary) and with the fit, every interval with its kind; and an
// analysis of a run that did not finish carries the run's word.
#include "results/Summary.h"

#include <filesystem>
#include <limits>

#include "grid/FileNames.h"
#include "grid/Messages.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "platform/Real48.h"
#include "results/ResultFiles.h"
#include "service/Registry.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

using Kind = IntervalKind;
using models::McGheeVonHippel;

std::vector<Kind> Kinds(const SummaryEstimate& e) {
  std::vector<Kind> kinds;
  for (const SummaryInterval& interval : e.intervals) kinds.push_back(interval.kind);
  return kinds;
}

void ExpectInterval(const SummaryEstimate& e, Kind kind, Extended low, Extended high) {
  const SummaryInterval* interval = e.OfKind(kind);
  ASSERT_NE(interval, nullptr) << e.key << " " << static_cast<int>(kind);
  EXPECT_TRUE(interval->Closed()) << e.key;
  EXPECT_EQ(interval->low.value, low) << e.key;
  EXPECT_EQ(interval->high.value, high) << e.key;
}

// The estimates n then K, as outputs list them, and the best isotherm with both in the model's order.
void ExpectNAndK(const AnalysisSummary& s) {
  ASSERT_EQ(s.estimates.size(), 2u);
  EXPECT_STREQ(s.estimates[0].key, "n");
  EXPECT_STREQ(s.estimates[1].key, "K");
  EXPECT_FALSE(s.estimates[0].logScale);
  EXPECT_TRUE(s.estimates[1].logScale);
  ASSERT_TRUE(s.HasCurve());
  EXPECT_EQ(s.model, &models::NonCooperative());
  EXPECT_EQ(s.values[McGheeVonHippel::kN], s.estimates[0].value);
  EXPECT_EQ(s.values[McGheeVonHippel::kK], s.estimates[1].value);
}

TEST(SummariseRun, EachAnalysisAgreesWithItsFilesAndItsFit) {
  TempDir dir;
  WriteFile(dir / "t.dat", ExampleText());
  BatchJob job = ExampleJob(dir, "t");
  job.request.fits = "67";
  const RunRecord run = RunJob(job, DefaultSettings(), nullptr, true);
  ASSERT_EQ(run.report.outcome, RunOutcome::Finished);
  ASSERT_EQ(run.summaries.size(), AnalysisInfos().size());
  for (size_t k = 0; k < run.summaries.size(); ++k) {
    EXPECT_EQ(run.summaries[k].info, AnalysisInfos()[k]);
    EXPECT_EQ(run.summaries[k].status, "succeeded") << run.summaries[k].info->label;
  }
  const auto records = [&](const std::string& extension) { return ReadExtendedRecords(dir / ("t" + extension)); };

  // Methods 1 to 4: the first candidate of the ranking, K-inf to K-sup where the method stores them, then
  // the ranges over every kept candidate where the method keeps them.
  struct CandidateCase {
    int method;
    std::vector<Kind> n, K;
  };
  const CandidateCase kCandidateMethods[] = {
      {1, {Kind::KeptRange}, {Kind::Confidence, Kind::KeptRange}},
      {2, {}, {Kind::Confidence}},
      {3, {}, {}},
      {4, {Kind::KeptRange}, {Kind::Confidence, Kind::KeptRange}},
  };
  for (const CandidateCase& c : kCandidateMethods) {
    SCOPED_TRACE(c.method);
    const CandidateLayout& layout = LayoutOfMethod(c.method);
    const std::vector<Extended> file = records(ResultExtension(layout.tag));
    const size_t count = TruncToWord(file[0]), stride = layout.Stride();
    const size_t best = ReadWords(dir / ("t" + RankingExtension(layout.tag))).at(0);
    const auto field = [&](const char* name) { return file[1 + stride * best + *layout.Field(name)]; };
    const auto range = [&](size_t k) { return file[1 + stride * count + k]; };  // n-low, n-high, K-low, K-high

    const AnalysisSummary& s = *SummaryOf(run.summaries, static_cast<char>('0' + c.method));
    ExpectNAndK(s);
    const SummaryEstimate& n = *s.Estimate("n");
    const SummaryEstimate& K = *s.Estimate("K");
    EXPECT_EQ(n.value, field("n"));
    EXPECT_EQ(K.value, field("K"));
    EXPECT_FALSE(n.se || K.se) << "a grid method has no standard error of its best candidate";
    EXPECT_EQ(Kinds(n), c.n);
    EXPECT_EQ(Kinds(K), c.K);
    if (n.OfKind(Kind::KeptRange)) ExpectInterval(n, Kind::KeptRange, range(0), range(1));
    if (K.OfKind(Kind::Confidence)) ExpectInterval(K, Kind::Confidence, field("K-inf"), field("K-sup"));
    if (K.OfKind(Kind::KeptRange)) ExpectInterval(K, Kind::KeptRange, range(2), range(3));
    EXPECT_EQ(s.error, file[1 + stride * best + layout.errorField]);
    EXPECT_EQ(s.points, field("u") + 1.0L) << "u is the index of the last point used";
    EXPECT_EQ(s.accepted, count);
  }

  // Method 5: the replicates' means, each with its standard error and the bootstrap's limits.
  {
    SCOPED_TRACE(5);
    const std::vector<Extended> m5 = records(kBootstrapSummaryExtension);  // R, means, SEs, z, limits
    const AnalysisSummary& s = *SummaryOf(run.summaries, '5');
    ExpectNAndK(s);
    const SummaryEstimate& n = *s.Estimate("n");
    const SummaryEstimate& K = *s.Estimate("K");
    EXPECT_EQ(n.value, m5[1]);
    EXPECT_EQ(K.value, m5[2]);
    EXPECT_EQ(n.se, m5[4]);
    EXPECT_EQ(K.se, m5[5]);
    EXPECT_EQ(Kinds(n), std::vector<Kind>{Kind::Confidence});
    EXPECT_EQ(Kinds(K), std::vector<Kind>{Kind::Confidence});
    ExpectInterval(n, Kind::Confidence, m5[10], m5[11]);
    ExpectInterval(K, Kind::Confidence, m5[12], m5[13]);
    EXPECT_EQ(s.R2, m5[3]);
    EXPECT_EQ(s.accepted, static_cast<size_t>(m5[0]));
  }

  // The fits: each parameter's profile interval first, the one it reports, then the asymptotic one; the
  // best isotherm is the fit's own model at its estimates.
  struct FitCase {
    char digit;
    const models::BindingModel* model;
    std::vector<const char*> keys;  // in the order outputs list them
  };
  const FitCase kFits[] = {{'6', &models::NonCooperative(), {"n", "K"}},
                           {'7', &models::CooperativeLattice(), {"n", "K", "omega"}}};
  for (const FitCase& f : kFits) {
    SCOPED_TRACE(f.digit);
    const fit::FitResult* fit = run.analysis.FitOf(AnalysisOfDigit(f.digit)->info);
    ASSERT_TRUE(fit != nullptr && fit->fitted && fit->asymptotic && !fit->bootstrapped);
    const AnalysisSummary& s = *SummaryOf(run.summaries, f.digit);
    ASSERT_EQ(s.estimates.size(), f.keys.size());
    EXPECT_EQ(s.model, f.model);
    ASSERT_TRUE(s.HasCurve());
    EXPECT_EQ(s.values, fit->Values());
    for (size_t k = 0; k < f.keys.size(); ++k) {
      const char* key = f.keys[k];
      SCOPED_TRACE(key);
      EXPECT_STREQ(s.estimates[k].key, key);
      const fit::Estimate& e = fit->Of(key);
      const SummaryEstimate& estimate = *s.Estimate(key);
      EXPECT_EQ(estimate.value, static_cast<Extended>(e.value));
      EXPECT_EQ(Kinds(estimate), (std::vector<Kind>{Kind::Profile, Kind::Asymptotic}));
      EXPECT_EQ(estimate.Reported(), estimate.OfKind(Kind::Profile));
      const std::pair<Kind, fit::Interval> kIntervals[] = {{Kind::Profile, e.profile},
                                                           {Kind::Asymptotic, e.asymptotic}};
      for (const auto& [kind, interval] : kIntervals) {
        const SummaryInterval* got = estimate.OfKind(kind);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->low.value, static_cast<Extended>(interval.low.value));
        EXPECT_EQ(got->high.value, static_cast<Extended>(interval.high.value));
        EXPECT_EQ(got->low.open, interval.low.open);
        EXPECT_EQ(got->high.open, interval.high.open);
      }
    }
    EXPECT_NEAR(static_cast<double>(s.Estimate("n")->value), 3.0, 0.2);  // the example was made with n = 3
    EXPECT_EQ(s.error, static_cast<Extended>(fit->residualSd));
    EXPECT_EQ(s.points, static_cast<Extended>(fit->pointsUsed));
    ASSERT_TRUE(s.fit);
    EXPECT_EQ(s.fit->sumOfSquares, fit->sumOfSquares);
  }
  EXPECT_NEAR(static_cast<double>(SummaryOf(run.summaries, '6')->Estimate("n")->value), 3.0, 0.05);
}

// A method that ran and found nothing failed with its message, one not asked for was not run; every
// analysis of a run that did not finish carries the run's word and the message that ended it.
TEST(SummariseRun, StatusWordsOfAnalysesAndOfRunsThatDidNotFinish) {
  struct Case {
    const char* name;
    const char* data;  // the data file's text; the example's when null
    int32_t upperExtreme;
    bool reportIsAFolder;
    std::vector<std::string> statuses;  // digit 1 to 7
  };
  const auto every = [](const char* word) { return std::vector<std::string>(7, word); };
  const Case kCases[] = {
      {"methods 1 and 4 rejecting every line, 5 and the fits not asked for", nullptr, 9, false,
       {"failed", "succeeded", "succeeded", "failed", "not run", "not run", "not run"}},
      {"an upper extreme outside the grid", nullptr, 0, false, every("refused")},
      {"a data file set-up refuses", "1E-5\r\n0\r\n", 9, false, every("setup failed")},
      {"a folder where the report goes", nullptr, 9, true, every("abandoned")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "t.dat", c.data != nullptr ? std::string(c.data) : ExampleText());
    if (c.reportIsAFolder) std::filesystem::create_directory(dir / ("t" + std::string(kReportExtension)));
    BatchJob job = ExampleJob(dir, "t");
    job.request.methods = {true, true, true, true, false};
    job.request.upperExtreme = c.upperExtreme;
    RunSettings settings = DefaultSettings();
    settings.TIntercept = Real48::FromExtended(0.0L);  // an intercept t of 0 rejects every line of 1 and 4
    const RunRecord run = RunJob(job, settings, nullptr, true);
    ASSERT_EQ(run.summaries.size(), c.statuses.size());
    const bool finished = run.report.outcome == RunOutcome::Finished;
    EXPECT_EQ(RunStatusWord(run), finished ? std::string("finished") : c.statuses.front());
    for (const AnalysisSummary& s : run.summaries) {
      const size_t k = static_cast<size_t>(s.info->digit - '1');
      SCOPED_TRACE(s.info->label);
      EXPECT_EQ(s.status, c.statuses[k]);
      if (!s.Succeeded()) {
        EXPECT_TRUE(s.estimates.empty());
        EXPECT_FALSE(s.HasCurve());
      }
      if (!finished) {
        ASSERT_FALSE(run.messages.empty());
        EXPECT_EQ(s.message, run.messages.back().text);
      } else if (s.status == "failed") {
        EXPECT_EQ(s.message, kMethodFailureMessages[k]);
      }
    }
  }
}


// The direct fit's ends as every output reads them: an end the data leave open is named in the message,
// one at n's bound beside an estimate the data fix there is said to be at the bound, and an end no
// record may pass as measured (0 or infinity on K's scale) is open whatever the record says.
TEST(SummariseRun, OpenEndsOfAFitAndWhatTheMessageSays) {
  using models::McGheeVonHippel;
  const AnalysisInfo& direct = AnalysisOfDigit('6')->info;
  struct Case {
    const char* name;
    double n;
    fit::Interval nProfile, kAsymptotic;
    bool nLowOpen, kAsymptoticLowOpen, kAsymptoticHighOpen;
    const char* message;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"closed and measured", 3.0, {{2.9, false}, {3.1, false}}, {{9e4, false}, {1.1e5, false}}, false, false, false, ""},
      {"n at 1, fixed there", 1.0, {{1.0, true}, {1.0000002, false}}, {{9e4, false}, {1.1e5, false}}, true, false,
       false, "at the bound: n low 1"},
      {"n at 1.5, open to 1", 1.5, {{1.0, true}, {1.6, false}}, {{9e4, false}, {1.1e5, false}}, true, false, false,
       "not bounded by the data: n low"},
      {"K's asymptotic ends 0 and infinity", 3.0, {{2.9, false}, {3.1, false}}, {{0.0, false}, {inf, false}}, false,
       true, true, ""},
  };
  for (const Case& c : cases) {
    fit::FitResult f;
    f.model = &models::NonCooperative();
    f.fitted = f.converged = f.asymptotic = true;
    f.estimates.resize(2);
    f.estimates[McGheeVonHippel::kN].value = c.n;
    f.estimates[McGheeVonHippel::kN].atBound = c.n == 1.0;
    f.estimates[McGheeVonHippel::kN].profile = c.nProfile;
    f.estimates[McGheeVonHippel::kN].asymptotic = c.nProfile;
    f.estimates[McGheeVonHippel::kK].value = 1e5;
    f.estimates[McGheeVonHippel::kK].profile = {{9e4, false}, {1.1e5, false}};
    f.estimates[McGheeVonHippel::kK].asymptotic = c.kAsymptotic;
    RunRecord run;
    run.results.emplace();
    run.analysis.fits.push_back({&direct, f});
    const AnalysisInfo* const infos[] = {&direct};
    const AnalysisSummary s = SummariseRun(run, infos).front();
    EXPECT_EQ(s.message, c.message) << c.name;
    EXPECT_EQ(s.Estimate("n")->Reported()->low.open, c.nLowOpen) << c.name;
    const SummaryInterval* k = s.Estimate("K")->OfKind(Kind::Asymptotic);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->low.open, c.kAsymptoticLowOpen) << c.name;
    EXPECT_EQ(k->high.open, c.kAsymptoticHighOpen) << c.name;
  }
}

}  // namespace
}  // namespace orvalen::testing
