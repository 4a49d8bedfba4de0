// The table of orvalen-validate-signal (validation/SignalRows.cpp): the summary with its goals, then the
// details the summary rests on.
#include "SignalTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "TitrationFile.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::validation {
namespace {

// Turns the outcomes of the simulated titrations into a Markdown report on standard output;
// nothing is fitted here, the outcomes are filtered, counted and summarised. PrintSignalTable
// drives it: RowOf selects one row's outcomes as pointers, Count and Values reduce them to counts
// and finite numbers, and the section printers write these as table lines. The summary's functions
// pass through Row, while the detail sections print tables of their own. Since everything goes
// straight to the output, the order of the calls is the order of the report, and a table's header
// has to be printed before its lines.
constexpr std::size_t kK = models::McGheeVonHippel::kK, kN = models::McGheeVonHippel::kN;
using Outcomes = std::vector<const SignalOutcome*>;
using Pick = std::function<bool(const SignalOutcome&)>;

const char* RowName(SignalRow row) {
  switch (row) {
    case SignalRow::Calibrated: return "1 s_f given";
    case SignalRow::FreeFitted: return "2 s_f fitted";
    case SignalRow::LigandError: return "3 s_f given, 1 % error on the total ligand";
    default: return "4 speed";
  }
}

// Two populations come out of this. With the default, coverage and errors are taken over fitted
// titrations, including those that did not converge, since only the fitted flag is tested. With
// fittedOnly false every titration of the row is returned, which the failure counts need as their
// denominator.
Outcomes RowOf(const std::vector<SignalOutcome>& all, SignalRow row, bool fittedOnly = true) {
  Outcomes out;
  for (const SignalOutcome& o : all)
    if (o.row == row && (o.fitted || !fittedOnly)) out.push_back(&o);
  return out;
}

std::size_t Count(const Outcomes& of, const Pick& pick) {
  return static_cast<std::size_t>(std::count_if(of.begin(), of.end(), [&](const SignalOutcome* o) { return pick(*o); }));
}

// Non-finite values are dropped, so the result can be shorter than the selection and its positions
// need not match those of another call. Compare two quantities of one titration on the outcome
// itself, not by index in two of these vectors.
std::vector<double> Values(const Outcomes& of, const std::function<double(const SignalOutcome&)>& value) {
  std::vector<double> v;
  for (const SignalOutcome* o : of)
    if (const double x = value(*o); std::isfinite(x)) v.push_back(x);
  return v;
}

// An empty input gives NaN, which prints as such in the table instead of posing as a mean of zero.
double Mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return v.empty() ? NAN : s / static_cast<double>(v.size());
}

// The median of abs(Z·sd) over Z standard normal and sd drawn from `sds` alike: what the median abs(error)
// would be were every fit's error normal with its Cramér–Rao sd. x with mean(erf(x / (sd √2))) = 1/2.
double MedianAtBounds(const std::vector<double>& sds) {
  if (sds.empty()) return NAN;
  // At x = 10 times the largest sd each erf is at least erf(10/√2), practically 1, so the mean is
  // above 1/2 and the root is bracketed from the start. For a single sd of 0.2 the bracket is 0 to
  // 2 and the answer about 0.135, that is 0.674 · 0.2.
  double low = 0.0, high = 10.0 * *std::max_element(sds.begin(), sds.end());
  // Bisection works because the mass grows with x: a sum below half the number of sds means the
  // median lies higher, so the low end moves up, otherwise the high end moves down. 200 halvings
  // are far more than a double can resolve, so no test of convergence is needed.
  for (int k = 0; k < 200; ++k) {
    const double x = 0.5 * (low + high);
    double mass = 0.0;
    for (double sd : sds) mass += std::erf(x / (sd * std::sqrt(2.0)));
    (mass < 0.5 * static_cast<double>(sds.size()) ? low : high) = x;
  }
  return 0.5 * (low + high);
}

