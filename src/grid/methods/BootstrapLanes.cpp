// Method 5's tabled search of a replicate: the candidates' fits with their chains side by side in lanes,
// each lane with exactly the operations of the one-chain kernels of BootstrapReplicates.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "grid/data/DataSetup.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/MethodFiles.h"
#include "grid/model/Model.h"
#include "platform/RecordFile.h"
#include "platform/ThreadPool.h"

namespace orvalen {
namespace {

// Chains run side by side: each lane is one series' chain, with exactly the operations the one-chain
// kernels above perform, and the lanes only let their independent divisions overlap. Every lane divides
// by the count of values it has taken, the same for all lanes at the same step. The lane counts were the
// fastest measured: three lanes of a mean and a sum of squares (a fourth spills running values to memory,
// and an 80-bit store and load on a chain's path cost more than the overlap gains), four lanes of a
// covariance over shared deviations of Y, three of candidates alone (each step loads two values and two
// means per lane, and 80-bit loads then bound the speed).
constexpr unsigned kMeanLanes = 3;
constexpr unsigned kCovarianceLanes = 4;

// The points at the positions of one resample whose point a candidate keeps, in resample order.
struct KeptList {
  uint8_t j[256];
  unsigned m = 0;
};

void ListKept(const Bytes& U, const Bytes& V, uint8_t N, KeptList& kept) {
  unsigned m = 0;
  for (unsigned i = 0; i <= N; ++i) {
    const uint8_t j = U[i];
    kept.j[m] = j;
    m += V[j] != 1;
  }
  kept.m = m;
}

// Lane l's running mean and sum of squares of A[l] at the points J[l][t], t = from .. to − 1, by the
// steps of ResampleMeanVariance.
template <unsigned L>
void MeanLanes(const Extended* const* A, const uint8_t* const* J, unsigned from, unsigned to, Extended* mean,
               Extended* S) {
  Extended mu[L], s[L];
  for (unsigned l = 0; l < L; ++l) {
    mu[l] = mean[l];
    s[l] = S[l];
  }
  for (unsigned t = from; t < to; ++t) {
    const Extended visited = static_cast<Extended>(t + 1);
#pragma GCC unroll 4
    for (unsigned l = 0; l < L; ++l) {
      const Extended a = A[l][J[l][t]];
      const Extended d = a - mu[l];
      mu[l] = mu[l] + d / visited;
      s[l] = s[l] + (a - mu[l]) * d;
    }
  }
  for (unsigned l = 0; l < L; ++l) {
    mean[l] = mu[l];
    S[l] = s[l];
  }
}

// Lane l's running mean product of the deviations of A[l] and B[l] at the points J[l][t], t = from ..
// to − 1, by the steps of ResampleCovariance.
template <unsigned L>
void CovarianceLanes(const Extended* const* A, const Extended* const* B, const uint8_t* const* J,
                     const Extended* meanA, const Extended* meanB, unsigned from, unsigned to, Extended* c) {
  Extended cv[L];
  for (unsigned l = 0; l < L; ++l) cv[l] = c[l];
  for (unsigned t = from; t < to; ++t) {
    const Extended visited = static_cast<Extended>(t + 1);
#pragma GCC unroll 4
    for (unsigned l = 0; l < L; ++l) {
      const uint8_t j = J[l][t];
      const Extended p = (A[l][j] - meanA[l]) * (B[l][j] - meanB[l]);
      cv[l] = cv[l] + (p - cv[l]) / visited;
    }
  }
  for (unsigned l = 0; l < L; ++l) c[l] = cv[l];
}

// The same over the positions 0 .. m − 1 of one kept list, with the deviations of B at each position
// given (one series B and its mean for every lane).
template <unsigned L>
void CovarianceLanesShared(const Extended* const* A, const uint8_t* J, const Extended* dB, const Extended* meanA,
                           unsigned m, Extended* c) {
  Extended cv[L];
  for (unsigned l = 0; l < L; ++l) cv[l] = 0.0L;
  for (unsigned t = 0; t < m; ++t) {
    const Extended visited = static_cast<Extended>(t + 1);
    const uint8_t j = J[t];
    const Extended d = dB[t];
#pragma GCC unroll 4
    for (unsigned l = 0; l < L; ++l) {
      const Extended p = (A[l][j] - meanA[l]) * d;
      cv[l] = cv[l] + (p - cv[l]) / visited;
    }
  }
  for (unsigned l = 0; l < L; ++l) c[l] = cv[l];
}

// Calls f(std::integral_constant<unsigned, L>{}) with L = lanes, 1 <= lanes <= Max.
template <unsigned Max, typename F>
void WithLanes(unsigned lanes, F&& f) {
  if constexpr (Max > 1) {
    if (lanes < Max) return WithLanes<Max - 1>(lanes, f);
  }
  f(std::integral_constant<unsigned, Max>{});
}

// Means and sums of squares of `lanes` series whose lanes take different numbers of values m[l]: side by
// side over the steps every lane takes, then each lane's remaining steps alone.
void MeanLanesUneven(const Extended* const* A, const uint8_t* const* J, const unsigned* m, unsigned lanes,
                     Extended* mean, Extended* S) {
  unsigned common = m[0];
  for (unsigned l = 0; l < lanes; ++l) {
    mean[l] = 0.0L;
    S[l] = 0.0L;
    common = std::min(common, m[l]);
  }
  WithLanes<kMeanLanes>(lanes, [&](auto L) { MeanLanes<L>(A, J, 0, common, mean, S); });
  for (unsigned l = 0; l < lanes; ++l)
    if (m[l] > common) MeanLanes<1>(A + l, J + l, common, m[l], mean + l, S + l);
}

void CovarianceLanesUneven(const Extended* const* A, const Extended* const* B, const uint8_t* const* J,
                           const unsigned* m, const Extended* meanA, const Extended* meanB, unsigned lanes,
                           Extended* c) {
  unsigned common = m[0];
  for (unsigned l = 0; l < lanes; ++l) {
    c[l] = 0.0L;
    common = std::min(common, m[l]);
  }
  WithLanes<kMeanLanes>(lanes, [&](auto L) { CovarianceLanes<L>(A, B, J, meanA, meanB, 0, common, c); });
  for (unsigned l = 0; l < lanes; ++l)
    if (m[l] > common) CovarianceLanes<1>(A + l, B + l, J + l, meanA + l, meanB + l, common, m[l], c + l);
}

// The best candidate of a replicate, whatever the order the candidates are offered in: the highest R2
// above 0, and of equal ones the earliest in grid order, which is the one KeepBest keeps when they are
// offered in grid order.
struct BestCandidate {
  bool have = false;
  Extended R2 = 0.0L;
  size_t k = 0;
  ReplicateResult result{};

