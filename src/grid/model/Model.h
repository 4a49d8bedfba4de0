#pragma once
// The McGhee-von Hippel model for one candidate site size n, read from the data copy, and the candidate
// grid of n that every method walks.
#include <cstdint>
#include <vector>

#include "grid/model/Kernels.h"
#include "platform/RecordFile.h"
#include "platform/RunSettings.h"

namespace orvalen {

class ThreadPool;

using Bytes = std::vector<uint8_t>;

// The data copy in memory, read once after set-up and handed to every method: Last the index of the last
// point (record 0 truncated to 8 bits; the count less one), record0 the value of record 0, X = ν and
// Y = ν/L of every point.
struct MethodData {
  uint8_t Last = 0;
  Extended record0 = 0.0L;
  Values X, Y;
};
// Reads <base>.DXY as a method reads it: record 0, then (a last index above 200 stops with the overflow
// message) every pair; a copy cut short stops with "Read beyond end of file".
MethodData ReadDataCopy(const RunFiles& files);

// The result of filling an array: usedLast + 1 values were stored unless none is set.
struct FillResult {
  bool none;
  uint8_t usedLast;
};

// Builds the pairs (X, ν/L) of the points inside the domain for n, with the abscissa
// X = (1 - nν) · [(1 - nν) / (1 - (n - 1)ν)]^(n - 1). The data copy is rewound and read afresh.
FillResult LinearisePoints(Values& X, Values& Y, RecordFile& dataCopy, uint8_t last, Extended n,
                           Extended tolerance);

// Builds one estimate of ln K per point inside the domain: ln(ν/L) - n·ln(1 - nν) + (n - 1)·ln(1 - (n - 1)ν).
// A point whose ν/L is not above 0 has no logarithm and is left out like a point outside the domain.
FillResult LogDeviations(Values& D, RecordFile& dataCopy, uint8_t last, Extended n, Extended tolerance);

// The same two fills from the data copy in memory, with the same values to the bit. logY holds ln(ν/L) of
// every point whose ν/L is above 0 (LogarithmsOfY), which does not depend on n.
FillResult LogDeviations(Values& D, const MethodData& data, const Values& logY, Extended n, Extended tolerance);
Values LogarithmsOfY(const MethodData& data);

// Model abscissae Z and exclusion flags V (1: outside the domain) of every point for candidate n, by the
// operations of LinearisePoints; true (failed) when fewer than two points are inside the domain.
bool TransformWithFlags(const Values& X, Values& Z, Bytes& V, uint8_t N, Extended n, Extended tolerance);

// The candidate grid: n = 1, 1 + h, 1 + 2h, ... with n accumulated by repeated extended addition, so grid
// values carry the rounding of the additions; Count() candidates in all.
class CandidateGrid {
 public:
  CandidateGrid(const RunSettings& settings, int16_t upperExtreme);
  // The last step index s: the low 16 bits of UnitPartitions × (UpperExtreme − 1).
  uint16_t LastStep() const { return lastStep_; }
  uint32_t Count() const { return static_cast<uint32_t>(lastStep_) + 1; }
  Extended Step() const { return step_; }

 private:
  uint16_t lastStep_;
  Extended step_;
};

// The linearised points of every candidate of the grid, computed once per run and shared by the methods
// that fit the linearised model (1, 4 and 5).
struct CandidateTable {
  std::vector<Values> Z;       // Z[k][i]: the abscissa of point i for candidate k (inside the domain)
  std::vector<Bytes> V;        // V[k][i]: 1 when point i is outside the domain for candidate k
  std::vector<uint8_t> failed; // fewer than two points inside the domain
  std::vector<uint8_t> sameFlags;  // neither k nor k − 1 failed and both have the same flags
  std::vector<Extended> n;     // the grid values, accumulated as the grid walks them
};
// Builds the table, its candidates spread over up to `threads` of the pool's threads (0: all) when a pool
// is given.
CandidateTable BuildCandidateTable(const MethodData& data, int16_t nmax, const RunSettings& settings,
                                   ThreadPool* pool = nullptr, unsigned threads = 0);
// Candidate k's points inside the domain, packed in point order as LinearisePoints gives them.
FillResult TabledPoints(const CandidateTable& table, size_t k, const MethodData& data, Values& X, Values& Y);

// Opens the data copy <base>.DXY and reads its last index (record 0 truncated, kept in 8 bits); the
// value of record 0 itself is returned too, as the methods' result files start with it as a placeholder.
struct DataCopyHead {
  uint8_t last;
  Extended record0;
};
DataCopyHead OpenDataCopy(RecordFile& dataCopy);

}  // namespace orvalen
