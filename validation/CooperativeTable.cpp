// The validation of the cooperative fit on titrations drawn here from the tests' generator
// (validation/CooperativeTitrations.h), each fitted as the program fits it (fit::FitCooperative with the
// program's defaults): the size of the F test against the non-cooperative fit at ω = 1, with a check
// that the fit reached its minimum (more starts of the cooperative fit); the test's power over ω; on
// cooperative data, ω's error beside the Cramér–Rao bound's prediction, the coverage of the profile
// intervals of n, K and ω, and what fitting the non-cooperative model instead costs in n.
//
//   orvalen-validate-cooperative [COUNT_SCALE] [THREADS]
#include <gsl/gsl_cdf.h>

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

#include "CooperativeTitrations.h"
#include "TitrationFile.h"
#include "analyses/cooperative/CooperativeAnalysis.h"
#include "analyses/engine/FitEngine.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"

using namespace orvalen;

namespace {

using models::Cooperative;
using models::McGheeVonHippel;
using validation::LowestSum;
using validation::Median;
using validation::ShareWithInterval;

constexpr double kPowerOmegas[] = {0.1, 0.2, 0.3, 0.5, 0.7, 1.5, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0};
constexpr std::size_t kPowerRows = sizeof kPowerOmegas / sizeof kPowerOmegas[0];
constexpr double kShort = 1e-9;  // a relative excess of S that is more than the weights' settling

enum class Group { Size, Power, Cooperative };

struct Job {
  Group group;
  std::uint32_t row, index;
  double omegaLow, omegaHigh;
  std::size_t power = 0;  // the ω of kPowerOmegas, for Group::Power
};

struct Outcome {
  double n = NAN, K = NAN, omega = NAN, sigma = NAN;
  std::size_t points = 0;
  bool fitted = false, made = false, converged = false, identifiable = false, omegaAtBound = false;
  bool rejects = false;
  fit::Cooperativity verdict = fit::Cooperativity::Undecided;
  double p = NAN, sumFull = NAN, sumNested = NAN;
  std::vector<double> theta;  // the cooperative fit's coordinates
  double seconds = 0.0;
  // The cooperative rows: coverage of each parameter's profile interval, and whether it is closed.
  bool covers[3] = {}, closed[3] = {};
  double crb = NAN;  // the Cramér–Rao sd of ln ω
  bool isoFitted = false, isoConverged = false;
  double nIso = NAN;
  // The size row: the lowest S of more starts, and the non-cooperative fit from the truth.
  LowestSum lowest;
  double nestedFromTruth = NAN;
};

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

  const auto started = std::chrono::steady_clock::now();
  const fit::FitResult r = fit::FitCooperative(input, options);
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
    const fit::FitResult nested = fit::FitModel(models::NonCooperative(), data, plain);
    const double lnKStart = nested.fitted ? nested.estimates[McGheeVonHippel::kK].coordinate : std::log(t.K);
    o.lowest = validation::LowestCooperativeSum(data, options, t, lnKStart);
    plain.start.assign(2, 0.0);
    plain.start[McGheeVonHippel::kK] = std::log(t.K);
    plain.start[McGheeVonHippel::kN] = t.n;
    const fit::FitResult fromTruth = fit::FitModel(models::NonCooperative(), data, plain);
    if (fromTruth.fitted) o.nestedFromTruth = fromTruth.sumOfSquares;
  }
  if (job.group == Group::Cooperative) {
    const double truth[3] = {t.K, t.n, t.omega};  // in the model's order, on the values' scale
    const auto parameters = models::CooperativeLattice().Parameters();
    for (std::size_t j = 0; j < 3; ++j) {
      const fit::Interval& in = r.estimates[j].profile;
      o.covers[j] = Covers(in, truth[j]);
      o.closed[j] = fit::Measured(in.low, parameters[j]) && fit::Measured(in.high, parameters[j]);
    }
    o.crb = validation::CramerRaoLnOmega(t);
    fit::FitOptions plain = options;
    plain.profiles = false;  // n's estimate only
    const fit::FitResult iso = fit::FitIsotherm(input, plain);
    o.isoFitted = iso.fitted;
    o.isoConverged = iso.converged;
    if (iso.fitted) o.nIso = iso.Of("n").value;
  }
  return o;
}

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The p value of the F test with the cooperative fit's sum replaced by S.
double PWith(const Outcome& o, double S) {
  const double dof = static_cast<double>(o.points) - 3.0;
  const double F = std::max(o.sumNested - S, 0.0) / (S / dof);
  return F > 0.0 ? gsl_cdf_fdist_Q(F, 1.0, dof) : 1.0;
}

