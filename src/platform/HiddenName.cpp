#include "platform/HiddenName.h"

#include <cstdint>
#include <cstdio>

namespace orvalen {

std::string HiddenName(const std::string& name, const std::string& suffix) {
  if (1 + name.size() + suffix.size() <= kLongestFileName) return "." + name + suffix;
  // FNV-1a over the whole name: the same name gives the same hidden name in every run.
  uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  const size_t room = kLongestFileName - 1 - 1 - 16 - suffix.size();
  size_t keep = name.size() < room ? name.size() : room;
  // Never half a UTF-8 character: the cut goes back to the start of the character it would split.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + "~" + digits + suffix;
}

}  // namespace orvalen
