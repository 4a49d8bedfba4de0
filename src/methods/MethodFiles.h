#pragma once
// What Methods 1 to 4 share: the candidate loop's result file, with record 0 a placeholder until the
// count is known, and the report section's walk over the ranking.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "model/Ranking.h"
#include "platform/RecordFile.h"
#include "platform/RunSettings.h"

namespace orvalen {

// True when every value is finite: a candidate with a NaN or an infinity is rejected so that neither
// reaches a file or the report.
inline bool AllFinite(std::initializer_list<Extended> values) {
  for (Extended v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The ranges of the accepted n and of the interval ends of K, seeded by the first accepted candidate and
// only widened afterwards.
struct AcceptedRanges {
  Extended nLow = 0.0L, nHigh = 0.0L, KLow = 0.0L, KHigh = 0.0L;
  void Add(uint16_t count, Extended n, Extended KInf, Extended KSup);
};

// The result file of one method's candidate loop.
class CandidateResultFile {
 public:
  CandidateResultFile(const RunFiles& files, const std::string& tag, Extended placeholder);
  void Append(std::initializer_list<Extended> fields);
  // With no candidate the file is closed and deleted (true: the method failed); otherwise the trailer is
  // appended, record 0 receives the count and the file is closed.
  bool Finish(uint16_t count, std::initializer_list<Extended> trailer);

 private:
  RecordFile file_;
};

// Opens the report to append a method's section, and the ranking and result files to read it.
struct SectionFiles {
  SectionFiles(const RunFiles& files, const std::string& tag);
  // Opens the ranking and result files and reads the number of candidates from record 0.
  void OpenRanking();
  uint16_t count;
  TextWriter report;
  RecordFile ranking;
  RecordFile results;
  void Close();
};

// Writes the header line of a section: "n" in 3, each head in the tabular length, then the last head
// written whole; a tab after every head but the last.
void WriteSectionHeader(TextWriter& report, std::initializer_list<const char*> heads, const char* lastHead,
                        const RunSettings& settings);

// Writes the two range lines of a section from the trailer that follows the candidates' groups.
void WriteRangeLines(SectionFiles& section, uint16_t stride, const RunSettings& settings);

// Writes one candidate row from the result file: n (width 3, 1 decimal), `fields` values in the tabular
// length with Digits decimals, then u + 1 (width 3, 0 decimals).
void WriteCandidateRow(SectionFiles& section, uint16_t stride, int fields, const RunSettings& settings);

}  // namespace orvalen
