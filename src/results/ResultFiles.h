#pragma once
// Reading the files a run leaves beside its data file back into plain records: the data copy, the result
// and ranking files of Methods 1 to 4, the replicate and summary files of Method 5. Every reader checks
// that the file holds exactly what its record 0 announces, so a stale or cut-off file is an error rather
// than a wrong table.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/methods/Bootstrap.h"
#include "platform/RunSettings.h"

namespace orvalen {

// The group of records one accepted candidate of Methods 1 to 4 occupies in its result file.
struct CandidateLayout {
  int method;                        // 1 to 4
  const char* tag;                   // "m1" to "m4": names the result and ranking files
  std::vector<const char*> fields;   // the names of the group's fields, n first and u last
  std::vector<const char*> keys;     // the same as plain identifiers, for programs ("KInf", ...)
  uint16_t errorField;               // the field the ranking sorts by (ECM, or EAM for Method 3)
  uint16_t kField;                   // the field of the estimate K
  bool hasRanges;                    // a trailer n-low, n-high, K-low, K-high follows the groups
  uint16_t Stride() const { return static_cast<uint16_t>(fields.size()); }
  // The place of a field in the group by its name ("K-inf"), when the method stores it.
  std::optional<uint16_t> Field(std::string_view name) const;
};
// The layout of Method 1 to 4.
const CandidateLayout& LayoutOfMethod(int method);
// The names of the trailer's four values, in file order.
extern const char* const kRangeFields[4];
extern const char* const kRangeKeys[4];

// <base>.DXY: ν and ν/L of every pair.
struct DataCopy {
  Values nu;
  Values nuOverL;
};
DataCopy ReadDataCopyFile(const std::string& path);

// A result file of Methods 1 to 4: the accepted candidates in grid order, and the ranges when the
// method keeps them.
struct CandidateFile {
  std::vector<Values> candidates;             // each with Stride() fields
  std::optional<std::array<Extended, 4>> ranges;  // n-low, n-high, K-low, K-high
};
CandidateFile ReadCandidateFile(const std::string& path, const CandidateLayout& layout);
// A ranking index file: an order of its candidates 0 .. C − 1, each exactly once, C being the number of
// words; with `count` given, C must be that count (the result file's).
std::vector<uint16_t> ReadRankingFile(const std::string& path, std::optional<size_t> count = std::nullopt);

// <base>.M5b: the (n, K, R2) of every replicate.
std::vector<ReplicateResult> ReadReplicateFile(const std::string& path);

// <base>.M5: the bootstrap summary of n, K and R2 (index 0, 1, 2 in every array).
struct BootstrapSummary {
  Extended replicates;  // R, the number of replicates summarised
  std::array<Extended, 3> mean, standardError, zScore, low, high;
};
BootstrapSummary ReadSummaryFile(const std::string& path);
// The quantities the summary describes, and the names of its rows.
extern const char* const kBootstrapQuantities[3];  // "n", "K", "R2"

// What a reader needs to know of each method after a run.
enum class MethodStatus { NotRun, Failed, Succeeded };

struct CandidateMethodResults {
  CandidateFile file;
  std::vector<uint16_t> ranking;  // candidate numbers, best first
};
struct BootstrapResults {
  std::vector<ReplicateResult> replicates;
  BootstrapSummary summary;
};

// Everything a finished run wrote, read back. Only the methods that produced results in this run are
// read: a result file an earlier run left behind is never taken for this run's.
struct RunResults {
  std::array<MethodStatus, 5> status{};
  DataCopy converted;
  std::array<std::optional<CandidateMethodResults>, 4> candidates;
  std::optional<BootstrapResults> bootstrap;
};
// `selected` says which methods the run was asked for and `succeeded` which of them produced results.
// Throws FileError when a file is missing or does not hold what its first record announces.
RunResults ReadRunResults(const RunFiles& files, const std::array<bool, 5>& selected,
                          const std::array<bool, 5>& succeeded);

}  // namespace orvalen
