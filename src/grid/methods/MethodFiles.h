#pragma once
// What Methods 1 to 4 share: the candidate loop's result file, with record 0 a placeholder until the
// count is known, and the report section's walk over the ranking.
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "grid/model/Model.h"
#include "grid/model/Ranking.h"
#include "platform/RecordFile.h"
#include "platform/RunSettings.h"
#include "platform/ThreadPool.h"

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

// What the candidate loop of one of Methods 1 to 4 found: the groups of the accepted candidates in grid
// order, and the trailer that follows them.
struct CandidateResults {
  uint16_t count = 0;
  std::vector<Extended> groups;
  std::vector<Extended> trailer;
};

// Fits every candidate of the grid, spread over the pool's threads (at most `threads`, 0: all), each into
// its own slot; then takes the accepted ones in grid order. fit(k, fields) is true when candidate k is
// accepted and has filled fields; accepted(count, fields) sees each accepted candidate in order.
template <class Fit, class Accepted>
CandidateResults CollectCandidates(size_t candidates, unsigned fieldsPerGroup, ThreadPool& pool, unsigned threads,
                                   Fit fit, Accepted accepted) {
  std::vector<Extended> fields(candidates * fieldsPerGroup);
  std::vector<uint8_t> taken(candidates, 0);
  constexpr size_t kPerTask = 2;
  pool.ParallelFor((candidates + kPerTask - 1) / kPerTask, threads, [&](size_t t) {
    for (size_t k = t * kPerTask; k < std::min(candidates, (t + 1) * kPerTask); ++k)
      taken[k] = fit(k, &fields[k * fieldsPerGroup]);
  });
  CandidateResults results;
  for (size_t k = 0; k < candidates; ++k) {
    if (!taken[k]) continue;
    const Extended* group = &fields[k * fieldsPerGroup];
    results.groups.insert(results.groups.end(), group, group + fieldsPerGroup);
    ++results.count;
    accepted(results.count, group);
  }
  return results;
}

// Writes a method's result file: record 0 a placeholder (the data copy's record 0) until the count is
// known, the groups, the trailer. With no candidate the file is created, closed and deleted, as the
// candidate loop leaves it, and the answer is true: the method failed.
bool WriteResultFileFailed(const RunFiles& files, const std::string& tag, Extended record0,
                           const CandidateResults& results);

// Writes the result file and, with candidates, the ranking; true when the method produced results.
bool SaveCandidateResults(const RunFiles& files, const std::string& tag, Extended record0,
                          const CandidateResults& results, uint16_t start, uint16_t stride);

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
