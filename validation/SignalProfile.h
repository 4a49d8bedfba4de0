#pragma once
// The profile of the signal's sum of squares made here, apart from the program's engine, for the check
// of the intervals that miss the truth: S minimised over everything but one of the binding model's
// coordinates, held at a value, with the mass balance solved the generator's way.
#include <cstddef>

#include "SignalTitrations.h"

namespace orvalen::validation {

// The least S of the measured signal at the recorded total ligand with coordinate `held` (0 ln K, 1 n)
// at `value`: over the other coordinate by a scan and golden-section search (ln K over the decades where
// K·T spans 1E-4 to 1E4 of the titration's total ligand, n over its bounds 1–100), and over s_b (and s_f,
// `fitsFree`) by linear least squares at each. `where`, when given, receives the other coordinate there.
double ProfileSum(const SignalTitration& t, bool fitsFree, std::size_t held, double value, double* where = nullptr);

// S at ln K and n with the coefficients fitted by linear least squares.
double SumAt(const SignalTitration& t, bool fitsFree, double lnK, double n);

}  // namespace orvalen::validation