// The arguments are all doubles, so a format may hold only floating-point conversions, at most
// four of them; counts are cast and printed with %.0f. Unused arguments stay NaN and are ignored
// by snprintf. Text beyond 199 bytes is cut off, and the non-ASCII signs in the formats take more
// than one byte each.
std::string Format(const char* format, double a = NAN, double b = NAN, double c = NAN, double d = NAN) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// "yes" when the share lies within [low, high], with a note when its Wilson interval reaches past an end.
std::string Met(std::size_t part, std::size_t whole, double low, double high) {
  if (whole == 0) return "–";
  const Share s = WilsonShare(part, whole);
  const bool within = s.share >= low && s.share <= high;
  // The verdict itself rests on the share alone; the interval only adds the note. With the goal
  // 0.94–0.96, 950 of 1000 has a 95 % Wilson interval of about 0.935–0.962 and gets the note,
  // while 9500 of 10000 has about 0.946–0.954 and gets a plain yes.
  const bool straddles = (s.low < low && s.high > low) || (s.high > high && s.low < high);
  if (within) return straddles ? "yes (its interval reaches past the goal)" : "yes";
  return straddles ? "no (its interval reaches into the goal)" : "no";
}

void Row(const std::string& what, const std::string& goal, const std::string& measured, const std::string& limit,
         const std::string& met) {
  // The texts go in as %s arguments and never as the format, so the bare percent signs in labels
  // and goals, such as "94–96 %", print as they stand.
  std::printf("| %s | %s | %s | %s | %s |\n", what.c_str(), goal.c_str(), measured.c_str(), limit.c_str(), met.c_str());
}

const char* Name(std::size_t j) { return j == kN ? "n" : "K"; }
// Errors are labelled on the scale of ln K but coverage on that of K. Coverage is the same on
// both, as the logarithm keeps order, whereas an error is not: 0.1 in ln K is a factor of about
// 1.105 in K.
const char* CoordinateName(std::size_t j) { return j == kN ? "n" : "ln K"; }

// All three shares have the same denominator, the fits passed in, so they can be compared
// directly. Only the program's profile interval is judged against the goal; the profile made here
// and the asymptotic interval stand beside it to show whether a shortfall belongs to the method or
// to the program's search for the ends.
void CoverageRows(const Outcomes& fits, const std::string& label, bool goal) {
  for (std::size_t j : {kN, kK}) {
    const std::size_t profile = Count(fits, [j](const SignalOutcome& o) { return o.profileCovers[j]; });
    const std::size_t asymptotic = Count(fits, [j](const SignalOutcome& o) { return o.asymptoticCovers[j]; });
    const std::size_t exact = Count(fits, [j](const SignalOutcome& o) { return o.exactCovers[j]; });
    Row(label + "the 95 % profile interval of " + Name(j) + " holds the truth", goal ? "94–96 %" : "– (report)",
        ShareWithInterval(profile, fits.size()),
        "95 %; the profile's own interval made here: " + ShareWithInterval(exact, fits.size()) +
            "; the asymptotic interval: " + ShareWithInterval(asymptotic, fits.size()),
        goal ? Met(profile, fits.size(), 0.94, 0.96) : "–");
  }
}

// The signal fit's median abs(error) beside the two steps', over the titrations both fitted, and the
// share of them where the signal fit is the closer; beside the median the Cramér–Rao bounds predict.
void ErrorRows(const Outcomes& fits, const std::string& label, const char* twoSteps, bool goal) {
  for (std::size_t j : {kN, kK}) {
    // The pairs are chosen anew for each coordinate, since the two steps may give a finite error
    // in one and not in the other; the number of titrations in the n line and the ln K line can
    // therefore differ.
    Outcomes both;
    for (const SignalOutcome* o : fits)
      if (o->twoFitted && std::isfinite(o->twoError[j])) both.push_back(o);
    std::vector<double> signal = Values(both, [j](const SignalOutcome& o) { return std::abs(o.error[j]); });
    std::vector<double> two = Values(both, [j](const SignalOutcome& o) { return std::abs(o.twoError[j]); });
    const double ms = Median(signal), mt = Median(two);
    // Counted on the outcomes, which keeps the two errors of one titration together. The
    // comparison is strict, so a tie counts against the signal fit, and so does an error that is
    // NaN.
    const std::size_t closer =
        Count(both, [j](const SignalOutcome& o) { return std::abs(o.error[j]) < std::abs(o.twoError[j]); });
    // These two run over all the fits passed in, not only those the two steps also managed, so
    // this median can differ from the one in the measured column.
    const std::vector<double> all = Values(fits, [j](const SignalOutcome& o) { return std::abs(o.error[j]); });
    const std::vector<double> bounds = Values(fits, [j](const SignalOutcome& o) { return o.bound[j]; });
    // A yes needs both the larger median for the two steps and a Wilson lower end above one half,
    // so a lead that chance could explain does not pass. Of 100 pairs, 60 closer gives a lower end
    // of about 0.502 and can pass; 59 gives about 0.492 and cannot.
    const Share share = WilsonShare(closer, both.size());
    Row(label + "median abs(" + CoordinateName(j) + " error): the signal fit | " + twoSteps,
        goal ? "the two steps lose clearly" : "– (report)",
        Format("%.4g | %.4g: the two steps' %.3g× the signal fit's; ", ms, mt, mt / ms) + "the signal fit the closer in " +
            ShareWithInterval(closer, both.size()) + Format(" of %.0f titrations both fitted", static_cast<double>(both.size())),
        Format("the Cramér–Rao bound (σ known) predicts %.4g; the signal fit's over all its fits %.4g", MedianAtBounds(bounds),
               Median(all)),
        !goal ? "–" : share.low > 0.5 && mt > ms ? "yes" : "no");
  }
}

