// The direct fit and the cooperative model's fit, each with its intervals, on one titration of 201
// points, as the largest data file allows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "analyses/cooperative/CooperativeAnalysis.h"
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

// Cooperative titrations of 201 points with 3 % noise on both concentrations, at ω from 0.3 to 10 and
// n from 2.2 to 6.4, fitted as the program fits them (the cooperative fit with its intervals and its
// comparison with the direct fit) under its default error model: the time of one fit is the mean over
// the four.
std::vector<orvalen::fit::FitInput> CooperativeTitrations201() {
  struct Truth {
    double n, K, omega;
  };
  const Truth truths[] = {{4.37, 2.3e5, 3.0}, {2.2, 1e6, 0.3}, {6.4, 4e4, 10.0}, {3.1, 5e5, 1.0}};
  const double dna = 5e-5, sigma = 0.03;
  std::mt19937 engine(20261226);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<orvalen::fit::FitInput> titrations;
  for (const Truth& t : truths) {
    std::vector<orvalen::Extended> bound, freeLigand;
    for (int i = 0; i < 201; ++i) {
      const double nu = (0.05 + 0.85 * i / 200.0) / t.n;
      const double L = static_cast<double>(orvalen::testing::CooperativeFreeLigand(t.K, t.n, t.omega, nu));
      bound.push_back(nu * dna * (1.0 + sigma * noise(engine)));
      freeLigand.push_back(L * (1.0 + sigma * noise(engine)));
    }
    titrations.push_back(orvalen::fit::MakeFitInput(dna, bound, freeLigand));
  }
  return titrations;
}

// As a run makes it: after the direct fit, whose sum and estimate its comparison takes.
void BM_CooperativeFit201(benchmark::State& state) {
  std::vector<orvalen::fit::FitInput> titrations = CooperativeTitrations201();
  if (state.range(0) >= 0) titrations = {titrations[static_cast<std::size_t>(state.range(0))]};
  orvalen::fit::FitOptions options;
  options.errors = {orvalen::fit::ErrorKind::Both, 1.0};
  std::vector<orvalen::fit::FitResult> direct;
  for (const orvalen::fit::FitInput& input : titrations) direct.push_back(orvalen::fit::FitIsotherm(input, options));
  for (auto _ : state) {
    for (std::size_t k = 0; k < titrations.size(); ++k) {
      orvalen::fit::FitResult result = orvalen::fit::FitCooperative(titrations[k], options, &direct[k]);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(titrations.size()));
}
BENCHMARK(BM_CooperativeFit201)->Unit(benchmark::kMillisecond)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