// The cooperative fit's S over the lowest S of every start, the fit's own included, less 1.
double Excess(const Outcome& o) {
  if (!o.made || o.lowest.from < 0) return 0.0;
  return (o.sumFull - std::min(o.sumFull, o.lowest.S)) / std::min(o.sumFull, o.lowest.S);
}

void Row(const char* what, std::size_t count, const std::string& measured, const char* goal) {
  std::printf("| %s | %zu | %s | %s |\n", what, count, measured.c_str(), goal);
}

void SizeRows(const std::vector<Outcome>& all) {
  std::size_t made = 0, rejects = 0, checked = 0, short9 = 0, short6 = 0, short3 = 0, rejectsLowest = 0;
  std::size_t above = 0, nestedShort = 0, nestedChecked = 0;
  for (const Outcome& o : all) {
    if (!o.made) continue;
    ++made;
    rejects += o.rejects;
    above += o.sumFull > o.sumNested;
    if (std::isfinite(o.nestedFromTruth)) {
      ++nestedChecked;
      nestedShort += o.sumNested > o.nestedFromTruth * (1.0 + kShort);
    }
    if (o.lowest.from < 0) continue;
    ++checked;
    const double excess = Excess(o);
    short9 += excess > 1e-9;
    short6 += excess > 1e-6;
    short3 += excess > 1e-3;
    rejectsLowest += PWith(o, std::min(o.sumFull, o.lowest.S)) < 0.05;
  }
  Row("ω = 1: the F test rejects at p < 0.05 (its size)", made, ShareWithInterval(rejects, made), "4–6 %");
  Row("ω = 1: the same with the lowest S of all starts", checked, ShareWithInterval(rejectsLowest, checked),
      "4–6 %");
  Row("ω = 1: S above the lowest S of 21 more starts by > 1E-9 of it (stopped short)", checked,
      ShareWithInterval(short9, checked), "0");
  Row("ω = 1: … by > 1E-6", checked, ShareWithInterval(short6, checked), "0");
  Row("ω = 1: … by > 1E-3", checked, ShareWithInterval(short3, checked), "0");
  Row("ω = 1: S cooperative > S non-cooperative (reweighting only)", made, ShareWithInterval(above, made), "≈ 0");
  Row("ω = 1: non-cooperative S above its fit from the truth by > 1E-9", nestedChecked,
      ShareWithInterval(nestedShort, nestedChecked), "0");
}

// The share of the power rows at ω that reject, of those whose comparison was made.
std::pair<std::size_t, std::size_t> Rejections(const std::vector<Outcome>& all, const std::vector<Job>& jobs,
                                               std::size_t power) {
  std::size_t made = 0, rejects = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (jobs[i].group != Group::Power || jobs[i].power != power || !all[i].made) continue;
    ++made;
    rejects += all[i].rejects;
  }
  return {made, rejects};
}

void PowerSummary(const std::vector<Outcome>& all, const std::vector<Job>& jobs) {
  for (std::size_t k = 0; k < kPowerRows; ++k) {
    const double omega = kPowerOmegas[k];
    if (omega != 3.0 && omega != 10.0 && omega != 0.3) continue;
    const auto [made, rejects] = Rejections(all, jobs, k);
    char what[64];
    std::snprintf(what, sizeof what, "ω = %g: the F test rejects at p < 0.05 (power)", omega);
    Row(what, made, ShareWithInterval(rejects, made), omega == 3.0 ? "≥ 80 %" : omega == 10.0 ? "≥ 98 %" : "–");
  }
}

