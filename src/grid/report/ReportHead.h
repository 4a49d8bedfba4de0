#pragma once
// The head of the report: banner and credit lines, the data file's name, [DNA]_o, the data table and the
// interval line.
#include <cstdint>
#include <vector>

#include "platform/RecordFile.h"
#include "platform/RunSettings.h"

namespace orvalen {

// The four credit lines of the banner, each written after 10 blanks.
extern const char* const kCreditLines[4];

// Creates the report anew and writes banner, data-file line, [DNA]_o line and the data table. While the
// row of pair i is written, X[i] becomes ν = [E]_b / [DNA]_o and then Y[i] becomes ν/L = X[i] / Y[i].
void WriteReportHeader(const RunFiles& files, TextWriter& report, Extended dnaTotal, std::vector<Extended>& X,
                       std::vector<Extended>& Y, uint8_t last, const RunSettings& settings);
// Lines 1 to 17: the banner, the credit lines and the table title.
void WriteReportBanner(TextWriter& report);
// "Interval for n = 1 .. <upper extreme>" and two empty lines.
void WriteIntervalLine(TextWriter& report, int16_t upperExtreme);

}  // namespace orvalen
