#pragma once
// The five estimation methods. Each entry returns true when the method produced results; its report
// step then appends the method's section to the report.
#include <cstdint>
#include <optional>

#include "model/Kernels.h"
#include "platform/RunSettings.h"

namespace orvalen {

// Method 1: least squares on the linearised model, ranked by the root mean square error (ECM).
bool RunMethod1(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings);
bool ComputeMethod1(const RunFiles& files, uint8_t& last, int16_t upperExtreme, const RunSettings& settings,
                    uint16_t& count);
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
bool ComputeMethod2(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings, uint16_t& count);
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
bool ComputeMethod3(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings, uint16_t& count);
struct Method3Result {
  Extended K;    // exp(median of the ln K_i)
  Extended EAM;  // mean absolute deviation of the ln K_i from their median
};
// Sorts D[0..u] in place.
bool Method3Fit(Values& D, uint8_t u, const RunSettings& settings, Method3Result& out);
void WriteMethod3Section(const RunFiles& files, const RunSettings& settings);

// Method 4: jackknife of the linearised model, ranked by the leave-one-out prediction error (ECM).
bool RunMethod4(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings);
bool ComputeMethod4(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings, uint16_t& count);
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
// The seed used is handed back. The replicates are fitted on `threads` threads (0: one per core), with
// the same results on any number.
bool RunMethod5(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings,
                std::optional<uint32_t> seed, uint32_t* seedUsed = nullptr, unsigned threads = 0);
void WriteMethod5Section(const RunFiles& files, const RunSettings& settings);

}  // namespace orvalen