void FailureRow(const std::vector<SignalOutcome>& all, SignalRow row, const std::string& label) {
  // Every titration of the row is the denominator here, also for the share not converged. That
  // count requires a fit, so the two failures of one method are disjoint and their shares can be
  // added.
  const Outcomes every = RowOf(all, row, false);
  const std::size_t notFitted = Count(every, [](const SignalOutcome& o) { return !o.fitted; });
  const std::size_t notConverged = Count(every, [](const SignalOutcome& o) { return o.fitted && !o.converged; });
  const std::size_t twoNot = Count(every, [](const SignalOutcome& o) { return !o.twoFitted; });
  const std::size_t twoNotConverged = Count(every, [](const SignalOutcome& o) { return o.twoFitted && !o.twoConverged; });
  Row(label + "fits not fitted | not converged", "– (report)",
      "the signal fit " + ShareWithInterval(notFitted, every.size()) + " | " + ShareWithInterval(notConverged, every.size()),
      "the two steps " + ShareWithInterval(twoNot, every.size()) + " | " + ShareWithInterval(twoNotConverged, every.size()),
      "–");
}

void SpeedRow(const SignalSpeed& speed) {
  // No timed fits means that the speed row was not run, and the line is left out rather than
  // printed with empty medians.
  if (speed.fits == 0) return;
  // Times are held in seconds and multiplied by 1e3 for display, so the limit of 0.005 in the
  // verdict is the 5 ms of the goal. Only the median with s_f given and with intervals is judged;
  // the other two are for comparison.
  Row(Format("%.0f points, s_f given: median time of FitSignal with its intervals, one thread", static_cast<double>(speed.points)),
      "≤ 5 ms",
      Format("%.2f ms, the median of %.0f fits (%.2f–%.2f ms from the fastest to the slowest)", 1e3 * speed.median,
             static_cast<double>(speed.fits), 1e3 * speed.low, 1e3 * speed.high),
      Format("s_f fitted: %.2f ms; s_f given without the intervals: %.2f ms", 1e3 * speed.medianFree, 1e3 * speed.medianBare), speed.median <= 0.005 ? "yes" : "no");
}

