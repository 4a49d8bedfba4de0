/*
 * Turns the data copy into the arrays that the methods fit for one candidate n. OpenDataCopy gives
 * the last point index, and each filler then rewinds, reads the (ν, ν/L) pairs from record 1 and
 * packs the usable points at the front of its array.
 */
#include "model/Model.h"

#include <cmath>

namespace orvalen {
namespace {

// The two domain terms of one point: a = 1 − (n − 1)·ν and b = 1 − n·ν.
struct DomainTerms {
  Extended a;
  Extended b;
};

// On false, terms.b may be unset. For n = 5 and ν = 0.1 the terms are 0.6 and 0.5.
bool InsideDomain(Extended nu, Extended n, Extended tolerance, DomainTerms& terms) {
  terms.a = 1.0L - (n - 1.0L) * nu;
  if (terms.a < tolerance) return false;
  terms.b = 1.0L - n * nu;
  if (terms.b < tolerance) return false;
  return true;
}

FillResult Filled(unsigned k) {
  // With no point stored, k − 1 would wrap to 255 in 8 bits.
  if (k == 0) return {true, 0};
  return {false, static_cast<uint8_t>(k - 1)};
}

}  // namespace

FillResult LinearisePoints(Values& X, Values& Y, RecordFile& dataCopy, uint8_t last, Extended n,
                           Extended tolerance) {
  dataCopy.Reset();
  dataCopy.Seek(1);
  unsigned k = 0;
  for (unsigned i = 0; i <= last; ++i) {
    const Extended nu = dataCopy.ReadExtended();
    // Both values are read before any test, so a skipped point leaves the file at the next pair.
    const Extended y = dataCopy.ReadExtended();
    DomainTerms t;
    if (!InsideDomain(nu, n, tolerance, t)) continue;
    // Equals b/a, since a − ν = b: 1 − 0.1/0.6 = 0.5/0.6 for n = 5, ν = 0.1, which makes X about
    // 0.241.
    const Extended r = 1.0L - nu / t.a;
    X[k] = t.b * RealPower(r, n - 1.0L, tolerance);
    Y[k] = y;
    ++k;
  }
  return Filled(k);
}

FillResult LogDeviations(Values& D, RecordFile& dataCopy, uint8_t last, Extended n, Extended tolerance) {
  dataCopy.Reset();
  dataCopy.Seek(1);
  unsigned k = 0;
  for (unsigned i = 0; i <= last; ++i) {
    const Extended nu = dataCopy.ReadExtended();
    const Extended y = dataCopy.ReadExtended();
    DomainTerms t;
    if (!InsideDomain(nu, n, tolerance, t)) continue;
    // Written as a negation so that a NaN is left out too.
    if (!(y > 0.0L)) continue;
    const Extended la = logl(t.a);
    const Extended lb = logl(t.b);
    // This is the logarithm of the X in LinearisePoints, so D holds ln(y/X).
    const Extended lt = n * lb - (n - 1.0L) * la;
    D[k] = logl(y) - lt;
    ++k;
  }
  return Filled(k);
}

CandidateGrid::CandidateGrid(const RunSettings& settings, int16_t upperExtreme)
    : step_(settings.PartitionStep) {
  // A 32-bit signed product whose low 16 bits are the step count; the run refuses settings that wrap.
  const int32_t product =
      static_cast<int32_t>(static_cast<uint32_t>(settings.UnitPartitions) *
                           static_cast<uint32_t>(static_cast<int32_t>(upperExtreme) - 1));
  // With 10 partitions and an upper extreme of 21 the last step is 200, which makes 201
  // candidates.
  lastStep_ = static_cast<uint16_t>(product);
}

DataCopyHead OpenDataCopy(RecordFile& dataCopy) {
  dataCopy.Reset();
  const Extended record0 = dataCopy.ReadExtended();
  return {TruncToByte(record0), record0};
}

}  // namespace orvalen
