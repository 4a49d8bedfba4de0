// The table of orvalen-validate-global (validation/GlobalRows.cpp): the summary with its goals, then the
// details the summary rests on.
#include "GlobalTable.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Draws.h"
#include "TitrationFile.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::validation {
namespace {

// Turns the outcomes of the simulated sets into Markdown on standard output. PrintGlobalTable, at
// the end, drives it: RowOf splits the outcomes by row and drops the unfitted sets, and the
// helpers count or take medians over the pointers it returns. The helpers print at once and keep
// nothing between calls, so the order of the calls is the order of the text. Failures alone gets
// the whole vector, since it reports the unfitted sets too. Arrays over the two coordinates are
// indexed by kK and kN in the model's order, while the loops run over {kN, kK} so that n is
// printed first.
constexpr std::size_t kK = models::McGheeVonHippel::kK, kN = models::McGheeVonHippel::kN;
// PrecisionRatio takes its percentiles at fixed positions of the sorted resamples, so this number
// must stay large enough for the 2.5 % tails to hold several values; with 1000 each tail holds 25.
constexpr int kResamples = 1000;  // of the sets, for the interval of a ratio of medians

// The pointers lead into `all`, which must outlive the result and not be resized meanwhile.
// Unfitted sets are left out by default because their errors and intervals would enter the medians
// and shares; only Failures asks for them.
std::vector<const SetOutcome*> RowOf(const std::vector<SetOutcome>& all, SetRow row, bool fittedOnly = true) {
  std::vector<const SetOutcome*> out;
  for (const SetOutcome& o : all)
    if (o.row == row && (o.fitted || !fittedOnly)) out.push_back(&o);
  return out;
}

// The median of v, which it reorders.
double MedianOf(std::vector<double>& v) {
  // NaN rather than a read past the end; it carries through the ratios and is printed as such, or
  // as "–" where the caller tests for it.
  if (v.empty()) return NAN;
  const std::size_t h = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + h, v.end());
  if (v.size() % 2) return v[h];
  // After nth_element everything before position h is no larger than v[h], so the lower middle
  // value is the largest of that part. For {4, 1, 3, 2}, h is 2, v[2] becomes 3, the largest
  // before it is 2, and the median is 2.5.
  return 0.5 * (v[h] + *std::max_element(v.begin(), v.begin() + h));
}

// The median abs(error) of coordinate j of the shared fits over that of the same titrations' fits alone,
// of the sets `pick` names.
double RatioOfMedians(const std::vector<const SetOutcome*>& sets, const std::vector<std::size_t>& pick, std::size_t j) {
  // The shared fit gives one error a set and the fits alone one a titration, so `alone` is the
  // longer list. An index that `pick` names twice brings in its set twice, with its titrations
  // kept together, as resampling whole sets requires.
  std::vector<double> shared, alone;
  for (std::size_t i : pick) {
    shared.push_back(std::abs(sets[i]->sharedError[j]));
    for (const auto& e : sets[i]->aloneError) alone.push_back(std::abs(e[j]));
  }
  return MedianOf(shared) / MedianOf(alone);
}

struct Ratio {
  double value = NAN, low = NAN, high = NAN;
};

// The ratio over every set, with the 2.5 and 97.5 percentiles of its resamples over the sets.
Ratio PrecisionRatio(const std::vector<const SetOutcome*>& sets, std::size_t j, std::uint32_t row) {
  Ratio r;
  if (sets.empty()) return r;
  // The first pass names each set once and gives the ratio itself; the resampling then overwrites
  // the same vector, so the value has to be taken before the loop.
  std::vector<std::size_t> pick(sets.size());
  for (std::size_t i = 0; i < pick.size(); ++i) pick[i] = i;
  r.value = RatioOfMedians(sets, pick, j);
  // The offset of 200 keeps this stream apart from those of the sets, which DrawSet seeds with the
  // row numbers 1 to 4. With the coordinate as third seed, the interval comes out the same on each
  // run over the same outcomes in the same order.
  Draws draw(kGlobalSeed, 200 + row, static_cast<std::uint32_t>(j));
  std::vector<double> ratios;
  for (int b = 0; b < kResamples; ++b) {
    // Draws as many sets as there are, with replacement. The min keeps the index within the vector
    // should the product reach sets.size().
    for (std::size_t& i : pick) i = std::min(sets.size() - 1, static_cast<std::size_t>(draw.Unit() * sets.size()));
    ratios.push_back(RatioOfMedians(sets, pick, j));
  }
  std::sort(ratios.begin(), ratios.end());
  // With 1000 sorted ratios these are positions 25 and 974, which leave 25 values below the
  // interval and 25 above it.
  r.low = ratios[static_cast<std::size_t>(0.025 * kResamples)];
  r.high = ratios[static_cast<std::size_t>(0.975 * kResamples) - 1];
  return r;
}

