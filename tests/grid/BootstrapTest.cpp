// Method 5: the generator, the resample kernels, the replicate loop, the summary and its section.
#include <gtest/gtest.h>

#include "service/RunSequence.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/Methods.h"
#include "support/TestSupport.h"

namespace orvalen {
namespace {

using testing::FilesIn;
using testing::ReadExtendedRecords;
using testing::ReadFile;
using testing::WriteFile;

TEST(RandomGenerator, StatesAndIndicesFromASeed) {
  // 5 × 134775813 + 1 = 673879066, then modulo 2^32 each step; the index is floor(u × 10) with
  // u = (state read as signed + 2^31) / 2^32.
  RandomGenerator g{5u};
  // The third state read as signed is -1852372336; adding 2^31 gives 295111312, and dividing by
  // 2^32 gives u = 0.0687, hence index 0.
  const std::pair<uint32_t, uint8_t> expected[] = {
      {673879066u, 6}, {771902595u, 6}, {2442594960u, 0}, {2380625105u, 0}};
  for (const auto& [state, index] : expected) {
    // The argument is the last index, not the count, so 9 means ten choices. One call moves the
    // state one step, so the state is compared after the draw.
    EXPECT_EQ(g.RandomIndex(9), index);
    EXPECT_EQ(g.RandomState, state);
  }
  RandomGenerator top{0x7FFFFFFFu};  // u just below 1 maps to the last index, never beyond
  uint32_t s = 0x7FFFFFFFu * 134775813u + 1u;
  EXPECT_EQ(top.Uniform(), (static_cast<Extended>(static_cast<int32_t>(s)) + 2147483648.0L) / 4294967296.0L);
  // The last two arguments fill the high half and the first two the low half, one byte each:
  // 0x1E07 and 0x0D2D make 0x1E070D2D.
  EXPECT_EQ(SeedFromTime(13, 45, 30, 7), (uint32_t{30 * 256 + 7} << 16) | (13 * 256 + 45));
}

TEST(ResampleKernels, RepeatsCountAsOftenAsDrawn) {
  const Values A = {1.0L, 4.0L, 100.0L};
  // U holds the point drawn at each position and V flags the excluded points. These draws give 1,
  // 1 and 4, so the 100 must leave no trace in the moments.
  const Bytes U = {0, 0, 1}, V = {0, 0, 0};
  const ResampleMoments m = ResampleMeanVariance(A, 2, U, V);
  EXPECT_FALSE(m.failed);
  EXPECT_EQ(m.mean, 2.0L);
  EXPECT_EQ(m.variance, 2.0L);  // (1 + 1 + 4) / 3
  EXPECT_EQ(m.countLess1, 2);
  // An excluded point is skipped at every position that draws it.
  const Bytes excludeFirst = {1, 0, 0};
  // Point 0 fills positions 0 and 1, so excluding it leaves the single value 4, too few for a
  // variance.
  EXPECT_TRUE(ResampleMeanVariance(A, 2, U, excludeFirst).failed);
  uint8_t less1 = 0;
  EXPECT_EQ(ResampleCovariance(A, A, 2, U, V, 2.0L, 2.0L, less1), 2.0L);
  EXPECT_EQ(less1, 2);
}

class Bootstrap : public ::testing::Test {
 protected:
  // Its parameter sets this apart from GoogleTest's own SetUp(), so the tests must call it
  // themselves. With the methods switched off, the run only prepares the data copy that later
  // calls load. The check is an EXPECT because an ASSERT cannot be used in a function that returns
  // a value.
  RunFiles SetUp(const std::string& data) {
    WriteFile(dir_ / "b.dat", data);
    RunRequest request;
    request.files = FilesIn(dir_, "b");
    request.methods.fill(false);
    EXPECT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::Finished);
    return request.files;
  }
  std::string Path(const std::string& ext) const { return dir_ / ("b" + ext); }
  testing::TempDir dir_;
  testing::RecordingSink sink_;
};

std::string ExampleData() { return ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat"); }

TEST_F(Bootstrap, OneRepeatedPointGivesNoCandidate) {
  const RunFiles files = SetUp(ExampleData());
  const BootstrapData data = LoadDataCopy(files);
  Values Z(data.Last + 1);
  Bytes V(data.Last + 1);
  // Every position draws point 3, so the resample has no spread and no slope can be fitted. Both
  // searches report that by returning true.
  const Bytes same(data.Last + 1, 3);
  ReplicateResult best{};
  EXPECT_TRUE(FitReplicate(data, Z, same, V, 9, DefaultSettings(), best));
  EXPECT_TRUE(FitReplicateTabled(data, BuildCandidateTable(data, 9, DefaultSettings()), same, DefaultSettings(),
                                 best));
}

TEST_F(Bootstrap, EverySearchWritesTheSameRecords) {
  // The plain search, the tabled one, and the tabled one on several threads, stopping inside a batch.
  const RunFiles files = SetUp(ExampleData());
  RunSettings s = DefaultSettings();
  s.BootstrapReplications = 37;
  ASSERT_FALSE(BootstrapReplicates(files, 9, s, 4242u, {ReplicateSearch::Plain, 1}));
  const std::string plain = ReadFile(Path(".M5b"));
  // The file holds 10-byte records: the replicate count, then n, K and R2 of each replicate, so 37
  // replicates take 1120 bytes.
  EXPECT_EQ(plain.size(), 10u * (1 + 3 * 37));
  for (unsigned threads : {1u, 3u, 8u}) {
    ASSERT_FALSE(BootstrapReplicates(files, 9, s, 4242u, {ReplicateSearch::Tabled, threads}));
    EXPECT_EQ(ReadFile(Path(".M5b")), plain) << threads << " threads";
  }
  // A search that runs out of attempts: a single point never succeeds, on any number of threads.
  const RunFiles single = SetUp("1E-5\n1\n1E-6 4E-7\n");
  for (unsigned threads : {1u, 5u}) {
    EXPECT_TRUE(BootstrapReplicates(single, 9, s, 1u, {ReplicateSearch::Tabled, threads}));
    // The successful searches above wrote to this same path, so the check also shows that none of
    // their replicates remain.
    EXPECT_FALSE(testing::FileExists(Path(".M5b")));
  }
}

TEST_F(Bootstrap, OneReplicateHasNoSpread) {
  const RunFiles files = SetUp(ExampleData());
  RunSettings s = DefaultSettings();
  s.BootstrapReplications = 1;
  ASSERT_TRUE(RunMethod5(files, 9, s, 77u));
  const std::vector<Extended> summary = ReadExtendedRecords(Path(".M5"));
  // The 16 records are the count, three means, three standard errors, three Z-scores and three
  // pairs of interval bounds, each group in the order n, K, R2.
  ASSERT_EQ(summary.size(), 16u);
  EXPECT_EQ(summary[0], 1.0L);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(summary[4 + j], 0.0L);
    // A zero standard error leaves the Z-score without a value; -1 is stored in its place and the
    // report prints it as BIG.
    EXPECT_EQ(summary[7 + j], -1.0L);
    EXPECT_EQ(summary[10 + 2 * j], summary[1 + j]);
    EXPECT_EQ(summary[11 + 2 * j], summary[1 + j]);
  }
  WriteMethod5Section(files, s);
  const std::string report = ReadFile(Path(".OUT"));
  EXPECT_NE(report.find("\r\n\r\n * Method 5: Bootstrap inference methodology\r\n\r\n"
                        "Number of bootstrap replications =   1\r\n"
                        "  n\t         K\t        R2\r\n"),
            std::string::npos);
  EXPECT_NE(report.find(" SE\r\n  0\t         0\t         0\r\nZ-score\r\nBIG\tBIG\tBIG\r\n"), std::string::npos);
  EXPECT_NE(report.find(" Confidence interval for R2 : [ "), std::string::npos);
}

TEST_F(Bootstrap, ASinglePointFailsAndKeepsAnOlderSummary) {
  const RunFiles files = SetUp("1E-5\n1\n1E-6 4E-7\n");
  // This is written after the set-up run, so the failing run below starts with a summary already
  // in place.
  WriteFile(Path(".M5"), "older summary");
  RunRequest request;
  request.files = files;
  request.methods = {false, false, false, false, true};
  request.seed = 1u;
  ASSERT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::Finished);
  EXPECT_EQ(sink_.messages.back(), kFinishedMessage);
  // The sink still holds the messages of the set-up run, so the new ones are found by counting
  // from the end. A failed method is reported, yet the run itself finishes.
  EXPECT_EQ(sink_.messages[sink_.messages.size() - 2], "Error in method 5");
  EXPECT_FALSE(testing::FileExists(Path(".M5b")));
  EXPECT_EQ(ReadFile(Path(".M5")), "older summary");
  EXPECT_EQ(ReadFile(Path(".OUT")).find("Method 5"), std::string::npos);
}