void WithinFactorTwo(const std::vector<Outcome>& all) {
  std::size_t within = 0, counted = 0;
  double predicted = 0.0;
  for (const Outcome& o : all) {
    if (!o.fitted || !std::isfinite(o.crb)) continue;
    ++counted;
    within += std::abs(o.theta[Cooperative::kOmega] - std::log(o.omega)) <= std::log(2.0);
    predicted += 2.0 * NormalCdf(std::log(2.0) / o.crb) - 1.0;
  }
  char goal[64];
  std::snprintf(goal, sizeof goal, "within 3 points of the bound's %.1f %%",
                counted ? 100.0 * predicted / static_cast<double>(counted) : NAN);
  Row("ω 0.1–100: ω̂ within a factor 2 of ω", counted, ShareWithInterval(within, counted), goal);
}

void StoppedShort(const std::vector<Outcome>& all, const std::vector<Job>& jobs) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (jobs[i].group == Group::Size && Excess(all[i]) > kShort) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return Excess(all[a]) > Excess(all[b]); });
  if (order.empty()) return;
  std::printf("\nThe ω = 1 titrations stopped short the most (titration: truth; the program's n, K, ω, S, p; the "
              "lowest S and the start it came from):\n\n| titration | n | K | points | σ | fit n, K, ω | S | p | "
              "lowest n, K, ω | lowest S | p | from |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (std::size_t k = 0; k < std::min<std::size_t>(order.size(), 8); ++k) {
    const Outcome& o = all[order[k]];
    const std::vector<double>&a = o.theta, &b = o.lowest.theta;
    std::printf("| %u | %.3f | %.3g | %zu | %.3f | %.3f, %.3g, %.3g | %.6g | %.3g | %.3f, %.3g, %.3g | %.6g | %.3g | %s |\n",
                jobs[order[k]].index, o.n, o.K, o.points, o.sigma, a[Cooperative::kN], std::exp(a[Cooperative::kK]),
                std::exp(a[Cooperative::kOmega]), o.sumFull, o.p, b[Cooperative::kN], std::exp(b[Cooperative::kK]),
                std::exp(b[Cooperative::kOmega]), o.lowest.S, PWith(o, o.lowest.S),
                validation::StartName(o.lowest.from).c_str());
  }
}

void PowerRows(const std::vector<Outcome>& all, const std::vector<Job>& jobs) {
  std::printf("\nThe F test's power (ω fixed, the rest drawn as above; a rejection's verdict is in ω's direction "
              "when ω̂ lies on the truth's side of 1):\n\n| ω | titrations | rejects at p < 0.05 | verdict in ω's "
              "direction, of those rejecting | goal |\n|---|---|---|---|---|\n");
  for (std::size_t k = 0; k < kPowerRows; ++k) {
    std::size_t made = 0, rejects = 0, rightWay = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (jobs[i].group != Group::Power || jobs[i].power != k || !all[i].made) continue;
      ++made;
      if (!all[i].rejects) continue;
      ++rejects;
      rightWay += all[i].verdict == (kPowerOmegas[k] > 1.0 ? fit::Cooperativity::Cooperative
                                                            : fit::Cooperativity::AntiCooperative);
    }
    const double omega = kPowerOmegas[k];
    const char* goal = omega == 3.0 ? "≥ 80 %" : omega == 10.0 ? "≥ 98 %" : "–";
    std::printf("| %g | %zu | %s | %s | %s |\n", omega, made, ShareWithInterval(rejects, made).c_str(),
                ShareWithInterval(rightWay, rejects).c_str(), goal);
  }
}