// The median of abs(Z sd), sd drawn from `sds` alike and Z standard normal: x with mean(2Φ(x/sd) − 1) =
// 1/2, by bisection.
double MixtureMedian(const std::vector<double>& sds) {
  if (sds.empty()) return NAN;
  // The root is bracketed from the start: at 0 the mass is 0, and at ten times the largest sd each
  // term is practically 1, so the mean passes 1/2 in between. The mean grows with x, which makes
  // the bisection sound.
  double low = 0.0, high = 10.0 * *std::max_element(sds.begin(), sds.end());
  // 200 halvings go well past the precision of a double, so no test of convergence is needed. A
  // single sd of 1 gives the median of abs(Z), about 0.674.
  for (int k = 0; k < 200; ++k) {
    const double x = 0.5 * (low + high);
    double mass = 0.0;
    for (double sd : sds) mass += 2.0 * gsl_cdf_ugaussian_P(x / sd) - 1.0;
    (mass / static_cast<double>(sds.size()) < 0.5 ? low : high) = x;
  }
  return 0.5 * (low + high);
}

// The ratio of the medians of abs(error) the Cramér–Rao bounds predict, were each error normal with its
// bound for sd.
double BoundRatio(const std::vector<const SetOutcome*>& sets, std::size_t j) {
  std::vector<double> shared, alone;
  for (const SetOutcome* o : sets) {
    // A set without a finite shared bound is left out whole, its titrations' bounds as well, so
    // that both medians rest on the same sets. If no set is left, both lists are empty and the
    // ratio is NaN.
    if (!std::isfinite(o->sharedBound[j])) continue;
    shared.push_back(o->sharedBound[j]);
    for (const auto& b : o->aloneBound)
      if (std::isfinite(b[j])) alone.push_back(b[j]);
  }
  return MixtureMedian(shared) / MixtureMedian(alone);
}

// "yes" when the measured share lies within the goal [low, high], "no" when not, each with a note when
// its Wilson interval reaches the other side of an end of the goal.
std::string Met(std::size_t part, std::size_t whole, double low, double high) {
  // With no set to count there is no share to judge, hence a dash instead of a verdict.
  if (whole == 0) return "–";
  const Share s = WilsonShare(part, whole);
  // Wilson's upper end for a share of 1 is 1 itself, and rounding may put it a hair above. Without
  // this margin, a goal that ends at 1.0, as the power's does, could seem overrun.
  constexpr double kRounding = 1e-12;
  const bool within = s.share >= low && s.share <= high;
  // True when the interval has an end of the goal inside it. For a goal of 4–6 %, a share of 5 %
  // with the interval 3.8–6.4 % is met with a note, while a share of 6.5 % with 5.2–8.1 % is
  // missed with one.
  const bool straddles = (s.low < low - kRounding && s.high > low) || (s.high > high + kRounding && s.low < high);
  if (within) return straddles ? "yes (its interval reaches past the goal)" : "yes";
  return straddles ? "no (its interval reaches into the goal)" : "no";
}

// The cells go in as they are, so none may hold a "|", which would start a new column, and a
// percent sign is written once here, unlike in the formats given to Format.
void Row(const std::string& what, const std::string& goal, const std::string& measured, const std::string& limit,
         const std::string& met) {
  std::printf("| %s | %s | %s | %s | %s |\n", what.c_str(), goal.c_str(), measured.c_str(), limit.c_str(), met.c_str());
}

