// Method 5: bootstrap resamples and the best candidate of each.
#include <sys/time.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>

#include "data/DataSetup.h"
#include "methods/Bootstrap.h"
#include "methods/MethodFiles.h"
#include "model/Model.h"
#include "platform/RecordFile.h"

namespace orvalen {

Extended RandomGenerator::Uniform() {
  RandomState = RandomState * 134775813u + 1u;  // wraps modulo 2^32
  const int32_t s = static_cast<int32_t>(RandomState);
  return (static_cast<Extended>(s) + 2147483648.0L) / 4294967296.0L;
}

uint8_t RandomGenerator::RandomIndex(uint8_t N) {
  return static_cast<uint8_t>(TruncToUnsigned64(Uniform() * (static_cast<Extended>(N) + 1.0L)));
}

uint32_t SeedFromTime(unsigned hour, unsigned minute, unsigned second, unsigned hundredths) {
  const uint32_t low = static_cast<uint16_t>(hour * 256 + minute);
  const uint32_t high = static_cast<uint16_t>(second * 256 + hundredths);
  return (high << 16) | low;
}

uint32_t SeedFromClock() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm local{};
  const std::time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local);
  return SeedFromTime(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                      static_cast<unsigned>(local.tm_sec), static_cast<unsigned>(now.tv_usec / 10000));
}

BootstrapData LoadDataCopy(const RunFiles& files) {
  RecordFile dataCopy(files.Path(".DXY"), kExtendedRecordSize);
  const DataCopyHead head = OpenDataCopy(dataCopy);
  BootstrapData data;
  data.N = head.last;
  ObtainWorkArray(data.X, data.N);
  ObtainWorkArray(data.Y, data.N);
  for (unsigned i = 0; i <= data.N; ++i) {
    data.X[i] = dataCopy.ReadExtended();
    data.Y[i] = dataCopy.ReadExtended();
  }
  dataCopy.Close();
  return data;
}

void DrawResample(RandomGenerator& generator, Bytes& U, uint8_t N) {
  for (unsigned i = 0; i <= N; ++i) U[i] = generator.RandomIndex(N);
}

bool TransformWithFlags(const Values& X, Values& Z, Bytes& V, uint8_t N, Extended n, Extended tolerance) {
  unsigned valid = 0;
  for (unsigned i = 0; i <= N; ++i) {
    const Extended x = X[i];
    const Extended t1 = 1.0L - (n - 1.0L) * x;
    if (t1 < tolerance) {
      V[i] = 1;
      continue;
    }
    const Extended t2 = 1.0L - n * x;
    if (t2 < tolerance) {
      V[i] = 1;
      continue;
    }
    V[i] = 0;
    const Extended w = 1.0L - x / t1;
    Z[i] = t2 * RealPower(w, n - 1.0L, tolerance);
    ++valid;
  }
  return valid < 2;
}

ResampleMoments ResampleMeanVariance(const Values& A, uint8_t N, const Bytes& U, const Bytes& V) {
  uint8_t m = 0;
  Extended mean = 0.0L;
  Extended S = 0.0L;
  for (unsigned i = 0; i <= N; ++i) {
    const uint8_t j = U[i];
    if (V[j] == 1) continue;
    ++m;
    const Extended d = A[j] - mean;
    mean = mean + d / static_cast<Extended>(m);
    S = S + (A[j] - mean) * d;
  }
  if (m < 2) return {true, mean, 0.0L, static_cast<uint8_t>(m - 1)};
  return {false, mean, S / static_cast<Extended>(m), static_cast<uint8_t>(m - 1)};
}

Extended ResampleCovariance(const Values& A, const Values& B, uint8_t N, const Bytes& U, const Bytes& V,
                            Extended meanA, Extended meanB, uint8_t& countLess1) {
  uint8_t m = 0;
  Extended c = 0.0L;
  for (unsigned i = 0; i <= N; ++i) {
    const uint8_t j = U[i];
    if (V[j] == 1) continue;
    ++m;
    const Extended p = (A[j] - meanA) * (B[j] - meanB);
    c = c + (p - c) / static_cast<Extended>(m);
  }
  countLess1 = static_cast<uint8_t>(m - 1);
  return c;
}

