// A quick check of the error models' intervals, to run after a change to the fit engine as one runs a
// benchmark: a small fixed set of titrations per model, drawn here from the tests' generator with a seed
// of its own, each fitted under the model its noise follows; the coverage of the 95 % profile intervals
// of n and K with Wilson intervals, and the fits' time. Its sets are too small for the goals (94–96 %
// asks for 3000 titrations a set, in orvalen-validate --error-model); a share far outside 94–96 % here
// says that something broke.
//
//   orvalen-coverage [TITRATIONS_PER_MODEL]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TitrationFile.h"
#include "analyses/direct/DirectFit.h"
#include "support/Titrations.h"

using namespace orvalen;

namespace {

struct Row {
  fit::ErrorModel errors;
  const char* noise;
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 400;
  const Row rows[] = {{{fit::ErrorKind::Both, 1.0}, "2 % on [E]_b and on [E]_f"},
                      {{fit::ErrorKind::Bound, 1.0}, "2 % on [E]_b only"},
                      {{fit::ErrorKind::MassBalance, 1.0}, "2 % on [E]_b, [E]_f = total - [E]_b"}};
  std::printf("%d titrations a model: n 1.5 to 10, K 1E4 to 1E7 (K [DNA]_o 0.3 to 10 for the mass balance), 20 "
              "points from 5 %% to 85 %% of saturation\n\n| error model | noise | covers n | covers K | median fit |\n"
              "|---|---|---|---|---|\n",
              count);
  for (const Row& row : rows) {
    std::mt19937_64 engine(20261226);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    constexpr double sigma = 0.02;
    std::size_t fitted = 0, coversN = 0, coversK = 0;
    std::vector<double> seconds;
    for (int i = 0; i < count; ++i) {
      const double n = 1.5 + 8.5 * uniform(engine);
      const double dna = std::pow(10.0, -5.0 + uniform(engine));
      const bool massBalance = row.errors.kind == fit::ErrorKind::MassBalance;
      const double K = massBalance ? std::pow(10.0, std::log10(0.3) + std::log10(10.0 / 0.3) * uniform(engine)) / dna
                                   : std::pow(10.0, 4.0 + 3.0 * uniform(engine));
      std::vector<Extended> nus;
      for (int k = 0; k < 20; ++k) nus.push_back(static_cast<Extended>((0.05 + 0.8 * k / 19.0) / n));
      testing::Titration t = testing::ModelTitration(dna, K, n, nus);
      for (std::size_t k = 0; k < t.bound.size(); ++k) {
        const Extended total = t.bound[k] + t.freeLigand[k];
        t.bound[k] *= 1.0L + static_cast<Extended>(sigma * normal(engine));
        if (massBalance) t.freeLigand[k] = total - t.bound[k];
        else if (row.errors.kind == fit::ErrorKind::Both) t.freeLigand[k] *= 1.0L + static_cast<Extended>(sigma * normal(engine));
      }
      fit::FitOptions options;
      options.errors = row.errors;
      const auto started = std::chrono::steady_clock::now();
      const fit::FitResult r = fit::FitIsotherm(fit::MakeFitInput(t.dnaTotal, t.bound, t.freeLigand), options);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      if (!r.fitted) continue;
      ++fitted;
      const fit::Interval &in = r.Of("n").profile, &iK = r.Of("K").profile;
      coversN += (in.low.open || in.low.value <= n) && (in.high.open || n <= in.high.value);
      coversK += (iK.low.open || iK.low.value <= K) && (iK.high.open || K <= iK.high.value);
    }
    std::printf("| %s | %s | %s | %s | %.2f ms |\n", fit::ErrorKindKey(row.errors.kind).data(), row.noise,
                validation::ShareWithInterval(coversN, fitted).c_str(),
                validation::ShareWithInterval(coversK, fitted).c_str(), 1e3 * validation::Median(seconds));
  }
  return 0;
}
