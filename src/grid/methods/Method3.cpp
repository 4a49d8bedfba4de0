// Method 3: median of the per-point logarithmic estimates of K over the candidate grid.
#include <algorithm>
#include <cmath>

#include "grid/data/DataSetup.h"
#include "grid/methods/MethodFiles.h"
#include "grid/methods/Methods.h"
#include "grid/model/Model.h"
#include "platform/ThreadPool.h"
#include "grid/report/Format.h"

namespace orvalen {
namespace {

// Ascending order of D[0..u]. Without a NaN, `<` orders the values strictly and weakly, and values that
// compare equal are equal in every bit except +0 and −0; the median (a value, or the half-sum of two, of
// which ±0 gives the same K = e^0 = 1) and each |D[i] − median| (the same for +0 and −0 at any place) are
// then the same whichever of the equal values stands first, so any sort gives the same K and EAM. With a
// NaN the exchange sort decides where everything stands, as it always has.
void SortLogDeviations(Values& D, uint8_t u) {
  for (unsigned i = 0; i <= u; ++i) {
    if (std::isnan(D[i])) {
      SortAscending(D, u);
      return;
    }
  }
  std::sort(D.begin(), D.begin() + u + 1);
}

}  // namespace

bool Method3Fit(Values& D, uint8_t u, const RunSettings& settings, Method3Result& out) {
  if (u < 2) return true;
  SortLogDeviations(D, u);
  const Extended p = static_cast<Extended>(u) * 0.5L;  // position of the median, counted from 0
  if (p < settings.Tolerance) return true;
  const Extended kReal = truncl(p);
  const unsigned k = static_cast<unsigned>(kReal);
  Extended median;
  if (std::fabs(p - kReal) > 0.0L) {
    median = (D[k] + D[k + 1]) * 0.5L;
  } else {
    median = D[k];
  }
  Extended sum = 0.0L;
  for (unsigned i = 0; i <= u; ++i) sum = sum + std::fabs(D[i] - median);
  out.EAM = sum / (static_cast<Extended>(u) + 1.0L);
  out.K = expl(median);
  return !AllFinite({out.K, out.EAM});
}

bool SaveMethod3Results(const RunFiles& files, const MethodData& data, const CandidateResults& results) {
  return SaveCandidateResults(files, "m3", data.record0, results, 2, 4);
}

bool RunMethod3(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings) {
  const MethodData data = ReadDataCopy(files);
  const MethodInputs inputs{data, nullptr, upperExtreme, ThreadPool::Process(), 0};
  CandidateResults results;
  ComputeMethods2And3(inputs, settings, nullptr, &results);
  return SaveMethod3Results(files, data, results);
}

void WriteMethod3Section(const RunFiles& files, const RunSettings& settings) {
  SectionFiles section(files, "m3");
  section.report.Line();
  section.report.Line();
  section.report.Line(std::string(" * Method 3: ") + kMethodSectionTitles[2]);
  section.report.Line();
  WriteSectionHeader(section.report, {"K", "EAM"}, "no.data", settings);
  section.OpenRanking();
  WriteRankedRows(section, 4, 2, settings, 10);
  section.Close();
}

}  // namespace orvalen
