#pragma once
// The titrations of a validation set as tests/support/make_titrations.py writes them, and the
// statistics every table of the validation prints.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace orvalen::validation {

struct Titration {
  int index = 0;
  double n = 0.0, K = 0.0;
  double dnaTotal = 0.0;
  double sigma = 0.0;  // the relative error of [E]_b (and of [E]_f where the design puts one there)
  std::string dna;     // [DNA]_o as the data file gives it
  std::vector<std::pair<std::string, std::string>> pairs;  // [E]_b and [E]_f as measured, as text
  std::vector<std::pair<double, double>> truth;            // the true [E]_b and [E]_f, when the file has them
};

// Every titration of the file; throws std::runtime_error when it cannot be read.
std::vector<Titration> ReadTitrations(const std::string& path);

double Median(std::vector<double> v);

// A share with Wilson's 95 % score interval about it, as fractions; NaN of nothing.
struct Share {
  double share, low, high;
};
Share WilsonShare(std::size_t part, std::size_t whole);

// A share with its Wilson 95 % interval: "95.1 % (94.3–95.8)".
std::string ShareWithInterval(std::size_t part, std::size_t whole);

}  // namespace orvalen::validation
