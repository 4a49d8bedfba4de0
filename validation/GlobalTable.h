#pragma once
// What orvalen-validate-global keeps of each set's fits, and the table it prints of them
// (validation/GlobalTable.cpp).
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "GlobalSets.h"

namespace orvalen::validation {

struct SetOutcome {
  SetRow row = SetRow::Agree;
  std::uint32_t index = 0;
  double n = NAN;            // the system's n
  std::size_t odd = 0;       // Power: the titration whose n differs
  std::size_t points = 0;    // the points of all its titrations
  int leastDof = 0;          // the fewest m_t − 2 of its titrations
  bool fitted = false, converged = false;
  std::size_t aloneNotConverged = 0;  // its titrations whose fit alone did not converge
  std::string failure;
  double seconds = 0.0;      // the time of FitGlobal
  // The errors of the coordinates, n and ln K: of the shared fit, and of each titration's fit alone.
  std::array<double, 2> sharedError{NAN, NAN};
  std::vector<std::array<double, 2>> aloneError;
  // The same errors over their standard errors, and each titration's σ.
  std::array<double, 2> sharedZ{NAN, NAN};
  std::vector<std::array<double, 2>> aloneZ;
  std::vector<double> sigmas;
  // The Cramér–Rao sd of the same, at the truth.
  std::array<double, 2> sharedBound{NAN, NAN};
  std::vector<std::array<double, 2>> aloneBound;
  // The shared n and K: whether their 95 % profile and asymptotic intervals hold the truth, and
  // whether the profile interval has an open end. Index: the model's (K, n).
  std::array<bool, 2> profileCovers{}, asymptoticCovers{}, profileOpen{};
  // The agreement test.
  bool made = false, rejects = false;
  std::size_t extra = 0, dof = 0, furthest = 0;
  std::size_t furthestLeavingOut = 0;  // by each titration's distance from the others combined
  double p = NAN, statistic = NAN;
  double pKnownSigma = NAN, pLikelihoodRatio = NAN, pLinearised = NAN, pWelchJames = NAN;
  // Rows 1 and 3: the shared coordinates ± z se of the fit with σ known; the program's estimate and se
  // with the quantile of the linearised reference, of t at Satterthwaite's degrees of freedom, and of t
  // at the degrees of freedom 2/(κ − 1) whose variance is the pivot's, κ; the titrations whose
  // asymptotic intervals alone hold the truth.
  std::array<bool, 2> knownCovers{}, linearisedCovers{}, satterthwaiteCovers{}, pivotCovers{};
  std::array<double, 2> satterthwaiteDof{NAN, NAN}, pivotDof{NAN, NAN};
  std::array<std::size_t, 2> aloneCovers{};
  double predictedPower = NAN;  // Power: the linearised χ² test's with σ known
};

// The time of FitGlobal on one thread, for the speed row.
struct SpeedRun {
  std::size_t fits = 0, titrations = 0, points = 0, notFitted = 0, notConverged = 0;
  double median = NAN, low = NAN, high = NAN;  // seconds: the median, the fastest and the slowest fit
};

// Prints the table of the outcomes (any rows among them) and the speed run (when `speed.fits` > 0).
void PrintGlobalTable(const std::vector<SetOutcome>& outcomes, const SpeedRun& speed, unsigned threads,
                      double wall, std::size_t sets);

}  // namespace orvalen::validation