void Failures(const std::vector<SignalOutcome>& all, const SignalSpeed& speed) {
  std::printf("\nFailures and time (FitSignal's, on a machine shared by the threads):\n\n| row | titrations | threw | "
              "not fitted | not converged | not identifiable (every interval open) | s_b alike s_f | profile of n open | of "
              "K | two steps not fitted | not converged | mean time |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  // Groups the titrations by the text of their failure, so that each distinct message is printed
  // once with its count, after the table and in the order of the texts. The counts run across all
  // three rows.
  std::map<std::string, std::size_t> why;
  for (SignalRow row : {SignalRow::Calibrated, SignalRow::FreeFitted, SignalRow::LigandError}) {
    const Outcomes every = RowOf(all, row, false);
    if (every.empty()) continue;
    for (const SignalOutcome* o : every)
      if (!o->failure.empty()) ++why[o->failure];
    const std::vector<double> seconds = Values(every, [](const SignalOutcome& o) { return o.seconds; });
    // Arguments and header columns correspond by position alone, so a new column has to be added
    // to the header, the separator, this format and the speed line below together. Properties of a
    // fit are counted only where there is one, because an unfitted outcome would otherwise add to
    // columns that say nothing about it.
    std::printf("| %s | %zu | %zu | %zu | %zu | %zu | %zu | %zu | %zu | %zu | %zu | %.2f ms |\n", RowName(row), every.size(),
                Count(every, [](const SignalOutcome& o) { return !o.failure.empty(); }),
                Count(every, [](const SignalOutcome& o) { return !o.fitted; }),
                Count(every, [](const SignalOutcome& o) { return o.fitted && !o.converged; }),
                Count(every, [](const SignalOutcome& o) { return o.fitted && !o.identifiable; }),
                Count(every, [](const SignalOutcome& o) { return o.fitted && o.signalsAlike; }),
                Count(every, [](const SignalOutcome& o) { return o.fitted && o.profileOpen[kN]; }),
                Count(every, [](const SignalOutcome& o) { return o.fitted && o.profileOpen[kK]; }),
                Count(every, [](const SignalOutcome& o) { return !o.twoFitted; }),
                Count(every, [](const SignalOutcome& o) { return o.twoFitted && !o.twoConverged; }), 1e3 * Mean(seconds));
  }
  // The speed run keeps totals instead of outcomes, hence the dashes for what it does not record.
  // Its last cell is a median, marked as such because the rows above give a mean.
  if (speed.fits)
    std::printf("| 4 speed | %zu | – | %zu | %zu | – | – | – | – | – | – | %.2f ms (median) |\n", speed.fits, speed.notFitted,
                speed.notConverged, 1e3 * speed.median);
  for (const auto& [failure, count] : why) std::printf("\nFitSignal threw on %zu titrations: %s\n", count, failure.c_str());
}

// The errors' bias and spread against their se and their bound.
void ErrorDetail(const std::vector<SignalOutcome>& all) {
  std::printf("\nThe signal fit's errors: the median error (a bias shows here), the mean and mean square of error/se "
              "(0 and about 1 for an se that is right), and the median of abs(error)/the Cramér–Rao sd (0.674 for an "
              "efficient fit with normal errors):\n\n| row | coordinate | median error | mean error/se | mean square | "
              "median abs(error)/bound | the two steps' median error |\n|---|---|---|---|---|---|---|\n");
  for (SignalRow row : {SignalRow::Calibrated, SignalRow::FreeFitted, SignalRow::LigandError}) {
    const Outcomes fits = RowOf(all, row);
    if (fits.empty()) continue;
    for (std::size_t j : {kN, kK}) {
      // The mean and the mean square of these ratios tell two faults apart: a mean away from 0 is
      // a bias, a mean square away from 1 a wrong se. An se half as large as the true spread,
      // without bias, would give a mean square of about 4.
      const std::vector<double> z = Values(fits, [j](const SignalOutcome& o) { return o.z[j]; });
      std::vector<double> z2;
      for (double x : z) z2.push_back(x * x);
      std::printf("| %s | %s | %+.4g | %+.3f | %.3f | %.3f | %+.4g |\n", RowName(row), CoordinateName(j),
                  Median(Values(fits, [j](const SignalOutcome& o) { return o.error[j]; })), Mean(z), Mean(z2),
                  Median(Values(fits, [j](const SignalOutcome& o) { return std::abs(o.error[j]) / o.bound[j]; })),
                  Median(Values(fits, [j](const SignalOutcome& o) { return o.twoError[j]; })));
    }
  }
}

// Coverage and errors by a feature of the design, in bands.
void ByFeature(const Outcomes& fits, const char* label, const char* feature,
               const std::function<double(const SignalOutcome&)>& value, const std::vector<double>& edges) {
  std::printf("\n%s by %s:\n\n| %s | titrations | n covered | K covered | median abs(n error) | its bound predicts | "
              "median abs(ln K error) | its bound predicts | the two steps' median abs(n error) | S above the truth's |\n"
              "|---|---|---|---|---|---|---|---|---|---|\n", label, feature, feature);
  // Neighbouring edges make half-open bands, so n edges give n − 1 lines and a value on an inner
  // edge is counted once, in the upper band: K·[DNA] = 10 goes to 10–100. A value equal to the
  // last edge, outside the edges or NaN is in no band. Empty bands still get their line.
  for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
    Outcomes band;
    for (const SignalOutcome* o : fits)
      if (value(*o) >= edges[b] && value(*o) < edges[b + 1]) band.push_back(o);
    // Each median stands beside the one that the bounds of the same band predict, because a large
    // error may only reflect a design that holds little information. The two exceed one another
    // freely by chance when the band is small, so read them with the count of titrations.
    std::printf("| %.3g–%.3g | %zu | %s | %s | %.4g | %.4g | %.4g | %.4g | %.4g | %s |\n", edges[b], edges[b + 1], band.size(),
                ShareWithInterval(Count(band, [](const SignalOutcome& o) { return o.profileCovers[kN]; }), band.size()).c_str(),
                ShareWithInterval(Count(band, [](const SignalOutcome& o) { return o.profileCovers[kK]; }), band.size()).c_str(),
                Median(Values(band, [](const SignalOutcome& o) { return std::abs(o.error[kN]); })),
                MedianAtBounds(Values(band, [](const SignalOutcome& o) { return o.bound[kN]; })),
                Median(Values(band, [](const SignalOutcome& o) { return std::abs(o.error[kK]); })),
                MedianAtBounds(Values(band, [](const SignalOutcome& o) { return o.bound[kK]; })),
                Median(Values(band, [](const SignalOutcome& o) { return std::abs(o.twoError[kN]); })),
                ShareWithInterval(Count(band, [](const SignalOutcome& o) { return o.sumAtEstimate > o.sumAtTruth * (1.0 + 1e-9); }),
                                  band.size()).c_str());
  }
}

