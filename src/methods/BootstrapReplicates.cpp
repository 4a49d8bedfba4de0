// Method 5: bootstrap resamples and the best candidate of each.
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "data/DataSetup.h"
#include "methods/Bootstrap.h"
#include "methods/MethodFiles.h"
#include "model/Model.h"
#include "platform/RecordFile.h"
#include "platform/ThreadPool.h"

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

BootstrapData LoadDataCopy(const RunFiles& files) { return ReadDataCopy(files); }

void DrawResample(RandomGenerator& generator, Bytes& U, uint8_t N) {
  for (unsigned i = 0; i <= N; ++i) U[i] = generator.RandomIndex(N);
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

namespace {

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


// A candidate whose flags no neighbour shares: its moments of Z and Y in one pass, then the covariance.
void FitAlone(const BootstrapData& data, const CandidateTable& table, size_t k, const Bytes& U,
              const RunSettings& settings, bool& haveBest, Extended& bestR2, ReplicateResult& best) {
  const Extended tol = settings.Tolerance;
  const Values& Z = table.Z[k];
  const Bytes& V = table.V[k];
  ResampleMoments z, y;
  ResampleMeanVariancePair(Z, data.Y, data.N, U, V, z, y);
  if (z.failed) return;
  if (z.variance < tol) return;
  if (z.variance * y.variance < tol) return;
  uint8_t countLess1 = 0;
  const Extended c = ResampleCovariance(Z, data.Y, data.N, U, V, z.mean, y.mean, countLess1);
  Extended K, R2;
  if (!ResampleFitFromMoments(z, y, c, settings, K, R2)) KeepBest(table.n[k], K, R2, haveBest, bestR2, best);
}

// One candidate's moments of Z and Y over its kept positions, by the operations of
// ResampleMeanVariancePair, with the kept points recorded for the covariance.
struct AloneMoments {
  uint8_t j[256];
  unsigned m = 0;
  ResampleMoments z, y;
  bool fit = false;  // enough kept positions, and spread enough for the fit
};

void MomentsAlone(const BootstrapData& data, const Values& Z, const Bytes& V, const Bytes& U, Extended tol,
                  AloneMoments& a) {
  uint8_t m = 0;
  Extended meanZ = 0.0L, SZ = 0.0L, meanY = 0.0L, SY = 0.0L;
  for (unsigned i = 0; i <= data.N; ++i) {
    const uint8_t j = U[i];
    if (V[j] == 1) continue;
    a.j[m] = j;
    ++m;
    const Extended mm = static_cast<Extended>(m);
    const Extended dZ = Z[j] - meanZ;
    const Extended dY = data.Y[j] - meanY;
    meanZ = meanZ + dZ / mm;
    meanY = meanY + dY / mm;
    SZ = SZ + (Z[j] - meanZ) * dZ;
    SY = SY + (data.Y[j] - meanY) * dY;
  }
  a.m = m;
  const bool failed = m < 2;
  const uint8_t less1 = static_cast<uint8_t>(m - 1);
  a.z = {failed, meanZ, failed ? 0.0L : SZ / static_cast<Extended>(m), less1};
  a.y = {failed, meanY, failed ? 0.0L : SY / static_cast<Extended>(m), less1};
  a.fit = !failed && !(a.z.variance < tol) && !(a.z.variance * a.y.variance < tol);
}

// The covariance chain of ResampleCovariance over positions from .. m − 1 of one candidate.
Extended CovarianceTail(const Values& Z, const Values& Y, const AloneMoments& a, unsigned from, Extended c) {
  for (unsigned t = from; t < a.m; ++t) {
    const uint8_t j = a.j[t];
    const Extended p = (Z[j] - a.z.mean) * (Y[j] - a.y.mean);
    c = c + (p - c) / static_cast<Extended>(t + 1);
  }
  return c;
}

// Two candidates whose flags no neighbour shares, the earlier first: each one's moments in its own pass,
// then both covariance chains side by side over their common length (the divisors are the same counts),
// each chain with exactly the operations of ResampleCovariance.
void FitTwoAlone(const BootstrapData& data, const CandidateTable& table, size_t ka, size_t kb, const Bytes& U,
                 const RunSettings& settings, bool& haveBest, Extended& bestR2, ReplicateResult& best) {
  AloneMoments a, b;
  const Values& ZA = table.Z[ka];
  const Values& ZB = table.Z[kb];
  MomentsAlone(data, ZA, table.V[ka], U, settings.Tolerance, a);
  MomentsAlone(data, ZB, table.V[kb], U, settings.Tolerance, b);
  Extended cA = 0.0L, cB = 0.0L;
  unsigned common = 0;
  if (a.fit && b.fit) {
    common = std::min(a.m, b.m);
    const Extended mZA = a.z.mean, mYA = a.y.mean, mZB = b.z.mean, mYB = b.y.mean;
    for (unsigned t = 0; t < common; ++t) {
      const uint8_t jA = a.j[t], jB = b.j[t];
      const Extended visited = static_cast<Extended>(t + 1);
      const Extended pA = (ZA[jA] - mZA) * (data.Y[jA] - mYA);
      const Extended pB = (ZB[jB] - mZB) * (data.Y[jB] - mYB);
      cA = cA + (pA - cA) / visited;
      cB = cB + (pB - cB) / visited;
    }
  }
  Extended K, R2;
  if (a.fit) {
    cA = CovarianceTail(ZA, data.Y, a, common, cA);
    if (!ResampleFitFromMoments(a.z, a.y, cA, settings, K, R2)) KeepBest(table.n[ka], K, R2, haveBest, bestR2, best);
  }
  if (b.fit) {
    cB = CovarianceTail(ZB, data.Y, b, common, cB);
    if (!ResampleFitFromMoments(b.z, b.y, cB, settings, K, R2)) KeepBest(table.n[kb], K, R2, haveBest, bestR2, best);
  }
}

// Candidates fitted side by side within a run of equal flags: the independent divisions of their chains
// overlap, and each lane's state stays in the x87 registers. Two lanes were fastest (three or four
// spill the eight-deep register stack: 8 % and 140 % slower on the default run).
constexpr unsigned kReplicateLanes = 2;

// The kept positions of one resample under one set of flags, and the moments of Y over them, which
// ResampleMeanVariance would compute alike for every candidate of the run.
struct KeptPositions {
  uint8_t j[256];       // the point at each kept position, in resample order
  Extended dY[256];     // Y of that point minus the mean of Y, as the covariance takes it
  unsigned m = 0;       // the number of kept positions
  Extended meanY = 0.0L;
  Extended vY = 0.0L;
};

void KeepPositions(const BootstrapData& data, const Bytes& U, const Bytes& V, KeptPositions& kept) {
  unsigned m = 0;
  for (unsigned i = 0; i <= data.N; ++i) {
    const uint8_t j = U[i];
    if (V[j] == 1) continue;
    kept.j[m++] = j;
  }
  kept.m = m;
  if (m < 2) return;
  // The operations of ResampleMeanVariance on Y, position by position.
  Extended mean = 0.0L, S = 0.0L;
  for (unsigned t = 0; t < m; ++t) {
    const Extended y = data.Y[kept.j[t]];
    const Extended d = y - mean;
    mean = mean + d / static_cast<Extended>(t + 1);
    S = S + (y - mean) * d;
  }
  kept.meanY = mean;
  kept.vY = S / static_cast<Extended>(m);
  for (unsigned t = 0; t < m; ++t) kept.dY[t] = data.Y[kept.j[t]] - mean;
}

// Fits `lanes` consecutive candidates k0 .. k0 + lanes − 1 that share the kept positions. Each lane does
// exactly the operations of ResampleMeanVariance on its Z and of ResampleCovariance, in the same order;
// the candidates are then offered to the best in grid order.
template <unsigned Lanes>
void FitLanes(const CandidateTable& table, size_t k0, unsigned lanes, const KeptPositions& kept,
              const RunSettings& settings, bool& haveBest, Extended& bestR2, ReplicateResult& best) {
  const Extended tol = settings.Tolerance;
  const unsigned m = kept.m;
  const Extended* Z[Lanes];
  for (unsigned l = 0; l < Lanes; ++l) Z[l] = table.Z[k0 + (l < lanes ? l : 0)].data();
  Extended mean[Lanes], S[Lanes];
  for (unsigned l = 0; l < Lanes; ++l) {
    mean[l] = 0.0L;
    S[l] = 0.0L;
  }
  for (unsigned t = 0; t < m; ++t) {
    const uint8_t j = kept.j[t];
    const Extended visited = static_cast<Extended>(t + 1);
    for (unsigned l = 0; l < Lanes; ++l) {
      const Extended z = Z[l][j];
      const Extended d = z - mean[l];
      mean[l] = mean[l] + d / visited;
      S[l] = S[l] + (z - mean[l]) * d;
    }
  }
  const Extended count = static_cast<Extended>(m);
  Extended vZ[Lanes];
  bool fit[Lanes];
  for (unsigned l = 0; l < Lanes; ++l) {
    vZ[l] = S[l] / count;
    fit[l] = l < lanes && !(vZ[l] < tol) && !(vZ[l] * kept.vY < tol);
  }
  Extended c[Lanes];
  for (unsigned l = 0; l < Lanes; ++l) c[l] = 0.0L;
  for (unsigned t = 0; t < m; ++t) {
    const uint8_t j = kept.j[t];
    const Extended visited = static_cast<Extended>(t + 1);
    const Extended dY = kept.dY[t];
    for (unsigned l = 0; l < Lanes; ++l) {
      const Extended p = (Z[l][j] - mean[l]) * dY;
      c[l] = c[l] + (p - c[l]) / visited;
    }
  }
  const uint8_t less1 = static_cast<uint8_t>(m - 1);
  const ResampleMoments y{false, kept.meanY, kept.vY, less1};
  for (unsigned l = 0; l < lanes; ++l) {
    if (!fit[l]) continue;
    const ResampleMoments z{false, mean[l], vZ[l], less1};
    Extended K, R2;
    if (!ResampleFitFromMoments(z, y, c[l], settings, K, R2)) KeepBest(table.n[k0 + l], K, R2, haveBest, bestR2, best);
  }
}

}  // namespace

bool FitReplicateTabled(const BootstrapData& data, const CandidateTable& table, const Bytes& U,
                        const RunSettings& settings, ReplicateResult& best) {
  Extended bestR2 = 0.0L;
  bool haveBest = false;
  KeptPositions kept;
  const size_t count = table.n.size();
  // A candidate alone waits for the next one alone, so that the two are fitted together; the best is
  // still offered the candidates in grid order.
  constexpr size_t kNone = SIZE_MAX;
  size_t waiting = kNone;
  const auto flush = [&] {
    if (waiting != kNone) FitAlone(data, table, waiting, U, settings, haveBest, bestR2, best);
    waiting = kNone;
  };
  size_t k = 0;
  while (k < count) {
    if (table.failed[k]) {
      ++k;
      continue;
    }
    size_t end = k + 1;
    while (end < count && table.sameFlags[end]) ++end;
    if (end == k + 1) {
      if (waiting == kNone) {
        waiting = k;
      } else {
        FitTwoAlone(data, table, waiting, k, U, settings, haveBest, bestR2, best);
        waiting = kNone;
      }
      k = end;
      continue;
    }
    flush();
    KeepPositions(data, U, table.V[k], kept);
    // Fewer than two kept positions: every candidate of the run fails alike.
    if (kept.m >= 2) {
      for (size_t k0 = k; k0 < end; k0 += kReplicateLanes) {
        const unsigned lanes = static_cast<unsigned>(std::min<size_t>(kReplicateLanes, end - k0));
        FitLanes<kReplicateLanes>(table, k0, lanes, kept, settings, haveBest, bestR2, best);
      }
    }
    k = end;
  }
  flush();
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
  const size_t points = static_cast<size_t>(data.N) + 1;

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
    size_t batch = settings.BootstrapReplications > successes
                       ? static_cast<size_t>(settings.BootstrapReplications - successes)
                       : size_t{64};
    batch = std::min<size_t>(batch, 5001 - attempts);
    draws.resize(batch, Bytes(points, 0));
    results.resize(batch);
    failed.assign(batch, 1);
    for (size_t b = 0; b < batch; ++b) DrawResample(generator, draws[b], data.N);
    if (!tabled) {
      Values Z(points, 0.0L);
      Bytes V(points, 0);
      for (size_t b = 0; b < batch; ++b) failed[b] = FitReplicate(data, Z, draws[b], V, nmax, settings, results[b]);
    } else {
      constexpr size_t kPerTask = 2;  // resamples per task
      const size_t tasks = (batch + kPerTask - 1) / kPerTask;
      pool.ParallelFor(tasks, options.threads, [&](size_t t) {
        for (size_t b = t * kPerTask; b < std::min(batch, (t + 1) * kPerTask); ++b) {
          failed[b] = FitReplicateTabled(data, *table, draws[b], settings, results[b]);
          if (options.progress != nullptr) options.progress->resamplesFitted.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    for (size_t b = 0; b < batch && !done; ++b) {
      ++attempts;
      if (!failed[b]) {
        records.replicates.push_back(results[b]);
        ++successes;  // 16 bits: only equality with the replications ends the loop early
      }
      done = successes == settings.BootstrapReplications || attempts > 5000;
    }
  }
  return records;
}

bool WriteReplicates(const RunFiles& files, const ReplicateRecords& records) {
  const std::string path = files.Path(".M5b");
  RecordFile replicates(path, kExtendedRecordSize);
  replicates.Rewrite();
  replicates.WriteExtended(0.0L);
  for (const ReplicateResult& r : records.replicates) {
    replicates.WriteExtended(r.n);
    replicates.WriteExtended(r.K);
    replicates.WriteExtended(r.R2);
  }
  // The count is taken in 16 bits, as the loop counts its successes.
  const uint16_t successes = static_cast<uint16_t>(records.replicates.size());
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
