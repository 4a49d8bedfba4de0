// The binding model for one n, the candidate grid, the statistics kernels and the ranking of candidates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "grid/model/Kernels.h"
#include "grid/model/Model.h"
#include "grid/model/Ranking.h"
#include "support/TestSupport.h"

namespace orvalen {
namespace {

using testing::FilesIn;

TEST(Kernels, WorkedExamples) {
  Extended mean = 0.0L, variance = 0.0L;
  MeanVariance({1.0L, 2.0L, 3.0L, 4.0L}, 3, mean, variance);
  EXPECT_EQ(mean, 2.5L);
  EXPECT_EQ(variance, 1.25L);  // population variance, divisor 4
  MeanVariance({7.0L}, 0, mean, variance);
  EXPECT_EQ(mean, 7.0L);
  EXPECT_EQ(variance, 0.0L);
  MeanVarianceExcluding({1.0L, 2.0L, 3.0L, 4.0L}, 3, 3, mean, variance);
  EXPECT_EQ(mean, 2.0L);
  EXPECT_EQ(variance, 2.0L / 3.0L);
  MeanVarianceExcluding({1.0L, 2.0L, 3.0L, 4.0L}, 3, 9, mean, variance);  // skip outside: nothing skipped
  EXPECT_EQ(mean, 2.5L);
  MeanVarianceExcluding({5.0L}, 0, 0, mean, variance);  // everything skipped
  EXPECT_EQ(mean, 0.0L);
  EXPECT_EQ(variance, 0.0L);

  Extended c = 0.0L;
  Covariance({1.0L, 2.0L, 3.0L}, {2.0L, 4.0L, 6.0L}, 2, 2.0L, 4.0L, c);
  EXPECT_EQ(c, 4.0L / 3.0L);
  CovarianceExcluding({1.0L, 2.0L, 3.0L}, {2.0L, 4.0L, 6.0L}, 2, 1, 2.0L, 4.0L, c);
  EXPECT_EQ(c, 2.0L);
  CovarianceExcluding({1.0L}, {2.0L}, 0, 0, 1.0L, 2.0L, c);
  EXPECT_EQ(c, 0.0L);

  Extended m = 0.0L, s = 0.0L;
  uint16_t k = 0;
  for (Extended x : {1.0L, 2.0L, 3.0L, 4.0L}) MeanVarianceStep(x, m, s, ++k);
  EXPECT_EQ(m, 2.5L);
  EXPECT_EQ(s, 5.0L);  // the running sum of squares; the caller divides

  Values v = {3.0L, 1.0L, 2.0L, 1.0L};
  SortAscending(v, 3);
  EXPECT_EQ(v, (Values{1.0L, 1.0L, 2.0L, 3.0L}));
  Values one = {3.0L, 1.0L};
  SortAscending(one, 0);
  EXPECT_EQ(one, (Values{3.0L, 1.0L}));

  Extended low = 2.0L, high = 5.0L;
  UpdateRange(2.0L, low, high);
  UpdateRange(6.0L, low, high);
  UpdateRange(-1.0L, low, high);
  EXPECT_EQ(low, -1.0L);
  EXPECT_EQ(high, 6.0L);
}

TEST(Kernels, RealPower) {
  const Extended tol = 1E-15L;
  const Extended b = 0.7L;
  EXPECT_EQ(RealPower(b, 3.0L, tol), b * b * b);
  EXPECT_EQ(RealPower(b, 2.5L, tol), b * b * expl(0.5L * logl(b)));
  EXPECT_EQ(RealPower(b, 0.0L, tol), 1.0L);
  EXPECT_EQ(RealPower(-2.0L, 3.0L, tol), -8.0L);  // integral exponents need no logarithm
  EXPECT_EQ(RealPower(0.0L, 2.0L, tol), 0.0L);
  // The count is kept in 8 bits: 300 is 44 multiplications and exp(256 ln b).
  Extended r = 1.0L;
  for (int i = 0; i < 44; ++i) r = r * 1.001L;
  EXPECT_EQ(RealPower(1.001L, 300.0L, tol), r * expl(256.0L * logl(1.001L)));
}

TEST(CandidateGrid, AccumulatesTheStep) {
  const RunSettings s = DefaultSettings();
  const CandidateGrid grid(s, 9);
  EXPECT_EQ(grid.Count(), 81u);
  std::vector<Extended> n;
  Extended value = 1.0L;
  for (uint32_t i = 0; i <= grid.LastStep(); ++i) {
    n.push_back(value);
    value = value + grid.Step();
  }
  EXPECT_GT(n[10], 2.0L);
  EXPECT_NEAR(static_cast<double>(n[10] - 2.0L), 2.168e-19, 1e-21);
  EXPECT_EQ(n[20], 3.0L - 3.0L * ldexpl(1.0L, -62));  // 3 − 6.5E-19: three units of the last place
  // Near 3 the candidate lies one or more units of the last place below 3: RealPower multiplies once
  // and applies exp with a fractional part just below 1.
  const Extended tol = s.Tolerance;
  const Extended y = n[20] - 1.0L;
  EXPECT_EQ(RealPower(0.8L, y, tol), 0.8L * expl((y - 1.0L) * logl(0.8L)));
  EXPECT_EQ(CandidateGrid(s, 1).Count(), 1u);
  RunSettings halves = s;
  halves.UnitPartitions = 2;
  halves.PartitionStep = 0.5L;
  EXPECT_EQ(CandidateGrid(halves, 9).Count(), 17u);
}

class ModelOnDataCopy : public ::testing::Test {
 protected:
  // Writes a data copy of the given (ν, ν/L) points.
  RecordFile& Copy(const std::vector<std::pair<Extended, Extended>>& points) {
    RecordFile out(dir_ / "m.DXY", kExtendedRecordSize);
    out.Rewrite();
    out.WriteExtended(static_cast<Extended>(points.size() - 1));
    for (const auto& [nu, y] : points) {
      out.WriteExtended(nu);
      out.WriteExtended(y);
    }
    out.Close();
    copy_.Reset();
    return copy_;
  }
  testing::TempDir dir_;
  RecordFile copy_{dir_ / "m.DXY", kExtendedRecordSize};
};

TEST_F(ModelOnDataCopy, DomainAndValues) {
  const Extended tol = 1E-15L;
  Values X(4), Y(4), D(4);
  // n = 1: a = 1, X = 1 − ν, ln K = ln(ν/L) − ln(1 − ν).
  RecordFile& f = Copy({{0.1L, 5.0L}, {0.2L, 4.0L}});  // f stays the same open copy below
  FillResult r = LinearisePoints(X, Y, f, 1, 1.0L, tol);
  EXPECT_FALSE(r.none);
  EXPECT_EQ(r.usedLast, 1);
  EXPECT_EQ(X[0], 1.0L - 0.1L);
  EXPECT_EQ(Y[1], 4.0L);
  r = LogDeviations(D, f, 1, 1.0L, tol);
  EXPECT_EQ(D[0], logl(5.0L) - (1.0L * logl(1.0L - 0.1L) - 0.0L * logl(1.0L)));

  // n = 2: ν = 0.5 gives 1 − nν = 0 (left out), ν above 1/n is left out, 1 − nν equal to the tolerance
  // is used.
  const Extended atTolerance = (1.0L - 0.25L) / 2.0L;  // 1 − 2ν = 0.25 for the tolerance 0.25
  Copy({{0.5L, 1.0L}, {0.7L, 1.0L}, {atTolerance, 3.0L}, {0.1L, 2.0L}});
  r = LinearisePoints(X, Y, f, 3, 2.0L, 0.25L);
  EXPECT_FALSE(r.none);
  EXPECT_EQ(r.usedLast, 1);
  EXPECT_EQ(Y[0], 3.0L);
  EXPECT_EQ(Y[1], 2.0L);
  const Extended a = 1.0L - 1.0L * 0.1L, b = 1.0L - 2.0L * 0.1L;
  EXPECT_EQ(X[1], b * (1.0L - 0.1L / a));

  // Nothing inside the domain; a ν/L of 0 or below has no logarithm.
  Copy({{0.9L, 1.0L}, {0.2L, 0.0L}, {0.3L, -1.0L}});
  r = LinearisePoints(X, Y, f, 2, 2.0L, tol);
  EXPECT_FALSE(r.none);
  EXPECT_EQ(r.usedLast, 1);
  r = LogDeviations(D, f, 2, 2.0L, tol);
  EXPECT_TRUE(r.none);
  EXPECT_EQ(r.usedLast, 0);
}

TEST(Ranking, SortsByTheKeyKeepingTiesInFileOrder) {
  const std::pair<std::vector<Extended>, std::vector<uint16_t>> cases[] = {
      {{0.3L, 0.1L, 0.2L}, {1, 2, 0}},
      {{0.2L, 0.1L, 0.1L}, {1, 2, 0}},
      {{0.5L}, {0}},
  };
  testing::TempDir dir;
  const RunFiles files = FilesIn(dir, "r");
  for (const auto& [keys, order] : cases) {
    // A result file with groups of 3 records, the key in field 1, and a trailer.
    RecordFile out(files.Path(".M9L"), kExtendedRecordSize);
    out.Rewrite();
    out.WriteExtended(static_cast<Extended>(keys.size()));
    for (Extended key : keys) {
      out.WriteExtended(99.0L);
      out.WriteExtended(key);
      out.WriteExtended(-1.0L);
    }
    out.WriteExtended(12345.0L);
    out.Close();
    RankCandidates(files, static_cast<uint16_t>(keys.size()), "m9long", 1, 3);  // only "m9l" counts
    EXPECT_EQ(testing::ReadWords(files.Path(".M9LI")), order);
  }
  EXPECT_EQ(ResultExtension("m1"), ".M1");
  EXPECT_EQ(RankingExtension("m2"), ".M2I");
}

}  // namespace
}  // namespace orvalen
