/*
 * Carries accepted candidates from the fitting loop to the report through one file of extended
 * values: the count, one fixed-size group per candidate, then the trailer of ranges. CandidateLoop
 * writes it in the order create, Accept, Finish. SectionFiles opens it again beside the ranking,
 * and the row and range writers find their records by seeking, so the stride they are given must
 * equal the number of fields stored per candidate.
 */
#include "methods/MethodFiles.h"

#include "model/Kernels.h"
#include "report/Format.h"

namespace orvalen {

bool LeastSquaresMoments(const Values& X, const Values& Y, uint8_t u, Extended tolerance, LineMoments& m) {
  MeanVariance(X, u, m.mX, m.vX);
  MeanVariance(Y, u, m.mY, m.vY);
  if (m.vX < tolerance) return true;
  // This product divides the R² in Method4Fit, so a flat Y is rejected as well. A NaN compares
  // false and passes both tests.
  if (m.vX * m.vY < tolerance) return true;
  Covariance(X, Y, u, m.mX, m.mY, m.c);
  return false;
}

void AcceptedRanges::Add(uint16_t count, Extended n, Extended KInf, Extended KSup) {
  // The count includes the candidate being added. Seeding at 1 keeps the initial zeros out of the
  // ranges, where they would otherwise stay as the low ends.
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

// resultPath_ is declared before results_, which is built from it, and is kept so that Finish can
// erase the file.
CandidateLoop::CandidateLoop(const RunFiles& files, const std::string& tag, int16_t upperExtreme,
                             const RunSettings& settings)
    : resultPath_(files.Path(ResultExtension(tag))),
      dataCopy_(files.Path(".DXY"), kExtendedRecordSize),
      results_(resultPath_, kExtendedRecordSize),
      last_(0),
      record0_(0.0L),
      grid_(settings, upperExtreme) {
  const DataCopyHead head = OpenDataCopy(dataCopy_);
  last_ = head.last;
  record0_ = head.record0;
}

void CandidateLoop::CreateResultFile() {
  // Record 0 holds the data copy's record 0 as a placeholder until the count is known.
  results_.Rewrite();
  results_.WriteExtended(record0_);
}

uint16_t CandidateLoop::Accept(std::initializer_list<Extended> fields) {
  for (Extended v : fields) results_.WriteExtended(v);
  return ++count_;
}

bool CandidateLoop::Finish(std::initializer_list<Extended> trailer) {
  dataCopy_.Close();
  if (count_ == 0) {
    results_.Close();
    EraseFile(resultPath_);
    return true;
  }
  // The trailer has to be written before the seek, while the position is still just after the last
  // group.
  for (Extended v : trailer) results_.WriteExtended(v);
  results_.Seek(0);
  results_.WriteExtended(static_cast<Extended>(count_));
  results_.Close();
  return false;
}

SectionFiles::SectionFiles(const RunFiles& files, const std::string& tag)
    : count(0),
      report(files.Path(".OUT")),
      ranking(files.Path(RankingExtension(tag)), 2),
      results(files.Path(ResultExtension(tag)), kExtendedRecordSize) {
  report.Append();
}

void SectionFiles::OpenRanking() {
  ranking.Reset();
  results.Reset();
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
  for (uint32_t r = 1; r <= section.count; ++r) {
    const uint16_t j = section.ranking.ReadWord();
    // Group j starts after record 0 and j whole groups: with stride 7, j = 2 seeks to record 15.
    // The reads below then run on through the group in stored order.
    section.results.Seek(1 + static_cast<uint64_t>(stride) * j);
    WriteNumberField(section.report, section.results.ReadExtended(), 3, 1, true, false);
    for (int f = 0; f < fields; ++f)
      WriteNumberField(section.report, section.results.ReadExtended(), settings.TabularLength,
                       settings.Digits, true, false);
    WriteNumberField(section.report, section.results.ReadExtended() + 1.0L, 3, 0, false, true);
    // Rows count from 1, so the default limit of 0 never matches and the whole ranking is written.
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
  // Needs the count read by OpenRanking: 10 groups of 7 put the trailer at record 71.
  section.results.Seek(1 + static_cast<uint64_t>(stride) * section.count);
  const Extended nLow = section.results.ReadExtended();
  const Extended nHigh = section.results.ReadExtended();
  WriteConfidenceInterval(section.report, "n", nLow, nHigh, 1);
  const Extended KLow = section.results.ReadExtended();
  const Extended KHigh = section.results.ReadExtended();
  WriteConfidenceInterval(section.report, "K", KLow, KHigh, settings.Digits);
}

}  // namespace orvalen
