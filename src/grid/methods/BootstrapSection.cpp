// Method 5: the report section.
#include "grid/FileNames.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/Methods.h"
#include "platform/RecordFile.h"
#include "grid/report/Format.h"

namespace orvalen {
namespace {

void WriteBig(TextWriter& report, bool endLine) {
  report.Write("BIG");
  if (endLine) {
    report.Line();
  } else {
    report.Write("\t");
  }
}

// One row of three values: n (width 3, 1 decimal), K and R2 (tabular length, Digits decimals).
void WriteRow(TextWriter& report, RecordFile& summary, const RunSettings& settings, bool markBig) {
  // Takes the next three records in sequence, so the calls must follow the order in which
  // SummariseBootstrap wrote them.
  for (int column = 0; column < 3; ++column) {
    const Extended value = summary.ReadExtended();
    const bool last = column == 2;
    // Only the Z-score row asks for this test; a mean K of -1.5 is an ordinary value and must
    // print as a number.
    if (markBig && IsBigMarker(value)) {
      WriteBig(report, last);
    } else if (column == 0) {
      WriteNumberField(report, value, 3, 1, true, false);
    } else {
      WriteNumberField(report, value, settings.TabularLength, settings.Digits, !last, last);
    }
  }
}

}  // namespace

// Accepts what truncates to -1: -1 itself passes, -2 does not. Real Z-scores are an absolute mean
// over a standard error, so they cannot fall in this range.
bool IsBigMarker(Extended value) { return value > -2.0L && value <= -1.0L; }

// Reads the summary strictly forward: count, means, standard errors, Z-scores, then three pairs of
// limits. A change to this order must be made in SummariseBootstrap too.
void WriteMethod5Section(const RunFiles& files, const RunSettings& settings) {
  TextWriter report(files.Path(kReportExtension));
  report.Append();
  RecordFile summary(files.Path(kBootstrapSummaryExtension), kExtendedRecordSize);
  summary.Reset();
  report.Line();
  report.Line();
  report.Line(std::string(" * Method 5: ") + kMethodSectionTitles[4]);
  report.Line();
  report.Write("Number of bootstrap replications = ");
  WriteNumberField(report, summary.ReadExtended(), 3, 0, false, true);
  const unsigned width = settings.TabularLength;
  report.Line(RightAligned("n", 3) + "\t" + RightAligned("K", width) + "\t" + RightAligned("R2", width));
  WriteRow(report, summary, settings, false);
  report.Line(RightAligned("SE", 3));
  WriteRow(report, summary, settings, false);
  report.Line("Z-score");
  WriteRow(report, summary, settings, true);
  static const char* const kNames[3] = {"n", "K", "R2"};
  for (int j = 0; j < 3; ++j) {
    // Separate statements fix the reading order; C++ would not fix it for two reads inside one
    // argument list.
    const Extended lower = summary.ReadExtended();
    const Extended upper = summary.ReadExtended();
    WriteConfidenceInterval(report, kNames[j], lower, upper, j == 0 ? 1 : settings.Digits);
  }
  report.Close();
  summary.Close();
}

}  // namespace orvalen
