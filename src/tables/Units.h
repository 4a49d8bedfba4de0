#pragma once
// Units of concentration in column names, and the values of a cell as this program reads them: the text's
// decimal exponent shifted to mol/L, so "12,5" in µM is the text "12.5E-6", read as a data file's value.
#include <string>

#include "platform/Extended.h"

namespace orvalen {

enum class UnitKind {
  None,              // the name carries no unit
  Concentration,     // M, mM, µM, nM, pM, fM, mol/L, mmol/L, µmol/L, mol dm-3, ...
  NotConcentration,  // µg/mL, A260, %, absorbance units: a coefficient is needed to make it mol/L
  Unknown,           // a unit this program cannot read
};

struct ColumnUnit {
  UnitKind kind = UnitKind::None;
  int exponent = 0;  // of 10, from the unit to mol/L: µM is -6
  std::string text;  // as written: "µM", "mol/L"
};

// Reads a unit's text ("µM", "umol/L", "mol dm-3", "µg/mL"). Both micro signs (U+00B5, U+03BC) and "u" are
// micro; the prefix letters are case-sensitive (mM is not MM), "mol", "L" and "dm" are not.
ColumnUnit ParseUnit(const std::string& text);

// Splits a column's name into its bare name and its unit: "Eb (µM)", "[E]f [nM]", "[E]f / nM",
// "DNA, mol/L". A name with nothing that reads as a unit is all bare name, with UnitKind::None.
ColumnUnit UnitOfColumnName(const std::string& name, std::string& bareName);

// Why a column of this unit cannot be a concentration, as a sentence; empty for a concentration.
std::string UnitRefusal(const ColumnUnit& unit);

// The cell's text as a number in the unit shifted to mol/L: its decimal comma made a point (when the
// table has decimal commas), its exponent added to the unit's. False, with `reason` set, when the text
// is not a number or its value is beyond the extended range. `value` is the text read as a data file
// reads it.
bool ConvertedText(const std::string& cell, bool decimalComma, int exponent, std::string& text, Extended& value,
                   std::string& reason);

}  // namespace orvalen