namespace {

// Steps 3 to 8 of the fit, once the moments of Z and Y over the resample are known.
bool ResampleFitFromMoments(const ResampleMoments& z, const ResampleMoments& y, Extended c,
                            const RunSettings& settings, Extended& K, Extended& R2) {
  const Extended tol = settings.Tolerance;
  const Extended vZ = z.variance, vY = y.variance, zbar = z.mean, ybar = y.mean;
  K = c / vZ;
  const Extended a = std::fabs(ybar - K * zbar);
  const Extended r2 = (c * c) / (vZ * vY);
  const Extended oneMinusR2 = 1.0L - r2;
  if (oneMinusR2 > tol) {
    const Extended mLess2 = static_cast<Extended>(z.countLess1) - 1.0L;
    const Extended tR = sqrtl((mLess2 * r2) / oneMinusR2);
    if (tR < settings.TPearsonR2.ToExtended()) return true;
    const Extended tA = a * sqrtl((mLess2 * vZ) / ((oneMinusR2 * vY) * (zbar * zbar + vZ)));
    if (tA > settings.TIntercept.ToExtended()) return true;
  }
  R2 = 1.0L - ((vY - K * c) + a * a) / (vY + ybar * ybar);
  if (R2 < tol) return true;
  return !AllFinite({K, R2});
}

// Keeps the candidate when its R2 beats the best so far; on equal R2 the earlier, smaller n stays.
void KeepBest(Extended n, Extended K, Extended R2, bool& haveBest, Extended& bestR2, ReplicateResult& best) {
  if (R2 > bestR2) {
    bestR2 = R2;
    best = {n, K, R2};
    haveBest = true;
  }
}

// Moments of Z and Y over the resample in one pass: two independent chains with the same operations as
// ResampleMeanVariance, so the values are identical to the bit.
void ResampleMeanVariancePair(const Values& Z, const Values& Y, uint8_t N, const Bytes& U, const Bytes& V,
                              ResampleMoments& z, ResampleMoments& y) {
  uint8_t m = 0;
  Extended meanZ = 0.0L, SZ = 0.0L, meanY = 0.0L, SY = 0.0L;
  for (unsigned i = 0; i <= N; ++i) {
    const uint8_t j = U[i];
    if (V[j] == 1) continue;
    ++m;
    const Extended mm = static_cast<Extended>(m);
    const Extended dZ = Z[j] - meanZ;
    const Extended dY = Y[j] - meanY;
    meanZ = meanZ + dZ / mm;
    meanY = meanY + dY / mm;
    SZ = SZ + (Z[j] - meanZ) * dZ;
    SY = SY + (Y[j] - meanY) * dY;
  }
  const bool failed = m < 2;
  const uint8_t less1 = static_cast<uint8_t>(m - 1);
  z = {failed, meanZ, failed ? 0.0L : SZ / static_cast<Extended>(m), less1};
  y = {failed, meanY, failed ? 0.0L : SY / static_cast<Extended>(m), less1};
}

}  // namespace

bool ResampleFit(const Values& Z, const Values& Y, uint8_t N, const Bytes& U, const Bytes& V,
                 const RunSettings& settings, Extended& K, Extended& R2) {
  const ResampleMoments z = ResampleMeanVariance(Z, N, U, V);
  if (z.failed) return true;
  const ResampleMoments y = ResampleMeanVariance(Y, N, U, V);
  if (z.variance < settings.Tolerance) return true;
  if (z.variance * y.variance < settings.Tolerance) return true;
  uint8_t countLess1 = 0;
  const Extended c = ResampleCovariance(Z, Y, N, U, V, z.mean, y.mean, countLess1);
  return ResampleFitFromMoments(z, y, c, settings, K, R2);
}

bool FitReplicate(const BootstrapData& data, Values& Z, const Bytes& U, Bytes& V, int16_t nmax,
                  const RunSettings& settings, ReplicateResult& best) {
  const CandidateGrid grid(settings, nmax);
  Extended bestR2 = 0.0L;
  bool haveBest = false;
  Extended n = 1.0L;
  for (uint32_t k = 0; k <= grid.LastStep(); ++k) {
    Extended K, R2;
    if (!TransformWithFlags(data.X, Z, V, data.N, n, settings.Tolerance) &&
        !ResampleFit(Z, data.Y, data.N, U, V, settings, K, R2))
      KeepBest(n, K, R2, haveBest, bestR2, best);
    n = n + grid.Step();
  }
  // With a positive tolerance every accepted candidate has R2 above 0, so an accepted candidate is a best.
  return !haveBest;
}

