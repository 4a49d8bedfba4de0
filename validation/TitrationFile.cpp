/*
 * Parses titrations from text, each a header line starting with T followed by its counted pair
 * lines, and computes the medians and binomial shares that tables print. Lines outside such blocks
 * are skipped. Empty samples give NaN or a dash.
 */
#include "TitrationFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvalen::validation {

std::vector<Titration> ReadTitrations(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") += path);
  std::vector<Titration> all;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != 'T') continue;
    std::istringstream head(line.substr(1));
    Titration t;
    std::size_t points = 0;
    head >> t.index >> t.n >> t.K >> t.dnaTotal >> t.sigma >> points;
    char text[32];
    // The text is rebuilt from the parsed number, so 0.000025 becomes "2.500000E-05".
    std::snprintf(text, sizeof text, "%.6E", t.dnaTotal);
    t.dna = text;
    // The count is tested before getline, so a finished block does not swallow the next header.
    for (std::size_t i = 0; i < points && std::getline(in, line); ++i) {
      std::istringstream pair(line);
      std::string b, f;
      double bTrue = NAN, fTrue = NAN;
      pair >> b >> f;
      if (pair >> bTrue >> fTrue) t.truth.emplace_back(bTrue, fTrue);
      t.pairs.emplace_back(b, f);
    }
    // Truth is kept only if every pair has it, so that truth[i] belongs to pairs[i].
    if (t.truth.size() != t.pairs.size()) t.truth.clear();
    all.push_back(std::move(t));
  }
  return all;
}

// Taken by value because sorting reorders it; {1, 2, 4, 10} gives 3.
double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

Share WilsonShare(std::size_t part, std::size_t whole) {
  if (whole == 0) return {NAN, NAN, NAN};
  // Wilson's score interval: it stays inside 0 to 1 and keeps its level near the ends, where the
  // normal approximation does not.
  constexpr double z = 1.959963984540054;
  const double count = static_cast<double>(whole);
  const double p = static_cast<double>(part) / count;
  const double centre = (p + z * z / (2.0 * count)) / (1.0 + z * z / count);
  // For 10 of 10, centre 0.861 and half 0.139 give 0.722 to 1.
  const double half = z / (1.0 + z * z / count) * std::sqrt(p * (1.0 - p) / count + z * z / (4.0 * count * count));
  return {p, centre - half, centre + half};
}

std::string ShareWithInterval(std::size_t part, std::size_t whole) {
  if (whole == 0) return "–";
  const Share s = WilsonShare(part, whole);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %% (%.1f–%.1f)", 100.0 * s.share, 100.0 * s.low, 100.0 * s.high);
  return text;
}

}  // namespace orvalen::validation
