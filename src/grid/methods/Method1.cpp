// Method 1: minimum mean square error of the linearised model over the candidate grid.
#include <algorithm>
#include <cmath>

#include "grid/data/DataSetup.h"
#include "grid/methods/MethodFiles.h"
#include "grid/methods/Methods.h"
#include "grid/model/Model.h"
#include "platform/ThreadPool.h"
#include "grid/report/Format.h"

namespace orvalen {

// Returns true when the candidate is rejected, and out may then be unset or partly filled. u is
// the last index, so u < 3 turns away fewer than four points.
bool Method1Fit(const Values& X, const Values& Y, uint8_t u, const RunSettings& settings, Method1Result& out) {
  if (u < 3) return true;
  const Extended tol = settings.Tolerance;
  LineMoments m;
  if (LeastSquaresMoments(X, Y, u, tol, m)) return true;
  const Extended mX = m.mX, vX = m.vX, mY = m.mY, vY = m.vY, cXY = m.c;
  const Extended K = cXY / vX;
  const Extended a = std::fabs(mY - K * mX);
  const Extended r2 = (cXY * cXY) / (vX * vY);
  // u = 9 means ten points and so 8 degrees of freedom.
  const Extended df = static_cast<Extended>(u) - 1.0L;  // N − 2 degrees of freedom
  const Extended oneMinusR2 = 1.0L - r2;
  // A nearly perfect correlation skips both tests, whose divisors would be close to zero.
  if (oneMinusR2 > tol) {
    const Extended tR = sqrtl(df * (r2 / oneMinusR2));
    if (tR < settings.TPearsonR2.ToExtended()) return true;
    const Extended numerator = df * vX;
    const Extended denominator = (oneMinusR2 * vY) * (mX * mX + vX);
    const Extended tA = a * sqrtl(numerator / denominator);
    if (tA > settings.TIntercept.ToExtended()) return true;
  }
  // Rounding can make 1 − r2 negative on points exactly on a line: the slope then has no spread.
  const Extended seSquare = (oneMinusR2 * vY) / (df * vX);
  const Extended SE = seSquare < 0.0L ? 0.0L : sqrtl(seSquare);
  // Half the width of the interval around K: K = 2, a t value of 2 and SE = 0.1 give 1.8 to 2.2.
  const Extended h = settings.TSlope.ToExtended() * SE;
  out.KInf = K - h;
  out.K = K;
  out.KSup = K + h;
  // Mean square error of the line through the origin with slope K: the scatter about the fitted
  // line plus the squared intercept. ECM is its root, with a negative rounding result taken as 0.
  const Extended MSE = (vY - K * cXY) + a * a;
  out.R2 = 1.0L - MSE / (mY * mY + vY);
  out.ECM = MSE < 0.0L ? 0.0L : sqrtl(MSE);
  out.a = a;
  return !AllFinite({out.KInf, out.K, out.KSup, out.ECM, out.a, out.R2});
}

// Fits each candidate through the first callback and gathers the accepted ranges through the
// second. X and Y are local to each call, so fits share no work arrays.
CandidateResults ComputeMethod1(const MethodInputs& inputs, const RunSettings& settings) {
  CandidateTable own;
  const CandidateTable& table = TableFor(inputs, settings, own);
  AcceptedRanges ranges;
  CandidateResults results = CollectCandidates(
      table.n.size(), 8, inputs.pool, inputs.threads,
      [&](size_t k, Extended* fields) {
        Values X, Y;
        ObtainWorkArray(X, inputs.data.Last);
        ObtainWorkArray(Y, inputs.data.Last);
        const FillResult fill = TabledPoints(table, k, inputs.data, X, Y);
        Method1Result r;
        // Returning false drops the candidate. The fit is not tried when the fill found no points.
        if (fill.none || Method1Fit(X, Y, fill.usedLast, settings, r)) return false;
        // This order is a contract: the range callback picks n, KInf and KSup as g[0], g[1] and
        // g[3], and the report headings follow fields 1 to 6.
        const Extended group[8] = {table.n[k], r.KInf, r.K, r.KSup, r.ECM, r.a, r.R2,
                                   static_cast<Extended>(fill.usedLast)};
        std::copy(group, group + 8, fields);
        return true;
      },
      [&](uint16_t count, const Extended* g) { ranges.Add(count, g[0], g[1], g[3]); });
  // The ranges are complete only after CollectCandidates returns, so the trailer has to be filled
  // here.
  results.trailer = {ranges.nLow, ranges.nHigh, ranges.KLow, ranges.KHigh};
  return results;
}

bool SaveMethod1Results(const RunFiles& files, const MethodData& data, const CandidateResults& results) {
  return SaveCandidateResults(files, "m1", data.record0, results, 4, 8);
}

// Passes no table, so TableFor has to supply one from the data just read.
bool RunMethod1(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings) {
  const MethodData data = ReadDataCopy(files);
  const MethodInputs inputs{data, nullptr, upperExtreme, ThreadPool::Process(), 0};
  return SaveMethod1Results(files, data, ComputeMethod1(inputs, settings));
}

void WriteMethod1Section(const RunFiles& files, const RunSettings& settings) {
  SectionFiles section(files, "m1");
  section.report.Line(std::string(" * Method 1: ") + kMethodSectionTitles[0]);
  section.report.Line();
  WriteSectionHeader(section.report, {"K-inf", "K", "K-sup", "ECM", "a", "R2"}, "no. data", settings);
  section.OpenRanking();
  // The 8 must equal the group size in ComputeMethod1, or the records would be read out of step; 6
  // matches the headings from K-inf to R2.
  WriteRankedRows(section, 8, 6, settings);
  WriteRangeLines(section, 8, settings);
  section.Close();
}

}  // namespace orvalen