// Fits that end above the truth's S, which the least S cannot: where the engine from the truth goes lower.
void Minima(const std::vector<SignalOutcome>& all) {
  std::printf("\nThe least S against S at the truth (the true n, K, s_b and s_f on the measured signal): a fit whose S "
              "lies above the truth's by more than 1E-9 of it has not found the least S; the program's engine then "
              "refitted from the truth, without intervals:\n\n| row | S above the truth's | of them, the fit from the "
              "truth lower by more than 1E-9 | median abs(n error) there: the program | from the truth | coverage of n "
              "at S ≤ the truth's | above it | the profile made here (at the truth and the intervals' ends) below "
              "S_min by more than 1E-9 |\n|---|---|---|---|---|---|---|---|\n");
  for (SignalRow row : {SignalRow::Calibrated, SignalRow::FreeFitted, SignalRow::LigandError}) {
    const Outcomes fits = RowOf(all, row);
    if (fits.empty()) continue;
    Outcomes above, below;
    // Splits the fits in two without overlap, so the two coverages further on have these groups as
    // denominators. The relative margin keeps rounding from counting as a failed search: with S =
    // 2 at the truth, the estimate must exceed 2.000000002 to be put in the upper group.
    for (const SignalOutcome* o : fits) (o->sumAtEstimate > o->sumAtTruth * (1.0 + 1e-9) ? above : below).push_back(o);
    // Among the fits above the truth's S, this counts those where a start at the truth ended
    // lower, which shows that a better minimum was within the engine's reach and the starting
    // point decided. A NaN for that refit compares false and is not counted.
    const std::size_t lower = Count(above, [](const SignalOutcome& o) { return o.sumFromTruth < o.sumAtEstimate * (1.0 - 1e-9); });
    std::printf("| %s | %s | %zu | %.4g | %.4g | %s | %s | %s |\n", RowName(row), ShareWithInterval(above.size(), fits.size()).c_str(),
                lower, Median(Values(above, [](const SignalOutcome& o) { return std::abs(o.error[kN]); })),
                Median(Values(above, [](const SignalOutcome& o) { return std::abs(o.fromTruthError[kN]); })),
                ShareWithInterval(Count(below, [](const SignalOutcome& o) { return o.profileCovers[kN]; }), below.size()).c_str(),
                ShareWithInterval(Count(above, [](const SignalOutcome& o) { return o.profileCovers[kN]; }), above.size()).c_str(),
                ShareWithInterval(Count(fits, [](const SignalOutcome& o) { return o.profileBelow; }), fits.size()).c_str());
  }
}

