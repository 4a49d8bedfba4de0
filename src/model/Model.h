#pragma once
// The McGhee-von Hippel model for one candidate site size n, read from the data copy, and the candidate
// grid of n that every method walks.
#include <cstdint>

#include "model/Kernels.h"
#include "platform/RecordFile.h"
#include "platform/RunSettings.h"

namespace orvalen {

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

// Opens the data copy <base>.DXY and reads its last index (record 0 truncated, kept in 8 bits); the
// value of record 0 itself is returned too, as the methods' result files start with it as a placeholder.
struct DataCopyHead {
  uint8_t last;
  Extended record0;
};
DataCopyHead OpenDataCopy(RecordFile& dataCopy);

}  // namespace orvalen
