/*
 * Turns the measured pairs into the quantities the fits work on, for one trial n or for the whole
 * grid of n. Every transformation first passes a point through the same domain test, and points
 * that fail are dropped or flagged. Pairs come either from the data copy on file, rewound on each
 * call, or from MethodData, which ReadDataCopy fills once. BuildCandidateTable walks CandidateGrid
 * and stores the abscissae and flags of each candidate, which TabledPoints later packs into arrays
 * for a fit.
 */
#include "grid/model/Model.h"

#include <algorithm>
#include <cmath>

#include "grid/FileNames.h"
#include "grid/data/DataSetup.h"
#include "platform/ThreadPool.h"

namespace orvalen {
namespace {

// The two domain terms of one point: a = 1 − (n − 1)·ν and b = 1 − n·ν.
struct DomainTerms {
  Extended a;
  Extended b;
};

// terms.b is set only once a has passed, so read the terms only after a true result. For n = 2 and
// ν = 0.3, a = 0.7 and b = 0.4.
bool InsideDomain(Extended nu, Extended n, Extended tolerance, DomainTerms& terms) {
  terms.a = 1.0L - (n - 1.0L) * nu;
  if (terms.a < tolerance) return false;
  terms.b = 1.0L - n * nu;
  if (terms.b < tolerance) return false;
  return true;
}

FillResult Filled(unsigned k) {
  // With no value stored there is no last index, and k − 1 would wrap to 255; callers must test
  // none before using usedLast.
  if (k == 0) return {true, 0};
  return {false, static_cast<uint8_t>(k - 1)};
}

}  // namespace

FillResult LinearisePoints(Values& X, Values& Y, RecordFile& dataCopy, uint8_t last, Extended n,
                           Extended tolerance) {
  dataCopy.Reset();
  // Record 0 holds the last index, so the pairs start at record 1.
  dataCopy.Seek(1);
  unsigned k = 0;
  for (unsigned i = 0; i <= last; ++i) {
    const Extended nu = dataCopy.ReadExtended();
    // Both halves of the pair are read before any test, so that skipping a point leaves the file
    // at the start of the next pair.
    const Extended y = dataCopy.ReadExtended();
    DomainTerms t;
    if (!InsideDomain(nu, n, tolerance, t)) continue;
    // Equals b / a, because a − ν = b. With n = 2 and ν = 0.3: r = 1 − 0.3/0.7 = 0.571 and X = 0.4
    // · 0.571 = 0.229.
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
    // Written as a negated test so that a NaN is left out too.
    if (!(y > 0.0L)) continue;
    const Extended la = logl(t.a);
    const Extended lb = logl(t.b);
    const Extended lt = n * lb - (n - 1.0L) * la;
    D[k] = logl(y) - lt;
    ++k;
  }
  return Filled(k);
}

Values LogarithmsOfY(const MethodData& data) {
  // Points without a logarithm keep the 0 set here. LogDeviations skips the same points by the
  // same test, so that 0 is not taken for a logarithm.
  Values logY(static_cast<size_t>(data.Last) + 1, 0.0L);
  for (unsigned i = 0; i <= data.Last; ++i)
    if (data.Y[i] > 0.0L) logY[i] = logl(data.Y[i]);
  return logY;
}

FillResult LogDeviations(Values& D, const MethodData& data, const Values& logY, Extended n, Extended tolerance) {
  unsigned k = 0;
  for (unsigned i = 0; i <= data.Last; ++i) {
    DomainTerms t;
    if (!InsideDomain(data.X[i], n, tolerance, t)) continue;
    if (!(data.Y[i] > 0.0L)) continue;
    const Extended la = logl(t.a);
    const Extended lb = logl(t.b);
    const Extended lt = n * lb - (n - 1.0L) * la;
    D[k] = logY[i] - lt;
    ++k;
  }
  return Filled(k);
}

bool TransformWithFlags(const Values& X, Values& Z, Bytes& V, uint8_t N, Extended n, Extended tolerance) {
  unsigned valid = 0;
  for (unsigned i = 0; i <= N; ++i) {
    DomainTerms t;
    if (!InsideDomain(X[i], n, tolerance, t)) {
      // Z[i] is not written for an excluded point and keeps its former content, so V must be
      // consulted before Z is read.
      V[i] = 1;
      continue;
    }
    V[i] = 0;
    const Extended w = 1.0L - X[i] / t.a;
    Z[i] = t.b * RealPower(w, n - 1.0L, tolerance);
    ++valid;
  }
  return valid < 2;
}

CandidateTable BuildCandidateTable(const MethodData& data, int16_t nmax, const RunSettings& settings,
                                   ThreadPool* pool, unsigned threads) {
  const CandidateGrid grid(settings, nmax);
  CandidateTable table;
  const size_t count = grid.Count();
  table.Z.assign(count, Values(static_cast<size_t>(data.Last) + 1, 0.0L));
  table.V.assign(count, Bytes(static_cast<size_t>(data.Last) + 1, 0));
  table.failed.assign(count, 0);
  table.sameFlags.assign(count, 0);
  table.n.resize(count);
  // The grid values first, by repeated addition; then every candidate on its own.
  Extended n = 1.0L;
  // Stays serial: each n is the previous one plus the step, and computing 1 + k · h instead would
  // change the rounding of the grid values.
  for (size_t k = 0; k < count; ++k) {
    table.n[k] = n;
    n = n + grid.Step();
  }
  // Tasks can run at once without locks because each writes only the elements of its own k, in
  // vectors already at full size.
  const auto transform = [&](size_t k) {
    table.failed[k] = TransformWithFlags(data.X, table.Z[k], table.V[k], data.Last, table.n[k], settings.Tolerance);
  };
  constexpr size_t kChunk = 8;  // candidates per task
  // Rounds up so that a partial chunk is kept: 20 candidates give 3 chunks, the last covering 16
  // to 19.
  const size_t chunks = (count + kChunk - 1) / kChunk;
  const auto chunk = [&](size_t c) {
    for (size_t k = c * kChunk; k < std::min(count, (c + 1) * kChunk); ++k) transform(k);
  };
  if (pool != nullptr) {
    pool->ParallelFor(chunks, threads, chunk);
  } else {
    for (size_t c = 0; c < chunks; ++c) chunk(c);
  }
  // Compares neighbours, so it must wait until all candidates are transformed. Candidate 0 has no
  // predecessor and keeps 0.
  for (size_t k = 1; k < count; ++k)
    table.sameFlags[k] = !table.failed[k] && !table.failed[k - 1] && table.V[k] == table.V[k - 1];
  return table;
}

FillResult TabledPoints(const CandidateTable& table, size_t k, const MethodData& data, Values& X, Values& Y) {
  const Values& Z = table.Z[k];
  const Bytes& V = table.V[k];
  unsigned used = 0;
  for (unsigned i = 0; i <= data.Last; ++i) {
    if (V[i] != 0) continue;
    X[used] = Z[i];
    Y[used] = data.Y[i];
    ++used;
  }
  return Filled(used);
}

CandidateGrid::CandidateGrid(const RunSettings& settings, int16_t upperExtreme)
    : step_(settings.PartitionStep) {
  // A 32-bit signed product whose low 16 bits are the step count; the run refuses settings that wrap.
  const int32_t product =
      static_cast<int32_t>(static_cast<uint32_t>(settings.UnitPartitions) *
                           static_cast<uint32_t>(static_cast<int32_t>(upperExtreme) - 1));
  // With 10 partitions per unit and an upper extreme of 5 the product is 40: steps 0 to 40, 41
  // candidates from 1 to 5. Multiplying as unsigned keeps an overflow defined.
  lastStep_ = static_cast<uint16_t>(product);
}

DataCopyHead OpenDataCopy(RecordFile& dataCopy) {
  dataCopy.Reset();
  // Leaves the file at record 1, where ReadDataCopy goes on reading the pairs without a seek.
  const Extended record0 = dataCopy.ReadExtended();
  return {TruncToByte(record0), record0};
}

MethodData ReadDataCopy(const RunFiles& files) {
  RecordFile dataCopy(files.Path(kDataCopyExtension), kExtendedRecordSize);
  const DataCopyHead head = OpenDataCopy(dataCopy);
  MethodData data;
  data.Last = head.last;
  data.record0 = head.record0;
  // The arrays are obtained before any pair is read: an oversized copy stops here, whatever follows.
  ObtainWorkArray(data.X, data.Last);
  ObtainWorkArray(data.Y, data.Last);
  for (unsigned i = 0; i <= data.Last; ++i) {
    data.X[i] = dataCopy.ReadExtended();
    data.Y[i] = dataCopy.ReadExtended();
  }
  dataCopy.Close();
  return data;
}

}  // namespace orvalen
