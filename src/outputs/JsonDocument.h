#pragma once
// The runs as one JSON document for other programs: the settings, and per data file the messages, the
// data as read and as converted, and each method's failure or results. Every extended value is a JSON
// number of 21 significant digits, which reads back as the same 80-bit value; it never passes through a
// double.
#include <functional>
#include <string>
#include <vector>

#include "results/GlobalRecord.h"
#include "results/RunRecord.h"
#include "service/SignalRun.h"
#include "results/ValueText.h"
#include "outputs/InputOrder.h"

namespace orvalen {

// Raised whenever the document's layout changes in a way a reader must know of.
constexpr int kJsonSchemaVersion = 1;

// The document of the runs, in the order given, with a line end at its close.
// With `global`, the global fit of the runs follows them as the member `global`; with `signal`, the
// signal fit of a table as the member `signal`.
std::string RunsJson(const std::vector<RunRecord>& runs, const RunSettings& settings,
                     const std::string& programVersion, const GlobalRecord* global = nullptr,
                     const SignalRecord* signal = nullptr);

// One run as one compact JSON document on one line (with its line end): `schema`, `program` and
// `settings` as in the document, `index` (the run's place in the input, from 0) and `run`, the run
// exactly as the document's `runs` holds it.
std::string RunJsonLine(const RunRecord& record, size_t index, const RunSettings& settings,
                        const std::string& programVersion);

// JSON Lines: one line per run, written in input order as the runs end (see InInputOrder), so memory
// holds at most the lines of the runs still out of order, never the results of the batch.
class JsonLinesWriter {
 public:
  // `emit` writes one line; it throws (FileError) when the line cannot be written.
  JsonLinesWriter(std::function<void(const std::string&)> emit, const RunSettings& settings,
                  std::string programVersion);
  // The run at place `index` of the input (from 0) has ended. A second call for the same index is
  // ignored.
  void Add(size_t index, const RunRecord& record);
  // The run at place `index` has no line: the later runs' are written without waiting for it.
  void Skip(size_t index) { lines_.Add(index, std::string()); }
  // The number of lines written: every run before this index has its line.
  size_t Written() const { return lines_.Written(); }

 private:
  InInputOrder lines_;
  RunSettings settings_;
  std::string programVersion_;
};

}  // namespace orvalen