void CooperativeRows(const std::vector<Outcome>& all) {
  std::printf("\nCooperative data, ω log-uniform in 0.1–100: ω̂ within a factor 2 of ω beside the share the "
              "Cramér–Rao bound of ln ω predicts (the mean of 2Φ(ln 2 / sd) − 1, sd at the true θ and σ), over "
              "the titrations with both; the median abs(n error) of the cooperative fit and of the "
              "non-cooperative direct fit on the same points:\n\n| ω | titrations | ω̂ within ×2 | the bound "
              "predicts | median sd of ln ω (bound) | median abs(n error), cooperative | non-cooperative |\n"
              "|---|---|---|---|---|---|---|\n");
  const double edges[4] = {0.1, 1.0, 10.0, 100.0 + 1e-9};
  for (int third = -1; third < 3; ++third) {
    const double low = third < 0 ? edges[0] : edges[third], high = third < 0 ? edges[3] : edges[third + 1];
    std::size_t count = 0, within = 0;
    double predicted = 0.0;
    std::vector<double> sds, nCoop, nIso;
    for (const Outcome& o : all) {
      if (!o.fitted || !(o.omega >= low && o.omega < high)) continue;
      nCoop.push_back(std::abs(o.theta[Cooperative::kN] - o.n));
      if (o.isoFitted) nIso.push_back(std::abs(o.nIso - o.n));
      if (!std::isfinite(o.crb)) continue;
      ++count;
      within += std::abs(o.theta[Cooperative::kOmega] - std::log(o.omega)) <= std::log(2.0);
      predicted += 2.0 * NormalCdf(std::log(2.0) / o.crb) - 1.0;
      sds.push_back(o.crb);
    }
    char name[32];
    if (third < 0) std::snprintf(name, sizeof name, "all");
    else std::snprintf(name, sizeof name, "%g–%g", edges[third], std::round(edges[third + 1]));
    std::printf("| %s | %zu | %s | %.1f %% | %.3f | %.3f | %.3f |\n", name, count, ShareWithInterval(within, count).c_str(),
                count ? 100.0 * predicted / static_cast<double>(count) : NAN, Median(sds), Median(nCoop), Median(nIso));
  }

  std::printf("\nThe 95 %% profile intervals on the same titrations; an interval with an open end (at the "
              "parameter's bound, or none) covers on that side:\n\n| parameter | covers, closed intervals | "
              "intervals open at an end | covers, all | goal |\n|---|---|---|---|---|\n");
  const char* names[3] = {"K", "n", "ω"};
  for (std::size_t j : {Cooperative::kN, Cooperative::kK, Cooperative::kOmega}) {
    std::size_t fitted = 0, closed = 0, coversClosed = 0, covers = 0;
    for (const Outcome& o : all) {
      if (!o.fitted) continue;
      ++fitted;
      covers += o.covers[j];
      if (!o.closed[j]) continue;
      ++closed;
      coversClosed += o.covers[j];
    }
    std::printf("| %s | %s | %zu | %s | 94–96 %% |\n", names[j], ShareWithInterval(coversClosed, closed).c_str(),
                fitted - closed, ShareWithInterval(covers, fitted).c_str());
  }
}

void Failures(const std::vector<Outcome>& all, const std::vector<Job>& jobs) {
  std::printf("\nFailures and time (the time is one fit::FitCooperative, profiles included, on a machine shared "
              "by the threads):\n\n| titrations | count | fits not made | comparisons not made | not converged | "
              "not identifiable | ω̂ at its bound | non-cooperative direct fit not converged | mean time |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  const char* names[3] = {"ω = 1", "power rows", "ω 0.1–100"};
  for (Group g : {Group::Size, Group::Power, Group::Cooperative}) {
    std::size_t count = 0, notFitted = 0, notMade = 0, notConverged = 0, notIdentifiable = 0, atBound = 0, iso = 0;
    double seconds = 0.0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (jobs[i].group != g) continue;
      const Outcome& o = all[i];
      ++count;
      seconds += o.seconds;
      notFitted += !o.fitted;
      notMade += !o.made;
      if (!o.fitted) continue;
      notConverged += !o.converged;
      notIdentifiable += !o.identifiable;
      atBound += o.omegaAtBound;
      iso += g == Group::Cooperative && !o.isoConverged;
    }
    const std::string isoText = g == Group::Cooperative ? std::to_string(iso) : "–";
    std::printf("| %s | %zu | %zu | %zu | %zu | %zu | %zu | %s | %.1f ms |\n", names[static_cast<int>(g)], count,
                notFitted, notMade, notConverged, notIdentifiable, atBound, isoText.c_str(),
                count ? 1e3 * seconds / static_cast<double>(count) : NAN);
  }
}

