// Method 5: bootstrap resamples and the best candidate of each.
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <type_traits>

#include "grid/FileNames.h"
#include "grid/data/DataSetup.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/MethodFiles.h"
#include "grid/model/Model.h"
#include "platform/Interrupt.h"
#include "platform/RecordFile.h"
#include "platform/ThreadPool.h"

namespace orvalen {

// Advances the state first, then maps it to a value from 0 up to but not including 1. The state is
// read as signed and shifted by 2^31, so 0x80000000 gives 0, 0 gives 0.5 and 0x7FFFFFFF gives just
// under 1.
Extended RandomGenerator::Uniform() {
  RandomState = RandomState * 134775813u + 1u;  // wraps modulo 2^32
  const int32_t s = static_cast<int32_t>(RandomState);
  return (static_cast<Extended>(s) + 2147483648.0L) / 4294967296.0L;
}

// N is the last valid index, not a count, so the result runs from 0 to N inclusive. With N = 9 and
// a uniform value of 0.5 the product is 5.0 and the index 5; a uniform value below 1 keeps the
// product below N + 1.
uint8_t RandomGenerator::RandomIndex(uint8_t N) {
  return static_cast<uint8_t>(TruncToUnsigned64(Uniform() * (static_cast<Extended>(N) + 1.0L)));
}

// Packs the time of day into two 16-bit halves. 14:30:05.20 gives low = 14 * 256 + 30 = 3614 and
// high = 5 * 256 + 20 = 1300. The day plays no part, so the same time on another day gives the
// same seed.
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

BootstrapData LoadDataCopy(const RunFiles& files) { return ReadDataCopy(files); }

// Draws with replacement and takes exactly N + 1 generator steps per resample, so the k-th
// resample depends only on the seed and N. U must already hold N + 1 entries.
void DrawResample(RandomGenerator& generator, Bytes& U, uint8_t N) {
  // The counter is wider than N: an 8-bit one would wrap at N = 255 and never end the loop.
  for (unsigned i = 0; i <= N; ++i) U[i] = generator.RandomIndex(N);
}

// Updates mean and sum of squares point by point, leaving out draws whose point is flagged in V.
// For the values 2 and 4 the mean goes 2, 3 and S goes 0, 2, so the variance is 2 / 2 = 1: the
// divisor is m, not m - 1.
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
  // With no usable point countLess1 wraps to 255; ResampleFit tests failed before it reads the
  // count.
  if (m < 2) return {true, mean, 0.0L, static_cast<uint8_t>(m - 1)};
  return {false, mean, S / static_cast<Extended>(m), static_cast<uint8_t>(m - 1)};
}

