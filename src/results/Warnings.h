#pragma once
// Warnings of a run: each has a fixed code, for programs, and a plain sentence, for the user. They go to
// standard error on the command line and to the results pane of the window, never to a message box.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyses/engine/FitResult.h"

namespace orvalen::fit {

struct Warning {
  std::string code;  // fixed, for programs (JSON): "grid-upper-extreme", ...
  std::string text;  // one plain sentence
};

// The codes, one per kind of warning.
extern const char* const kGridUpperExtreme;
extern const char* const kBootstrapAttemptLimit;
extern const char* const kEveryMethodFailed;
extern const char* const kFitTooFewPoints;
extern const char* const kFitNAtBound;  // the code of n at its bound; each parameter has its own
extern const char* const kFitNotIdentifiable;
extern const char* const kFitNotConverged;
extern const char* const kFitFileNotWritten;  // <base>.FIT could not be written
extern const char* const kResultsUnreadable;  // the run's files could not be read back

// A grid method (1 to 5) whose best n is the grid's last candidate, the upper extreme: the best fit may
// lie beyond the grid. Empty when bestN lies below the last candidate (grid values may sit a rounding
// below the integer, so "at the extreme" means within half a step of it).
std::optional<Warning> GridUpperExtremeWarning(int method, double bestN, int upperExtreme,
                                               double partitionStep);
// The bootstrap stopped at its limit of attempts (kBootstrapMaxAttempts) with fewer successful replicates than asked for.
// Empty when it obtained them all.
std::optional<Warning> BootstrapAttemptLimitWarning(uint32_t replicatesObtained, uint32_t replicationsAsked);
// No selected method produced a result. `selected` and `succeeded` run in parallel, one entry per method.
// Empty when some selected method succeeded or none was selected.
std::optional<Warning> EveryMethodFailedWarning(std::span<const bool> selected, std::span<const bool> succeeded);

// The warnings of a fit (`label` names its analysis: "Direct fit"), in their fixed order: too few points,
// a parameter at its bound (each, in reading order), not identifiable, not converged.
Warning FitTooFewPointsWarning(const char* label, const FitResult& fit);
Warning FitAtBoundWarning(const char* label, const models::Parameter& parameter, double bound);
Warning FitNotIdentifiableWarning(const char* label, const FitResult& fit);
Warning FitNotConvergedWarning(const char* label, int iterations);
std::vector<Warning> FitWarnings(const char* label, const FitResult& fit);

}  // namespace orvalen::fit
