// The direct fit and the cooperative model's fit, each with its intervals, on one titration of 201
// points, as the largest data file allows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "analyses/engine/FitEngine.h"
#include "models/Cooperative.h"
#include "support/Titrations.h"

namespace {

orvalen::fit::FitInput Titration201() {
  const double n = 4.37, K = 2.3e5, dna = 5e-5, sigma = 0.03;
  std::mt19937 engine(20261224);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<orvalen::Extended> bound, freeLigand;
  for (int i = 0; i < 201; ++i) {
    const double nu = (0.05 + 0.85 * i / 200.0) / n;
    const double b = 1.0 - n * nu, a = 1.0 - (n - 1.0) * nu;
    const double L = nu / (K * b * std::pow(b / a, n - 1.0));
    bound.push_back(nu * dna * (1.0 + sigma * noise(engine)));
    freeLigand.push_back(L * (1.0 + sigma * noise(engine)));
  }
  return orvalen::fit::MakeFitInput(dna, bound, freeLigand);
}

void BM_DirectFit201(benchmark::State& state) {
  const orvalen::fit::FitInput input = Titration201();
  for (auto _ : state) {
    orvalen::fit::FitResult result = orvalen::fit::FitIsotherm(input);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_DirectFit201)->Unit(benchmark::kMillisecond);

// Cooperative data (ω = 3) with 3 % noise on both concentrations, fitted under the program's default
// error model.
orvalen::fit::FitData CooperativeTitration201() {
  const double n = 4.37, K = 2.3e5, omega = 3.0, dna = 5e-5, sigma = 0.03;
  std::mt19937 engine(20261226);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<orvalen::Extended> bound, freeLigand;
  for (int i = 0; i < 201; ++i) {
    const double nu = (0.05 + 0.85 * i / 200.0) / n;
    const double L = static_cast<double>(orvalen::testing::CooperativeFreeLigand(K, n, omega, nu));
    bound.push_back(nu * dna * (1.0 + sigma * noise(engine)));
    freeLigand.push_back(L * (1.0 + sigma * noise(engine)));
  }
  return orvalen::fit::DataOf(orvalen::fit::MakeFitInput(dna, bound, freeLigand));
}

void BM_CooperativeFit201(benchmark::State& state) {
  const orvalen::fit::FitData data = CooperativeTitration201();
  orvalen::fit::FitOptions options;
  options.errors = {orvalen::fit::ErrorKind::Both, 1.0};
  for (auto _ : state) {
    orvalen::fit::FitResult result = orvalen::fit::FitModel(orvalen::models::CooperativeLattice(), data, options);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CooperativeFit201)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
