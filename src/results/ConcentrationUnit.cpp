/*
 * Matches a unit against the fixed list by exact spelling, and builds the reciprocal unit and the
 * line that shows both.
 */
#include "results/ConcentrationUnit.h"

namespace orvalen {

std::optional<std::string> ConcentrationUnitOf(const std::string& text) {
  for (const char* unit : kConcentrationUnits)
    if (text == unit) return text;
  return std::nullopt;
}

std::string KUnitText(const std::string& unit) { return unit.empty() ? std::string() : "1/" + unit; }

std::string UnitLine(const std::string& unit) { return "Concentrations in " + unit + "; K in " + KUnitText(unit); }

}  // namespace orvalen
