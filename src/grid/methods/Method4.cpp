// Method 4: jackknife of the linearised model over the candidate grid.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "grid/data/DataSetup.h"
#include "grid/methods/MethodFiles.h"
#include "grid/methods/Methods.h"
#include "grid/model/Model.h"
#include "platform/ThreadPool.h"
#include "grid/report/Format.h"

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

// The leave-one-out chains run side by side for consecutive left-out points, each lane with exactly the
// operations of MeanVarianceExcluding or CovarianceExcluding for its own left-out point, so the values are
// identical to the bit; the lanes only let their independent divisions overlap. Past its left-out point
// every lane divides by the same count. Three lanes of a mean and a sum of squares (two of them spill a
// sum of squares, which is off the division's path), and three of a covariance, were fastest: four
// covariance lanes spill one running value, and its chain then waits on a store and a load (6 % slower).
constexpr unsigned kMeanLanes = 3;
constexpr unsigned kCovarianceLanes = 3;
constexpr unsigned kBlock = 3;  // left-out points computed together: a multiple of both lane counts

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

// Lane l's running mean and sum of squares of A over the values i = from .. to, each lane past its
// left-out point, so that i values have been visited before value i.
template <unsigned L>
void MeanLanesPast(const Extended* A, unsigned from, unsigned to, Extended* mean, Extended* S) {
  Extended mu[L], s[L];
  for (unsigned l = 0; l < L; ++l) {
    mu[l] = mean[l];
    s[l] = S[l];
  }
  for (unsigned i = from; i <= to; ++i) {
    const Extended visited = static_cast<Extended>(i);
    const Extended a = A[i];
#pragma GCC unroll 4
    for (unsigned l = 0; l < L; ++l) {
      const Extended d = a - mu[l];
      mu[l] = mu[l] + d / visited;
      s[l] = s[l] + (a - mu[l]) * d;
    }
  }
  for (unsigned l = 0; l < L; ++l) {
    mean[l] = mu[l];
    S[l] = s[l];
  }
}

// Lane l's running mean product of deviations over the values i = from .. to − 1, all on the same side
// of every lane's left-out point: i + shift values visited with value i.
template <unsigned L>
void CovarianceLanesRange(const Extended* X, const Extended* Y, unsigned from, unsigned to, unsigned shift,
                          const LeaveOneOut* out, Extended* c) {
  Extended cv[L], mX[L], mY[L];
  for (unsigned l = 0; l < L; ++l) {
    cv[l] = c[l];
    mX[l] = out[l].mX;
    mY[l] = out[l].mY;
  }
  for (unsigned i = from; i < to; ++i) {
    const Extended visited = static_cast<Extended>(i + shift);
    const Extended x = X[i], y = Y[i];
#pragma GCC unroll 4
    for (unsigned l = 0; l < L; ++l) {
      const Extended p = (x - mX[l]) * (y - mY[l]);
      cv[l] = cv[l] + (p - cv[l]) / visited;
    }
  }
  for (unsigned l = 0; l < L; ++l) c[l] = cv[l];
}

// Calls f(std::integral_constant<unsigned, L>{}) with L = lanes, 1 <= lanes <= Max.
template <unsigned Max, typename F>
void WithLanes(unsigned lanes, F&& f) {
  if constexpr (Max > 1) {
    if (lanes < Max) return WithLanes<Max - 1>(lanes, f);
  }
  f(std::integral_constant<unsigned, Max>{});
}

