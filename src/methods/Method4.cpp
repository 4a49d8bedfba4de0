// Method 4: jackknife of the linearised model over the candidate grid.
#include <cmath>

#include "data/DataSetup.h"
#include "methods/MethodFiles.h"
#include "methods/Methods.h"
#include "model/Model.h"
#include "report/Format.h"

namespace orvalen {
namespace {

// A running mean and sum of squared deviations of one pseudo-value series.
struct PseudoSeries {
  Extended mean = 0.0L;
  Extended sumSquares = 0.0L;
  // se = √((S/f)/(f − 1))
  Extended StandardError(Extended f) const { return sqrtl((sumSquares / f) / (f - 1.0L)); }
};

}  // namespace

bool Method4Fit(const Values& X, const Values& Y, uint8_t u, const RunSettings& settings, Method4Result& out) {
  if (u < 3) return true;
  const Extended tol = settings.Tolerance;
  Extended mX, vX, mY, vY;
  MeanVariance(X, u, mX, vX);
  MeanVariance(Y, u, mY, vY);
  if (vX < tol) return true;
  if (vX * vY < tol) return true;
  Extended c;
  Covariance(X, Y, u, mX, mY, c);
  const Extended b = c / vX;
  const Extended a = mY - b * mX;
  const Extended R = (c * c) / (vX * vY);

  Extended E = 0.0L;
  uint8_t f = 0;
  PseudoSeries slope, intercept, determination;
  const Extended multiplier = static_cast<Extended>(u);  // N − 1, also when some fits are skipped
  for (unsigned k = 0; k <= u; ++k) {
    const uint8_t skip = static_cast<uint8_t>(k);
    Extended mXk, vXk, mYk, vYk;
    MeanVarianceExcluding(X, u, skip, mXk, vXk);
    MeanVarianceExcluding(Y, u, skip, mYk, vYk);
    if (vXk < tol || vXk * vYk < tol) continue;
    Extended ck;
    CovarianceExcluding(X, Y, u, skip, mXk, mYk, ck);
    const Extended bk = ck / vXk;
    const Extended ak = mYk - bk * mXk;
    const Extended Rk = (ck * ck) / (vXk * vYk);
    // The prediction uses the slope alone, without the intercept.
    const Extended e = Y[k] - bk * X[k];
    E = E + e * e;
    ++f;
    MeanVarianceStep(b + multiplier * (b - bk), slope.mean, slope.sumSquares, f);
    MeanVarianceStep(a + multiplier * (a - ak), intercept.mean, intercept.sumSquares, f);
    MeanVarianceStep(R + multiplier * (R - Rk), determination.mean, determination.sumSquares, f);
  }
  if (f < 2) return true;
  const Extended fits = static_cast<Extended>(f);
  out.ECM = sqrtl(E / fits);
  const Extended seB = slope.StandardError(fits);
  const Extended seA = intercept.StandardError(fits);
  const Extended seR = determination.StandardError(fits);
  const Extended K = slope.mean;
  const Extended aJ = intercept.mean;
  const Extended RJ = determination.mean;
  if (1.0L - RJ > tol) {
    if (RJ < settings.TPearsonR2.ToExtended() * seR) return true;
  }
  if (std::fabs(aJ) > settings.TIntercept.ToExtended() * seA) return true;
  out.R2 = 1.0L - (out.ECM * out.ECM) / (mY * mY + vY);
  const Extended h = settings.TSlope.ToExtended() * seB;
  out.KInf = K - h;
  out.K = K;
  out.KSup = K + h;
  return !AllFinite({out.KInf, out.K, out.KSup, out.ECM, out.R2});
}

bool ComputeMethod4(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings, uint16_t& count) {
  RecordFile dataCopy(files.Path(".DXY"), kExtendedRecordSize);
  const DataCopyHead head = OpenDataCopy(dataCopy);
  Values X, Y;
  AllocateWorkArray(X, head.last);
  AllocateWorkArray(Y, head.last);
  CandidateResultFile results(files, "m4", head.record0);
  const CandidateGrid grid(settings, upperExtreme);
  AcceptedRanges ranges;
  count = 0;
  Extended n = 1.0L;
  for (uint32_t i = 0; i <= grid.LastStep(); ++i) {
    const FillResult fill = LinearisePoints(X, Y, dataCopy, head.last, n, settings.Tolerance);
    Method4Result r;
    if (!fill.none && !Method4Fit(X, Y, fill.usedLast, settings, r)) {
      ++count;
      results.Append({n, r.KInf, r.K, r.KSup, r.ECM, r.R2, static_cast<Extended>(fill.usedLast)});
      ranges.Add(count, n, r.KInf, r.KSup);
    }
    n = n + grid.Step();
  }
  FreeWorkArray(X);
  FreeWorkArray(Y);
  dataCopy.Close();
  return results.Finish(count, {ranges.nLow, ranges.nHigh, ranges.KLow, ranges.KHigh});
}

bool RunMethod4(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings) {
  uint16_t count = 0;
  if (ComputeMethod4(files, upperExtreme, settings, count)) return false;
  RankCandidates(files, count, "m4", 4, 7);
  return true;
}

void WriteMethod4Section(const RunFiles& files, const RunSettings& settings) {
  SectionFiles section(files, "m4");
  section.report.Line();
  section.report.Line();
  section.report.Line(" * Method 4: Jackknife inference methodology");
  section.report.Line();
  WriteSectionHeader(section.report, {"K-inf", "K", "K-sup", "ECM", "R2"}, "no.data", settings);
  section.OpenRanking();
  for (uint32_t r = 1; r <= section.count; ++r) WriteCandidateRow(section, 7, 5, settings);
  WriteRangeLines(section, 7, settings);
  section.Close();
}

}  // namespace orvalen
