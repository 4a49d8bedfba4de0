// The validation of the global fit on sets of titrations of one system drawn here from the tests'
// generator (validation/GlobalSets.h), each set fitted as the program fits it (fit::FitGlobal of the
// non-cooperative model under the program's default error model, at level 0.95): the shared fit's
// precision beside each titration's fit alone and the Cramér–Rao bound, the coverage of its intervals,
// the agreement test's size and power, and the time of a fit of ten titrations.
//
//   orvalen-validate-global [--sets N] [--threads N] [--row R] [--fits N]
//   orvalen-validate-global --bench [--fits N]
//   orvalen-validate-global --print SET [--row R]
#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GlobalChecks.h"
#include "GlobalSets.h"
#include "GlobalTable.h"
#include "analyses/global/GlobalFit.h"
#include "models/McGheeVonHippel.h"

using namespace orvalen;

namespace {

using models::McGheeVonHippel;
using validation::SetOutcome;
using validation::SetRow;
using validation::TitrationSet;
constexpr std::size_t kK = McGheeVonHippel::kK, kN = McGheeVonHippel::kN;
// Analyse and PrintSet both use this number, so that a printed set shows the same linearised p as
// its entry in the table's run. It also sets the smallest p that reference can give, 1/1001.
constexpr int kReferenceDraws = 1000;  // draws of the linearised reference of each set's statistic

fit::FitOptions ProgramOptions() {
  fit::FitOptions options;
  options.level = 0.95;
  options.errors = fit::ErrorModel{fit::ErrorKind::Both, 1.0};
  return options;
}

// Analyse, PrintSet and Speed all take their options here, so a change to the level or the error
// model reaches the table, the printed set and the timing together.
fit::GlobalOptions OptionsOf(SetRow row) {
  return fit::GlobalOptions{&models::NonCooperative(), validation::SharedOf(row), ProgramOptions()};
}

// An open end holds every truth on its side whatever its stored value, and a closed end includes
// the limit itself. Both arguments must be on the same scale, K itself and not ln K for the
// intervals used here.
bool Covers(const fit::Interval& in, double truth) {
  return (in.low.open || in.low.value <= truth) && (in.high.open || truth <= in.high.value);
}

// The true coordinates of titration t: ln K and n in the model's order.
std::array<double, 2> TruthOf(const validation::SetTitration& t) {
  std::array<double, 2> theta;
  theta[kK] = std::log(t.K);
  theta[kN] = t.n;
  return theta;
}

// Draws, fits and scores one set. The set follows from row and index alone, so the outcome apart
// from the time does not depend on which thread makes it or on what ran before. The outcome is
// filled in stages: the bounds and the time for any set, the errors and coverage if the fit was
// made, and the other tests for the rows Agree and SiteSizeOnly.
SetOutcome Analyse(SetRow row, std::uint32_t index) {
  const TitrationSet set = validation::DrawSet(row, index);
  const std::vector<fit::FitInput> inputs = validation::InputsOf(set);
  const fit::GlobalOptions options = OptionsOf(row);
  SetOutcome o;
  o.row = row;
  o.index = index;
  o.n = set.n;
  o.odd = set.odd;
  // A start above any real count, so that the first titration's value replaces it. The 2 taken off
  // below is for K and n, both fitted in each titration alone.
  o.leastDof = 1 << 30;
  for (const fit::FitInput& in : inputs) {
    o.points += in.nu.size();
    o.leastDof = std::min(o.leastDof, static_cast<int>(in.nu.size()) - 2);
  }
  // The clock runs over FitGlobal alone, without the drawing of the set. In the table's run other
  // threads are working meanwhile, which is why the speed row is timed separately.
  const auto started = std::chrono::steady_clock::now();
  const fit::GlobalFit g = fit::FitGlobal(inputs, options);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // The bounds need the truth and not the fit, so they are made before the test of g.fitted and
  // are present for a set whose fit failed.
  std::vector<validation::Matrix2> information;
  for (const validation::SetTitration& t : set.titrations) {
    information.push_back(validation::InformationAtTruth(t));
    o.aloneBound.push_back(validation::AloneBound(information.back()));
  }
  const bool siteSizeOnly = row == SetRow::SiteSizeOnly;
  o.sharedBound = validation::SharedBound(information, siteSizeOnly);
  // With both coordinates shared the test has 2(T − 1) extra degrees of freedom: three titrations
  // fitted apart have 6 coordinates against 2, so 4.
  if (row == SetRow::Power)
    o.predictedPower = validation::LinearisedPower(set, information, 2 * (set.titrations.size() - 1), options.fit.level);

  o.fitted = g.fitted;
  o.failure = g.failure;
  // Counted before the return below, so that a set without a shared fit still reports its
  // titrations' fits that did not converge.
  for (const fit::GlobalTitration& t : g.titrations) o.aloneNotConverged += t.alone.fitted && !t.alone.converged;
  if (!g.fitted) return o;
  o.converged = g.titrations[0].global.converged;
  for (std::size_t t = 0; t < set.titrations.size(); ++t) {
    const std::array<double, 2> truth = TruthOf(set.titrations[t]);
    const fit::FitResult& alone = g.titrations[t].alone;
    // Estimates and truth are both on the coordinate scale and in the model's order, so the entry
    // for K is an error in ln K.
    o.aloneError.push_back({alone.estimates[0].coordinate - truth[0], alone.estimates[1].coordinate - truth[1]});
    o.aloneZ.push_back({o.aloneError.back()[0] / alone.estimates[0].se, o.aloneError.back()[1] / alone.estimates[1].se});
    o.sigmas.push_back(set.titrations[t].sigma);
  }
  const double truths[2] = {set.K, set.n};  // on the values' scale, in the model's order
  for (std::size_t j : {kK, kN}) {
    if (!g.shared[j]) continue;
    const fit::Estimate& e = g.Shared(j);
    // The error is taken in ln K for K, whereas the intervals below are compared with K itself
    // through `truths`.
    o.sharedError[j] = e.coordinate - (j == kK ? std::log(set.K) : set.n);
    o.sharedZ[j] = o.sharedError[j] / e.se;
    // A coordinate without a profile counts as not covered, so the flag is false both for a miss
    // and for an interval that was not made.
    o.profileCovers[j] = e.profiled && Covers(e.profile, truths[j]);
    o.asymptoticCovers[j] = g.titrations[0].global.asymptotic && Covers(e.asymptotic, truths[j]);
    o.profileOpen[j] = e.profile.low.open || e.profile.high.open;
  }
  const fit::Agreement& a = g.agreement;
  o.made = a.test.made;
  o.rejects = a.Disagree();
  o.p = a.test.p;
  o.extra = a.test.extra;
  o.dof = a.test.dof;
  o.furthest = a.furthest;
  o.furthestLeavingOut = validation::LeaveOneOutFurthest(g);
  o.statistic = validation::AgreementStatistic(g);
  // The remaining checks concern the size of the test and the coverage when the titrations agree,
  // so a Power set stops here with its rejection already recorded.
  if (row != SetRow::Agree && row != SetRow::SiteSizeOnly) return o;
  const validation::KnownSigma known = validation::WithTrueSigma(g, inputs, set, options.fit);
  o.pKnownSigma = known.p;
  o.knownCovers = known.covers;
  o.pLikelihoodRatio = validation::LikelihoodRatioP(g);
  o.pWelchJames = validation::WelchJamesP(g);
  // Adding 100 to the row gives the reference a stream of its own, apart from one seeded with the
  // plain row number. Seeding by index makes it the same on any thread, and PrintSet must build it
  // in the same way to show the same p.
  validation::Draws draw(validation::kGlobalSeed, 100 + static_cast<std::uint32_t>(row), index);
  const validation::Linearised linear = validation::LinearisedReference(g, draw, kReferenceDraws, options.fit.level);
  o.pLinearised = linear.p;
  // The intervals of the fits alone are counted before the test of g.shared, so that K is counted
  // in the row that shares n only. K is compared with each titration's own value, n with the one
  // value of the set.
  for (std::size_t j : {kK, kN}) {
    for (std::size_t t = 0; t < set.titrations.size(); ++t)
      o.aloneCovers[j] += Covers(g.titrations[t].alone.estimates[j].asymptotic, j == kK ? set.titrations[t].K : set.n);
    if (!g.shared[j]) continue;
    // One ratio is held against three critical values in turn: the drawn quantile, t at
    // Satterthwaite's degrees of freedom and t at the pivot's. A critical value of NaN makes the
    // comparison false, so it counts as not covered.
    const double z = std::abs(o.sharedError[j]) / g.Shared(j).se;
    o.linearisedCovers[j] = z <= linear.pivot[j];
    o.satterthwaiteDof[j] = validation::SatterthwaiteDof(g, j);
    // The interval has two sides, so level 0.95 needs the 0.975 quantile.
    o.satterthwaiteCovers[j] = z <= gsl_cdf_tdist_Pinv(0.5 + 0.5 * options.fit.level, o.satterthwaiteDof[j]);
    // Student's t with ν degrees of freedom has variance ν/(ν − 2), about 1 + 2/ν, and solving κ =
    // 1 + 2/ν gives this. A κ of 1.1 gives 20.
    o.pivotDof[j] = 2.0 / (validation::PivotVariance(g, j) - 1.0);
    o.pivotCovers[j] = z <= gsl_cdf_tdist_Pinv(0.5 + 0.5 * options.fit.level, o.pivotDof[j]);
  }
  return o;
}

void PrintEstimate(const char* what, const fit::Estimate& e) {
  std::printf("    %s = %.6g (coordinate %.6g, se %.3g)", what, e.value, e.coordinate, e.se);
  if (e.profiled)
    std::printf(", profile %s%.6g – %.6g%s", e.profile.low.open ? "open " : "", e.profile.low.value,
                e.profile.high.value, e.profile.high.open ? " open" : "");
  std::printf(", asymptotic %.6g – %.6g\n", e.asymptotic.low.value, e.asymptotic.high.value);
}

// Makes the set again from its row and index, with the options and the reference seed that Analyse
// uses, so a set picked out of the table's run can be looked at in detail.
int PrintSet(SetRow row, std::uint32_t index) {
  const TitrationSet set = validation::DrawSet(row, index);
  const std::vector<fit::FitInput> inputs = validation::InputsOf(set);
  const fit::GlobalOptions options = OptionsOf(row);
  const fit::GlobalFit g = fit::FitGlobal(inputs, options);
  std::printf("Set %u of row %u (seed %u): the system's n = %.6g, K = %.6g; shared: %s\n", index,
              static_cast<unsigned>(row), validation::kGlobalSeed, set.n, set.K,
              fit::SharedText(models::NonCooperative(), options.shared).c_str());
  // The index of the odd titration counts from 0 and the printed number from 1, as for the
  // furthest titration below.
  if (row == SetRow::Power) std::printf("titration %zu has n × %.2f\n", set.odd + 1, validation::kPowerFactor);
  for (std::size_t t = 0; t < set.titrations.size(); ++t) {
    const validation::SetTitration& s = set.titrations[t];
    const std::array<double, 2> bound = validation::AloneBound(validation::InformationAtTruth(s));
    std::printf("titration %zu: n %.6g, K %.6g, [DNA]_o %.4g, %zu points, nν %.3f–%.3f, σ %.4f; Cramér–Rao sd of "
                "n %.3g, of ln K %.3g\n",
                t + 1, s.n, s.K, s.dnaTotal, s.bound.size(), s.start, s.top, s.sigma, bound[kN], bound[kK]);
    // The global fit may hold fewer titrations than the set; the truth and the bound are still
    // printed for those it lacks.
    if (t >= g.titrations.size()) continue;
    const fit::GlobalTitration& gt = g.titrations[t];
    if (!gt.alone.fitted) {
      std::printf("  alone: not fitted\n");
      continue;
    }
    std::printf("  alone: S %.6g, σ̂ %.4g, converged %d, passes %d\n", gt.alone.sumOfSquares, gt.sigma,
                gt.alone.converged, gt.alone.passes);
    PrintEstimate("n", gt.alone.estimates[kN]);
    PrintEstimate("K", gt.alone.estimates[kK]);
    if (g.fitted)
      std::printf("  under the shared fit: its own S %.6g over %zu points, residual sd %.4g\n", gt.global.sumOfSquares,
                  gt.global.pointsUsed, gt.global.residualSd);
  }
  // A failed fit is a result to show here, not an error of the program, so the exit status is 0.
  if (!g.fitted) {
    std::printf("not fitted: %s\n", g.failure.c_str());
    return 0;
  }
  std::printf("shared fit: S %.6g over %zu points, %zu coordinates, converged %d, passes %d, iterations %d\n",
              g.joint.sumOfSquares, g.joint.pointsUsed, g.joint.estimates.size(), g.joint.converged, g.joint.passes,
              g.joint.iterations);
  for (std::size_t j : {kN, kK})
    if (g.shared[j]) PrintEstimate(j == kN ? "n" : "K", g.Shared(j));
  const fit::Agreement& a = g.agreement;
  std::printf("agreement: made %d, F %.4g on (%zu, %zu), p %.4g, S shared %.6g, S separate %.6g, disagree %d, "
              "furthest titration %zu (distance %.3g)\n",
              a.test.made, a.test.F, a.test.extra, a.test.dof, a.test.p, a.test.sumNested, a.test.sumFull,
              a.Disagree(), a.furthest + 1, a.distance);
  // Seeded as in Analyse, with a fresh engine for this set; any draw taken from it before the call
  // would change the p printed.
  validation::Draws draw(validation::kGlobalSeed, 100 + static_cast<std::uint32_t>(row), index);
  const validation::Linearised linear = validation::LinearisedReference(g, draw, kReferenceDraws, options.fit.level);
  std::printf("the same agreement by other tests: true σ as weights p %.4g, likelihood ratio p %.4g, the statistic "
              "against its linearised reference p %.4g, Welch–James p %.4g\n",
              validation::WithTrueSigma(g, inputs, set, options.fit).p, validation::LikelihoodRatioP(g), linear.p,
              validation::WelchJamesP(g));
  // The 0.975 passed to the t quantiles matches the level 0.95 of ProgramOptions, while the
  // linearised quantile follows options.fit.level; a change of level must be made here and in the
  // text too.
  for (std::size_t j : {kN, kK})
    if (g.shared[j])
      std::printf("shared %s: abs(error)/se %.3g; the 95 %% quantile of it: the linearised reference's %.3g, t at "
                  "Satterthwaite's %.1f degrees of freedom %.3g, t at the pivot's %.1f %.3g, the residuals' t %.3g\n",
                  j == kN ? "n" : "ln K", std::abs(g.Shared(j).coordinate - (j == kN ? set.n : std::log(set.K))) / g.Shared(j).se,
                  linear.pivot[j], validation::SatterthwaiteDof(g, j),
                  gsl_cdf_tdist_Pinv(0.975, validation::SatterthwaiteDof(g, j)), 2.0 / (validation::PivotVariance(g, j) - 1.0),
                  gsl_cdf_tdist_Pinv(0.975, 2.0 / (validation::PivotVariance(g, j) - 1.0)), g.joint.t);
  return 0;
}

// FitGlobal of the speed row's sets, one after another on this thread.
validation::SpeedRun Speed(std::size_t fits) {
  validation::SpeedRun run;
  run.fits = fits;
  run.titrations = validation::TitrationsOf(SetRow::Speed);
  const fit::GlobalOptions options = OptionsOf(SetRow::Speed);
  std::vector<double> seconds;
  for (std::uint32_t i = 0; i < fits; ++i) {
    // Drawing the set and building its inputs stay outside the timed part. The sets are numbered
    // from 0, so a run of more fits repeats those of a shorter one and adds to them.
    const std::vector<fit::FitInput> inputs = validation::InputsOf(validation::DrawSet(SetRow::Speed, i));
    run.points = inputs.front().nu.size();
    const auto started = std::chrono::steady_clock::now();
    const fit::GlobalFit g = fit::FitGlobal(inputs, options);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    // A fit that fails is timed like the others and enters the median; the two counts tell how
    // many such fits, and how many that did not converge, the time includes.
    run.notFitted += !g.fitted;
    run.notConverged += g.fitted && !g.titrations[0].global.converged;
  }
  std::sort(seconds.begin(), seconds.end());
  // For 100 fits h is 50 and the median is the mean of entries 49 and 50; for 101 it is entry 50.
  // At least one fit is needed, which main makes sure of by refusing 0.
  const std::size_t h = seconds.size() / 2;
  run.median = seconds.size() % 2 ? seconds[h] : 0.5 * (seconds[h - 1] + seconds[h]);
  run.low = seconds.front();
  run.high = seconds.back();
  return run;
}

int Usage(FILE* to) {
  std::fprintf(to,
               "usage: orvalen-validate-global [--sets N] [--threads N] [--row R] [--fits N]\n"
               "       orvalen-validate-global --bench [--fits N]\n"
               "       orvalen-validate-global --print SET [--row R]\n"
               "  Draws sets of three titrations of one system with fixed seeds, fits each set as the program\n"
               "  does (the global fit of the non-cooperative model, errors on both concentrations) and prints\n"
               "  the shared fit's precision beside the titrations' fits alone, its intervals' coverage, the\n"
               "  agreement test's size and power, and the time of a global fit of ten titrations.\n"
               "  --sets N     sets of each of rows 1–3 (default 3000)\n"
               "  --threads N  the sets fitted at once (default: the hardware's threads)\n"
               "  --row R      one row only: 1 the titrations agree (precision, coverage, size), 2 one\n"
               "               titration's n 25 %% above the others' (power), 3 n shared, K per titration,\n"
               "               4 the time of ten titrations of 40 points (one thread)\n"
               "  --fits N     the fits the time is the median of (default 100)\n"
               "  --bench      row 4 alone\n"
               "  --print SET  prints one set of a row (default 1): its truths, its fits alone, the shared fit\n"
               "               and the agreement test\n");
  // Help that was asked for goes to stdout and ends with 0; a wrong command line goes to stderr
  // and ends with 2.
  return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t sets = 3000, fits = 100;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // 0 stands for all rows, and for row 1 with --print; the −1 below means that no set is to be
  // printed.
  unsigned onlyRow = 0;
  long printSet = -1;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      const bool hasValue = i + 1 < argc;
      if (arg == "--help" || arg == "-h") return Usage(stdout);
      if (arg == "--bench") {
        // The same as --row 4. The two set one variable, so whichever comes later on the command
        // line holds.
        onlyRow = 4;
      } else if (arg == "--sets" && hasValue) {
        sets = std::stoul(argv[++i]);
      } else if (arg == "--threads" && hasValue) {
        threads = static_cast<unsigned>(std::stoul(argv[++i]));
      } else if (arg == "--row" && hasValue) {
        onlyRow = static_cast<unsigned>(std::stoul(argv[++i]));
      } else if (arg == "--fits" && hasValue) {
        fits = std::stoul(argv[++i]);
      } else if (arg == "--print" && hasValue) {
        printSet = std::stol(argv[++i]);
      } else {
        // An option given last without its value also ends here, because its branch needs
        // hasValue.
        return Usage(stderr);
      }
    }
  } catch (const std::exception&) {
    // std::stoul and std::stol throw when the text does not start with a number or the number is
    // out of range.
    return Usage(stderr);
  }
  if (sets == 0 || threads == 0 || fits == 0 || onlyRow > 4) return Usage(stderr);
  if (printSet >= 0)
    return PrintSet(static_cast<SetRow>(onlyRow == 0 ? 1 : onlyRow), static_cast<std::uint32_t>(printSet));

  struct Job {
    SetRow row;
    std::uint32_t index;
  };
  // The rows are laid out in one list, so that threads move on to the next row without waiting for
  // the last to end. The default of 3000 sets makes 9000 jobs.
  std::vector<Job> jobs;
  for (SetRow row : {SetRow::Agree, SetRow::Power, SetRow::SiteSizeOnly})
    if (onlyRow == 0 || onlyRow == static_cast<unsigned>(row))
      for (std::uint32_t i = 0; i < sets; ++i) jobs.push_back({row, i});
  const auto started = std::chrono::steady_clock::now();
  // Sized before the threads start, so that each writes its outcome to a slot of its own without a
  // lock and the order is that of the jobs, whatever the number of threads.
  std::vector<SetOutcome> outcomes(jobs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w)
    workers.emplace_back([&] {
      // next++ hands each index to one thread, and a thread stops at the first index past the end.
      // With row 4 alone there are no jobs and the threads end at once.
      for (std::size_t i; (i = next++) < jobs.size();) outcomes[i] = Analyse(jobs[i].row, jobs[i].index);
    });
  // The threads hold references to this function's variables, so they must end before the outcomes
  // are read or main returns.
  for (std::thread& w : workers) w.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // The time on one thread, after the others have finished.
  validation::SpeedRun speed;
  // When another row was asked for, speed keeps its default values and is passed to the table like
  // that.
  if (onlyRow == 0 || onlyRow == 4) speed = Speed(fits);
  validation::PrintGlobalTable(outcomes, speed, threads, wall, sets);
  return 0;
}