// Takes doubles only, so counts are cast and printed with %.0f. A format that uses fewer than
// three numbers ignores the rest, and text beyond 159 bytes is cut off, where a sign such as "×"
// or "é" takes more than one byte.
std::string Format(const char* format, double a, double b = NAN, double c = NAN) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// `withK` is false for the row where each titration keeps its own K: there is then no shared ln K
// to compare.
void PrecisionRows(const std::vector<const SetOutcome*>& sets, const char* label, SetRow row, bool withK) {
  for (std::size_t j : {kN, kK}) {
    if (j == kK && !withK) continue;
    const Ratio r = PrecisionRatio(sets, j, static_cast<std::uint32_t>(row));
    const std::string what = std::string(label) + "median abs(" + (j == kN ? "n" : "ln K") +
                             " error), shared fit / each titration alone";
    // The limit 0.58 is 1/√3: three equally informative titrations pooled carry three times the
    // information of one. The goal has only an upper end, so a ratio of 0.60 with an interval up
    // to 0.65 is met with a note, and one of 0.64 with an interval down to 0.61 is missed with a
    // note.
    Row(what, "≤ 0.62×", Format("%.3f× (%.3f–%.3f, resampling the sets)", r.value, r.low, r.high),
        Format("√(1/3) = 0.58×; the Cramér–Rao bounds predict %.3f×", BoundRatio(sets, j)),
        !std::isfinite(r.value) ? "–"
        : r.value <= 0.62       ? (r.high > 0.62 ? "yes (its interval reaches past the goal)" : "yes")
                                : (r.low <= 0.62 ? "no (its interval reaches into the goal)" : "no"));
  }
}

void CoverageRows(const std::vector<const SetOutcome*>& sets, const char* label, bool withK) {
  for (std::size_t j : {kN, kK}) {
    if (j == kK && !withK) continue;
    // The flags are added as 0 or 1 and divided by the number of fitted sets. Only the profile
    // interval is judged; the asymptotic one stands beside it for comparison. The goal has two
    // ends, so intervals that cover too often miss it as well.
    std::size_t profile = 0, asymptotic = 0;
    for (const SetOutcome* o : sets) {
      profile += o->profileCovers[j];
      asymptotic += o->asymptoticCovers[j];
    }
    const std::string name = j == kN ? "n" : "K";
    Row(std::string(label) + "the 95 % profile interval of the shared " + name + " holds the truth", "94–96 %",
        ShareWithInterval(profile, sets.size()), "95 %; asymptotic interval: " + ShareWithInterval(asymptotic, sets.size()),
        Met(profile, sets.size(), 0.94, 0.96));
  }
}

// In the rows this is called for, the shared parameters truly agree, so each rejection is a false
// one. The share is taken over the sets where the test was made, not over all the fitted ones.
void SizeRow(const std::vector<const SetOutcome*>& sets, const char* label) {
  std::size_t made = 0, rejects = 0;
  for (const SetOutcome* o : sets) {
    made += o->made;
    rejects += o->made && o->rejects;
  }
  Row(std::string(label) + "the agreement test rejects at p < 0.05 (its size)", "4–6 %", ShareWithInterval(rejects, made),
      "5 %", Met(rejects, made, 0.04, 0.06));
}

void PowerRows(const std::vector<const SetOutcome*>& sets) {
  std::size_t made = 0, rejects = 0, named = 0, namedRejecting = 0, predicted = 0, leavingOut = 0;
  double power = 0.0;
  for (const SetOutcome* o : sets) {
    // The predicted power is averaged before the test on `made`, over the sets with a finite
    // prediction. Its sets may therefore differ from those behind the measured share.
    if (std::isfinite(o->predictedPower)) {
      ++predicted;
      power += o->predictedPower;
    }
    if (!o->made) continue;
    ++made;
    rejects += o->rejects;
    named += o->furthest == o->odd;
    leavingOut += o->furthestLeavingOut == o->odd;
    // Counted apart because its denominator is `rejects`, not `made`: it tells how often the
    // titration named is the odd one once the test has raised the alarm.
    namedRejecting += o->rejects && o->furthest == o->odd;
  }
  Row("one titration's n 25 % above the others': the agreement test rejects at p < 0.05 (power)", "≥ 90 %",
      ShareWithInterval(rejects, made),
      Format("%.1f %% (the linearised χ² test with σ known, mean over the sets)", 100.0 * power / predicted),
      Met(rejects, made, 0.90, 1.0));
  // There are three titrations in such a set, so a name picked at random would be right a third of
  // the time; the share is to be read against that.
  Row("… the titration furthest from the shared estimates is the odd one", "–", ShareWithInterval(named, made),
      "of those rejecting: " + ShareWithInterval(namedRejecting, rejects), "–");
  Row("… the same by each titration's distance from the others' fits alone combined (leaving it out)", "–",
      ShareWithInterval(leavingOut, made), "–", "–");
}