// The program's intervals against the profile made here: ends short of the threshold, and the misses, on
// which side, with the estimate at a bound or in the limit of tight binding, and whether the profile here
// puts the truth within the threshold (the program's interval too short there) or beyond it (a miss of
// the profile interval itself).
void Misses(const std::vector<SignalOutcome>& all) {
  std::printf("\nThe program's profile intervals against the profile of S made here (scan and golden section over "
              "the other coordinate of n and ln K, the coefficients by least squares, the generator's mass "
              "balance), beside the threshold S_min (1 + t²/(m − p)): an end is short where the profile here lies "
              "below the threshold by more than 1 %% of the rise to it.\n\n| row | parameter | intervals with a "
              "short end | of them K̂·[DNA] > 1E6 | misses | truth below | above | n at a bound | the truth within the "
              "threshold here (the interval too short) | beyond it | the profile's own interval made here holds the "
              "truth |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (SignalRow row : {SignalRow::Calibrated, SignalRow::FreeFitted, SignalRow::LigandError}) {
    const Outcomes fits = RowOf(all, row);
    if (fits.empty()) continue;
    for (std::size_t j : {kN, kK}) {
      // The groups are independent: an interval with a short end may still hold the truth, and a
      // miss need not have a short end. An interval short at both ends enters its group once. The
      // trailing underscore is there because short is a keyword.
      Outcomes misses, short_;
      for (const SignalOutcome* o : fits) {
        if (o->missSide[j] != 0) misses.push_back(o);
        if (o->shortEnds[j] > 0) short_.push_back(o);
      }
      // The misses are split twice, by side through the sign of missSide and by whether the
      // profile made here covers the truth, and each pair of counts adds up to the number of
      // misses. The bound is that of n in the K line too. The last column is taken over all fits,
      // not over the misses.
      std::printf("| %s | %s | %s | %zu | %zu | %zu | %zu | %zu | %zu | %zu | %s |\n", RowName(row), Name(j),
                  ShareWithInterval(short_.size(), fits.size()).c_str(),
                  Count(short_, [](const SignalOutcome& o) { return o.estimateStrength > 1e6; }), misses.size(),
                  Count(misses, [j](const SignalOutcome& o) { return o.missSide[j] < 0; }),
                  Count(misses, [j](const SignalOutcome& o) { return o.missSide[j] > 0; }),
                  Count(misses, [](const SignalOutcome& o) { return o.atBound[kN]; }),
                  Count(misses, [j](const SignalOutcome& o) { return o.exactCovers[j]; }),
                  Count(misses, [j](const SignalOutcome& o) { return !o.exactCovers[j]; }),
                  ShareWithInterval(Count(fits, [j](const SignalOutcome& o) { return o.exactCovers[j]; }), fits.size()).c_str());
    }
  }
}

}  // namespace

