#pragma once
// The unit the data's concentrations are given in, as the user names it, and the unit of K that follows:
// the model's K · L is a pure number, so K is in the reciprocal of the unit of L ([E]_f).
#include <optional>
#include <string>

namespace orvalen {

// The units a user may name: "M", "mM", "uM", "nM". The data file itself names none.
inline constexpr const char* kConcentrationUnits[] = {"M", "mM", "uM", "nM"};

// The unit as spelt in the outputs, or none when `text` is not one of kConcentrationUnits (exact case: mM
// and MM differ by a factor of a million).
std::optional<std::string> ConcentrationUnitOf(const std::string& text);
// K's unit for concentrations in `unit`: "1/M" for "M"; empty when the unit was not given.
std::string KUnitText(const std::string& unit);
// The line of a text file that names both: "Concentrations in uM; K in 1/uM".
std::string UnitLine(const std::string& unit);

}  // namespace orvalen