void SpeedRow(const SpeedRun& speed) {
  // No fits means that the row was not run, and it is then left out of the summary.
  if (speed.fits == 0) return;
  // Times are held in seconds and printed in milliseconds. The verdict compares the unrounded
  // median, so 20.004 ms would show as 20.00 ms with "no". The measured cell is joined from two
  // calls because Format takes three numbers at most.
  Row(Format("%.0f titrations of %.0f points: median time of FitGlobal with its intervals, one thread", static_cast<double>(speed.titrations),
             static_cast<double>(speed.points)),
      "≤ 20 ms",
      Format("%.2f ms, the median of %.0f fits", 1e3 * speed.median, static_cast<double>(speed.fits)) +
          Format(" (%.2f–%.2f ms from the fastest to the slowest)", 1e3 * speed.low, 1e3 * speed.high),
      "–", speed.median <= 0.020 ? "yes" : "no");
}

void Failures(const std::vector<SetOutcome>& all, const SpeedRun& speed) {
  std::printf("\nFailures and time (the time is FitGlobal's on a machine shared by the threads):\n\n| row | sets | not "
              "fitted | shared fit not converged | fits alone not converged | profile of n open at an end | of K | "
              "agreement test not made | mean time |\n|---|---|---|---|---|---|---|---|---|\n");
  // Indexed by the value of SetRow, which starts at 1, hence the empty first name. Speed has no
  // entry here; its line is printed separately after the loop.
  const char* names[] = {"", "1 agree", "2 one n × 1.25", "3 n shared only"};
  // Gathers the reasons over all three rows by their exact text, so a message that carries varying
  // numbers would get a line for each variant.
  std::map<std::string, std::size_t> why;
  for (SetRow row : {SetRow::Agree, SetRow::Power, SetRow::SiteSizeOnly}) {
    const std::vector<const SetOutcome*> sets = RowOf(all, row, false);
    if (sets.empty()) continue;
    std::size_t notFitted = 0, notConverged = 0, alone = 0, openN = 0, openK = 0, notMade = 0;
    double seconds = 0.0;
    for (const SetOutcome* o : sets) {
      // The time and the fits alone are counted before the test on `fitted`, so they cover the
      // unfitted sets too, and the mean time is over all sets. The counts after the `continue` are
      // of fitted sets only.
      seconds += o->seconds;
      alone += o->aloneNotConverged;
      if (!o->fitted) {
        ++notFitted;
        ++why[o->failure];
        continue;
      }
      notConverged += !o->converged;
      openN += o->profileOpen[kN];
      openK += o->profileOpen[kK];
      notMade += !o->made;
    }
    std::printf("| %s | %zu | %zu | %zu | %zu | %zu | %zu | %zu | %.2f ms |\n", names[static_cast<int>(row)], sets.size(),
                notFitted, notConverged, alone, openN, openK, notMade, 1e3 * seconds / static_cast<double>(sets.size()));
  }
  if (speed.fits)
    std::printf("| 4 speed | %zu | %zu | %zu | – | – | – | – | %.2f ms (median) |\n", speed.fits, speed.notFitted,
                speed.notConverged, 1e3 * speed.median);
  for (const auto& [failure, count] : why) std::printf("\nNot fitted, %zu sets: %s\n", count, failure.c_str());
}