void PrintSignalTable(const std::vector<SignalOutcome>& outcomes, const SignalSpeed& speed, const SignalRun& run) {
  // The ranges, the level and the seeding scheme are typed into this text, while s_f, the kind of
  // noise, the ligand error, the number of titrations, the seed and the threads come from values.
  // Changing how titrations are drawn therefore means changing the words here as well. The text
  // ends with the header of the summary, which the Row calls below fill.
  std::printf(
      "The signal fit (fit::FitSignal) of the non-cooperative model as the program runs it: level 0.95, the signal "
      "unweighted, s_0 = 0 not fitted.\n"
      "Titrations of ligand added to DNA at a fixed [DNA]: n uniform 1.5–10, K log-uniform 1E4–1E7, [DNA] log-uniform "
      "1E-5–1E-4, s_f = %.0f per M, s_b/s_f uniform 0.3–0.7, 15–30 points (uniform) whose total ligand rises in even "
      "steps to the last point's, where nν is uniform in 0.6–0.9 (ν from the mass balance on "
      "tests/support/Titrations.h's isotherm, solved in extended precision); the signal s_f·L + s_b·B with Gaussian noise of sd %s. Row 3: the "
      "total ligand recorded with an independent Gaussian relative error of sd %.0f %% at each point. The two steps: "
      "TwoStepPairs (s_f true; row 2 the program's guess of it) and FitIsotherm under errors on both concentrations "
      "of ratio 1, without intervals.\n"
      "%zu titrations a row, the same in rows 1–3 (row 3 adding the ligand's errors); seed %u: titration i from "
      "std::mt19937 seeded with (seed, 1, i), row 3's ligand errors with (seed, 3, i), the speed row's with (seed, 4, i). "
      "%u threads.\n\n| row | goal | measured (Wilson 95 %%) | limit the data allow | met? |\n|---|---|---|---|---|\n",
      kFreeSignal, run.relative ? "0.5 % of each point's true signal" : "0.5 % of the true signal's range (absolute)",
      100.0 * kLigandError, run.titrations, kSignalSeed, run.threads);
  const Outcomes calibrated = RowOf(outcomes, SignalRow::Calibrated), free = RowOf(outcomes, SignalRow::FreeFitted),
                 ligand = RowOf(outcomes, SignalRow::LigandError);
  // A row without fitted outcomes is left out of the summary entirely, its failure line included,
  // so a run may cover only some of the rows. The last argument chooses between a verdict and a
  // mere report: row 1 is judged on coverage and errors, row 2 on coverage alone, row 3 on
  // neither.
  if (!calibrated.empty()) {
    CoverageRows(calibrated, "1 s_f given: ", true);
    ErrorRows(calibrated, "1 s_f given: ", "the two steps", true);
    FailureRow(outcomes, SignalRow::Calibrated, "1 s_f given: ");
  }
  if (!free.empty()) {
    CoverageRows(free, "2 s_f fitted: ", true);
    ErrorRows(free, "2 s_f fitted: ", "the two steps with s_f guessed", false);
    FailureRow(outcomes, SignalRow::FreeFitted, "2 s_f fitted: ");
  }
  if (!ligand.empty()) {
    CoverageRows(ligand, "3 1 % error on the total ligand: ", false);
    ErrorRows(ligand, "3 1 % error on the total ligand: ", "the two steps", false);
    FailureRow(outcomes, SignalRow::LigandError, "3 1 % error on the total ligand: ");
  }
  // Has to come before the paragraph that follows, which ends the summary table; a line printed
  // later would fall outside it.
  SpeedRow(speed);
  std::printf("\nCoverage among the titrations fitted; an open end of an interval holds the truth on its side. The "
              "Cramér–Rao bound at the truth with σ known (the fitted coefficients taken as unknowns; row 3's without the "
              "ligand's errors).\n");
  Failures(outcomes, speed);
  ErrorDetail(outcomes);
  // The last edge of 1e30 stands for no upper limit. With the ranges stated in the report, K·[DNA]
  // runs from 1E4 · 1E-5 = 0.1 to 1E7 · 1E-4 = 1000, so each of the four bands can be reached.
  const std::vector<double> strength = {0.0, 1.0, 10.0, 100.0, 1e30}, precision = {0.0, 0.01, 0.03, 0.1, 0.3, 1e30};
  // Dividing by the true n makes designs of different n comparable: a bound of 0.2 at n = 4 is
  // 0.05 and falls in the band 0.03–0.1.
  const auto relativeBound = [](const SignalOutcome& o) { return o.bound[kN] / o.n; };
  const auto kd = [](const SignalOutcome& o) { return o.strength; };
  const auto top = [](const SignalOutcome& o) { return o.top; };
  const auto n = [](const SignalOutcome& o) { return o.n; };
  for (SignalRow row : {SignalRow::Calibrated, SignalRow::FreeFitted, SignalRow::LigandError}) {
    const Outcomes fits = RowOf(outcomes, row);
    if (fits.empty()) continue;
    const std::string label = std::string("Row ") + RowName(row);
    ByFeature(fits, label.c_str(), "K·[DNA]", kd, strength);
    ByFeature(fits, label.c_str(), "the Cramér–Rao sd of n over n", relativeBound, precision);
    // The two breakdowns below are made for row 1 only; anything added after this line is skipped
    // for the other rows.
    if (row != SignalRow::Calibrated) continue;
    ByFeature(fits, label.c_str(), "nν at the last point", top, {0.6, 0.7, 0.8, 0.9});
    ByFeature(fits, label.c_str(), "n", n, {1.5, 3.0, 5.0, 7.5, 10.0});
  }
  Minima(outcomes);
  Misses(outcomes);
  // This counts outcomes over all rows, unlike the number per row given at the top: three rows of
  // 1000 titrations make 3000 here. The speed row's fits are not included.
  std::printf("\n%zu titrations in %.1f s of wall time on %u threads.\n", outcomes.size(), run.wall, run.threads);
}

}  // namespace orvalen::validation
