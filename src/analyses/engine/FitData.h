#pragma once
// What the fit engine is given besides the model: the points of a titration, as the residuals use them,
// and the options of the fit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analyses/engine/ErrorModel.h"

namespace orvalen {
class ThreadPool;
}

namespace orvalen::fit {

// The points a fit uses.
struct FitData {
  std::vector<double> lnNu;  // ln ν of each point used
  std::vector<double> lnL;   // ln L, the free ligand, of the same point
  std::size_t pairs = 0;     // the pairs of the data file, used or not
  double lnDnaTotal = 0.0;   // ln [DNA]_o, so that [E]_b = ν [DNA]_o (the mass balance's [E]_b/[E]_f)
};

struct FitOptions {
  double level = 0.95;      // the confidence level of the intervals, strictly between 0 and 1
  int maxIterations = 200;  // iterations of the least-squares solver, its refinement included
  int bootstrapReplications = 0;  // resamples for the percentile intervals (0: none)
  uint32_t bootstrapSeed = 0;     // the bootstrap's own starting state, from the run's seed
  // How the pairs carry their errors. The engine's default is the bound-only model, the plain least
  // squares of ln ν; the program asks for errors on both concentrations unless told otherwise.
  ErrorModel errors;
  // Coordinates to start from beside the model's own start (empty: none); the fit is made from both
  // and the lower estimate kept. A fit of a model that extends another starts from the other's
  // estimate, so that it ends no higher (but for the weights of an error model, which differ by model).
  std::vector<double> start;
  bool profiles = true;  // the profile-likelihood intervals (without them, the estimates and S only)
  // The profiles look into the estimate as into another valley of S (see Conclude in FitEngine.cpp).
  bool profileFromEstimate = false;
  // The threads on which the ends of the profile intervals are searched side by side (null: one after
  // another on the caller's), at most `threads` at once (0: all of the pool's). Each end starts from the
  // estimate alone, so the intervals are the same either way.
  ThreadPool* pool = nullptr;
  unsigned threads = 0;
};

}  // namespace orvalen::fit