// Averages the products of deviations as a running mean. meanA and meanB must come from
// ResampleMeanVariance with the same U and V, or the deviations belong to another set of points.
Extended ResampleCovariance(const Values& A, const Values& B, uint8_t N, const Bytes& U, const Bytes& V,
                            Extended meanA, Extended meanB, uint8_t& countLess1) {
  uint8_t m = 0;
  Extended c = 0.0L;
  for (unsigned i = 0; i <= N; ++i) {
    const uint8_t j = U[i];
    if (V[j] == 1) continue;
    ++m;
    const Extended p = (A[j] - meanA) * (B[j] - meanB);
    // Dividing by m matches the divisor of the variances, so it cancels in K = c / vZ and in r2.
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
  // Both t tests divide by 1 - r2, so a practically perfect fit skips them and goes straight to
  // R2.
  if (oneMinusR2 > tol) {
    // countLess1 is m - 1, so this is m - 2: ten usable draws give 8. With r2 = 0.9, tR is then
    // sqrt(8 * 0.9 / 0.1), about 8.49.
    const Extended mLess2 = static_cast<Extended>(z.countLess1) - 1.0L;
    const Extended tR = sqrtl((mLess2 * r2) / oneMinusR2);
    // True means rejected: here the correlation is too weak, below the intercept is too far from
    // zero.
    if (tR < settings.TPearsonR2.ToExtended()) return true;
    const Extended tA = a * sqrtl((mLess2 * vZ) / ((oneMinusR2 * vY) * (zbar * zbar + vZ)));
    if (tA > settings.TIntercept.ToExtended()) return true;
  }
  // Rates the line through the origin with slope K, not the line with intercept: the residual
  // variance plus the squared mean residual, over the mean of Y squared. With vY = 4, K * c = 3.9,
  // a = 0.1 and ybar = 3 this is 1 - 0.11 / 13, about 0.9915.
  R2 = 1.0L - ((vY - K * c) + a * a) / (vY + ybar * ybar);
  if (R2 < tol) return true;
  // A NaN fails every comparison above and so gets past them; this test rejects it.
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

}  // namespace

// Returns true when the candidate is rejected. K and R2 may be unset or already written by then,
// so the caller may use them only after false.
bool ResampleFit(const Values& Z, const Values& Y, uint8_t N, const Bytes& U, const Bytes& V,
                 const RunSettings& settings, Extended& K, Extended& R2) {
  const ResampleMoments z = ResampleMeanVariance(Z, N, U, V);
  if (z.failed) return true;
  // y.failed needs no test: the same U and V give Y the same number of points as Z.
  const ResampleMoments y = ResampleMeanVariance(Y, N, U, V);
  if (z.variance < settings.Tolerance) return true;
  // Keeps the divisor vZ * vY of r2 away from zero, for instance when the drawn Y values are all
  // equal.
  if (z.variance * y.variance < settings.Tolerance) return true;
  uint8_t countLess1 = 0;
  const Extended c = ResampleCovariance(Z, Y, N, U, V, z.mean, y.mean, countLess1);
  return ResampleFitFromMoments(z, y, c, settings, K, R2);
}

// Returns true when no candidate fits, and then leaves best untouched. Z and V are work space that
// the caller can reuse between resamples.
bool FitReplicate(const BootstrapData& data, Values& Z, const Bytes& U, Bytes& V, int16_t nmax,
                  const RunSettings& settings, ReplicateResult& best) {
  const CandidateGrid grid(settings, nmax);
  Extended bestR2 = 0.0L;
  bool haveBest = false;
  Extended n = 1.0L;
  for (uint32_t k = 0; k <= grid.LastStep(); ++k) {
    Extended K, R2;
    // The second test runs only if the transform succeeds, and K and R2 are read only if both do.
    if (!TransformWithFlags(data.X, Z, V, data.Last, n, settings.Tolerance) &&
        !ResampleFit(Z, data.Y, data.Last, U, V, settings, K, R2))
      KeepBest(n, K, R2, haveBest, bestR2, best);
    // Rejected candidates must advance n too, or n would fall out of step with k.
    n = n + grid.Step();
  }
  // With a positive tolerance every accepted candidate has R2 above 0, so an accepted candidate is a best.
  return !haveBest;
}

ReplicateRecords SearchReplicates(const BootstrapData& data, const CandidateTable* table, int16_t nmax,
                                  const RunSettings& settings, uint32_t seed, ReplicateOptions options) {
  const bool tabled = options.search == ReplicateSearch::Tabled;
  ThreadPool& pool = options.pool != nullptr ? *options.pool : ThreadPool::Process();
  CandidateTable own;
  if (tabled && table == nullptr) {
    own = BuildCandidateTable(data, nmax, settings, &pool, options.threads);
    table = &own;
  }
  const size_t points = static_cast<size_t>(data.Last) + 1;

  RandomGenerator generator{seed};
  ReplicateRecords records;
  // The resamples are drawn a batch at a time, in order; their replicates are fitted side by side and
  // then taken in order, each attempt counted as if alone, so the loop stops at the same attempt and the
  // draws past it are never used. A batch holds as many resamples as successes are still wanted.
  std::vector<Bytes> draws;
  std::vector<ReplicateResult> results;
  std::vector<uint8_t> failed;
  uint16_t successes = 0;
  uint32_t attempts = 0;
  bool done = false;
  while (!done) {
    // Asking only for the missing successes limits wasted fits: with 1000 wanted and 30 failures
    // in the first batch, the next one holds 30.
    size_t batch = settings.BootstrapReplications > successes
                       ? static_cast<size_t>(settings.BootstrapReplications - successes)
                       : size_t{64};
    // The cap keeps attempts from passing the maximum within a batch.
    batch = std::min<size_t>(batch, kBootstrapMaxAttempts - attempts);
    draws.resize(batch, Bytes(points, 0));
    results.resize(batch);
    // Every entry starts as failed, so a resample that a task skips cannot pass for a success.
    // Bytes also let tasks write neighbouring entries at once, which the packed bits of
    // vector<bool> would not.
    failed.assign(batch, 1);
    // Drawing stays on this thread, before any task starts, so the thread count cannot change the
    // resamples.
    for (size_t b = 0; b < batch; ++b) DrawResample(generator, draws[b], data.Last);
    if (!tabled) {
      Values Z(points, 0.0L);
      Bytes V(points, 0);
      for (size_t b = 0; b < batch; ++b) failed[b] = FitReplicate(data, Z, draws[b], V, nmax, settings, results[b]);
    } else {
      constexpr size_t kPerTask = 2;  // resamples per task
      // Rounds up so that an odd batch keeps its last resample: 5 resamples make 3 tasks, the
      // third with index 4 alone.
      const size_t tasks = (batch + kPerTask - 1) / kPerTask;
      pool.ParallelFor(tasks, options.threads, [&](size_t t) {
        for (size_t b = t * kPerTask; b < std::min(batch, (t + 1) * kPerTask); ++b) {
          if (InterruptSignal() != 0) return;  // the run is being stopped: the rest is never used
          failed[b] = FitReplicateTabled(data, *table, draws[b], settings, results[b]);
          if (options.progress != nullptr) options.progress->resamplesFitted.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    // Must come before the counting loop, because an interrupt can leave part of the batch
    // unfitted.
    StopIfInterrupted();
    for (size_t b = 0; b < batch && !done; ++b) {
      ++attempts;
      if (!failed[b]) {
        records.replicates.push_back(results[b]);
        ++successes;  // 16 bits: only equality with the replications ends the loop early
      }
      done = successes == settings.BootstrapReplications || attempts >= kBootstrapMaxAttempts;
    }
  }
  return records;
}

// Record 0 holds the count and three records follow for each replicate, so two replicates make 7
// records. Returns true when there is nothing to summarise.
bool WriteReplicates(const RunFiles& files, const ReplicateRecords& records) {
  const std::string path = files.Path(kReplicateExtension);
  RecordFile replicates(path, kExtendedRecordSize);
  replicates.Rewrite();
  // Holds the place of the count, which is written over it once the triples are out.
  replicates.WriteExtended(0.0L);
  for (const ReplicateResult& r : records.replicates) {
    replicates.WriteExtended(r.n);
    replicates.WriteExtended(r.K);
    replicates.WriteExtended(r.R2);
  }
  // The count is taken in 16 bits, as the loop counts its successes.
  const uint16_t successes = static_cast<uint16_t>(records.replicates.size());
  // Without successes the file is removed, so no later step finds one with a count of zero.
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

bool BootstrapReplicates(const RunFiles& files, int16_t nmax, const RunSettings& settings, uint32_t seed,
                         ReplicateOptions options) {
  const BootstrapData data = LoadDataCopy(files);
  return WriteReplicates(files, SearchReplicates(data, nullptr, nmax, settings, seed, options));
}

}  // namespace orvalen
