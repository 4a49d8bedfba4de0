/*
 * Builds the extensions that depend on a method's tag; the ranking form extends the result form,
 * keeping both in step.
 */
#include "grid/FileNames.h"

#include <cctype>

namespace orvalen {

std::string ResultExtension(const std::string& tag) {
  std::string ext = tag.substr(0, 3);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "." + ext;
}

std::string RankingExtension(const std::string& tag) { return ResultExtension(tag) + "I"; }

}  // namespace orvalen
