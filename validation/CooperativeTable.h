#pragma once
// What orvalen-validate-cooperative keeps of each titration's fits, and the table it prints of them
// (validation/CooperativeRows.cpp).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CooperativeDescent.h"
#include "analyses/cooperative/CooperativeAnalysis.h"

namespace orvalen::validation {

enum class Group { Size, Power, Cooperative };

struct Job {
  Group group;
  std::uint32_t row, index;
  double omegaLow, omegaHigh;
  std::size_t power = 0;  // the ω of kPowerOmegas, for Group::Power
};

struct Outcome {
  double n = NAN, K = NAN, omega = NAN, sigma = NAN;
  std::size_t points = 0;
  bool fitted = false, made = false, converged = false, identifiable = false, omegaAtBound = false;
  bool rejects = false;
  fit::Cooperativity verdict = fit::Cooperativity::Undecided;
  double p = NAN, sumFull = NAN, sumNested = NAN;
  std::vector<double> theta;  // the cooperative fit's coordinates
  double seconds = 0.0;
  // The cooperative rows: coverage of each parameter's profile interval, and whether it is closed.
  bool covers[3] = {}, closed[3] = {};
  bool endAtEstimate[3] = {};  // an end of the interval is the estimate itself, to 1E-9 of it
  double crb = NAN;  // the Cramér–Rao sd of ln ω (at ω = 1 too)
  bool isoFitted = false, isoConverged = false;
  double nIso = NAN;
  // The lowest S of more starts of the cooperative fit; the size row: the non-cooperative fit from the
  // truth.
  LowestSum lowest;
  double nestedFromTruth = NAN;
  double fixedNested = NAN, fixedFull = NAN;  // each model's least S under the weights at the nested estimate
  double predictedPower = NAN;  // the power rows: the test's power on the design, linearised
};

// Prints the table of the outcomes of the jobs, in the jobs' order; `threads` and `wall` (seconds) as run.
void PrintCooperativeTable(const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes, unsigned threads,
                           double wall);

}  // namespace orvalen::validation