// The p values of the agreement test by the program and by the other tests of the same fits: uniform
// for a test of the right size.
void PValues(const std::vector<const SetOutcome*>& sets, const char* label) {
  std::printf("\n%s: the agreement test's p value by the program (F·q, the sums in units of each titration's "
              "σ̂, against Welch and James's reference), by the same test with each titration's true σ as its weight (χ²(q)), by the likelihood ratio "
              "with each titration's variance its own (χ²(q)), and by the program's statistic against its "
              "distribution on the linearised model with each σ̂_t of m_t − 2 degrees of freedom (1000 draws a "
              "set), and by the tool's own Welch–James approximation to that distribution (the program's column "
              "made apart):\n\n| p below | program | true σ | "
              "likelihood ratio | linearised reference | Welch–James | a test of the right size |\n"
              "|---|---|---|---|---|---|---|\n", label);
  for (double level : {0.01, 0.05, 0.10, 0.25, 0.50}) {
    // The counts are cumulative: a p of 0.03 is counted at 0.05 and at each higher level, but not
    // at 0.01.
    std::size_t made = 0, counts[5] = {};
    for (const SetOutcome* o : sets) {
      // The order must follow the columns of the heading printed above.
      const double ps[5] = {o->p, o->pKnownSigma, o->pLikelihoodRatio, o->pLinearised, o->pWelchJames};
      // A set counts only if all five p values are finite. The columns then rest on the same sets
      // and can be compared, and a NaN, which is below no level, cannot pass for a test that did
      // not reject.
      if (!o->made || !std::all_of(ps, ps + 5, [](double p) { return std::isfinite(p); })) continue;
      ++made;
      for (int k = 0; k < 5; ++k) counts[k] += ps[k] < level;
    }
    std::printf("| %.2f |", level);
    for (std::size_t count : counts) std::printf(" %s |", ShareWithInterval(count, made).c_str());
    std::printf(" %.0f %% |\n", 100.0 * level);
  }
  // The mean of F beside the mean of F(q, d): a statistic too large on average shows at every level.
  double F = 0.0, reference = 0.0;
  std::size_t made = 0;
  for (const SetOutcome* o : sets) {
    if (!o->made) continue;
    ++made;
    // The statistic is in units of F·q, so dividing by `extra` gives F. The mean of F(q, d) is
    // d/(d − 2) whatever q is, and exists only for d above 2: d = 34 gives 34/32 = 1.0625.
    F += o->statistic / static_cast<double>(o->extra);
    reference += static_cast<double>(o->dof) / (static_cast<double>(o->dof) - 2.0);
  }
  std::printf("\nThe mean F: %.3f; the mean of F(q, m − p), its reference were the weights known: %.3f.\n", F / made,
              reference / made);
  std::printf("\nThe size at p < 0.05 by the fewest degrees of freedom m_t − 2 of a titration of the set:\n\n| "
              "fewest m_t − 2 | sets | program | true σ | linearised reference | Welch–James |\n|---|---|---|---|---|---|\n");
  // Both ends are inclusive. Titrations of 12 to 40 points have 10 to 38 degrees of freedom, which
  // the bands cover without gap or overlap; a change of the range of points in DrawTitration needs
  // new bands here and in CoverageDetail.
  const int bands[][2] = {{10, 15}, {16, 21}, {22, 29}, {30, 38}};
  for (const auto& band : bands) {
    std::size_t count = 0, program = 0, known = 0, linear = 0, welch = 0;
    for (const SetOutcome* o : sets) {
      if (!o->made || o->leastDof < band[0] || o->leastDof > band[1]) continue;
      ++count;
      program += o->p < 0.05;
      known += o->pKnownSigma < 0.05;
      linear += o->pLinearised < 0.05;
      welch += o->pWelchJames < 0.05;
    }
    std::printf("| %d–%d | %zu | %s | %s | %s | %s |\n", band[0], band[1], count, ShareWithInterval(program, count).c_str(),
                ShareWithInterval(known, count).c_str(), ShareWithInterval(linear, count).c_str(),
                ShareWithInterval(welch, count).c_str());
  }
}

