// Method 3: median of the per-point logarithmic estimates of K over the candidate grid.
#include <cmath>

#include "data/DataSetup.h"
#include "methods/MethodFiles.h"
#include "methods/Methods.h"
#include "model/Model.h"
#include "report/Format.h"

namespace orvalen {

// Sorts D in place, so the caller's point order is lost; ComputeMethod3 can allow this because
// LogDeviations fills D again for the next candidate.
bool Method3Fit(Values& D, uint8_t u, const RunSettings& settings, Method3Result& out) {
  if (u < 2) return true;
  SortAscending(D, u);
  // For u = 4 (five values) p is 2 and the median is D[2]; for u = 5 p is 2.5 and it is the mean
  // of D[2] and D[3].
  const Extended p = static_cast<Extended>(u) * 0.5L;  // position of the median, counted from 0
  if (p < settings.Tolerance) return true;
  const Extended kReal = truncl(p);
  const unsigned k = static_cast<unsigned>(kReal);
  Extended median;
  // Halves of a small whole number are exact in binary, so comparing the fraction with zero needs
  // no tolerance. A fraction means u is odd, which keeps k + 1 within u.
  if (std::fabs(p - kReal) > 0.0L) {
    median = (D[k] + D[k + 1]) * 0.5L;
  } else {
    median = D[k];
  }
  // EAM is the mean absolute distance from the median and stays in logarithms: for 0, 1 and 5 it
  // is (1 + 0 + 4) / 3.
  Extended sum = 0.0L;
  for (unsigned i = 0; i <= u; ++i) sum = sum + std::fabs(D[i] - median);
  out.EAM = sum / (static_cast<Extended>(u) + 1.0L);
  out.K = expl(median);
  return !AllFinite({out.K, out.EAM});
}

bool ComputeMethod3(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings, uint16_t& count) {
  CandidateLoop loop(files, "m3", upperExtreme, settings);
  Values D;
  ObtainWorkArray(D, loop.Last());
  loop.ForEachCandidate([&](Extended n) {
    const FillResult fill = LogDeviations(D, loop.DataCopy(), loop.Last(), n, settings.Tolerance);
    Method3Result r;
    if (fill.none || Method3Fit(D, fill.usedLast, settings, r)) return;
    // EAM sits at index 2 of these four values, matching the 2 and 4 given to RankCandidates.
    loop.Accept({n, r.K, r.EAM, static_cast<Extended>(fill.usedLast)});
  });
  FreeWorkArray(D);
  count = loop.Count();
  return loop.Finish({});
}

bool RunMethod3(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings) {
  uint16_t count = 0;
  if (ComputeMethod3(files, upperExtreme, settings, count)) return false;
  RankCandidates(files, count, "m3", 2, 4);
  return true;
}

void WriteMethod3Section(const RunFiles& files, const RunSettings& settings) {
  SectionFiles section(files, "m3");
  section.report.Line();
  section.report.Line();
  section.report.Line(" * Method 3: Median of logarithmic deviations");
  section.report.Line();
  WriteSectionHeader(section.report, {"K", "EAM"}, "no.data", settings);
  section.OpenRanking();
  WriteRankedRows(section, 4, 2, settings, 10);
  section.Close();
}

}  // namespace orvalen
