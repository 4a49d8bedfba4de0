// The validation of the cooperative fit on titrations drawn here from the tests' generator
// (validation/CooperativeTitrations.h), each fitted as the program fits it (fit::FitCooperative with the
// program's defaults): the size of the F test against the non-cooperative fit at ω = 1, with a check
// that the fit reached its minimum (more starts of the cooperative fit); the test's power over ω; on
// cooperative data, ω's error beside the Cramér–Rao bound's prediction, the coverage of the profile
// intervals of n, K and ω, and what fitting the non-cooperative model instead costs in n.
//
//   orvalen-validate-cooperative [COUNT_SCALE] [THREADS]
//   orvalen-validate-cooperative --titration ROW INDEX
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CooperativeTable.h"
#include "CooperativeTitrations.h"
#include "analyses/cooperative/CooperativeAnalysis.h"
#include "analyses/engine/FitEngine.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"

using namespace orvalen;

namespace {

using models::Cooperative;
using models::McGheeVonHippel;
using validation::Group;
using validation::Job;
using validation::Outcome;

bool Covers(const fit::Interval& in, double truth) {
  return (in.low.open || in.low.value <= truth) && (in.high.open || truth <= in.high.value);
}

Outcome Analyse(const Job& job) {
  const validation::CooperativeTitration t =
      validation::DrawCooperativeTitration(job.row, job.index, job.omegaLow, job.omegaHigh);
  Outcome o;
  o.n = t.n;
  o.K = t.K;
  o.omega = t.omega;
  o.sigma = t.sigma;
  const fit::FitInput input = fit::MakeFitInput(t.dnaTotal, t.bound, t.freeLigand);
  o.points = input.nu.size();
  fit::FitOptions options;  // the program's defaults
  options.level = 0.95;
  options.errors = fit::ErrorModel{fit::ErrorKind::Both, 1.0};

  // The direct fit, as a run makes it before the cooperative fit, which takes it as its nested fit; the
  // other rows' starts and the direct fit's n error come from it too.
  const fit::FitResult direct = fit::FitIsotherm(input, options);
  const double lnKStart = direct.fitted ? direct.estimates[McGheeVonHippel::kK].coordinate : std::log(t.K);
  const auto started = std::chrono::steady_clock::now();
  const fit::FitResult r = fit::FitCooperative(input, options, &direct);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  o.fitted = r.fitted;
  o.converged = r.converged;
  o.identifiable = r.identifiable;
  o.verdict = fit::VerdictOf(r);
  if (r.nested && r.nested->made) {
    o.made = true;
    o.rejects = r.nested->rejectsNested;
    o.p = r.nested->p;
    o.sumFull = r.nested->sumFull;
    o.sumNested = r.nested->sumNested;
  }
  if (!r.fitted) return o;
  o.theta = r.Coordinates();
  o.omegaAtBound = r.estimates[Cooperative::kOmega].atBound;

  if (job.group == Group::Size) {
    const fit::FitData data = fit::DataOf(input);
    fit::FitOptions plain = options;
    plain.profiles = false;
    o.lowest = validation::LowestCooperativeSum(data, options, t, lnKStart);
    plain.start.assign(2, 0.0);
    plain.start[McGheeVonHippel::kK] = std::log(t.K);
    plain.start[McGheeVonHippel::kN] = t.n;
    const fit::FitResult fromTruth = fit::FitModel(models::NonCooperative(), data, plain);
    if (fromTruth.fitted) o.nestedFromTruth = fromTruth.sumOfSquares;
    o.crb = validation::CramerRaoLnOmega(t);
    if (direct.fitted) {
      // Both models under the one set of weights, those at the non-cooperative estimate: the sums the F
      // test would compare if the weights did not follow each fit.
      const std::vector<double> at2 = direct.Coordinates();
      std::vector<double> at3(3);
      at3[Cooperative::kK] = at2[McGheeVonHippel::kK];
      at3[Cooperative::kN] = at2[McGheeVonHippel::kN];
      at3[Cooperative::kOmega] = 0.0;
      o.fixedNested = validation::OwnDescent(models::NonCooperative(), data, options.errors, at2, &at2).S;
      o.fixedFull = o.fixedNested;
      for (const std::vector<double>* from : {&at3, &o.theta, &o.lowest.theta}) {
        if (from->size() != 3) continue;
        const double S = validation::OwnDescent(models::CooperativeLattice(), data, options.errors, *from, &at3).S;
        if (S < o.fixedFull) o.fixedFull = S;
      }
    }
  }
  if (job.group == Group::Cooperative) {
    double truth[3];  // in the model's order, on the values' scale
    truth[Cooperative::kK] = t.K;
    truth[Cooperative::kN] = t.n;
    truth[Cooperative::kOmega] = t.omega;
    const auto parameters = models::CooperativeLattice().Parameters();
    for (std::size_t j = 0; j < 3; ++j) {
      const fit::Interval& in = r.estimates[j].profile;
      o.covers[j] = Covers(in, truth[j]);
      o.closed[j] = fit::Measured(in.low, parameters[j]) && fit::Measured(in.high, parameters[j]);
      const double value = r.estimates[j].value, near = 1e-9 * std::abs(value);
      o.endAtEstimate[j] = (!in.low.open && std::abs(in.low.value - value) <= near) ||
                           (!in.high.open && std::abs(in.high.value - value) <= near);
    }
    o.crb = validation::CramerRaoLnOmega(t);
    o.isoFitted = direct.fitted;
    o.isoConverged = direct.converged;
    if (direct.fitted) o.nIso = direct.Of("n").value;
    o.lowest = validation::LowestCooperativeSum(fit::DataOf(input), options, t, lnKStart);
  }
  if (job.group == Group::Power) {
    o.predictedPower = validation::PredictedPower(t, options.level);
    o.lowest = validation::LowestCooperativeSum(fit::DataOf(input), options, t, lnKStart);
  }
  return o;
}

int Usage(FILE* to) {
  std::fprintf(to,
               "usage: orvalen-validate-cooperative [COUNT_SCALE] [THREADS]\n"
               "       orvalen-validate-cooperative --titration ROW INDEX\n"
               "  Draws cooperative titrations with fixed seeds, fits each as the program does (the cooperative\n"
               "  fit and its F test against the non-cooperative fit, errors on both concentrations) and prints\n"
               "  the test's size and power, the error of ω beside its Cramér–Rao bound, the profile intervals'\n"
               "  coverage and the fits' failures.\n"
               "  COUNT_SCALE  multiplies the titrations of every row (1: 3000 at ω = 1 and for ω 0.1–100,\n"
               "               1000 at each ω of the power curve)\n"
               "  THREADS      the fits run at once (default: the hardware's threads)\n"
               "  --titration  prints one titration of a row (1: ω = 1, 2: ω 0.1–100, 10 on: the power curve's\n"
               "               ω in order) with the program's fit of it and the fit from each of the 21 starts\n");
  return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  double scale = 1.0;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return Usage(stdout);
  if (argc == 4 && !std::strcmp(argv[1], "--titration")) {
    try {
      return validation::PrintTitration(static_cast<std::uint32_t>(std::stoul(argv[2])),
                                        static_cast<std::uint32_t>(std::stoul(argv[3])));
    } catch (const std::exception&) {
      return Usage(stderr);
    }
  }
  if (argc > 3) return Usage(stderr);
  try {
    if (argc > 1) scale = std::stod(argv[1]);
    if (argc > 2) threads = static_cast<unsigned>(std::stoul(argv[2]));
  } catch (const std::exception&) {
    return Usage(stderr);
  }
  if (!(scale > 0.0) || !std::isfinite(scale) || threads == 0) return Usage(stderr);
  const auto countOf = [scale](int base) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(scale * base)));
  };

  std::vector<Job> jobs;
  for (std::uint32_t i = 0; i < countOf(3000); ++i) jobs.push_back({Group::Size, 1, i, 1.0, 1.0});
  for (std::uint32_t i = 0; i < countOf(3000); ++i) jobs.push_back({Group::Cooperative, 2, i, 0.1, 100.0});
  for (std::size_t k = 0; k < validation::kPowerRows; ++k)
    for (std::uint32_t i = 0; i < countOf(1000); ++i)
      jobs.push_back({Group::Power, static_cast<std::uint32_t>(10 + k), i, validation::kPowerOmegas[k], validation::kPowerOmegas[k], k});

  const auto started = std::chrono::steady_clock::now();
  std::vector<Outcome> outcomes(jobs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < jobs.size();) outcomes[i] = Analyse(jobs[i]);
    });
  for (std::thread& w : workers) w.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  validation::PrintCooperativeTable(jobs, outcomes, threads, wall);
  return 0;
}