// The coverage of the shared coordinates by the program's intervals and by others on the same fits.
void CoverageDetail(const std::vector<const SetOutcome*>& sets, const char* label, bool withK) {
  std::printf("\n%s: the coverage of the 95 %% intervals of the shared coordinates by the program and by other "
              "intervals on the same fits (the median degrees of freedom of a t beside it):\n\n| interval | n | K |\n"
              "|---|---|---|\n", label);
  // One line of the table: how to read from an outcome whether the interval holds the truth and,
  // for an interval with a t of its own, its degrees of freedom. A null `dof` leaves that note
  // out. The lambdas must capture nothing, or they would not convert to these plain pointers.
  struct Line {
    const char* name;
    bool (*covers)(const SetOutcome&, std::size_t);
    double (*dof)(const SetOutcome&, std::size_t);
  };
  const Line lines[] = {
      {"the program's profile interval (t at the pivot's degrees of freedom)",
       [](const SetOutcome& o, std::size_t j) { return o.profileCovers[j]; }, nullptr},
      {"the program's asymptotic interval", [](const SetOutcome& o, std::size_t j) { return o.asymptoticCovers[j]; },
       nullptr},
      {"the fit with each titration's true σ as its weight, ± z se", [](const SetOutcome& o, std::size_t j) { return o.knownCovers[j]; },
       nullptr},
      {"the program's estimate ± t se, t at Satterthwaite's degrees of freedom",
       [](const SetOutcome& o, std::size_t j) { return o.satterthwaiteCovers[j]; },
       [](const SetOutcome& o, std::size_t j) { return o.satterthwaiteDof[j]; }},
      {"the program's estimate ± t se, t at the pivot's degrees of freedom 2/(κ − 1) (the tool's own)",
       [](const SetOutcome& o, std::size_t j) { return o.pivotCovers[j]; },
       [](const SetOutcome& o, std::size_t j) { return o.pivotDof[j]; }},
      {"the program's estimate ± the linearised reference's quantile × se",
       [](const SetOutcome& o, std::size_t j) { return o.linearisedCovers[j]; }, nullptr},
  };
  for (const Line& line : lines) {
    std::printf("| %s |", line.name);
    for (std::size_t j : {kN, kK}) {
      if (j == kK && !withK) {
        std::printf(" – |");
        continue;
      }
      std::size_t covers = 0;
      std::vector<double> dofs;
      for (const SetOutcome* o : sets) {
        covers += line.covers(*o, j);
        // Collected afresh for each coordinate, since the degrees of freedom differ between n and
        // K and MedianOf reorders its argument.
        if (line.dof) dofs.push_back(line.dof(*o, j));
      }
      // The strings whose c_str() is passed are temporaries that live until the end of the whole
      // call, so the pointers hold while printf reads them.
      std::printf(" %s%s |", ShareWithInterval(covers, sets.size()).c_str(),
                  line.dof ? Format(", t at %.0f", MedianOf(dofs)).c_str() : "");
    }
    std::printf("\n");
  }
  // Here the unit is the titration, not the set: 1000 sets of three give a denominator of 3000. K
  // is printed whatever `withK` says, because each titration alone estimates a K of its own.
  std::size_t alone[2] = {}, titrations = 0;
  for (const SetOutcome* o : sets) {
    titrations += o->aloneError.size();
    for (std::size_t j : {kN, kK}) alone[j] += o->aloneCovers[j];
  }
  std::printf("| each titration's fit alone, its asymptotic interval (t at m_t − 2), over the titrations | %s | %s |\n",
              ShareWithInterval(alone[kN], titrations).c_str(), ShareWithInterval(alone[kK], titrations).c_str());
  std::printf("\nThe same by the fewest degrees of freedom m_t − 2 of a titration of the set (n; the program's profile "
              "interval, with the true σ, with t at 2/(κ − 1)):\n\n| fewest m_t − 2 | sets | program | true σ | t at "
              "2/(κ − 1) |\n|---|---|---|---|---|\n");
  // A set is placed by its shortest titration, the one whose σ̂, and so whose weight in the shared
  // fit, is known worst.
  const int bands[][2] = {{10, 15}, {16, 21}, {22, 29}, {30, 38}};
  for (const auto& band : bands) {
    std::size_t count = 0, program = 0, known = 0, pivot = 0;
    for (const SetOutcome* o : sets) {
      if (o->leastDof < band[0] || o->leastDof > band[1]) continue;
      ++count;
      program += o->profileCovers[kN];
      known += o->knownCovers[kN];
      pivot += o->pivotCovers[kN];
    }
    std::printf("| %d–%d | %zu | %s | %s | %s |\n", band[0], band[1], count, ShareWithInterval(program, count).c_str(),
                ShareWithInterval(known, count).c_str(), ShareWithInterval(pivot, count).c_str());
  }
}

