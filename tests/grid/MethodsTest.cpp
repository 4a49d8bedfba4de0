// Methods 1 to 4 on data made from the model, their report sections, and their failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "service/RunSequence.h"
#include "grid/methods/Methods.h"
#include "support/TestSupport.h"

namespace orvalen {
namespace {

using testing::FilesIn;
using testing::ReadExtendedRecords;
using testing::ReadFile;
using testing::ReadWords;
using testing::WriteFile;

// Spacing is 0.23 / 11, about 0.0209, and the largest value is 0.25. At n = 3 the quantity 1 − nν
// is still 0.25 there, so no point leaves the model's domain and the tests can expect all twelve
// to be used.
std::vector<Extended> TwelveNus() {
  std::vector<Extended> nus;
  for (int i = 0; i < 12; ++i) nus.push_back(0.02L + (0.25L - 0.02L) * i / 11.0L);
  return nus;
}

// The lines of a report section, from its title to the end of the report.
std::vector<std::string> SectionLines(const std::string& report, const std::string& title) {
  std::vector<std::string> lines;
  const size_t at = report.find(title);
  // A missing title gives an empty vector, so a caller has to check the size or be sure of the
  // section before it indexes.
  if (at == std::string::npos) return lines;
  std::istringstream in(report.substr(at));
  std::string line;
  while (std::getline(in, line)) {
    // getline splits at LF only, so a proper line still ends in CR here. The empty() test comes
    // first because back() on an empty string is undefined; a bare LF therefore counts as a
    // failure too.
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "line without CR LF: " << line;
    // EXPECT does not stop the loop, so an empty line can still get this far and pop_back needs
    // its own guard.
    if (!line.empty()) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Splits at tabs and keeps the padding blanks, which is why the expected fields are written with
// their width, as in "  3". An empty line gives no fields at all.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) out.push_back(field);
  return out;
}

// Each test gets a fresh directory and sink. Several Run calls within one test share both, so
// result files of an earlier call can still be there when a later one starts.
class Methods : public ::testing::Test {
 protected:
  // Element i of methods switches on Method i + 1. The data file is rewritten on each call and the
  // seed is fixed, so a test differs from another only in its data, methods, settings and upper
  // extreme.
  RunReport Run(const std::string& data, std::array<bool, 5> methods, const RunSettings& settings,
                int32_t upper = 9) {
    WriteFile(dir_ / "t.dat", data);
    RunRequest request;
    request.files = FilesIn(dir_, "t");
    request.upperExtreme = upper;
    request.methods = methods;
    request.seed = 12345u;
    return RunSequence(request, settings, sink_);
  }
  std::string Path(const std::string& ext) const { return dir_ / ("t" + ext); }
  testing::TempDir dir_;
  testing::RecordingSink sink_;
};

// The pairs are generated from the model with n = 3 and K = 1E5 and carry no noise, so all four
// methods must rank the candidate at 3 first and recover K.
TEST_F(Methods, ModelDataGiveTheTrueSiteSizeFirst) {
  const std::string data = testing::DataFileText(2E-5L, testing::ModelPairs(2E-5L, 1E5L, 3.0L, TwelveNus()));
  ASSERT_EQ(Run(data, {true, true, true, true, false}, DefaultSettings()).outcome, RunOutcome::Finished);
  const std::string report = ReadFile(Path(".OUT"));
  struct Check {
    const char* ext;
    const char* title;
    // Number of records one candidate takes up in the result file; kField is the offset of K
    // inside that group.
    size_t stride;
    size_t kField;
    const char* header;
  };
  const Check checks[] = {
      {".M1", " * Method 1: Minimun mean square error", 8, 2,
       "  n\t     K-inf\t         K\t     K-sup\t       ECM\t         a\t        R2\tno. data"},
      {".M2", " * Method 2: Mean of logarithmic deviations", 6, 2,
       "  n\t     K-inf\t         K\t     K-sup\t       ECM\tno.data"},
      {".M3", " * Method 3: Median of logarithmic deviations", 4, 1, "  n\t         K\t       EAM\tno.data"},
      {".M4", " * Method 4: Jackknife inference methodology", 7, 2,
       "  n\t     K-inf\t         K\t     K-sup\t       ECM\t        R2\tno.data"},
  };
  for (const auto& c : checks) {
    const std::vector<Extended> records = ReadExtendedRecords(Path(c.ext));
    const std::vector<uint16_t> ranking = ReadWords(Path(std::string(c.ext) + "I"));
    // Record 0 holds the number of candidates and the groups follow it; the ranking file holds one
    // word for each group.
    const size_t count = static_cast<size_t>(records[0]);
    ASSERT_EQ(ranking.size(), count) << c.ext;
    // Ranking entries count groups from 0, and the 1 skips the count record. If ranking[0] were
    // 20, Method 1's group would start at 1 + 8 × 20 = 161, with K at 163 and the last used index
    // at 168.
    const size_t best = 1 + c.stride * ranking[0];
    // Compared with a margin because candidates arise by adding the step repeatedly, which leaves
    // the one at 3 slightly off the exact value.
    EXPECT_NEAR(static_cast<double>(records[best]), 3.0, 1e-12) << c.ext;
    EXPECT_NEAR(static_cast<double>(records[best + c.kField]), 1E5, 1.0) << c.ext;
    EXPECT_EQ(records[best + c.stride - 1], 11.0L) << c.ext;  // every point used: u = 11

    const std::vector<std::string> lines = SectionLines(report, c.title);
    // Title, blank line, header and first row must exist before they are indexed below.
    ASSERT_GE(lines.size(), 4u) << c.ext;
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], c.header);
    const std::vector<std::string> row = Fields(lines[3]);
    // The first row is the best-ranked candidate, not the first one in the file. Its last field is
    // a number of points, 12, where the result file stores the last index, 11.
    EXPECT_EQ(row.front(), "  3");
    EXPECT_EQ(row.back(), " 12");
    EXPECT_EQ(row.size(), Fields(c.header).size());
  }
  // Method 1 lists every candidate, then the two range lines; the section follows the head directly.
  EXPECT_NE(report.find("\r\n\r\n\r\n * Method 1"), std::string::npos);
  EXPECT_NE(report.find("Interval for n = 1 .. 9\r\n\r\n\r\n * Method 1"), std::string::npos);
  const size_t m1 = static_cast<size_t>(ReadExtendedRecords(Path(".M1"))[0]);
  const std::vector<std::string> lines = SectionLines(report, " * Method 1");
  EXPECT_EQ(lines[3 + m1], "");
  // rfind with position 0 can match only at the start of the line, so this is a prefix test.
  EXPECT_EQ(lines[4 + m1].rfind(" Confidence interval for n : [ ", 0), 0u);
  EXPECT_EQ(lines[6 + m1].rfind(" Confidence interval for K : [ ", 0), 0u);
  // One count record, eight records for each candidate and four more after the last group.
  EXPECT_EQ(ReadExtendedRecords(Path(".M1")).size(), 5 + 8 * m1);
  EXPECT_EQ(sink_.messages, std::vector<std::string>{kFinishedMessage});
}

TEST_F(Methods, NoCandidateDeletesTheResultFileAndKeepsAnOlderRanking) {
  // Every point with the same ν: no spread in X (Methods 1, 4); one point per candidate is too few for
  // Methods 2 and 3 too when the data hold two points.
  const std::string data = "1E-5\n2\n1E-6 4E-7\n1E-6 4E-7\n";
  // Old files are planted so that a deleted result and an untouched ranking can be told apart from
  // files that were never written.
  for (const char* ext : {".M1", ".M2", ".M3", ".M4"}) {
    WriteFile(Path(ext), "old result");
    WriteFile(Path(std::string(ext) + "I"), "old ranking");
  }
  // A method without candidates reports a message, but the run as a whole still finishes.
  ASSERT_EQ(Run(data, {true, true, true, true, false}, DefaultSettings()).outcome, RunOutcome::Finished);
  const std::vector<std::string> expected = {kMethodFailureMessages[0], kMethodFailureMessages[1],
                                             kMethodFailureMessages[2], kMethodFailureMessages[3],
                                             kFinishedMessage};
  EXPECT_EQ(sink_.messages, expected);
  for (const char* ext : {".M1", ".M2", ".M3", ".M4"}) {
    EXPECT_FALSE(testing::FileExists(Path(ext))) << ext;
    EXPECT_EQ(ReadFile(Path(std::string(ext) + "I")), "old ranking") << ext;
  }
  const std::string report = ReadFile(Path(".OUT"));
  EXPECT_EQ(report.find(" * Method"), std::string::npos);
  // The report stops after the three line ends that would otherwise stand before the first
  // section.
  EXPECT_EQ(report.substr(report.size() - 6), "\r\n\r\n\r\n");
}

// Messages and sections each follow the order of the method numbers, and a method that fails
// leaves no gap: 1 and 4 report, 2 and 3 print.
TEST_F(Methods, FailingMethodsKeepTheOrderOfMessagesAndSections) {
  // Three points: Methods 1 and 4 need four, Methods 2 and 3 three.
  const std::string data =
      testing::DataFileText(2E-5L, testing::ModelPairs(2E-5L, 1E5L, 1.0L, {0.05L, 0.1L, 0.2L}));
  ASSERT_EQ(Run(data, {true, true, true, true, false}, DefaultSettings(), 1).outcome, RunOutcome::Finished);
  const std::vector<std::string> expected = {kMethodFailureMessages[0], kMethodFailureMessages[3],
                                             kFinishedMessage};
  EXPECT_EQ(sink_.messages, expected);
  const std::string report = ReadFile(Path(".OUT"));
  const size_t m2 = report.find(" * Method 2"), m3 = report.find(" * Method 3");
  ASSERT_NE(m2, std::string::npos);
  ASSERT_NE(m3, std::string::npos);
  EXPECT_LT(m2, m3);
  EXPECT_EQ(report.find(" * Method 1"), std::string::npos);
  // Upper extreme 1: one candidate, n = 1, every point.
  const std::vector<Extended> records2 = ReadExtendedRecords(Path(".M2"));
  // One count record and a single group of six; unlike Method 1's file, nothing follows the
  // groups.
  ASSERT_EQ(records2.size(), 7u);
  EXPECT_EQ(records2[0], 1.0L);  // one candidate
  EXPECT_EQ(records2[1], 1.0L);  // n = 1
  EXPECT_EQ(records2[6], 2.0L);  // all three points
}

TEST_F(Methods, TenRowsAtMostForMethods2And3) {
  // Model data with n = 1 and ν small enough that every candidate up to n = 2 keeps every point; the
  // upper extreme 2 with 8, 9 and 10 unit partitions gives 9, 10 and 11 candidates.
  const std::string data =
      testing::DataFileText(2E-5L, testing::ModelPairs(2E-5L, 1E5L, 1.0L, {0.01L, 0.02L, 0.03L, 0.05L, 0.08L}));
  for (const uint16_t partitions : {8, 9, 10}) {
    RunSettings s = DefaultSettings();
    s.UnitPartitions = partitions;
    // The step has to change together with the partitions, since the candidate grid relies on
    // both.
    s.PartitionStep = 1.0L / partitions;
    ASSERT_EQ(Run(data, {false, true, true, false, false}, s, 2).outcome, RunOutcome::Finished);
    const std::string report = ReadFile(Path(".OUT"));
    for (const char* title : {" * Method 2", " * Method 3"}) {
      const std::vector<std::string> lines = SectionLines(report, title);
      // From 1 to 2 inclusive, so 10 partitions give 1.0, 1.1 and so on up to 2.0, which is 11
      // candidates.
      const size_t candidates = partitions + 1u;
      const size_t rows = std::min<size_t>(candidates, 10);
      EXPECT_EQ(Fields(lines[2 + rows]).size() > 1, true) << title << partitions;
      // The dots appear from exactly ten candidates on, even though at ten no row has been left
      // out.
      if (candidates >= 10) {
        EXPECT_EQ(lines[3 + rows], "") << title << partitions;
        EXPECT_EQ(lines[4 + rows], " ....") << title << partitions;
      } else {
        // The size is tested first because the section may end the report, and then there is no
        // line to read after the last row.
        EXPECT_TRUE(lines.size() == 3 + rows || lines[3 + rows].empty()) << title << partitions;
        for (const auto& line : lines) EXPECT_NE(line, " ....") << title << partitions;
      }
    }
  }
}

// The fit functions return true when the candidate is refused. The third argument is the index of
// the last point, so 4 means five points.
TEST(Method4Fit, InterceptTestRejectsALineWithAClearIntercept) {
  const RunSettings s = DefaultSettings();
  Method4Result r;
  // y = 2x + 5 exactly: every intercept pseudo-value is 5, so its standard error is 0 and |a| > t × 0.
  const Values X = {1.0L, 2.0L, 3.0L, 4.0L, 5.0L}, Y = {7.0L, 9.0L, 11.0L, 13.0L, 15.0L};
  EXPECT_TRUE(Method4Fit(X, Y, 4, s, r));
  // Scattered points about a line through the origin are accepted, with four points already.
  const Values Xs = {1.0L, 2.0L, 3.0L, 4.0L}, Ys = {2.1L, 3.9L, 6.2L, 7.8L};
  EXPECT_FALSE(Method4Fit(Xs, Ys, 3, s, r));
  EXPECT_LT(r.KInf, r.K);
  EXPECT_GT(r.KSup, r.K);
  EXPECT_TRUE(Method4Fit(Xs, Ys, 2, s, r));  // three points are too few
}

// With Y = 3X there are no residuals, so a test statistic would divide by a zero error. NaN equals
// nothing, so the exact comparisons below would also catch one.
TEST(Method1Fit, PerfectLineSkipsTheTestsWithoutNaN) {
  const RunSettings s = DefaultSettings();
  Method1Result r;
  const Values X = {1.0L, 2.0L, 3.0L, 4.0L}, Y = {3.0L, 6.0L, 9.0L, 12.0L};
  ASSERT_FALSE(Method1Fit(X, Y, 3, s, r));
  EXPECT_EQ(r.K, 3.0L);
  EXPECT_EQ(r.KInf, r.K);
  EXPECT_EQ(r.KSup, r.K);
  EXPECT_EQ(r.a, 0.0L);
  EXPECT_EQ(r.ECM, 0.0L);
  EXPECT_EQ(r.R2, 1.0L);
  EXPECT_TRUE(Method1Fit(X, Y, 2, s, r));  // three points are too few
}

// The values arrive unsorted. For 10, 1, 2 the median is 2 and the deviations 8, 1, 0 average 3;
// for 3, 10, 1, 2 the median is 2.5 and 0.5, 7.5, 1.5, 0.5 average 2.5.
TEST(Method3Fit, MedianAndMeanAbsoluteDeviation) {
  const RunSettings s = DefaultSettings();
  Method3Result r;
  Values odd = {10.0L, 1.0L, 2.0L};
  ASSERT_FALSE(Method3Fit(odd, 2, s, r));
  EXPECT_EQ(r.K, expl(2.0L));
  EXPECT_EQ(r.EAM, 3.0L);
  Values even = {3.0L, 10.0L, 1.0L, 2.0L};
  ASSERT_FALSE(Method3Fit(even, 3, s, r));
  EXPECT_EQ(r.K, expl(2.5L));
  EXPECT_EQ(r.EAM, 2.5L);
  RunSettings big = s;
  big.Tolerance = 1.5L;  // the median position 1 of three values is below it
  EXPECT_TRUE(Method3Fit(odd, 2, big, r));
}

// Without spread among the estimates both bounds fall on K itself. Three values are the minimum,
// so the pair at the end is refused.
TEST(Method2Fit, EqualEstimatesGiveAZeroWidth) {
  Method2Result r;
  ASSERT_FALSE(Method2Fit({2.0L, 2.0L, 2.0L}, 2, DefaultSettings(), r));
  EXPECT_EQ(r.ECM, 0.0L);
  EXPECT_EQ(r.KInf, r.K);
  EXPECT_EQ(r.KSup, r.K);
  EXPECT_TRUE(Method2Fit({2.0L, 2.0L}, 1, DefaultSettings(), r));
}

}  // namespace
}  // namespace orvalen
