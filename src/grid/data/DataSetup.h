#pragma once
// Set-up of a run: the data file, the work arrays, the report head and the binary data copy <base>.DXY,
// which is the only data source of the methods.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/RunSettings.h"

namespace orvalen {

// The pairs during set-up. X and Y change meaning as set-up goes: the rules convert each pair in place as
// its row of the report's table is written, so before that row X and Y are the measured [E]_b and [E]_f,
// after it ν and ν/L. What set-up read is kept apart, unconverted (RunReport::asRead).
struct DataSet {
  Extended DnaTotal = 0.0L;  // [DNA]_o, the total lattice concentration
  uint8_t Last = 0;          // N - 1, the index of the last pair (0 to 200)
  std::vector<Extended> X;   // [E]_b of each pair; ν once its table row is written
  std::vector<Extended> Y;   // [E]_f of each pair; ν/L once its table row is written
  // Lines after the N-th pair whose first two tokens are numbers, as a pair's are. Set-up never reads
  // them (the rules let notes stand there); the count is only looked at, for a warning.
  std::size_t LinesLikePairsBeyond = 0;
};

// Why set-up failed, for the user: the count-overflow message comes before "Error in data file", and the
// detail says which line is wrong and how.
struct SetupFailure {
  bool countOverflow = false;
  std::string detail;
};

// Work arrays hold at most 201 values: a last index above 200 is refused (false), as is memory that
// cannot be had.
bool AllocateWorkArray(std::vector<Extended>& array, uint16_t last);
void FreeWorkArray(std::vector<Extended>& array);
// The work array a method needs for a data copy's last index. A data copy that says more than 201 points
// is not one that set-up writes: the refusal is an error of the run, "Error: the number of data overflows
// limit", never an array too small for the points read into it.
void ObtainWorkArray(std::vector<Extended>& array, uint16_t last);

// The data file of the run: the path as the user spelt it, or when that does not exist the one file of
// its folder whose name matches it without regard to letter case. Empty when there is none; when several
// match and none exactly, empty with `clash` naming them.
std::string FindDataFile(const RunFiles& files, std::string& clash);

// Reads the data file into the data set. Returns true when set-up must fail (the file cannot be opened,
// N out of range, the file ends early, [DNA]_o of 0 or below, an [E]_f of 0); a value that is not a
// number throws "Invalid numeric input". Either way the detail names the line, the column and the token.
bool ReadDataFile(const RunFiles& files, DataSet& data, SetupFailure& failure);

// Creates <base>.DXY: Last as a real, then ν and ν/L of every pair.
void WriteBinaryCopy(const RunFiles& files, const DataSet& data);

// The whole set-up: reads the data, writes the report head and the interval line, writes the data copy.
// Returns true when set-up failed; nothing is written then. With asRead, the data as read (before the
// report head turns the pairs into ν and ν/L) is handed back there: the data file is read once.
bool PrepareRun(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings,
                SetupFailure& failure, DataSet* asRead = nullptr);

}  // namespace orvalen
