// Method 4: jackknife of the linearised model over the candidate grid.
#include <algorithm>
#include <cmath>

#include "data/DataSetup.h"
#include "methods/MethodFiles.h"
#include "methods/Methods.h"
#include "model/Model.h"
#include "platform/ThreadPool.h"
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

// The moments of one leave-one-out fit: X and Y without one point.
struct LeaveOneOut {
  Extended mX, vX, mY, vY, c;
};

constexpr unsigned kLanes = 4;

// The running mean and sum of squares of X and Y after their first values, as the leave-one-out chains
// have them before they reach the point they leave out.
struct PrefixMoments {
  Extended mX, sX, mY, sY;
};

// prefix[k] holds the state after values 0 .. k − 1, by the operations of MeanVarianceExcluding.
void PrefixChain(const Values& X, const Values& Y, uint8_t u, std::vector<PrefixMoments>& prefix) {
  prefix.resize(static_cast<size_t>(u) + 1);
  PrefixMoments p{0.0L, 0.0L, 0.0L, 0.0L};
  for (unsigned i = 0; i <= u; ++i) {
    prefix[i] = p;
    const Extended visited = static_cast<Extended>(i + 1);
    const Extended dX = X[i] - p.mX;
    const Extended dY = Y[i] - p.mY;
    p.mX = p.mX + dX / visited;
    p.mY = p.mY + dY / visited;
    p.sX = p.sX + (X[i] - p.mX) * dX;
    p.sY = p.sY + (Y[i] - p.mY) * dY;
  }
}

// The leave-one-out moments for the skip indices k0 .. k0 + lanes − 1 at once. Each lane performs exactly
// the operations of MeanVarianceExcluding and CovarianceExcluding for its skip index, in the same order,
// so the values are identical to the bit: before its skip index a lane's chain is the shared prefix, and
// the lanes only let the independent divisions overlap.
void LeaveOneOutBlock(const Values& X, const Values& Y, uint8_t u, unsigned k0, unsigned lanes,
                      const std::vector<PrefixMoments>& prefix, LeaveOneOut* out) {
  Extended mX[kLanes], sX[kLanes], mY[kLanes], sY[kLanes], c[kLanes] = {};
  for (unsigned j = 0; j < kLanes; ++j) {
    mX[j] = prefix[k0].mX;
    sX[j] = prefix[k0].sX;
    mY[j] = prefix[k0].mY;
    sY[j] = prefix[k0].sY;
  }
  for (unsigned i = k0; i <= u; ++i) {
    const Extended x = X[i], y = Y[i];
    for (unsigned j = 0; j < lanes; ++j) {
      const unsigned skip = k0 + j;
      if (i == skip) continue;
      const Extended visited = static_cast<Extended>(i < skip ? i + 1 : i);
      const Extended dX = x - mX[j];
      const Extended dY = y - mY[j];
      mX[j] = mX[j] + dX / visited;
      mY[j] = mY[j] + dY / visited;
      sX[j] = sX[j] + (x - mX[j]) * dX;
      sY[j] = sY[j] + (y - mY[j]) * dY;
    }
  }
  const Extended count = static_cast<Extended>(u);  // the values visited: all but one
  for (unsigned j = 0; j < lanes; ++j) {
    out[j].mX = mX[j];
    out[j].mY = mY[j];
    out[j].vX = sX[j] / count;
    out[j].vY = sY[j] / count;
  }
  for (unsigned i = 0; i <= u; ++i) {
    const Extended x = X[i], y = Y[i];
    for (unsigned j = 0; j < lanes; ++j) {
      const unsigned skip = k0 + j;
      if (i == skip) continue;
      const Extended visited = static_cast<Extended>(i < skip ? i + 1 : i);
      const Extended p = (x - out[j].mX) * (y - out[j].mY);
      c[j] = c[j] + (p - c[j]) / visited;
    }
  }
  for (unsigned j = 0; j < lanes; ++j) out[j].c = c[j];
}

}  // namespace

bool Method4Fit(const Values& X, const Values& Y, uint8_t u, const RunSettings& settings, Method4Result& out) {
  if (u < 3) return true;
  const Extended tol = settings.Tolerance;
  LineMoments m;
  if (LeastSquaresMoments(X, Y, u, tol, m)) return true;
  const Extended mX = m.mX, vX = m.vX, mY = m.mY, vY = m.vY, c = m.c;
  const Extended b = c / vX;
  const Extended a = mY - b * mX;
  const Extended R = (c * c) / (vX * vY);

  Extended E = 0.0L;
  uint8_t f = 0;
  PseudoSeries slope, intercept, determination;
  const Extended multiplier = static_cast<Extended>(u);  // N − 1, also when some fits are skipped
  std::vector<PrefixMoments> prefix;
  PrefixChain(X, Y, u, prefix);
  LeaveOneOut block[kLanes];
  for (unsigned k = 0; k <= u; ++k) {
    const unsigned lane = k % kLanes;
    if (lane == 0) LeaveOneOutBlock(X, Y, u, k, std::min(kLanes, u + 1 - k), prefix, block);
    const Extended mXk = block[lane].mX, vXk = block[lane].vX, mYk = block[lane].mY, vYk = block[lane].vY;
    if (vXk < tol || vXk * vYk < tol) continue;
    const Extended ck = block[lane].c;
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

CandidateResults ComputeMethod4(const MethodInputs& inputs, const RunSettings& settings) {
  CandidateTable own;
  const CandidateTable& table = TableFor(inputs, settings, own);
  AcceptedRanges ranges;
  CandidateResults results = CollectCandidates(
      table.n.size(), 7, inputs.pool, inputs.threads,
      [&](size_t k, Extended* fields) {
        Values X, Y;
        ObtainWorkArray(X, inputs.data.N);
        ObtainWorkArray(Y, inputs.data.N);
        const FillResult fill = TabledPoints(table, k, inputs.data, X, Y);
        Method4Result r;
        if (fill.none || Method4Fit(X, Y, fill.usedLast, settings, r)) return false;
        const Extended group[7] = {table.n[k], r.KInf, r.K, r.KSup, r.ECM, r.R2, static_cast<Extended>(fill.usedLast)};
        std::copy(group, group + 7, fields);
        return true;
      },
      [&](uint16_t count, const Extended* g) { ranges.Add(count, g[0], g[1], g[3]); });
  results.trailer = {ranges.nLow, ranges.nHigh, ranges.KLow, ranges.KHigh};
  return results;
}

bool SaveMethod4Results(const RunFiles& files, const MethodData& data, const CandidateResults& results) {
  return SaveCandidateResults(files, "m4", data.record0, results, 4, 7);
}

bool RunMethod4(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings) {
  const MethodData data = ReadDataCopy(files);
  const MethodInputs inputs{data, nullptr, upperExtreme, ThreadPool::Process(), 0};
  return SaveMethod4Results(files, data, ComputeMethod4(inputs, settings));
}

void WriteMethod4Section(const RunFiles& files, const RunSettings& settings) {
  SectionFiles section(files, "m4");
  section.report.Line();
  section.report.Line();
  section.report.Line(" * Method 4: Jackknife inference methodology");
  section.report.Line();
  WriteSectionHeader(section.report, {"K-inf", "K", "K-sup", "ECM", "R2"}, "no.data", settings);
  section.OpenRanking();
  WriteRankedRows(section, 7, 5, settings);
  WriteRangeLines(section, 7, settings);
  section.Close();
}

}  // namespace orvalen
