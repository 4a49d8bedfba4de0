#include "grid/model/Ranking.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/RecordFile.h"

namespace orvalen {

namespace {

// The exchange sort itself.
void ExchangeSortKeysWithIndex(Values& keys, std::vector<uint16_t>& numbers, uint16_t last) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (uint32_t i = 0; i < last; ++i) {
      if (keys[i + 1] < keys[i]) {
        std::swap(keys[i], keys[i + 1]);
        std::swap(numbers[i], numbers[i + 1]);
        swapped = true;
      }
    }
  }
}

}  // namespace

void SortKeysWithIndex(Values& keys, std::vector<uint16_t>& numbers, uint16_t last) {
  if (last == 0) return;
  // An exchange sort that never swaps equal keys leaves the one stably sorted order, which a stable sort
  // finds in n log n steps, as long as `<` orders the keys strictly and weakly, that is without a NaN.
  for (uint32_t i = 0; i <= last; ++i) {
    if (std::isnan(keys[i])) {
      ExchangeSortKeysWithIndex(keys, numbers, last);
      return;
    }
  }
  std::vector<std::pair<Extended, uint16_t>> pairs(static_cast<size_t>(last) + 1);
  for (uint32_t i = 0; i <= last; ++i) pairs[i] = {keys[i], numbers[i]};
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (uint32_t i = 0; i <= last; ++i) {
    keys[i] = pairs[i].first;
    numbers[i] = pairs[i].second;
  }
}

void RankCandidates(const RunFiles& files, uint16_t count, const std::string& tag, uint16_t start,
                    uint16_t stride) {
  RecordFile results(files.Path(ResultExtension(tag)), kExtendedRecordSize);
  results.Reset();
  // Any number of candidates is ranked: the 201-value limit binds the data arrays only.
  Values keys(count);
  std::vector<uint16_t> numbers(count);
  uint64_t p = static_cast<uint64_t>(start) + 1;
  for (uint32_t i = 0; i < count; ++i) {
    results.Seek(p);
    keys[i] = results.ReadExtended();
    p += stride;
    numbers[i] = static_cast<uint16_t>(i);
  }
  results.Close();
  SortKeysWithIndex(keys, numbers, static_cast<uint16_t>(count - 1));
  RecordFile ranking(files.Path(RankingExtension(tag)), 2);
  ranking.Rewrite();
  for (uint16_t number : numbers) ranking.WriteWord(number);
  ranking.Close();
}

}  // namespace orvalen