// The leave-one-out means and sums of squares for the left-out points k0 .. k0 + lanes − 1, lanes <=
// kMeanLanes. Before its left-out point a lane's chain is the shared prefix; past it, lane l first takes the
// values up to the group's last left-out point alone, then the lanes take the rest side by side.
void MeanGroup(const Values& X, const Values& Y, uint8_t u, unsigned k0, unsigned lanes,
               const std::vector<PrefixMoments>& prefix, LeaveOneOut* out) {
  Extended mX[kMeanLanes], sX[kMeanLanes], mY[kMeanLanes], sY[kMeanLanes];
  const unsigned last = k0 + lanes - 1;
  for (unsigned l = 0; l < lanes; ++l) {
    const PrefixMoments& p = prefix[k0 + l];
    mX[l] = p.mX;
    sX[l] = p.sX;
    mY[l] = p.mY;
    sY[l] = p.sY;
    if (k0 + l + 1 <= last) {
      MeanLanesPast<1>(X.data(), k0 + l + 1, last, mX + l, sX + l);
      MeanLanesPast<1>(Y.data(), k0 + l + 1, last, mY + l, sY + l);
    }
  }
  if (last < u) {
    WithLanes<kMeanLanes>(lanes, [&](auto L) {
      MeanLanesPast<L>(X.data(), last + 1, u, mX, sX);
      MeanLanesPast<L>(Y.data(), last + 1, u, mY, sY);
    });
  }
  const Extended count = static_cast<Extended>(u);  // the values visited: all but one
  for (unsigned l = 0; l < lanes; ++l) {
    out[l].mX = mX[l];
    out[l].mY = mY[l];
    out[l].vX = sX[l] / count;
    out[l].vY = sY[l] / count;
  }
}

// The leave-one-out covariances for the left-out points k0 .. k0 + lanes − 1, lanes <= kCovarianceLanes,
// their means known: before the group every lane has visited i + 1 values with value i, past it i.
void CovarianceGroup(const Values& X, const Values& Y, uint8_t u, unsigned k0, unsigned lanes, LeaveOneOut* out) {
  Extended c[kCovarianceLanes] = {};
  const unsigned last = k0 + lanes - 1;
  WithLanes<kCovarianceLanes>(lanes, [&](auto L) { CovarianceLanesRange<L>(X.data(), Y.data(), 0, k0, 1, out, c); });
  for (unsigned l = 0; l < lanes; ++l) {
    const unsigned skip = k0 + l;
    CovarianceLanesRange<1>(X.data(), Y.data(), k0, skip, 1, out + l, c + l);
    CovarianceLanesRange<1>(X.data(), Y.data(), skip + 1, last + 1, 0, out + l, c + l);
  }
  WithLanes<kCovarianceLanes>(lanes,
                              [&](auto L) { CovarianceLanesRange<L>(X.data(), Y.data(), last + 1, u + 1u, 0, out, c); });
  for (unsigned l = 0; l < lanes; ++l) out[l].c = c[l];
}

// The leave-one-out moments for the left-out points k0 .. k0 + lanes − 1 at once, lanes <= kBlock.
void LeaveOneOutBlock(const Values& X, const Values& Y, uint8_t u, unsigned k0, unsigned lanes,
                      const std::vector<PrefixMoments>& prefix, LeaveOneOut* out) {
  for (unsigned l = 0; l < lanes; l += kMeanLanes)
    MeanGroup(X, Y, u, k0 + l, std::min(kMeanLanes, lanes - l), prefix, out + l);
  for (unsigned l = 0; l < lanes; l += kCovarianceLanes)
    CovarianceGroup(X, Y, u, k0 + l, std::min(kCovarianceLanes, lanes - l), out + l);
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
  LeaveOneOut block[kBlock];
  for (unsigned k = 0; k <= u; ++k) {
    const unsigned lane = k % kBlock;
    if (lane == 0) LeaveOneOutBlock(X, Y, u, k, std::min(kBlock, u + 1 - k), prefix, block);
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
        ObtainWorkArray(X, inputs.data.Last);
        ObtainWorkArray(Y, inputs.data.Last);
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
  section.report.Line(std::string(" * Method 4: ") + kMethodSectionTitles[3]);
  section.report.Line();
  WriteSectionHeader(section.report, {"K-inf", "K", "K-sup", "ECM", "R2"}, "no.data", settings);
  section.OpenRanking();
  WriteRankedRows(section, 7, 5, settings);
  WriteRangeLines(section, 7, settings);
  section.Close();
}

}  // namespace orvalen
