#pragma once
// What Methods 1 to 4 share: the candidate loop's result file, with record 0 a placeholder until the
// count is known, and the report section's walk over the ranking.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "model/Model.h"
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

// The moments of a least-squares line on all points: means, population variances and covariance.
struct LineMoments {
  Extended mX, vX, mY, vY, c;
};
// Computes them for X[0..u] and Y[0..u]; true (rejected) when X has too little spread (vX, or vX·vY, below
// the tolerance), in which case the covariance is not computed.
bool LeastSquaresMoments(const Values& X, const Values& Y, uint8_t u, Extended tolerance, LineMoments& m);

// The ranges of the accepted n and of the interval ends of K, seeded by the first accepted candidate and
// only widened afterwards.
struct AcceptedRanges {
  Extended nLow = 0.0L, nHigh = 0.0L, KLow = 0.0L, KHigh = 0.0L;
  void Add(uint16_t count, Extended n, Extended KInf, Extended KSup);
};

// The candidate loop of Methods 1 to 4: the data copy open for reading (its pairs are read afresh for
// every candidate), the result file whose record 0 holds a placeholder until the count is known, and the
// candidate grid.
class CandidateLoop {
 public:
  CandidateLoop(const RunFiles& files, const std::string& tag, int16_t upperExtreme, const RunSettings& settings);
  uint8_t Last() const { return last_; }
  RecordFile& DataCopy() { return dataCopy_; }
  // Creates the result file, then calls treat(n) for every candidate of the grid in order; n is
  // accumulated by repeated extended addition, so grid values carry the rounding of the additions.
  template <class Treat>
  void ForEachCandidate(Treat treat) {
    CreateResultFile();
    Extended n = 1.0L;
    for (uint32_t i = 0; i <= grid_.LastStep(); ++i) {
      treat(n);
      n = n + grid_.Step();
    }
  }
  // Appends an accepted candidate's fields; returns the count so far.
  uint16_t Accept(std::initializer_list<Extended> fields);
  uint16_t Count() const { return count_; }
  // Closes the data copy. With no candidate the result file is closed and deleted (true: the method
  // failed); otherwise the trailer is appended, record 0 receives the count and the file is closed.
  bool Finish(std::initializer_list<Extended> trailer);

 private:
  void CreateResultFile();

  std::string resultPath_;
  RecordFile dataCopy_;
  RecordFile results_;
  uint8_t last_;
  Extended record0_;
  CandidateGrid grid_;
  uint16_t count_ = 0;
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

// Writes the candidate rows in ranking order: n (width 3, 1 decimal), `fields` values in the tabular length
// with Digits decimals, then u + 1 (width 3, 0 decimals). With a row limit, the rows stop after that many
// and an empty line and " ...." follow.
void WriteRankedRows(SectionFiles& section, uint16_t stride, int fields, const RunSettings& settings,
                     uint32_t rowLimit = 0);

}  // namespace orvalen
