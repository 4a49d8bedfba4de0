#pragma once
// The runs as one JSON document for other programs: the settings, and per data file the messages, the
// data as read and as converted, and each method's failure or results. Every extended value is a JSON
// number of 21 significant digits, which reads back as the same 80-bit value; it never passes through a
// double.
#include <string>
#include <vector>

#include "export/Batch.h"

namespace orvalen {

// Raised whenever the document's layout changes in a way a reader must know of.
constexpr int kJsonSchemaVersion = 1;

// The names of the five methods, as their check boxes read.
extern const char* const kMethodNames[5];

// The document of the runs, in the order given, with a line end at its close.
std::string RunsJson(const std::vector<RunRecord>& runs, const RunSettings& settings,
                     const std::string& programVersion);

// An extended value as JSON number text: 21 significant digits; "null" for a NaN or an infinity, which
// JSON has no number for.
std::string JsonNumberText(Extended x);

}  // namespace orvalen