int Usage(FILE* to) {
  std::fprintf(to,
               "usage: orvalen-validate-cooperative [COUNT_SCALE] [THREADS]\n"
               "  Draws cooperative titrations with fixed seeds, fits each as the program does (the cooperative\n"
               "  fit and its F test against the non-cooperative fit, errors on both concentrations) and prints\n"
               "  the test's size and power, the error of ω beside its Cramér–Rao bound, the profile intervals'\n"
               "  coverage and the fits' failures.\n"
               "  COUNT_SCALE  multiplies the titrations of every row (1: 3000 at ω = 1 and for ω 0.1–100,\n"
               "               1000 at each ω of the power curve)\n"
               "  THREADS      the fits run at once (default: the hardware's threads)\n");
  return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  double scale = 1.0;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return Usage(stdout);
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
  for (std::size_t k = 0; k < kPowerRows; ++k)
    for (std::uint32_t i = 0; i < countOf(1000); ++i)
      jobs.push_back({Group::Power, static_cast<std::uint32_t>(10 + k), i, kPowerOmegas[k], kPowerOmegas[k], k});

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

  std::vector<Outcome> size, cooperative;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].group == Group::Size) size.push_back(outcomes[i]);
    if (jobs[i].group == Group::Cooperative) cooperative.push_back(outcomes[i]);
  }
  std::printf(
      "The cooperative fit (n, K, ω) and its F test against the non-cooperative fit, as the program runs them: "
      "fit::FitCooperative at level 0.95 with relative errors on [E]_b and [E]_f of ratio 1.\n"
      "Titrations: n uniform 1.5–8, K log-uniform 1E4–3E6, [DNA]_o log-uniform 1E-5–1E-4, 16–40 points (uniform) "
      "in even steps of nν from 5 %% to a top uniform in 60–90 %%, σ uniform 1–5 %% as Gaussian relative noise on "
      "[E]_b = ν[DNA]_o and, independently, on [E]_f = L, L the cooperative lattice's free ligand at ν "
      "(tests/support/Titrations.h).\n"
      "Rows: ω = 1 (%u titrations, row 1), ω log-uniform 0.1–100 (%u, row 2), the power curve (%u at each ω, rows "
      "10 on). Seed %u: titration i of row r from std::mt19937 seeded with (seed, r, i). %u threads.\n"
      "The ω = 1 titrations are fitted again from 21 starts (the truth, and n 1.5, 3, 6, 12 × ω 0.01, 0.1, 1, 10, "
      "100 at the non-cooperative ln K), profiles off; the lowest S of those and of the program's fit is the "
      "minimum the program's S is held to.\n\n| row | titrations | measured | goal |\n|---|---|---|---|\n",
      countOf(3000), countOf(3000), countOf(1000), validation::kCooperativeSeed, threads);
  SizeRows(size);
  PowerSummary(outcomes, jobs);
  WithinFactorTwo(cooperative);
  StoppedShort(outcomes, jobs);
  PowerRows(outcomes, jobs);
  CooperativeRows(cooperative);
  Failures(outcomes, jobs);
  std::printf("\n%zu titrations in %.1f s of wall time on %u threads.\n", jobs.size(), wall, threads);
  return 0;
}
