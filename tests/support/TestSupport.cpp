/*
 * Gives tests a scratch folder, raw file access and synthetic titrations. Model data flow one way:
 * the isotherm yields bound and free ligand for a list of ν, ModelPairs zips the two vectors, and
 * DataFileText prints them as a data file. ScatteredTitrationText runs that whole path and
 * disturbs the bound values on the way. Paths made from a TempDir are good just while that object
 * lives.
 */
#include "support/TestSupport.h"

#include "support/Titrations.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/NumberText.h"

namespace orvalen::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvalen-test-XXXXXX").string();
  // mkdtemp overwrites the X's in this very buffer, so path_ can be taken from it after the call
  // and not before.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Folders made read-only by a test must be writable again to be removed.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps "\r\n" as written. A file that cannot be opened reads as an empty string,
  // like an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Stepping by the part's length avoids overlaps: "aa" counts twice in "aaaa". The part must not
  // be empty, or the step would be 0.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::vector<Extended> ReadExtendedRecords(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<Extended> out;
  // A tail shorter than one record is left out.
  for (size_t i = 0; i + kExtendedRecordSize <= bytes.size(); i += kExtendedRecordSize)
    out.push_back(DecodeExtended(reinterpret_cast<const unsigned char*>(bytes.data() + i)));
  return out;
}

std::vector<uint16_t> ReadWords(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<uint16_t> out;
  // Low byte first: 0x34 0x12 gives 0x1234. The casts to unsigned char stop bytes from 0x80 up
  // being sign-extended.
  for (size_t i = 0; i + 2 <= bytes.size(); i += 2)
    out.push_back(static_cast<uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return out;
}

std::string DataFileText(Extended dnaTotal, const std::vector<std::pair<Extended, Extended>>& pairs,
                         int digits) {
  auto text = [digits](Extended x) {
    char buffer[64];
    // %E puts one digit before the point, hence digits - 1: 4E-5 with 8 digits becomes
    // 4.0000000E-05.
    std::snprintf(buffer, sizeof buffer, "%.*LE", digits - 1, x);
    return std::string(buffer);
  };
  std::string out = text(dnaTotal) + "\r\n" + std::to_string(pairs.size()) + "\r\n";
  for (const auto& [bound, free] : pairs) out += text(bound) + "\t" + text(free) + "\r\n";
  return out;
}

std::vector<std::pair<Extended, Extended>> ModelPairs(Extended dnaTotal, Extended K, Extended n,
                                                      const std::vector<Extended>& nus) {
  std::vector<std::pair<Extended, Extended>> pairs;
  const Titration t = ModelTitration(dnaTotal, K, n, nus);
  for (size_t i = 0; i < nus.size(); ++i) pairs.emplace_back(t.bound[i], t.freeLigand[i]);
  return pairs;
}

RunFiles FilesIn(const TempDir& dir, const std::string& base) { return RunFiles{dir.path() + "/", base}; }

std::string ScatteredTitrationText(Extended dnaTotal, Extended K, Extended n, Extended from, Extended to, int points,
                                   Extended scatter) {
  static const double kPattern[] = {0.7, -1.1, 0.4, 1.3, -0.2, -0.9, 1.0, -0.5, 0.1, -1.4, 0.8, -0.3, 0.6, -0.7};
  std::vector<Extended> nus;
  // Needs at least 2 points. From 0.1 to 0.9 in 5 points with n = 4, the third saturation is 0.5
  // and its ν 0.125.
  for (int i = 0; i < points; ++i) nus.push_back((from + (to - from) * i / (points - 1)) / n);
  std::vector<std::pair<Extended, Extended>> pairs = ModelPairs(dnaTotal, K, n, nus);
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i].first *= 1.0L + scatter * kPattern[i % 14];
  return DataFileText(dnaTotal, pairs);
}

}  // namespace orvalen::testing
