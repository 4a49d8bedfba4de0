#pragma once
// The random draws of the validation tools that make their own titrations: std::mt19937 seeded with
// (seed, row, index) through std::seed_seq, so that one titration (or one set of them) is the same
// whatever the threads and whichever rows are run. The draws are made here from the engine's 32-bit
// words rather than by the standard library's distributions, whose algorithms each library chooses:
// the titrations are the same on every platform.
#include <cmath>
#include <cstdint>
#include <random>

namespace orvalen::validation {

class Draws {
 public:
  Draws(std::uint32_t seed, std::uint32_t row, std::uint32_t index) {
    std::seed_seq seq{seed, row, index};
    engine_.seed(seq);
  }
  // Uniform in (0, 1), never 0 or 1.
  double Unit() { return (static_cast<double>(engine_()) + 0.5) / 4294967296.0; }
  double Uniform(double low, double high) { return low + (high - low) * Unit(); }
  double LogUniform(double low, double high) { return std::exp(Uniform(std::log(low), std::log(high))); }
  int Integer(int low, int high) {  // low to high inclusive
    return low + static_cast<int>(Unit() * static_cast<double>(high - low + 1));
  }
  // A standard normal deviate by Box and Muller, one of the pair.
  double Normal() {
    const double u = Unit(), v = Unit();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace orvalen::validation
