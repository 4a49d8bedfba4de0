#pragma once
// The extensions of a run's files, each spelt here once for its writer and its reader alike (the names
// are compared without regard to letter case elsewhere, so each is formed one way only).
#include <string>

namespace orvalen {

inline constexpr const char* kReportExtension = ".OUT";
inline constexpr const char* kDataCopyExtension = ".DXY";
inline constexpr const char* kBootstrapSummaryExtension = ".M5";
inline constexpr const char* kReplicateExtension = ".M5b";

// The extension of a result file of Methods 1 to 4 for its tag ("m1": the tag's first three characters
// in capitals, ".M1") and of its ranking index file (the same followed by "I", ".M1I").
std::string ResultExtension(const std::string& tag);
std::string RankingExtension(const std::string& tag);

}  // namespace orvalen
