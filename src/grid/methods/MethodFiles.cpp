/*
 * Carries a method's accepted candidates from memory to disk and from there into the report. The
 * result file holds the count in record 0, then the groups at a fixed stride, then an optional
 * trailer; the ranking file lists group indices as words. Readers find a group by arithmetic on
 * stride and index, so the stride passed when writing a section must match the one used when
 * saving. A section must open its ranking before writing rows or ranges, because both depend on
 * the count read there.
 */
#include "grid/methods/MethodFiles.h"

#include "grid/FileNames.h"
#include "grid/methods/Methods.h"
#include "grid/model/Kernels.h"
#include "grid/report/Format.h"

namespace orvalen {

bool LeastSquaresMoments(const Values& X, const Values& Y, uint8_t u, Extended tolerance, LineMoments& m) {
  MeanVariance(X, u, m.mX, m.vX);
  MeanVariance(Y, u, m.mY, m.vY);
  if (m.vX < tolerance) return true;
  // This also rejects a flat Y, whose variance of zero would otherwise become a divisor in R².
  if (m.vX * m.vY < tolerance) return true;
  Covariance(X, Y, u, m.mX, m.mY, m.c);
  return false;
}

// The count includes the candidate being added, so the first arrives as 1 and replaces the zeros,
// which would otherwise stay in the ranges as false ends.
void AcceptedRanges::Add(uint16_t count, Extended n, Extended KInf, Extended KSup) {
  if (count == 1) {
    KLow = KInf;
    KHigh = KSup;
    nLow = n;
    nHigh = n;
  } else {
    UpdateRange(KInf, KLow, KHigh);
    UpdateRange(KSup, KLow, KHigh);
    UpdateRange(n, nLow, nHigh);
  }
}

// The result may refer to own, so the caller must keep own alive as long as it uses the table.
const CandidateTable& TableFor(const MethodInputs& inputs, const RunSettings& settings, CandidateTable& own) {
  if (inputs.table != nullptr) return *inputs.table;
  own = BuildCandidateTable(inputs.data, inputs.upperExtreme, settings, &inputs.pool, inputs.threads);
  return own;
}

bool WriteResultFileFailed(const RunFiles& files, const std::string& tag, Extended record0,
                           const CandidateResults& results) {
  const std::string path = files.Path(ResultExtension(tag));
  RecordFile file(path, kExtendedRecordSize);
  file.Rewrite();
  file.WriteExtended(record0);
  if (results.count == 0) {
    file.Close();
    EraseFile(path);
    return true;
  }
  for (Extended v : results.groups) file.WriteExtended(v);
  for (Extended v : results.trailer) file.WriteExtended(v);
  // Only record 0 is overwritten, so the groups keep their places from record 1 on.
  file.Seek(0);
  file.WriteExtended(static_cast<Extended>(results.count));
  file.Close();
  return false;
}

bool SaveCandidateResults(const RunFiles& files, const std::string& tag, Extended record0,
                          const CandidateResults& results, uint16_t start, uint16_t stride) {
  const bool noCandidate = WriteResultFileFailed(files, tag, record0, results);
  if (noCandidate) return false;
  RankCandidates(files, results.count, tag, start, stride);
  return true;
}

SectionFiles::SectionFiles(const RunFiles& files, const std::string& tag)
    : count(0),
      report(files.Path(kReportExtension)),
      ranking(files.Path(RankingExtension(tag)), 2),
      results(files.Path(ResultExtension(tag)), kExtendedRecordSize) {
  report.Append();
}

void SectionFiles::OpenRanking() {
  ranking.Reset();
  results.Reset();
  // The count is stored as an Extended like every other record of the file, hence the conversion
  // back to a word.
  count = TruncToWord(results.ReadExtended());
}

void SectionFiles::Close() {
  report.Close();
  results.Close();
  ranking.Close();
}

void WriteSectionHeader(TextWriter& report, std::initializer_list<const char*> heads, const char* lastHead,
                        const RunSettings& settings) {
  std::string line = RightAligned("n", 3) + "\t";
  for (const char* head : heads) line += RightAligned(head, settings.TabularLength) + "\t";
  line += RightAligned(lastHead, 3);
  report.Line(line);
}

void WriteRankedRows(SectionFiles& section, uint16_t stride, int fields, const RunSettings& settings,
                     uint32_t rowLimit) {
  // The 32-bit counter can pass a count of 65535 and end the loop; a 16-bit one would wrap to 0.
  for (uint32_t r = 1; r <= section.count; ++r) {
    const uint16_t j = section.ranking.ReadWord();
    // Indices count from 0 and record 0 is skipped: with stride 6, j = 2 starts at record 13. The
    // reads below then follow the group's field order.
    section.results.Seek(1 + static_cast<uint64_t>(stride) * j);
    WriteNumberField(section.report, section.results.ReadExtended(), 3, 1, true, false);
    for (int f = 0; f < fields; ++f)
      WriteNumberField(section.report, section.results.ReadExtended(), settings.TabularLength,
                       settings.Digits, true, false);
    // The last field is the index of the last point used, so adding 1 gives the number of points.
    WriteNumberField(section.report, section.results.ReadExtended() + 1.0L, 3, 0, false, true);
    // Rows count from 1, so a limit of 0 never matches and all rows are written.
    if (r == rowLimit) {
      section.report.Line();
      section.report.Line(" ....");
      break;
    }
  }
}

}  // namespace orvalen

namespace orvalen {

void WriteRangeLines(SectionFiles& section, uint16_t stride, const RunSettings& settings) {
  // The trailer starts right after the last group: stride 7 and 3 candidates put it at record 22.
  // The reads follow the order in which it was stored: both ends of n, then both of K.
  section.results.Seek(1 + static_cast<uint64_t>(stride) * section.count);
  const Extended nLow = section.results.ReadExtended();
  const Extended nHigh = section.results.ReadExtended();
  WriteConfidenceInterval(section.report, "n", nLow, nHigh, 1);
  const Extended KLow = section.results.ReadExtended();
  const Extended KHigh = section.results.ReadExtended();
  WriteConfidenceInterval(section.report, "K", KLow, KHigh, settings.Digits);
}

}  // namespace orvalen