CandidateTable BuildCandidateTable(const BootstrapData& data, int16_t nmax, const RunSettings& settings) {
  const CandidateGrid grid(settings, nmax);
  CandidateTable table;
  table.Z.resize(grid.Count());
  table.V.resize(grid.Count());
  table.failed.resize(grid.Count());
  table.n.resize(grid.Count());
  Extended n = 1.0L;
  for (uint32_t k = 0; k <= grid.LastStep(); ++k) {
    table.Z[k].assign(static_cast<size_t>(data.N) + 1, 0.0L);
    table.V[k].assign(static_cast<size_t>(data.N) + 1, 0);
    table.failed[k] = TransformWithFlags(data.X, table.Z[k], table.V[k], data.N, n, settings.Tolerance);
    table.n[k] = n;
    n = n + grid.Step();
  }
  return table;
}

bool FitReplicateTabled(const BootstrapData& data, const CandidateTable& table, const Bytes& U,
                        const RunSettings& settings, ReplicateResult& best) {
  Extended bestR2 = 0.0L;
  bool haveBest = false;
  const Extended tol = settings.Tolerance;
  for (size_t k = 0; k < table.n.size(); ++k) {
    if (table.failed[k]) continue;
    const Values& Z = table.Z[k];
    const Bytes& V = table.V[k];
    ResampleMoments z, y;
    ResampleMeanVariancePair(Z, data.Y, data.N, U, V, z, y);
    if (z.failed) continue;
    if (z.variance < tol) continue;
    if (z.variance * y.variance < tol) continue;
    uint8_t countLess1 = 0;
    const Extended c = ResampleCovariance(Z, data.Y, data.N, U, V, z.mean, y.mean, countLess1);
    Extended K, R2;
    if (!ResampleFitFromMoments(z, y, c, settings, K, R2)) KeepBest(table.n[k], K, R2, haveBest, bestR2, best);
  }
  return !haveBest;
}

namespace {

// Fits the replicates of a batch of resamples on several threads; each result lands in its own place.
void FitBatch(const BootstrapData& data, const CandidateTable& table, const RunSettings& settings,
              const std::vector<Bytes>& draws, size_t count, std::vector<ReplicateResult>& results,
              std::vector<uint8_t>& failed, unsigned threads) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t b = next++; b < count; b = next++) failed[b] = FitReplicateTabled(data, table, draws[b], settings, results[b]);
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

bool BootstrapReplicates(const RunFiles& files, int16_t nmax, const RunSettings& settings, uint32_t seed,
                         ReplicateOptions options) {
  const BootstrapData data = LoadDataCopy(files);
  Values Z;
  ObtainWorkArray(Z, data.N);
  Bytes V(static_cast<size_t>(data.N) + 1, 0);
  const bool tabled = options.search == ReplicateSearch::Tabled;
  CandidateTable table;
  if (tabled) table = BuildCandidateTable(data, nmax, settings);
  unsigned threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
  if (threads == 0 || !tabled) threads = 1;

  RandomGenerator generator{seed};
  const std::string path = files.Path(".M5b");
  RecordFile replicates(path, kExtendedRecordSize);
  replicates.Rewrite();
  replicates.WriteExtended(0.0L);

  // The resamples are drawn a batch at a time, in order; their replicates are fitted (in parallel when
  // there are threads to spare) and then taken in order, each attempt counted as if alone, so the loop
  // stops at the same attempt and the draws past it are never used.
  const size_t batch = threads == 1 ? 1 : static_cast<size_t>(threads) * 4;
  std::vector<Bytes> draws(batch, Bytes(static_cast<size_t>(data.N) + 1, 0));
  std::vector<ReplicateResult> results(batch);
  std::vector<uint8_t> failed(batch, 1);
  uint16_t successes = 0;
  uint16_t attempts = 0;
  bool done = false;
  while (!done) {
    for (Bytes& U : draws) DrawResample(generator, U, data.N);
    if (!tabled) {
      failed[0] = FitReplicate(data, Z, draws[0], V, nmax, settings, results[0]);
    } else if (threads == 1) {
      failed[0] = FitReplicateTabled(data, table, draws[0], settings, results[0]);
    } else {
      FitBatch(data, table, settings, draws, batch, results, failed, threads);
    }
    for (size_t b = 0; b < batch && !done; ++b) {
      ++attempts;
      if (!failed[b]) {
        replicates.WriteExtended(results[b].n);
        replicates.WriteExtended(results[b].K);
        replicates.WriteExtended(results[b].R2);
        ++successes;  // 16 bits: only equality with the replications ends the loop early
      }
      done = successes == settings.BootstrapReplications || attempts > 5000;
    }
  }

  if (successes == 0) {
    replicates.Close();
    EraseFile(path);
    return true;
  }
  replicates.Seek(0);
  replicates.WriteExtended(static_cast<Extended>(successes));
  replicates.Close();
  return false;
}

}  // namespace orvalen