TEST_F(Bootstrap, ZeroReplicationsAfterASuccessRunsEveryAttempt) {
  // On data exactly from the model every resample with two distinct points succeeds, and the loop stops
  // only on equality with the replications, so 0 runs all 5001 attempts.
  std::vector<Extended> nus;
  // The values run from 0.02 to 0.24. Even at n = 4 the term 1 - n × ν stays positive, at 0.04 for
  // the largest.
  for (int i = 0; i < 12; ++i) nus.push_back(0.02L + 0.02L * i);
  const RunFiles files = SetUp(testing::DataFileText(2E-5L, testing::ModelPairs(2E-5L, 1E5L, 3.0L, nus), 18));
  RunSettings s = DefaultSettings();
  s.BootstrapReplications = 0;
  ASSERT_FALSE(BootstrapReplicates(files, 4, s, 99u, {ReplicateSearch::Tabled, 3}));
  const std::vector<Extended> replicates = ReadExtendedRecords(Path(".M5b"));
  EXPECT_EQ(replicates[0], 5001.0L);
  EXPECT_EQ(replicates.size(), 1u + 3u * 5001u);
  // Every replicate picks n = 3, the grid value just below 3.
  Extended grid3 = 1.0L;
  // The step of 0.1 has no exact binary form, so the value is built by the same repeated additions
  // as the grid; a plain 3.0L would not compare equal.
  for (int i = 0; i < 20; ++i) grid3 = grid3 + s.PartitionStep;
  for (size_t r = 1; r < replicates.size(); r += 3) ASSERT_EQ(replicates[r], grid3) << r;
}

TEST_F(Bootstrap, SameSeedSameFiles) {
  const RunFiles files = SetUp(ExampleData());
  RunSettings s = DefaultSettings();
  s.BootstrapReplications = 25;
  uint32_t used = 0;
  ASSERT_TRUE(RunMethod5(files, 9, s, 31u, &used));
  EXPECT_EQ(used, 31u);
  const std::string first = ReadFile(Path(".M5b")) + ReadFile(Path(".M5"));
  ASSERT_TRUE(RunMethod5(files, 9, s, 31u));
  EXPECT_EQ(ReadFile(Path(".M5b")) + ReadFile(Path(".M5")), first);
  EXPECT_TRUE(IsBigMarker(-1.0L));
  // The four checks fix the marker's range: -1 and -1.5 count, -2 and -0.5 do not, as if the value
  // were truncated toward zero and compared with -1.
  EXPECT_TRUE(IsBigMarker(-1.5L));
  EXPECT_FALSE(IsBigMarker(-2.0L));
  EXPECT_FALSE(IsBigMarker(-0.5L));
}

}  // namespace
}  // namespace orvalen