void PrecisionDetail(const std::vector<const SetOutcome*>& sets, const char* label, bool withK) {
  std::printf("\n%s: the errors of the shared fit and of the fits alone (each titration's), the medians of their "
              "abs, beside the medians their Cramér–Rao bounds predict:\n\n| coordinate | shared: median abs(error) "
              "| the bound predicts | median error | alone: median abs(error) | the bound predicts |\n"
              "|---|---|---|---|---|---|\n", label);
  for (std::size_t j : {kN, kK}) {
    if (j == kK && !withK) continue;
    // Errors are kept both with and without their sign: the median of the signed ones shows a
    // bias, which the median of their abs would hide. Each median has its own vector because
    // MedianOf reorders what it is given.
    std::vector<double> shared, signedShared, alone, sharedBounds, aloneBounds;
    for (const SetOutcome* o : sets) {
      shared.push_back(std::abs(o->sharedError[j]));
      signedShared.push_back(o->sharedError[j]);
      for (const auto& e : o->aloneError) alone.push_back(std::abs(e[j]));
      // Shared and alone bounds are filtered separately here, whereas BoundRatio drops a whole set
      // when its shared bound is not finite.
      if (std::isfinite(o->sharedBound[j])) sharedBounds.push_back(o->sharedBound[j]);
      for (const auto& b : o->aloneBound)
        if (std::isfinite(b[j])) aloneBounds.push_back(b[j]);
    }
    std::printf("| %s | %.4g | %.4g | %+.3g | %.4g | %.4g |\n", j == kN ? "n" : "ln K", MedianOf(shared),
                MixtureMedian(sharedBounds), MedianOf(signedShared), MedianOf(alone), MixtureMedian(aloneBounds));
  }
  // A bias shows as a mean error in units of its se away from 0, and grows with σ; a standard error too
  // small as a mean square above that of the t the interval takes.
  std::printf("\nThe mean error over its se, and its mean square, by the σ of the titrations (the shared fit by the "
              "largest σ of the set's; the fits alone by their own):\n\n| σ | sets | shared n: mean | mean square | "
              "shared ln K: mean | mean square | titrations | alone n: mean | mean square |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  // The bands are 1–2, 2–3, 3–4 and 4–5 %, the range from which DrawTitration takes σ, each with
  // its lower end included and its upper end not, so no titration falls into two.
  for (int band = 1; band <= 4; ++band) {
    const double low = 0.01 * band, high = 0.01 * (band + 1);
    // The second index is 0 for the sum of z and 1 for the sum of z². Against a t of ν degrees of
    // freedom the mean square should be near ν/(ν − 2), which is 1.25 for ν = 10 and about 1.06
    // for ν = 38, not 1.
    double shared[2][2] = {}, alone[2] = {};
    std::size_t count = 0, titrations = 0;
    for (const SetOutcome* o : sets) {
      for (std::size_t t = 0; t < o->sigmas.size(); ++t) {
        if (o->sigmas[t] < low || o->sigmas[t] >= high) continue;
        ++titrations;
        alone[0] += o->aloneZ[t][kN];
        alone[1] += o->aloneZ[t][kN] * o->aloneZ[t][kN];
      }
      // Titrations are placed by their own σ and the set by its largest: with σ of 1.2, 2.5 and
      // 4.1 %, the titrations go into bands 1, 2 and 4 and the set into band 4 only. `sigmas` must
      // not be empty, since the result of max_element is dereferenced.
      const double largest = *std::max_element(o->sigmas.begin(), o->sigmas.end());
      if (largest < low || largest >= high) continue;
      ++count;
      for (std::size_t j : {kN, kK}) {
        shared[j][0] += o->sharedZ[j];
        shared[j][1] += o->sharedZ[j] * o->sharedZ[j];
      }
    }
    // As doubles, so that a band without sets or titrations prints nan instead of dividing an
    // integer by zero.
    const double c = static_cast<double>(count), a = static_cast<double>(titrations);
    std::printf("| %d–%d %% | %zu | %+.3f | %.3f | %s | %s | %zu | %+.3f | %.3f |\n", band, band + 1, count, shared[kN][0] / c,
                shared[kN][1] / c, withK ? Format("%+.3f", shared[kK][0] / c).c_str() : "–",
                withK ? Format("%.3f", shared[kK][1] / c).c_str() : "–", titrations, alone[0] / a, alone[1] / a);
  }
}

}  // namespace

