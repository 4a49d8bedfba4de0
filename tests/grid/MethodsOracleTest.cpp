// The methods as the run computes them (from the data copy in memory, the linearised candidates shared,
// Methods 2 and 3 on one walk, candidates and replicates spread over threads, Method 5's candidates side
// by side) against plain transcriptions that read the data copy afresh for every candidate and compute
// one value after another. Every output must agree to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "service/RunSequence.h"
#include "grid/data/DataSetup.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/MethodFiles.h"
#include "grid/methods/Methods.h"
#include "grid/model/Model.h"
#include "platform/RecordFile.h"
#include "platform/ThreadPool.h"
#include "support/TestSupport.h"

namespace orvalen {
namespace {

bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

void ExpectSameResults(const CandidateResults& fast, const CandidateResults& plain, const std::string& what) {
  ASSERT_EQ(fast.count, plain.count) << what;
  ASSERT_EQ(fast.groups.size(), plain.groups.size()) << what;
  ASSERT_EQ(fast.trailer.size(), plain.trailer.size()) << what;
  for (size_t i = 0; i < fast.groups.size(); ++i)
    ASSERT_TRUE(SameBits(fast.groups[i], plain.groups[i])) << what << ", field " << i;
  for (size_t i = 0; i < fast.trailer.size(); ++i)
    ASSERT_TRUE(SameBits(fast.trailer[i], plain.trailer[i])) << what << ", trailer " << i;
}

// Method 3's fit as first written: the exchange sort, then the median and the mean absolute deviation.
bool PlainMethod3Fit(Values D, uint8_t u, const RunSettings& s, Method3Result& out) {
  if (u < 2) return true;
  SortAscending(D, u);
  const Extended p = static_cast<Extended>(u) * 0.5L;
  if (p < s.Tolerance) return true;
  const Extended kReal = truncl(p);
  const unsigned k = static_cast<unsigned>(kReal);
  const Extended median = std::fabs(p - kReal) > 0.0L ? (D[k] + D[k + 1]) * 0.5L : D[k];
  Extended sum = 0.0L;
  for (unsigned i = 0; i <= u; ++i) sum = sum + std::fabs(D[i] - median);
  out.EAM = sum / (static_cast<Extended>(u) + 1.0L);
  out.K = expl(median);
  return !(std::isfinite(out.K) && std::isfinite(out.EAM));
}

// The candidate loop of Methods 1 to 4 as first written: the data copy read afresh for every candidate,
// n accumulated, each accepted candidate appended in grid order.
template <class Fill, class Fit>
CandidateResults PlainCandidateLoop(const RunFiles& files, int16_t upperExtreme, const RunSettings& s, bool ranges,
                                    Fill fill, Fit fit) {
  RecordFile copy(files.Path(".DXY"), kExtendedRecordSize);
  const DataCopyHead head = OpenDataCopy(copy);
  const CandidateGrid grid(s, upperExtreme);
  CandidateResults results;
  AcceptedRanges accepted;
  Values A(head.last + 1), B(head.last + 1);
  Extended n = 1.0L;
  for (uint32_t i = 0; i <= grid.LastStep(); ++i) {
    const FillResult f = fill(A, B, copy, head.last, n);
    std::vector<Extended> group;
    if (!f.none && fit(A, B, f.usedLast, n, group)) {
      results.groups.insert(results.groups.end(), group.begin(), group.end());
      ++results.count;
      accepted.Add(results.count, n, group[1], group[3]);
    }
    n = n + grid.Step();
  }
  if (ranges) results.trailer = {accepted.nLow, accepted.nHigh, accepted.KLow, accepted.KHigh};
  return results;
}

// Method 5's fit of one candidate on one resample, one chain after another over the resample positions.
bool PlainResampleFit(const Values& Z, const Values& Y, uint8_t N, const Bytes& U, const Bytes& V,
                      const RunSettings& s, Extended& K, Extended& R2) {
  const Extended tol = s.Tolerance;
  const ResampleMoments z = ResampleMeanVariance(Z, N, U, V);
  if (z.failed) return true;
  const ResampleMoments y = ResampleMeanVariance(Y, N, U, V);
  if (z.variance < tol || z.variance * y.variance < tol) return true;
  uint8_t less1 = 0;
  const Extended c = ResampleCovariance(Z, Y, N, U, V, z.mean, y.mean, less1);
  K = c / z.variance;
  const Extended a = std::fabs(y.mean - K * z.mean);
  const Extended r2 = (c * c) / (z.variance * y.variance);
  const Extended oneMinusR2 = 1.0L - r2;
  if (oneMinusR2 > tol) {
    const Extended mLess2 = static_cast<Extended>(less1) - 1.0L;
    if (sqrtl((mLess2 * r2) / oneMinusR2) < s.TPearsonR2.ToExtended()) return true;
    const Extended tA = a * sqrtl((mLess2 * z.variance) / ((oneMinusR2 * y.variance) * (z.mean * z.mean + z.variance)));
    if (tA > s.TIntercept.ToExtended()) return true;
  }
  R2 = 1.0L - ((y.variance - K * c) + a * a) / (y.variance + y.mean * y.mean);
  if (R2 < tol) return true;
  return !(std::isfinite(K) && std::isfinite(R2));
}

// The best candidate of one resample, each candidate's points transformed afresh as LinearisePoints does.
bool PlainReplicate(const MethodData& d, const Bytes& U, int16_t nmax, const RunSettings& s, ReplicateResult& best) {
  const CandidateGrid grid(s, nmax);
  Values Z(d.Last + 1);
  Bytes V(d.Last + 1);
  Extended bestR2 = 0.0L, n = 1.0L;
  bool have = false;
  for (uint32_t k = 0; k <= grid.LastStep(); ++k) {
    unsigned valid = 0;
    for (unsigned i = 0; i <= d.Last; ++i) {
      const Extended a = 1.0L - (n - 1.0L) * d.X[i];
      const Extended b = 1.0L - n * d.X[i];
      V[i] = a < s.Tolerance || b < s.Tolerance;
      if (V[i]) continue;
      Z[i] = b * RealPower(1.0L - d.X[i] / a, n - 1.0L, s.Tolerance);
      ++valid;
    }
    Extended K, R2;
    if (valid >= 2 && !PlainResampleFit(Z, d.Y, d.Last, U, V, s, K, R2) && R2 > bestR2) {
      bestR2 = R2;
      best = {n, K, R2};
      have = true;
    }
    n = n + grid.Step();
  }
  return !have;
}

struct Setting {
  const char* name;
  int16_t upperExtreme;
  uint16_t unitPartitions;
};
// The default grid; a finer one (many candidates that exclude the same points side by side); a longer one
// (most candidates exclude points of their own).
const Setting kSettings[] = {{"default grid", 9, 10}, {"fine grid", 6, 40}, {"long grid", 20, 10}};

class MethodsOracle : public ::testing::Test {
 protected:
  // Data sets: the reference titration, and model data with scattered free ligand, ν up to 0.38.
  std::vector<RunFiles> DataSets() {
    std::vector<RunFiles> sets;
    testing::WriteFile(dir_ / "ref.dat", testing::ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat"));
    sets.push_back(testing::FilesIn(dir_, "ref"));
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 0.03);
    for (int points : {9, 60, 201}) {
      std::vector<Extended> nus;
      for (int i = 0; i < points; ++i) nus.push_back(0.01L + 0.37L * i / (points - 1));
      auto pairs = testing::ModelPairs(3E-5L, 2E5L, 2.5L, nus);
      for (auto& pair : pairs) pair.second *= 1.0L + static_cast<Extended>(noise(random));
      std::string base = "m";
      base += std::to_string(points);
      testing::WriteFile(dir_ / (base + ".dat"), testing::DataFileText(3E-5L, pairs, 12));
      sets.push_back(testing::FilesIn(dir_, base));
    }
    // Model data with n = 4 and points beyond the model's reach, one left out by each further candidate
    // from n = 2.6 (or 2.5) on: the best candidates of the resamples exclude points no neighbour excludes,
    // and fall on either place of the pairs that such candidates are fitted in.
    for (int first : {25, 24}) {
      std::vector<Extended> nus;
      for (int i = 0; i < 50; ++i) nus.push_back(0.01L + 0.23L * i / 49);
      auto pairs = testing::ModelPairs(3E-5L, 2E5L, 4.0L, nus);
      for (auto& pair : pairs) pair.second *= 1.0L + static_cast<Extended>(noise(random));
      for (int c = first; c <= 40; ++c) {
        const Extended nu = 1.0L / (c / 10.0L + 0.05L);
        pairs.push_back({nu * 3E-5L, nu / (2E5L * 0.02L)});
      }
      const std::string base = "out" + std::to_string(first);
      testing::WriteFile(dir_ / (base + ".dat"), testing::DataFileText(3E-5L, pairs, 12));
      sets.push_back(testing::FilesIn(dir_, base));
    }
    return sets;
  }
  static RunSettings SettingsOf(const Setting& g) {
    RunSettings s = DefaultSettings();
    s.UnitPartitions = g.unitPartitions;
    s.PartitionStep = 1.0L / g.unitPartitions;
    return s;
  }
  testing::TempDir dir_;
};

TEST_F(MethodsOracle, MethodsOneToFourEqualThePlainCandidateLoopsToTheBit) {
  ThreadPool pool(3);
  for (const RunFiles& files : DataSets()) {
    for (const Setting& g : kSettings) {
      const std::string what = files.BaseName + ", " + g.name;
      const RunSettings s = SettingsOf(g);
      SetupFailure failure;
      ASSERT_FALSE(PrepareRun(files, g.upperExtreme, s, failure)) << what;
      const MethodData data = ReadDataCopy(files);
      const CandidateTable table = BuildCandidateTable(data, g.upperExtreme, s, &pool);
      const MethodInputs inputs{data, &table, g.upperExtreme, pool, 0};
      const auto linearise = [&](Values& X, Values& Y, RecordFile& f, uint8_t last, Extended n) {
        return LinearisePoints(X, Y, f, last, n, s.Tolerance);
      };
      const auto logs = [&](Values& D, Values&, RecordFile& f, uint8_t last, Extended n) {
        return LogDeviations(D, f, last, n, s.Tolerance);
      };
      const CandidateResults plain1 = PlainCandidateLoop(
          files, g.upperExtreme, s, true, linearise,
          [&](const Values& X, const Values& Y, uint8_t u, Extended n, std::vector<Extended>& out) {
            Method1Result r;
            if (Method1Fit(X, Y, u, s, r)) return false;
            out = {n, r.KInf, r.K, r.KSup, r.ECM, r.a, r.R2, static_cast<Extended>(u)};
            return true;
          });
      const CandidateResults plain2 = PlainCandidateLoop(
          files, g.upperExtreme, s, false, logs,
          [&](const Values& D, const Values&, uint8_t u, Extended n, std::vector<Extended>& out) {
            Method2Result r;
            if (Method2Fit(D, u, s, r)) return false;
            out = {n, r.KInf, r.K, r.KSup, r.ECM, static_cast<Extended>(u)};
            return true;
          });
      const CandidateResults plain3 = PlainCandidateLoop(
          files, g.upperExtreme, s, false, logs,
          [&](const Values& D, const Values&, uint8_t u, Extended n, std::vector<Extended>& out) {
            Method3Result r;
            if (PlainMethod3Fit(D, u, s, r)) return false;
            out = {n, r.K, r.EAM, static_cast<Extended>(u)};
            return true;
          });
      const CandidateResults plain4 = PlainCandidateLoop(
          files, g.upperExtreme, s, true, linearise,
          [&](const Values& X, const Values& Y, uint8_t u, Extended n, std::vector<Extended>& out) {
            Method4Result r;
            if (Method4Fit(X, Y, u, s, r)) return false;
            out = {n, r.KInf, r.K, r.KSup, r.ECM, r.R2, static_cast<Extended>(u)};
            return true;
          });
      CandidateResults fast2, fast3;
      ComputeMethods2And3(inputs, s, &fast2, &fast3);
      ExpectSameResults(ComputeMethod1(inputs, s), plain1, what + ", method 1");
      ExpectSameResults(fast2, plain2, what + ", method 2");
      ExpectSameResults(fast3, plain3, what + ", method 3");
      ExpectSameResults(ComputeMethod4(inputs, s), plain4, what + ", method 4");
      EXPECT_GT(plain1.count + plain2.count + plain3.count + plain4.count, 0u) << what;
    }
  }
}

TEST_F(MethodsOracle, BootstrapReplicatesEqualThePlainSearchToTheBit) {
  for (const RunFiles& files : DataSets()) {
    for (const Setting& g : kSettings) {
      const std::string what = files.BaseName + ", " + g.name;
      RunSettings s = SettingsOf(g);
      SetupFailure failure;
      ASSERT_FALSE(PrepareRun(files, g.upperExtreme, s, failure)) << what;
      const MethodData data = ReadDataCopy(files);
      const CandidateTable table = BuildCandidateTable(data, g.upperExtreme, s);
      RandomGenerator generator{2718u};
      Bytes U(data.Last + 1);
      int accepted = 0;
      for (int r = 0; r < 40; ++r) {
        DrawResample(generator, U, data.Last);
        ReplicateResult fast{}, plain{};
        const bool fastFailed = FitReplicateTabled(data, table, U, s, fast);
        ASSERT_EQ(fastFailed, PlainReplicate(data, U, g.upperExtreme, s, plain)) << what << ", resample " << r;
        if (fastFailed) continue;
        ++accepted;
        ASSERT_TRUE(SameBits(fast.n, plain.n) && SameBits(fast.K, plain.K) && SameBits(fast.R2, plain.R2))
            << what << ", resample " << r;
      }
      EXPECT_GT(accepted, 0) << what;
    }
  }
}

TEST(SortLogDeviations, MethodThreeGivesTheExchangeSortsResultsWithZerosAndNaN) {
  // Signed zeros, repeats and a NaN: the fit sorts with std::sort unless a NaN is present.
  const RunSettings s = DefaultSettings();
  const Values cases[] = {
      {0.0L, -0.0L, 1.5L, -0.0L, 0.0L, -2.0L, 1.5L},
      {-0.0L, 0.0L, -0.0L},
      {3.0L, 1.0L, 2.0L, 1.0L, 3.0L, 0.5L},
      {2.0L, NAN, -1.0L, 0.0L, 4.0L},
  };
  for (const Values& D : cases) {
    const uint8_t u = static_cast<uint8_t>(D.size() - 1);
    Values fastD = D;
    Method3Result fast{}, plain{};
    const bool fastRejected = Method3Fit(fastD, u, s, fast);
    ASSERT_EQ(fastRejected, PlainMethod3Fit(D, u, s, plain));
    if (fastRejected) continue;
    EXPECT_TRUE(SameBits(fast.K, plain.K));
    EXPECT_TRUE(SameBits(fast.EAM, plain.EAM));
  }
}

}  // namespace
}  // namespace orvalen
