#pragma once
// Pairs left out of a titration: a new data file beside the original that holds the other pairs, named
// after the pairs it lacks ("titration-without-3+7.dat"), so that a run on it is a run on exactly the
// pairs kept. The original is only read.
//
// The new file is the original's text with the count on line 2 set to the pairs kept and the lines of
// the left-out pairs taken away; every kept line stays as written (its numbers as typed, anything after
// them). After the pairs, where set-up reads nothing, a line names the original and the pairs left out,
// followed by whatever the original held after its own pairs.
#include <cstddef>
#include <string>
#include <vector>

#include "grid/data/DataSetup.h"

namespace orvalen {

// A file made from fewer pairs than this is refused: n and K, and something left to judge their fit by.
constexpr std::size_t kFewestPairsKept = 3;

// The pairs of a file name, numbered from 1: sorted, each once, a run of three or more consecutive pairs
// written "first-last", joined by "+": {7, 3, 4, 5, 9} gives "3-5+7+9", {3, 4} gives "3+4".
std::string PairListText(std::vector<std::size_t> pairs);

// The same list as a sentence says it: "pair 3", "pairs 3 and 7", "pairs 3 to 5, 9 and 12".
std::string PairWords(std::vector<std::size_t> pairs);

// The path of the file without `pairs` beside `original` (a path ending in .dat in any letter case):
// its folder, its name without the extension, "-without-", the list, and the original's extension.
std::string WithoutPath(const std::string& original, const std::vector<std::size_t>& pairs);

struct LeaveOutOutcome {
  std::string path;   // the new data file; empty when refused
  std::string error;  // why nothing was written, for the user; empty on success
  bool reused = false;  // the file was there already with these very contents, and was left as it was
  bool Made() const { return error.empty(); }
};

// Writes the data file without `pairs` (numbered from 1) of `original`, whole or not at all. Refused, with
// nothing written: no pair, a pair the file does not have, fewer than kFewestPairsKept pairs kept, an
// original that set-up would refuse, one that no longer holds `expected` (the pairs a run read, when
// given), and a file of that name with other contents, which is never overwritten. The same contents
// there already are reused.
LeaveOutOutcome WriteWithout(const std::string& original, const std::vector<std::size_t>& pairs,
                             const DataSet* expected = nullptr);

}  // namespace orvalen
