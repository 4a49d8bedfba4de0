#pragma once
// Method 5's pieces: the pseudo-random generator, the resample kernels and the search for the best
// candidate of one resample.
#include <cstdint>
#include <optional>
#include <vector>

#include "grid/model/Kernels.h"
#include "grid/model/Model.h"
#include "platform/RunProgress.h"
#include "platform/RunSettings.h"

namespace orvalen {

// A bootstrap draws at most this many resamples, successful or not, whatever the replications asked for.
constexpr uint32_t kBootstrapMaxAttempts = 5001;

// The linear congruential generator: state := state × 134775813 + 1 (mod 2^32).
struct RandomGenerator {
  uint32_t RandomState = 0;
  // One step, then (state read as signed + 2^31) / 2^32, in [0, 1).
  Extended Uniform();
  // One draw 0 <= i <= N: floor(Uniform() × (N + 1)).
  uint8_t RandomIndex(uint8_t N);
};

// The seed of a time of day: low 16 bits hour × 256 + minute, high 16 bits second × 256 + hundredths.
uint32_t SeedFromTime(unsigned hour, unsigned minute, unsigned second, unsigned hundredths);
// The seed of the local time of day now.
uint32_t SeedFromClock();

class ThreadPool;

// The data copy as Method 5 holds it: N the last index, X = ν, Y = ν/L.
using BootstrapData = MethodData;
BootstrapData LoadDataCopy(const RunFiles& files);

// U[i] := RandomIndex(N) for i = 0 .. N in this order.
void DrawResample(RandomGenerator& generator, Bytes& U, uint8_t N);

struct ResampleMoments {
  bool failed;         // fewer than two kept positions
  Extended mean;
  Extended variance;   // population variance, divisor m
  uint8_t countLess1;  // m − 1
};
// Mean and variance of A over the resample positions whose point is not excluded.
ResampleMoments ResampleMeanVariance(const Values& A, uint8_t N, const Bytes& U, const Bytes& V);
// Mean product of deviations of A and B over the same positions; m − 1 is handed back too.
Extended ResampleCovariance(const Values& A, const Values& B, uint8_t N, const Bytes& U, const Bytes& V,
                            Extended meanA, Extended meanB, uint8_t& countLess1);

struct ReplicateResult {
  Extended n, K, R2;
};
// The fit of one candidate on one resample; true when it is rejected.
bool ResampleFit(const Values& Z, const Values& Y, uint8_t N, const Bytes& U, const Bytes& V,
                 const RunSettings& settings, Extended& K, Extended& R2);

// One replicate over the whole candidate grid; true when no candidate is accepted. The plain form
// transforms the points anew for every candidate; the tabled form reads the candidates' table (their
// abscissae and flags do not depend on the resample), with identical results: it walks the candidates
// that exclude the same points together, sharing the moments of Y over the kept positions and running
// their chains side by side.
bool FitReplicate(const BootstrapData& data, Values& Z, const Bytes& U, Bytes& V, int16_t nmax,
                  const RunSettings& settings, ReplicateResult& best);
bool FitReplicateTabled(const BootstrapData& data, const CandidateTable& table, const Bytes& U,
                        const RunSettings& settings, ReplicateResult& best);

enum class ReplicateSearch { Plain, Tabled };

// How the replicates are searched: the plain or the tabled search, on how many threads (0: all of the
// pool's) of which pool (null: the process's). Every form gives the same records: the resamples are drawn
// in order and the replicates are counted and kept in order, whatever thread fitted them.
struct ReplicateOptions {
  ReplicateSearch search = ReplicateSearch::Tabled;
  unsigned threads = 0;
  ThreadPool* pool = nullptr;
  RunProgress* progress = nullptr;  // counts the resamples fitted, for a progress line
};

// The successful replicates in the order they are written to <base>.M5b.
struct ReplicateRecords {
  std::vector<ReplicateResult> replicates;
};
// The replicate step in memory; the tabled search reads `table` (built from data when null).
ReplicateRecords SearchReplicates(const BootstrapData& data, const CandidateTable* table, int16_t nmax,
                                  const RunSettings& settings, uint32_t seed, ReplicateOptions options = {});
// Writes <base>.M5b; true when there is no replicate (the file is erased).
bool WriteReplicates(const RunFiles& files, const ReplicateRecords& records);

// The whole replicate step from the data copy on disk: writes <base>.M5b; true when no replicate
// succeeded (the file is erased).
bool BootstrapReplicates(const RunFiles& files, int16_t nmax, const RunSettings& settings, uint32_t seed,
                         ReplicateOptions options = {});

// Reduces <base>.M5b to <base>.M5: means, standard errors, Z-scores and intervals of n, K and R2.
void SummariseBootstrap(const RunFiles& files, const RunSettings& settings);

// True when the value truncated toward zero is −1 (−2 < value <= −1): the Z-score marker of no spread.
bool IsBigMarker(Extended value);

}  // namespace orvalen
