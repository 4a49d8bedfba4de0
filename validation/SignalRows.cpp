// The validation of the signal fit on absorbance titrations of ligand added to DNA, drawn here from the
// tests' isotherm (validation/SignalTitrations.h) and fitted as the program fits them (fit::FitSignal of
// the non-cooperative model at level 0.95): the coverage of its profile intervals of n and K, its errors
// beside the two steps' (s_b from the most saturated point, then the isotherm's fit of the pairs) and the
// Cramér–Rao bound, with s_f given, fitted, and with errors in the total ligand; and its time.
//
//   orvalen-validate-signal [--sets N] [--threads N] [--row R] [--fits N] [--relative]
//   orvalen-validate-signal --print I [--row R] [--relative]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "SignalProfile.h"
#include "SignalTable.h"
#include "SignalTitrations.h"
#include "analyses/direct/DirectFit.h"
#include "analyses/engine/FitEngine.h"
#include "analyses/signal/SignalFit.h"
#include "analyses/signal/SignalResiduals.h"
#include "models/McGheeVonHippel.h"

using namespace orvalen;

namespace {

using validation::SignalOutcome;
using validation::SignalRow;
using validation::SignalTitration;
// The two indices also address the two-element arrays below, which are written out as {K, n} or
// {ln K, n}; they rely on kK being 0 and kN being 1.
constexpr std::size_t kK = models::McGheeVonHippel::kK, kN = models::McGheeVonHippel::kN;

// Row 2 alone fits s_f; the other rows, the speed row among them, are given the true one.
bool FitsFree(SignalRow row) { return row == SignalRow::FreeFitted; }

fit::SignalOptions OptionsOf(const SignalTitration& t) {
  fit::SignalOptions options;
  options.binding = &models::NonCooperative();
  // An unset freeSignal is what asks the fit to find s_f itself; Speed resets it for the same
  // purpose.
  if (!FitsFree(t.row)) options.freeSignal = t.freeSignal;
  options.fit.level = 0.95;
  return options;
}

// The two steps as the program makes them by default: the pairs of TwoStepPairs (s_f given, or the
// program's guess of it), fitted under errors on both concentrations of ratio 1.
fit::FitResult TwoStepFit(const SignalTitration& t, const fit::SignalInput& input, fit::TwoStep& two) {
  const double freeSignal = FitsFree(t.row) ? fit::FreeSignalGuess(input, 0.0) : t.freeSignal;
  two = fit::TwoStepPairs(input, freeSignal, 0.0);
  fit::FitOptions options;
  options.level = 0.95;
  options.errors = fit::ErrorModel{fit::ErrorKind::Both, 1.0};
  // Callers read only the estimates and the convergence of this fit, so the cost of profile
  // intervals is spared.
  options.profiles = false;
  return fit::FitIsotherm(two.pairs, options);
}

// The program's fit engine on the signal's residuals from the truth itself, without intervals.
fit::FitResult FitFromTruth(const SignalTitration& t, const fit::SignalInput& input) {
  const models::SignalModel& model = models::SignalModelOf(models::NonCooperative(), FitsFree(t.row), false);
  fit::SignalData data{input.totalLigand, input.totalDna, input.signal, FitsFree(t.row) ? 0.0 : t.freeSignal, 0.0};
  fit::SignalResiduals res(model, std::move(data));
  fit::FitOptions options;
  // Starting at the truth shows whether a lower sum can be reached from there than from the
  // program's own start.
  options.start = validation::TrueCoordinates(t, FitsFree(t.row));
  options.profiles = false;
  return fit::FitResidualsOf(model, res, input.signal.size(), options);
}

bool Covers(const fit::Interval& in, double truth) {
  // An open end sets no limit on its side, and a closed end belongs to the interval: with the low
  // end open and the high end at 12, a truth of 12 is covered and 12.1 is not.
  return (in.low.open || in.low.value <= truth) && (in.high.open || truth <= in.high.value);
}

// The profile intervals' threshold: S_min (1 + t² / (m − p)).
double Threshold(const fit::FitResult& r) {
  // The subtraction is unsigned, so the fit must have used more points than it has estimates. With
  // S_min = 2, t = 2 and 27 degrees of freedom the threshold is 2 (1 + 4/27) ≈ 2.296.
  const double dof = static_cast<double>(r.pointsUsed - r.estimates.size());
  return r.sumOfSquares * (1.0 + r.t * r.t / dof);
}

// A sum below the least S by more than rounding: the estimate is not the least S there is.
bool BelowMinimum(double S, double least) { return S < least * (1.0 - 1e-9); }

// A least S above the truth's by more than rounding: the fit did not end at the least S there is.
bool AboveTruth(double S, double truth) { return S > truth * (1.0 + 1e-9) + 1e-300; }

// Takes one titration through everything the table needs: the two steps, the timed signal fit, the
// coverage of its intervals, and then a check of those intervals against the profile made apart
// from the engine. It returns early when the fit throws or does not fit, and the fields not
// reached keep their initial values.
SignalOutcome Analyse(SignalRow row, std::uint32_t index, bool relative) {
  const SignalTitration t = validation::DrawSignalTitration(row, index, relative);
  const fit::SignalInput input = validation::InputOf(t);
  SignalOutcome o;
  o.row = row;
  o.index = index;
  o.n = t.n;
  o.K = t.K;
  o.strength = t.K * t.dnaTotal;
  o.top = t.top;
  o.points = t.signal.size();
  o.bound = validation::CramerRao(t, FitsFree(row));
  o.sumAtTruth = validation::SumAtTruth(t);

  fit::TwoStep two;
  // Made before the signal fit, so the two steps' results are kept even when FitSignal throws.
  const fit::FitResult direct = TwoStepFit(t, input, two);
  o.twoPairs = two.pairs.nu.size();
  o.twoFitted = direct.fitted;
  o.twoConverged = direct.fitted && direct.converged;
  if (direct.fitted)
    o.twoError = {direct.estimates[kK].coordinate - std::log(t.K), direct.estimates[kN].coordinate - t.n};

  fit::SignalFit f;
  // The clock spans FitSignal alone, without the draw or the two steps. It is elapsed time, so
  // with several workers it includes their competition for the processor.
  const auto started = std::chrono::steady_clock::now();
  try {
    f = fit::FitSignal(input, OptionsOf(t));
  } catch (const std::exception& e) {
    // The text of the exception is what marks this set as failed; fitted is left unset.
    o.failure = e.what();
    return o;
  }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  o.fitted = f.fit.fitted;
  if (!o.fitted) return o;
  o.converged = f.fit.converged;
  o.identifiable = f.fit.identifiable;
  o.signalsAlike = f.signalsAlike;
  o.sumAtEstimate = f.fit.sumOfSquares;
  // The intervals' ends are in K and n, while errors and standard errors are in the coordinates ln
  // K and n, so both forms of the truth are needed.
  const double truths[2] = {t.K, t.n}, coordinates[2] = {std::log(t.K), t.n};
  for (std::size_t j : {kK, kN}) {
    const fit::Estimate& e = f.fit.estimates[j];
    o.error[j] = e.coordinate - coordinates[j];
    o.z[j] = o.error[j] / e.se;
    // An estimate without a profile counts as not covering, rather than being left out.
    o.profileCovers[j] = e.profiled && Covers(e.profile, truths[j]);
    o.asymptoticCovers[j] = f.fit.asymptotic && Covers(e.asymptotic, truths[j]);
    o.profileOpen[j] = e.profile.low.open || e.profile.high.open;
    o.atBound[j] = e.atBound;
  }
  o.estimateStrength = f.fit.estimates[kK].value * t.dnaTotal;
  o.threshold = Threshold(f.fit);
  // Repeats the coverage without trusting the interval's ends: the truth belongs to the interval
  // when the profile there does not exceed the threshold. A difference between exactCovers and
  // profileCovers then points at how the ends were found, not at the noise.
  for (std::size_t j : {kK, kN}) {
    const fit::Estimate& e = f.fit.estimates[j];
    o.profileAtTruth[j] = validation::ProfileSum(t, FitsFree(row), j, coordinates[j]);
    o.exactCovers[j] = o.profileAtTruth[j] <= o.threshold;
    // Holding a coordinate can only raise the least S, so a profile below the estimate's sum means
    // that the fit stopped short of the minimum.
    o.profileBelow = o.profileBelow || BelowMinimum(o.profileAtTruth[j], o.sumAtEstimate);
    // The two checks above need no interval and are recorded in either case; those below need its
    // ends.
    if (!e.profiled) continue;
    // How far S must climb from its minimum to reach an end of the interval.
    const double rise = o.threshold - o.sumAtEstimate;
    for (const fit::IntervalEnd& end : {e.profile.low, e.profile.high})
      if (!end.open) {
        // The ends of K are stored as values, but ProfileSum holds ln K, hence the logarithm.
        const double P = validation::ProfileSum(t, FitsFree(row), j, j == kK ? std::log(end.value) : end.value);
        // Counts a closed end that lies too near the estimate, with 1 % allowed for the end's own
        // tolerance. With S_min = 2 and a threshold of 2.296 the rise is 0.296: an end where P =
        // 2.29 has climbed 0.29, less than 0.293, and is counted, while one at 2.294 is not.
        o.shortEnds[j] += P - o.sumAtEstimate < 0.99 * rise;
        o.profileBelow = o.profileBelow || BelowMinimum(P, o.sumAtEstimate);
      }
    // −1 when the truth lies below the closed low end. Otherwise it is above the high end, since a
    // miss has no other cause.
    if (!o.profileCovers[j]) o.missSide[j] = !e.profile.low.open && truths[j] < e.profile.low.value ? -1 : 1;
  }
  // The least S cannot exceed the sum at the truth, so only a fit that ended above it is repeated
  // from there. The errors from that start show where the lower sum lies.
  if (AboveTruth(o.sumAtEstimate, o.sumAtTruth)) {
    const fit::FitResult fromTruth = FitFromTruth(t, input);
    if (fromTruth.fitted) {
      o.sumFromTruth = fromTruth.sumOfSquares;
      for (std::size_t j : {kK, kN}) o.fromTruthError[j] = fromTruth.estimates[j].coordinate - coordinates[j];
    }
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

// The program's mass balance and Jacobian at the truth beside the generator's: the largest relative
// difference of the free ligand, and of the signal's derivatives by ln K and n.
void PrintRootCheck(const SignalTitration& t) {
  const models::SignalModel& model = models::SignalModelOf(models::NonCooperative(), FitsFree(t.row), false);
  // Built from the true totals and the noiseless signal, so S at the truth should be nothing but
  // rounding, and what remains comes from the two mass balances.
  fit::SignalData data{t.trueTotal, std::vector<double>(t.trueTotal.size(), t.dnaTotal), t.trueSignal,
                       t.freeSignal, 0.0};
  fit::SignalResiduals res(model, data);
  const std::vector<double> theta = validation::TrueCoordinates(t, FitsFree(t.row));
  // Evaluate has to come first: the free ligand and the columns read below are those of the theta
  // it was given.
  const double S = res.Evaluate(theta);
  double worstL = 0.0, worstColumn[2] = {0.0, 0.0};
  for (std::size_t i = 0; i < t.trueTotal.size(); ++i) {
    worstL = std::max(worstL, std::abs(res.freeLigand()[i] / t.trueFree[i] - 1.0));
    // The generator's derivative by central differences of its own root in each coordinate.
    for (std::size_t j : {kK, kN}) {
      // The error of a central difference shrinks as h², but its rounding grows as 1/h, which the
      // long double arithmetic of the generator's root keeps small.
      const double h = 1e-5;
      const auto signalAt = [&](double step) {
        // The coordinate is ln K, so a step multiplies K by e^step, while n moves by the step
        // itself.
        const long double k = j == kK ? t.K * std::exp(step) : t.K, m = j == kN ? t.n + step : t.n;
        const long double B = t.dnaTotal * validation::NuAtTotal(k, m, t.dnaTotal, t.trueTotal[i]);
        return t.freeSignal * (t.trueTotal[i] - B) + t.boundSignal * B;
      };
      const double slope = static_cast<double>((signalAt(h) - signalAt(-h)) / (2.0L * h));
      // A column holds the derivative of the residual, which falls as the computed signal rises;
      // the minus sign makes it the signal's derivative.
      const double program = -res.Column(j)[i];
      // A zero slope allows no relative comparison and is passed over.
      if (slope != 0.0) worstColumn[j] = std::max(worstColumn[j], std::abs(program / slope - 1.0));
    }
  }
  std::printf("the program's mass balance at the truth: S %.3g on the exact signal, free ligand within %.2g of the "
              "generator's, ∂signal/∂ln K within %.2g and ∂signal/∂n within %.2g of its central differences\n",
              S, worstL, worstColumn[kK], worstColumn[kN]);
}

// Shows a single titration in full, with the same draw and the same fits as Analyse, so that a set
// found odd in the table can be looked at by its row and index.
int PrintTitration(SignalRow row, std::uint32_t index, bool relative) {
  const SignalTitration t = validation::DrawSignalTitration(row, index, relative);
  const fit::SignalInput input = validation::InputOf(t);
  const std::array<double, 2> bound = validation::CramerRao(t, FitsFree(row));
  std::printf("Titration %u of row %u (seed %u): n %.6g, K %.6g, [DNA] %.4g (K·[DNA] %.3g), s_b %.6g, s_f %.6g, "
              "%zu points, nν %.3f at the last, σ %.4g (%s); Cramér–Rao sd of n %.3g, of ln K %.3g\n",
              index, static_cast<unsigned>(row), validation::kSignalSeed, t.n, t.K, t.dnaTotal, t.K * t.dnaTotal,
              t.boundSignal, t.freeSignal, t.signal.size(), t.top, t.sigma,
              relative ? "0.5 % of each point's signal, the largest's given" : "0.5 % of the signal's true range",
              bound[kN], bound[kK]);
  std::printf("\n| point | total ligand recorded | true | free ligand | bound | nν | true signal | measured |\n"
              "|---|---|---|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < t.signal.size(); ++i)
    std::printf("| %zu | %.6g | %.6g | %.6g | %.6g | %.4f | %.6g | %.6g |\n", i + 1, t.totalLigand[i], t.trueTotal[i],
                t.trueFree[i], t.trueBound[i], t.n * t.trueBound[i] / t.dnaTotal, t.trueSignal[i], t.signal[i]);
  std::printf("\n");
  PrintRootCheck(t);
  std::printf("S at the truth on the measured signal: %.6g\n", validation::SumAtTruth(t));

  fit::SignalFit f;
  try {
    f = fit::FitSignal(input, OptionsOf(t));
  } catch (const std::exception& e) {
    // The printout ends here, before the two steps, and still counts as a successful run.
    std::printf("FitSignal threw: %s\n", e.what());
    return 0;
  }
  if (!f.fit.fitted) {
    std::printf("signal fit: not fitted\n");
  } else {
    std::printf("signal fit: S %.6g, residual sd %.4g, converged %d, iterations %d, s_b %.6g, s_f %.6g%s, signals "
                "alike %d\n", f.fit.sumOfSquares, f.fit.residualSd, f.fit.converged, f.fit.iterations, f.boundSignal,
                f.freeSignal, FitsFree(row) ? " (fitted)" : " (given)", f.signalsAlike);
    PrintEstimate("n", f.fit.estimates[kN]);
    PrintEstimate("K", f.fit.estimates[kK]);
    // The profile made apart from the engine, at the truth and at the interval's closed ends, with the
    // other coordinate where it is least; and S there with the other coordinate held at the estimate.
    std::printf("  the profile of S made here (the threshold %.6g):\n", Threshold(f.fit));
    const double coordinates[2] = {std::log(t.K), t.n};
    for (std::size_t j : {kN, kK}) {
      const fit::Interval& in = f.fit.estimates[j].profile;
      // The coordinate ProfileSum is free to move while j is held.
      const std::size_t other = j == kN ? kK : kN;
      const double estimate = f.fit.estimates[other].coordinate;
      const auto show = [&](const char* where, double x) {
        double at = NAN;
        const double S = validation::ProfileSum(t, FitsFree(row), j, x, &at);
        // SumAt takes ln K before n, so the held value changes place with j. This sum is at least
        // the profile's S, apart from the search's tolerance; a wide gap means that the two
        // coordinates trade off against each other.
        const double held = j == kN ? validation::SumAt(t, FitsFree(row), estimate, x) : validation::SumAt(t, FitsFree(row), x, estimate);
        std::printf("    %s %s %.6g: S %.6g at %s %.6g; at the estimate's %s %.6g\n", j == kN ? "n" : "ln K", where, x, S,
                    other == kN ? "n" : "ln K", at, other == kN ? "n" : "ln K", held);
      };
      show("at the truth", coordinates[j]);
      if (!in.low.open) show("at the low end", j == kK ? std::log(in.low.value) : in.low.value);
      if (!in.high.open) show("at the high end", j == kK ? std::log(in.high.value) : in.high.value);
    }
    // Made here whatever the sums are, whereas Analyse does so only when its fit ended above the
    // truth's sum.
    const fit::FitResult fromTruth = FitFromTruth(t, input);
    if (fromTruth.fitted)
      std::printf("  the engine from the truth: S %.6g, n %.6g, K %.6g, converged %d\n", fromTruth.sumOfSquares,
                  fromTruth.estimates[kN].value, fromTruth.estimates[kK].value, fromTruth.converged);
  }
  fit::TwoStep two;
  const fit::FitResult direct = TwoStepFit(t, input, two);
  std::printf("two steps: s_b %.6g (true %.6g), s_f %.6g, %zu of %zu pairs", two.boundSignal, t.boundSignal,
              two.freeSignal, two.pairs.nu.size(), t.signal.size());
  if (direct.fitted)
    std::printf("; n %.6g, K %.6g, converged %d\n", direct.estimates[kN].value, direct.estimates[kK].value,
                direct.converged);
  else
    std::printf("; not fitted\n");
  return 0;
}

// FitSignal of the speed row's titrations, one after another on this thread, s_f given and then fitted.
validation::SignalSpeed Speed(std::size_t fits, bool relative) {
  validation::SignalSpeed run;
  run.fits = fits;
  std::vector<double> given, free, bare;
  for (std::uint32_t i = 0; i < fits; ++i) {
    // Drawn outside the timed part, and once for all three kinds, so that their medians compare
    // the same titrations.
    SignalTitration t = validation::DrawSignalTitration(SignalRow::Speed, i, relative);
    const fit::SignalInput input = validation::InputOf(t);
    run.points = input.signal.size();
    // s_f given as the goal has it, then fitted, then given without the intervals.
    for (int kind = 0; kind < 3; ++kind) {
      fit::SignalOptions options = OptionsOf(t);
      if (kind == 1) options.freeSignal.reset();
      // Kind 2 differs from kind 0 in this alone, so the distance between their medians is roughly
      // the cost of the profile intervals.
      options.fit.profiles = kind != 2;
      const auto started = std::chrono::steady_clock::now();
      const fit::SignalFit f = fit::FitSignal(input, options);
      (kind == 0 ? given : kind == 1 ? free : bare)
          .push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      // The failures are counted for the first kind only; otherwise one titration could enter up
      // to three times.
      if (kind != 0) continue;
      run.notFitted += !f.fit.fitted;
      run.notConverged += f.fit.fitted && !f.fit.converged;
    }
  }
  // Sorts the caller's vector in place and needs at least one time in it, which main ensures by
  // refusing zero fits. For 100 times h = 50, and the result is the mean of v[49] and v[50]; for 3
  // it is v[1].
  const auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
  };
  run.median = median(given);
  // The fastest and the slowest are at the ends only because median has just sorted the vector.
  run.low = given.front();
  run.high = given.back();
  run.medianFree = median(free);
  run.medianBare = median(bare);
  return run;
}

int Usage(FILE* to) {
  std::fprintf(to,
               "usage: orvalen-validate-signal [--sets N] [--threads N] [--row R] [--fits N] [--relative]\n"
               "       orvalen-validate-signal --print I [--row R] [--relative]\n"
               "  Draws absorbance titrations of ligand added to DNA with fixed seeds, fits each as the program\n"
               "  does (the signal fit of the non-cooperative model) and prints the coverage of its intervals of\n"
               "  n and K, its errors beside the two steps' and the Cramér–Rao bound, and its time.\n"
               "  --sets N     titrations of each of rows 1–3 (default 3000)\n"
               "  --threads N  the titrations fitted at once (default: the hardware's threads)\n"
               "  --row R      one row only: 1 s_f given, 2 s_f fitted, 3 s_f given with a 1 %% error on the\n"
               "               total ligand, 4 the time of a fit of 30 points (one thread)\n"
               "  --fits N     the fits the time is the median of (default 100)\n"
               "  --relative   noise of 0.5 %% of each point's signal (default: 0.5 %% of the signal's range)\n"
               "  --print I    prints titration I of a row (default 1): its points, the program's mass\n"
               "               balance beside the generator's, the signal fit and the two steps\n");
  // Help that was asked for is a success; after a wrong argument the status is 2.
  return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t sets = 3000, fits = 100;
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of one.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  unsigned onlyRow = 0;
  long printIndex = -1;
  bool relative = false;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // An option that needs a value but stands last matches none of the branches below and ends
      // in the usage text.
      const bool hasValue = i + 1 < argc;
      if (arg == "--help" || arg == "-h") return Usage(stdout);
      if (arg == "--relative") {
        relative = true;
      } else if (arg == "--sets" && hasValue) {
        // stoul throws on text that is no number or is too large; the catch below turns that into
        // the usage text.
        sets = std::stoul(argv[++i]);
      } else if (arg == "--threads" && hasValue) {
        threads = static_cast<unsigned>(std::stoul(argv[++i]));
      } else if (arg == "--row" && hasValue) {
        onlyRow = static_cast<unsigned>(std::stoul(argv[++i]));
      } else if (arg == "--fits" && hasValue) {
        fits = std::stoul(argv[++i]);
      } else if (arg == "--print" && hasValue) {
        printIndex = std::stol(argv[++i]);
      } else {
        return Usage(stderr);
      }
    }
  } catch (const std::exception&) {
    return Usage(stderr);
  }
  // Row 0 stands for all rows. Zero fits would leave Speed without a median, and zero threads
  // would leave the jobs undone.
  if (sets == 0 || threads == 0 || fits == 0 || onlyRow > 4) return Usage(stderr);
  // The initial −1 means that no printing was asked for; without --row the titration comes from
  // row 1.
  if (printIndex >= 0)
    return PrintTitration(static_cast<SignalRow>(onlyRow == 0 ? 1 : onlyRow), static_cast<std::uint32_t>(printIndex),
                          relative);

  struct Job {
    SignalRow row;
    std::uint32_t index;
  };
  // The speed row is never among the jobs, so --row 4 leaves the list empty and the workers finish
  // at once.
  std::vector<Job> jobs;
  for (SignalRow row : {SignalRow::Calibrated, SignalRow::FreeFitted, SignalRow::LigandError})
    if (onlyRow == 0 || onlyRow == static_cast<unsigned>(row))
      for (std::uint32_t i = 0; i < sets; ++i) jobs.push_back({row, i});
  const auto started = std::chrono::steady_clock::now();
  // Given its full size before the threads start: each worker writes only to the slots of its own
  // jobs, so no lock is needed, and the order of the outcomes does not depend on which worker
  // finishes first.
  std::vector<SignalOutcome> outcomes(jobs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w)
    workers.emplace_back([&] {
      // The atomic increment hands out each index once, and a worker stops at the first index past
      // the end. Slow fits therefore do not hold up the other workers.
      for (std::size_t i; (i = next++) < jobs.size();) outcomes[i] = Analyse(jobs[i].row, jobs[i].index, relative);
    });
  // The outcomes may be read only after every worker has been joined.
  for (std::thread& w : workers) w.join();
  // Taken before the speed row, so the wall time covers the jobs alone.
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // The time on one thread, after the others have finished.
  validation::SignalSpeed speed;
  if (onlyRow == 0 || onlyRow == 4) speed = Speed(fits, relative);
  validation::PrintSignalTable(outcomes, speed, validation::SignalRun{sets, threads, wall, relative});
  return 0;
}
