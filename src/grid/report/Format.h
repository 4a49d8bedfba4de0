#pragma once
// Numbers as report text, and the field writers every report section uses.
#include <cstdint>
#include <string>

#include "platform/Extended.h"
#include "platform/RecordFile.h"

namespace orvalen {

// The value as report text: rounded to the 6-byte real first; whole values without decimals, others in
// fixed point with the given decimals (18 at most), and those whose fixed text reads back below 0.001
// in magnitude in scientific notation with 4 significant digits (" 1.500E-6", "-1.500E-6").
std::string FormatReal(Extended value, uint8_t decimals);

// Removes the leading zeros of the exponent's digits of a text in scientific notation.
void TrimExponent(std::string& text);

// The text right-aligned in a field of the given width; a longer text is returned whole.
std::string RightAligned(const std::string& text, unsigned width);

// Writes FormatReal(value, decimals) right-aligned in the width; then a line end when endLine is set,
// otherwise a tab when tabAfter is set.
void WriteNumberField(TextWriter& report, Extended value, uint8_t width, uint8_t decimals, bool tabAfter,
                      bool endLine);

// Writes a line end, then " Confidence interval for <name> : [ <lower> , <upper> ] " and a line end; only
// the first two characters of the name are used.
void WriteConfidenceInterval(TextWriter& report, const std::string& name, Extended lower, Extended upper,
                             uint8_t decimals);

}  // namespace orvalen