// `sets` is the number asked for in each row and appears in the introduction; the closing line
// counts the outcomes actually given. The introduction ends with the heading of the summary, so
// nothing but calls of Row may print until the summary is complete, or the Markdown table would
// break.
void PrintGlobalTable(const std::vector<SetOutcome>& outcomes, const SpeedRun& speed, unsigned threads, double wall,
                      std::size_t sets) {
  std::printf(
      "The global fit (fit::FitGlobal) of the non-cooperative model, as the program runs it: level 0.95, relative "
      "errors on [E]_b and [E]_f of ratio 1, each titration weighed by its own σ̂.\n"
      "Sets of 3 titrations of one system: n uniform 1.5–10, K log-uniform 1E4–1E7; each titration [DNA]_o "
      "log-uniform 1E-5–1E-4, 12–40 points (uniform) in even steps of nν from a start uniform in 3–15 %% to a top "
      "uniform in 55–92 %%, σ uniform 1–5 %% as Gaussian relative noise on [E]_b = ν[DNA]_o and, independently, "
      "on [E]_f = L (tests/support/Titrations.h).\n"
      "Rows: 1 the titrations agree, n and K shared; 2 one titration (drawn) with n × %.2f, n and K shared; 3 n "
      "shared, each titration's K the base (log-uniform 1E4–1E6) times a factor log-uniform 1–10; 4 ten "
      "titrations of 40 points that agree. %zu sets a row; seed %u: set i of row r from std::mt19937 seeded with "
      "(seed, r, i). %u threads.\n\n| row | goal | measured (Wilson 95 %%; a ratio: resampled) | limit the data allow | met? |\n|---|---|---|---|---|\n",
      kPowerFactor, sets, kGlobalSeed, threads);
  const std::vector<const SetOutcome*> agree = RowOf(outcomes, SetRow::Agree), power = RowOf(outcomes, SetRow::Power),
                                       sizeOnly = RowOf(outcomes, SetRow::SiteSizeOnly);
  // Empty when the row was not run or when none of its sets was fitted; in the second case the row
  // still appears in the table of failures.
  if (!agree.empty()) {
    PrecisionRows(agree, "", SetRow::Agree, true);
    CoverageRows(agree, "", true);
    SizeRow(agree, "");
  }
  if (!power.empty()) PowerRows(power);
  if (!sizeOnly.empty()) {
    PrecisionRows(sizeOnly, "n shared only: ", SetRow::SiteSizeOnly, false);
    CoverageRows(sizeOnly, "n shared only: ", false);
    SizeRow(sizeOnly, "n shared only: ");
  }
  SpeedRow(speed);
  std::printf("\nShares with Wilson's 95 %% interval; a ratio with the 2.5–97.5 percentiles of %d resamples of the "
              "sets. The Cramér–Rao ratio is that of the medians of abs(error) were each fit's error normal with "
              "its bound at the truth (true σ) for sd.\n", kResamples);
  // Gets all the outcomes rather than the filtered rows, because the unfitted sets are what it has
  // to count.
  Failures(outcomes, speed);
  if (!agree.empty()) {
    PrecisionDetail(agree, "Row 1", true);
    CoverageDetail(agree, "Row 1", true);
    PValues(agree, "Row 1");
  }
  if (!sizeOnly.empty()) {
    PrecisionDetail(sizeOnly, "Row 3", false);
    CoverageDetail(sizeOnly, "Row 3", false);
    PValues(sizeOnly, "Row 3");
  }
  std::printf("\n%zu sets in %.1f s of wall time on %u threads.\n", outcomes.size(), wall, threads);
}

}  // namespace orvalen::validation
