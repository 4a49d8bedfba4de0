#pragma once
// Ranking a method's accepted candidates by its error measure into a ranking index file.
#include <cstdint>
#include <string>
#include <vector>

#include "grid/FileNames.h"
#include "grid/model/Kernels.h"
#include "platform/RunSettings.h"

namespace orvalen {

// Reads field `start` of each of the count groups of `stride` records of the result file, sorts the
// candidates by it, smallest first (ties in file order), and writes their numbers as 16-bit words to the
// ranking index file.
void RankCandidates(const RunFiles& files, uint16_t count, const std::string& tag, uint16_t start,
                    uint16_t stride);

// Exchange sort of the keys, carrying the candidate numbers along; equal keys are never swapped.
void SortKeysWithIndex(Values& keys, std::vector<uint16_t>& numbers, uint16_t last);

}  // namespace orvalen
