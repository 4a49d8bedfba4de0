// Method 2: mean of the per-point logarithmic estimates of K over the candidate grid.
#include <cmath>

#include "data/DataSetup.h"
#include "methods/MethodFiles.h"
#include "methods/Methods.h"
#include "model/Model.h"
#include "report/Format.h"

namespace orvalen {

// u is the last index in D, so u + 1 values are fitted and fewer than three are refused with out
// untouched. True means failure.
bool Method2Fit(const Values& D, uint8_t u, const RunSettings& settings, Method2Result& out) {
  if (u < 2) return true;
  Extended m, v;
  MeanVariance(D, u, m, v);
  out.ECM = sqrtl(v);
  // The half-width divides by N itself, not by its square root.
  const Extended N = static_cast<Extended>(u) + 1.0L;
  // With t = 2, ECM = 0.5 and u = 9, N is 10 and h = 2 * 0.5 / 10 = 0.1.
  const Extended h = settings.TSlope.ToExtended() * out.ECM / N;
  // The interval is symmetric in logarithms, so after expl the limits lie at equal ratios from K,
  // not at equal distances.
  out.KInf = expl(m - h);
  out.K = expl(m);
  out.KSup = expl(m + h);
  return !AllFinite({out.KInf, out.K, out.KSup, out.ECM});
}

bool ComputeMethod2(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings, uint16_t& count) {
  CandidateLoop loop(files, "m2", upperExtreme, settings);
  Values D;
  ObtainWorkArray(D, loop.Last());
  loop.ForEachCandidate([&](Extended n) {
    // D is refilled for each candidate, and only its entries 0 to usedLast count for the fit.
    const FillResult fill = LogDeviations(D, loop.DataCopy(), loop.Last(), n, settings.Tolerance);
    Method2Result r;
    if (fill.none || Method2Fit(D, fill.usedLast, settings, r)) return;
    // Six values per record, with ECM at index 4 counted from 0; RunMethod2 passes both numbers to
    // RankCandidates, so they must change together.
    loop.Accept({n, r.KInf, r.K, r.KSup, r.ECM, static_cast<Extended>(fill.usedLast)});
  });
  FreeWorkArray(D);
  count = loop.Count();
  return loop.Finish({});
}

// The result is inverted here: true from ComputeMethod2 stops before ranking and gives false.
bool RunMethod2(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings) {
  uint16_t count = 0;
  if (ComputeMethod2(files, upperExtreme, settings, count)) return false;
  RankCandidates(files, count, "m2", 4, 6);
  return true;
}

void WriteMethod2Section(const RunFiles& files, const RunSettings& settings) {
  SectionFiles section(files, "m2");
  section.report.Line();
  section.report.Line();
  section.report.Line(" * Method 2: Mean of logarithmic deviations");
  section.report.Line();
  WriteSectionHeader(section.report, {"K-inf", "K", "K-sup", "ECM"}, "no.data", settings);
  section.OpenRanking();
  WriteRankedRows(section, 6, 4, settings, 10);
  section.Close();
}

}  // namespace orvalen