  bool WouldTake(size_t candidate, Extended r2) const { return r2 > R2 || (have && r2 == R2 && candidate < k); }
  void Offer(size_t candidate, Extended n, Extended K, Extended r2) {
    if (!WouldTake(candidate, r2)) return;
    have = true;
    R2 = r2;
    k = candidate;
    result = {n, K, r2};
  }
};

// The fit of candidate k from its moments, by the operations of ResampleFitFromMoments, offered to the
// best. R2 is computed first (the same operations on the same values): a candidate that cannot become the
// best is not tested further, as its acceptance cannot change the best.
void OfferFit(const ResampleMoments& z, const ResampleMoments& y, Extended c, const RunSettings& settings,
              size_t k, Extended n, BestCandidate& best) {
  const Extended tol = settings.Tolerance;
  const Extended vZ = z.variance, vY = y.variance, zbar = z.mean, ybar = y.mean;
  const Extended K = c / vZ;
  const Extended a = std::fabs(ybar - K * zbar);
  const Extended R2 = 1.0L - ((vY - K * c) + a * a) / (vY + ybar * ybar);
  if (!best.WouldTake(k, R2)) return;
  const Extended r2 = (c * c) / (vZ * vY);
  const Extended oneMinusR2 = 1.0L - r2;
  if (oneMinusR2 > tol) {
    const Extended mLess2 = static_cast<Extended>(z.countLess1) - 1.0L;
    const Extended tR = sqrtl((mLess2 * r2) / oneMinusR2);
    if (tR < settings.TPearsonR2.ToExtended()) return;
    const Extended tA = a * sqrtl((mLess2 * vZ) / ((oneMinusR2 * vY) * (zbar * zbar + vZ)));
    if (tA > settings.TIntercept.ToExtended()) return;
  }
  if (R2 < tol || !AllFinite({K, R2})) return;
  best.Offer(k, n, K, R2);
}

// Up to kMeanLanes candidates fitted each on its own kept positions: each one's kept positions, then the
// moments of their Z side by side, those of Y side by side, and the covariances of those spread enough
// for the fit side by side; each lane with the operations of ResampleFit.
void FitAloneGroup(const BootstrapData& data, const CandidateTable& table, const size_t* k, unsigned count,
                   const Bytes& U, const RunSettings& settings, BestCandidate& best) {
  const Extended tol = settings.Tolerance;
  KeptList kept[kMeanLanes];
  const Extended* Z[kMeanLanes] = {};
  const Extended* Y[kMeanLanes] = {};
  const uint8_t* J[kMeanLanes] = {};
  unsigned m[kMeanLanes] = {};
  for (unsigned l = 0; l < count; ++l) {
    ListKept(U, table.V[k[l]], data.Last, kept[l]);
    Z[l] = table.Z[k[l]].data();
    Y[l] = data.Y.data();
    J[l] = kept[l].j;
    m[l] = kept[l].m;
  }
  Extended meanZ[kMeanLanes], SZ[kMeanLanes], meanY[kMeanLanes], SY[kMeanLanes];
  MeanLanesUneven(Z, J, m, count, meanZ, SZ);
  MeanLanesUneven(Y, J, m, count, meanY, SY);
  ResampleMoments z[kMeanLanes], y[kMeanLanes];
  // The lanes whose candidate is spread enough for the fit, packed for the covariances.
  unsigned fit[kMeanLanes], fits = 0;
  const Extended* fZ[kMeanLanes];
  const Extended* fY[kMeanLanes];
  const uint8_t* fJ[kMeanLanes];
  unsigned fm[kMeanLanes];
  Extended fmZ[kMeanLanes], fmY[kMeanLanes], c[kMeanLanes];
  for (unsigned l = 0; l < count; ++l) {
    const bool failed = m[l] < 2;
    const uint8_t less1 = static_cast<uint8_t>(m[l] - 1);
    const Extended visited = static_cast<Extended>(m[l]);
    z[l] = {failed, meanZ[l], failed ? 0.0L : SZ[l] / visited, less1};
    y[l] = {failed, meanY[l], failed ? 0.0L : SY[l] / visited, less1};
    if (failed || z[l].variance < tol || z[l].variance * y[l].variance < tol) continue;
    fit[fits] = l;
    fZ[fits] = Z[l];
    fY[fits] = Y[l];
    fJ[fits] = J[l];
    fm[fits] = m[l];
    fmZ[fits] = meanZ[l];
    fmY[fits] = meanY[l];
    ++fits;
  }
  if (fits == 0) return;
  CovarianceLanesUneven(fZ, fY, fJ, fm, fmZ, fmY, fits, c);
  for (unsigned f = 0; f < fits; ++f) {
    const unsigned l = fit[f];
    OfferFit(z[l], y[l], c[f], settings, k[l], table.n[k[l]], best);
  }
}

// The kept positions of one resample under one set of flags, and the moments of Y over them, which
// ResampleMeanVariance would compute alike for every candidate of the run.
struct KeptPositions {
  KeptList list;
  Extended dY[256];  // Y at each kept position minus the mean of Y, as the covariance takes it
  Extended meanY = 0.0L;
  Extended vY = 0.0L;
};

// The kept positions of up to kMeanLanes runs, the first candidates of the runs given, and the moments
// of Y over each run's positions side by side.
void KeepPositions(const BootstrapData& data, const Bytes& U, const CandidateTable& table, const size_t* first,
                   unsigned runs, KeptPositions* kept) {
  const Extended* Y[kMeanLanes] = {};
  const uint8_t* J[kMeanLanes] = {};
  unsigned m[kMeanLanes] = {};
  for (unsigned r = 0; r < runs; ++r) {
    ListKept(U, table.V[first[r]], data.Last, kept[r].list);
    Y[r] = data.Y.data();
    J[r] = kept[r].list.j;
    m[r] = kept[r].list.m;
  }
  Extended mean[kMeanLanes], S[kMeanLanes];
  MeanLanesUneven(Y, J, m, runs, mean, S);
  for (unsigned r = 0; r < runs; ++r) {
    if (m[r] < 2) continue;
    kept[r].meanY = mean[r];
    kept[r].vY = S[r] / static_cast<Extended>(m[r]);
    for (unsigned t = 0; t < m[r]; ++t) kept[r].dY[t] = data.Y[kept[r].list.j[t]] - mean[r];
  }
}

// The size of the next group of lanes for `remaining` chains: as many lanes as allowed, but never a lone
// lane after a full group when two shorter groups can take the chains.
unsigned NextGroup(unsigned remaining, unsigned lanes) {
  return remaining == lanes + 1 ? (remaining + 1) / 2 : std::min(remaining, lanes);
}

// Candidates of one run of equal flags are taken at most this many at a time.
constexpr unsigned kRunBlock = 12;

// The candidates k0 .. k0 + count − 1 (count <= kRunBlock) of one run of equal flags, which share the kept
// positions and the moments of Y: their means of Z up to kMeanLanes at a time, their covariances up to
// kCovarianceLanes at a time; each lane with the operations of ResampleFit.
void FitRunBlock(const CandidateTable& table, size_t k0, unsigned count, const KeptPositions& kept,
                 const RunSettings& settings, BestCandidate& best) {
  const Extended tol = settings.Tolerance;
  const unsigned m = kept.list.m;
  const Extended* Z[kRunBlock];
  const uint8_t* J[kRunBlock];
  Extended mean[kRunBlock], S[kRunBlock], c[kRunBlock];
  for (unsigned l = 0; l < count; ++l) {
    Z[l] = table.Z[k0 + l].data();
    J[l] = kept.list.j;
    mean[l] = 0.0L;
    S[l] = 0.0L;
  }
  for (unsigned l = 0, g; l < count; l += g) {
    g = NextGroup(count - l, kMeanLanes);
    WithLanes<kMeanLanes>(g, [&](auto L) { MeanLanes<L>(Z + l, J + l, 0, m, mean + l, S + l); });
  }
  for (unsigned l = 0, g; l < count; l += g) {
    g = NextGroup(count - l, kCovarianceLanes);
    WithLanes<kCovarianceLanes>(g, [&](auto L) { CovarianceLanesShared<L>(Z + l, kept.list.j, kept.dY, mean + l, m, c + l); });
  }
  const Extended visited = static_cast<Extended>(m);
  const uint8_t less1 = static_cast<uint8_t>(m - 1);
  const ResampleMoments y{false, kept.meanY, kept.vY, less1};
  for (unsigned l = 0; l < count; ++l) {
    const Extended vZ = S[l] / visited;
    if (vZ < tol || vZ * kept.vY < tol) continue;
    const ResampleMoments z{false, mean[l], vZ, less1};
    OfferFit(z, y, c[l], settings, k0 + l, table.n[k0 + l], best);
  }
}

// The candidates of one run of equal flags, from `first` to before `end`, once its kept positions are
// known: blocks of nearly equal size, so that none is left with a lone lane.
void FitRun(const CandidateTable& table, size_t first, size_t end, const KeptPositions& kept,
            const RunSettings& settings, BestCandidate& best) {
  // Fewer than two kept positions: every candidate of the run fails alike.
  if (kept.list.m < 2) return;
  const size_t blocks = (end - first + kRunBlock - 1) / kRunBlock;
  for (size_t b = 0, k0 = first; b < blocks; ++b) {
    const unsigned size = static_cast<unsigned>((end - k0 + (blocks - b) - 1) / (blocks - b));
    FitRunBlock(table, k0, size, kept, settings, best);
    k0 += size;
  }
}

}  // namespace

bool FitReplicateTabled(const BootstrapData& data, const CandidateTable& table, const Bytes& U,
                        const RunSettings& settings, ReplicateResult& best) {
  BestCandidate found;
  const size_t count = table.n.size();
  // Candidates alone are gathered kMeanLanes at a time, across the runs between them, and runs of equal
  // flags kMeanLanes at a time, for the moments of Y side by side: the best does not depend on the order
  // the candidates are offered in.
  size_t waiting[kMeanLanes];
  unsigned waitingCount = 0;
  const auto wait = [&](size_t k) {
    waiting[waitingCount++] = k;
    if (waitingCount < kMeanLanes) return;
    FitAloneGroup(data, table, waiting, waitingCount, U, settings, found);
    waitingCount = 0;
  };
  KeptPositions kept[kMeanLanes];
  size_t runFirst[kMeanLanes], runEnd[kMeanLanes];
  unsigned runCount = 0;
  const auto fitRuns = [&] {
    if (runCount == 0) return;
    KeepPositions(data, U, table, runFirst, runCount, kept);
    for (unsigned r = 0; r < runCount; ++r) FitRun(table, runFirst[r], runEnd[r], kept[r], settings, found);
    runCount = 0;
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
      wait(k);
      k = end;
      continue;
    }
    runFirst[runCount] = k;
    runEnd[runCount] = end;
    if (++runCount == kMeanLanes) fitRuns();
    k = end;
  }
  fitRuns();
  if (waitingCount != 0) FitAloneGroup(data, table, waiting, waitingCount, U, settings, found);
  if (found.have) best = found.result;
  return !found.have;
}

}  // namespace orvalen
