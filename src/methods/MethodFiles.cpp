#include "methods/MethodFiles.h"

#include "model/Kernels.h"
#include "report/Format.h"

namespace orvalen {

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

CandidateResultFile::CandidateResultFile(const RunFiles& files, const std::string& tag, Extended placeholder)
    : file_(files.Path(ResultExtension(tag)), kExtendedRecordSize) {
  file_.Rewrite();
  file_.WriteExtended(placeholder);
}

void CandidateResultFile::Append(std::initializer_list<Extended> fields) {
  for (Extended v : fields) file_.WriteExtended(v);
}

bool CandidateResultFile::Finish(uint16_t count, std::initializer_list<Extended> trailer) {
  if (count == 0) {
    file_.Close();
    EraseFile(file_.Path());
    return true;
  }
  Append(trailer);
  file_.Seek(0);
  file_.WriteExtended(static_cast<Extended>(count));
  file_.Close();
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

void WriteCandidateRow(SectionFiles& section, uint16_t stride, int fields, const RunSettings& settings) {
  const uint16_t j = section.ranking.ReadWord();
  section.results.Seek(1 + static_cast<uint64_t>(stride) * j);
  WriteNumberField(section.report, section.results.ReadExtended(), 3, 1, true, false);
  for (int f = 0; f < fields; ++f)
    WriteNumberField(section.report, section.results.ReadExtended(), settings.TabularLength, settings.Digits,
                     true, false);
  WriteNumberField(section.report, section.results.ReadExtended() + 1.0L, 3, 0, false, true);
}

}  // namespace orvalen

namespace orvalen {

void WriteRangeLines(SectionFiles& section, uint16_t stride, const RunSettings& settings) {
  section.results.Seek(1 + static_cast<uint64_t>(stride) * section.count);
  const Extended nLow = section.results.ReadExtended();
  const Extended nHigh = section.results.ReadExtended();
  WriteConfidenceInterval(section.report, "n", nLow, nHigh, 1);
  const Extended KLow = section.results.ReadExtended();
  const Extended KHigh = section.results.ReadExtended();
  WriteConfidenceInterval(section.report, "K", KLow, KHigh, settings.Digits);
}

}  // namespace orvalen
