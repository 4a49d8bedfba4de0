#pragma once
// The five estimation methods. Each entry returns true when the method produced results; its report
// step then appends the method's section to the report.
#include <cstdint>
#include <optional>
#include <vector>

#include "grid/methods/MethodFiles.h"
#include "grid/model/Kernels.h"
#include "grid/model/Model.h"
#include "platform/RunProgress.h"
#include "platform/RunSettings.h"

namespace orvalen {

class ThreadPool;

// The title of each method's section of the report, after " * Method k: ".
extern const char* const kMethodSectionTitles[5];

// What the methods of one run share in memory: the data copy read once after set-up, the linearised
// candidates (for Methods 1, 4 and 5), and the threads to compute on.
struct MethodInputs {
  const MethodData& data;
  const CandidateTable* table;  // Methods 1 and 4 need it; built from the data when null
  int16_t upperExtreme;
  ThreadPool& pool;
  unsigned threads;  // at most this many of the pool's threads (0: all)
  RunProgress* progress = nullptr;  // where Method 5 counts the resamples it fitted, when given
};
// The inputs' candidate table, or one built into `own` when they have none.
const CandidateTable& TableFor(const MethodInputs& inputs, const RunSettings& settings, CandidateTable& own);

// Method 1: least squares on the linearised model, ranked by the root mean square error (ECM).
// Each RunMethodk reads the data copy from disk, computes and writes the method's files; true when the
// method produced results. The run itself computes the methods from memory with ComputeMethodk and writes
// their files with SaveMethodkResults.
bool RunMethod1(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings);
CandidateResults ComputeMethod1(const MethodInputs& inputs, const RunSettings& settings);
bool SaveMethod1Results(const RunFiles& files, const MethodData& data, const CandidateResults& results);
struct Method1Result {
  Extended KInf;  // lower end of the interval for K: K − TSlope × SE
  Extended K;     // the least-squares slope of ν/L on X
  Extended KSup;  // upper end of the interval: K + TSlope × SE
  Extended ECM;   // root mean square residual of the line through the origin with slope K
  Extended a;     // absolute value of the least-squares intercept
  Extended R2;    // 1 − MSE / (mean of y²)
};
// Fits one candidate; true when it is rejected.
bool Method1Fit(const Values& X, const Values& Y, uint8_t u, const RunSettings& settings, Method1Result& out);
void WriteMethod1Section(const RunFiles& files, const RunSettings& settings);

// Method 2: mean of the per-point logarithmic estimates of K, ranked by their spread (ECM).
bool RunMethod2(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings);
// Methods 2 and 3 fit the same log deviations: one walk of the grid serves both (either may be null).
void ComputeMethods2And3(const MethodInputs& inputs, const RunSettings& settings, CandidateResults* method2,
                         CandidateResults* method3);
bool SaveMethod2Results(const RunFiles& files, const MethodData& data, const CandidateResults& results);
struct Method2Result {
  Extended KInf;  // exp(mean − h), h = TSlope × ECM / N
  Extended K;     // exp(mean of the ln K_i)
  Extended KSup;  // exp(mean + h)
  Extended ECM;   // population standard deviation of the ln K_i
};
bool Method2Fit(const Values& D, uint8_t u, const RunSettings& settings, Method2Result& out);
void WriteMethod2Section(const RunFiles& files, const RunSettings& settings);

// Method 3: median of the per-point logarithmic estimates, ranked by the mean absolute deviation (EAM).
bool RunMethod3(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings);
bool SaveMethod3Results(const RunFiles& files, const MethodData& data, const CandidateResults& results);
struct Method3Result {
  Extended K;    // exp(median of the ln K_i)
  Extended EAM;  // mean absolute deviation of the ln K_i from their median
};
// Sorts D[0..u] in place (ascending; equal values may change places: only +0 and −0 are equal and
// distinguishable, and either gives the same median, K and EAM).
bool Method3Fit(Values& D, uint8_t u, const RunSettings& settings, Method3Result& out);
void WriteMethod3Section(const RunFiles& files, const RunSettings& settings);

// Method 4: jackknife of the linearised model, ranked by the leave-one-out prediction error (ECM).
bool RunMethod4(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings);
CandidateResults ComputeMethod4(const MethodInputs& inputs, const RunSettings& settings);
bool SaveMethod4Results(const RunFiles& files, const MethodData& data, const CandidateResults& results);
struct Method4Result {
  Extended KInf;  // K − TSlope × se of the slope pseudo-values
  Extended K;     // mean of the slope pseudo-values
  Extended KSup;  // K + TSlope × se
  Extended ECM;   // root mean square of the leave-one-out prediction errors
  Extended R2;    // 1 − ECM² / (mean of Y²)
};
bool Method4Fit(const Values& X, const Values& Y, uint8_t u, const RunSettings& settings, Method4Result& out);
void WriteMethod4Section(const RunFiles& files, const RunSettings& settings);

// Method 5: bootstrap. The seed is the generator's starting state; without one the clock gives it.
// The seed used is handed back. The replicates are fitted on `threads` of the process's threads (0: all),
// with the same results on any number.
bool RunMethod5(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings,
                std::optional<uint32_t> seed, uint32_t* seedUsed = nullptr, unsigned threads = 0);
struct ReplicateRecords;
// The replicates from memory, and the writing of <base>.M5b and <base>.M5 (true: results).
ReplicateRecords ComputeMethod5(const MethodInputs& inputs, const RunSettings& settings, uint32_t seed);
bool SaveMethod5Results(const RunFiles& files, const ReplicateRecords& records, const RunSettings& settings);
void WriteMethod5Section(const RunFiles& files, const RunSettings& settings);

}  // namespace orvalen
