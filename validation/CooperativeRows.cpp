// The table of orvalen-validate-cooperative (validation/CooperativeTable.cpp): the summary rows with
// their goals, then each part in detail.
#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CooperativeTable.h"
#include "TitrationFile.h"
#include "models/Cooperative.h"

namespace orvalen::validation {
namespace {

using models::Cooperative;

constexpr double kShort = 1e-9;  // a relative excess of S that is more than the weights' settling

// Φ(x) as ½ erfc(−x/√2), which keeps its digits in the lower tail, where 1 minus a value near 1
// would lose them.
double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The p value of the F test of the sums of the two fits on m points.
double PValue(std::size_t points, double sNested, double sFull) {
  // The cooperative model has three parameters and the nested one a parameter less, hence 1 and m
  // − 3 degrees of freedom; m must exceed 3. With 20 points and sums 24 and 17, F = 7 / (17 / 17)
  // = 7 on 1 and 17 degrees, which rejects at 0.05.
  const double dof = static_cast<double>(points) - 3.0;
  // A cooperative sum above the nested one counts as no improvement: F is 0 and p is 1. Two zero
  // sums make F NaN, which fails the test below and gives p = 1 as well.
  const double F = std::max(sNested - sFull, 0.0) / (sFull / dof);
  return F > 0.0 ? gsl_cdf_fdist_Q(F, 1.0, dof) : 1.0;
}

// The p value of the F test with the cooperative fit's sum replaced by S.
double PWith(const Outcome& o, double S) { return PValue(o.points, o.sumNested, S); }

// The lowest S of the program's fit and of every other fit.
double LowestOf(const Outcome& o) { return o.lowest.from < 0 ? o.sumFull : std::min(o.sumFull, o.lowest.S); }

// The cooperative fit's S over the lowest S of every start, the fit's own included, less 1.
double Excess(const Outcome& o) {
  // Without a comparison or any other fit the excess is 0, so such a titration does not count as
  // stopped short. Otherwise it is at least 0, as the lowest sum includes the fit's own: sums 12
  // and 10 give 0.2.
  if (!o.made || o.lowest.from < 0) return 0.0;
  return (o.sumFull - LowestOf(o)) / LowestOf(o);
}

// The four columns must match the header that PrintCooperativeTable prints before the first row.
void Row(const char* what, std::size_t count, const std::string& measured, const char* goal) {
  std::printf("| %s | %zu | %s | %s |\n", what, count, measured.c_str(), goal);
}

// Not every titration has every sum, so each share is kept with its own count of the titrations it
// could be tested on: made, checked, nestedChecked and fixedMade.
void SizeRows(const std::vector<Outcome>& all) {
  std::size_t made = 0, rejects = 0, checked = 0, short9 = 0, short6 = 0, short3 = 0, rejectsLowest = 0;
  std::size_t above = 0, above6 = 0, atBound = 0, nestedShort = 0, nestedChecked = 0;
  std::size_t fixedMade = 0, rejectsFixed = 0, aboveLowest = 0, atBoundLowest = 0;
  for (const Outcome& o : all) {
    if (!o.made) continue;
    ++made;
    rejects += o.rejects;
    // The nested model is the cooperative one at ω = 1, so under equal weights its minimum cannot
    // be the lower one. Each fit ends under weights at its own estimate, which can reverse two
    // nearly equal sums.
    above += o.sumFull > o.sumNested;
    above6 += o.sumFull > o.sumNested * (1.0 + 1e-6);
    atBound += o.omegaAtBound;
    if (std::isfinite(o.nestedFromTruth)) {
      ++nestedChecked;
      nestedShort += o.sumNested > o.nestedFromTruth * (1.0 + kShort);
    }
    if (std::isfinite(o.fixedFull)) {
      ++fixedMade;
      rejectsFixed += PValue(o.points, o.fixedNested, o.fixedFull) < 0.05;
    }
    // The counts above need just the program's two fits; those below also need a lowest sum, so
    // this test has to stand between them.
    if (o.lowest.from < 0) continue;
    ++checked;
    aboveLowest += LowestOf(o) > o.sumNested;
    // Takes ω̂ from the fit that holds the lowest sum; on a tie the program's own estimate stays.
    const double lnOmega = (o.lowest.S < o.sumFull ? o.lowest.theta : o.theta)[Cooperative::kOmega];
    const models::Parameter& omega = models::CooperativeLattice().Parameters()[Cooperative::kOmega];
    // The bounds are compared as logarithms, ln 1E-3 = −6.908 and ln 1E4 = 9.210, with a margin of
    // 1E-9 for an estimate that stops a rounding error inside.
    atBoundLowest += lnOmega <= omega.CoordinateLow() + 1e-9 || lnOmega >= omega.CoordinateHigh() - 1e-9;
    const double excess = Excess(o);
    // The three counts are nested: an excess of 0.01 is in all of them, one of 1E-7 in the first
    // alone.
    short9 += excess > 1e-9;
    short6 += excess > 1e-6;
    short3 += excess > 1e-3;
    // The lowest sum is at most the fit's own, so it can raise F but not lower it: this share
    // shows what a better minimum would do to the test's size.
    rejectsLowest += PWith(o, LowestOf(o)) < 0.05;
  }
  Row("ω = 1: the F test rejects at p < 0.05 (its size)", made, ShareWithInterval(rejects, made), "4–6 %");
  Row("ω = 1: the same with the lowest S of all starts", checked, ShareWithInterval(rejectsLowest, checked),
      "4–6 %");
  Row("ω = 1: the same with both sums under the weights at the non-cooperative estimate", fixedMade,
      ShareWithInterval(rejectsFixed, fixedMade), "4–6 %");
  Row("ω = 1: S above the lowest S of 42 more fits by > 1E-9 of it (stopped short)", checked,
      ShareWithInterval(short9, checked), "0");
  Row("ω = 1: … by > 1E-6", checked, ShareWithInterval(short6, checked), "0");
  Row("ω = 1: … by > 1E-3", checked, ShareWithInterval(short3, checked), "0");
  Row("ω = 1: S cooperative > S non-cooperative", made, ShareWithInterval(above, made), "≈ 0 (reweighting only)");
  Row("ω = 1: … by > 1E-6 of it", made, ShareWithInterval(above6, made), "0");
  Row("ω = 1: the lowest S > S non-cooperative", checked, ShareWithInterval(aboveLowest, checked),
      "≈ 0 (reweighting only)");
  Row("ω = 1: ω̂ at its bound (1E-3 or 1E4)", made, ShareWithInterval(atBound, made), "–");
  Row("ω = 1: ω̂ of the lowest S at its bound", checked, ShareWithInterval(atBoundLowest, checked), "–");
  Row("ω = 1: non-cooperative S above its fit from the truth by > 1E-9", nestedChecked,
      ShareWithInterval(nestedShort, nestedChecked), "0");
}

// The distribution of the F test's p value at ω = 1, which is uniform for a test of the right size.
void SizeDistribution(const std::vector<Outcome>& all) {
  std::printf("\nThe F test's p value at ω = 1, as the program gives it, with the lowest S of all fits, and with "
              "both models' sums under the weights at the non-cooperative estimate:\n\n| p below | program | lowest "
              "S | one set of weights | a test of the right size |\n|---|---|---|---|---|\n");
  for (double level : {0.01, 0.05, 0.10, 0.25, 0.50}) {
    std::size_t made = 0, program = 0, lowest = 0, fixed = 0;
    for (const Outcome& o : all) {
      // A titration must have all three p values to be counted, so that the columns of a line are
      // shares of the same titrations.
      if (!o.made || o.lowest.from < 0 || !std::isfinite(o.fixedFull)) continue;
      ++made;
      program += o.p < level;
      lowest += PWith(o, LowestOf(o)) < level;
      fixed += PValue(o.points, o.fixedNested, o.fixedFull) < level;
    }
    std::printf("| %.2f | %s | %s | %s | %.0f %% |\n", level, ShareWithInterval(program, made).c_str(),
                ShareWithInterval(lowest, made).c_str(), ShareWithInterval(fixed, made).c_str(), 100.0 * level);
  }
}

// The size by σ and by how well the design determines ω at ω = 1 (its Cramér–Rao sd of ln ω): the F
// distribution is the limit of a locally linear model, which a design that leaves ω to within a factor
// of several is not, over the ω the noise reaches.
void SizeBy(const std::vector<Outcome>& all) {
  std::vector<double> sds;
  // Only finite values are sorted: a NaN would break the ordering that std::sort relies on.
  for (const Outcome& o : all)
    if (o.made && std::isfinite(o.crb)) sds.push_back(o.crb);
  std::sort(sds.begin(), sds.end());
  // The limits are the values one third and two thirds of the way up: of 9 sorted values those at
  // positions 3 and 6, which leaves 3 in each band. With no values they are NaN, every comparison
  // with them fails and the bands stay empty.
  const double third = sds.empty() ? NAN : sds[sds.size() / 3], twoThirds = sds.empty() ? NAN : sds[2 * sds.size() / 3];
  std::printf("\nThe size at ω = 1 by σ and by the Cramér–Rao sd of ln ω at the truth (thirds of the titrations; the "
              "program's S, the lowest S):\n\n| titrations of | count | program | lowest S |\n|---|---|---|---|\n");
  // The test is a plain function pointer, so its lambdas cannot capture anything; the limits
  // travel in low and high instead.
  struct Band {
    std::string name;
    bool (*in)(const Outcome&, double, double);
    double low, high;
  };
  std::vector<Band> bands;
  for (int k = 0; k < 4; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "σ %d–%d %%", k + 1, k + 2);
    // Half-open bands, so a σ on a shared limit is counted once, in the upper band. Both
    // neighbours compute that limit as the same product and leave no gap.
    bands.push_back({name, [](const Outcome& o, double l, double h) { return o.sigma >= l && o.sigma < h; },
                     0.01 * (k + 1), 0.01 * (k + 2)});
  }
  const auto bySd = [](const Outcome& o, double l, double h) { return o.crb >= l && o.crb < h; };
  char name[3][64];
  std::snprintf(name[0], sizeof name[0], "sd of ln ω below %.2f", third);
  std::snprintf(name[1], sizeof name[1], "sd of ln ω %.2f–%.2f", third, twoThirds);
  std::snprintf(name[2], sizeof name[2], "sd of ln ω above %.2f", twoThirds);
  // The name is copied into the band's string, and all three bands share one test with different
  // limits.
  bands.push_back({name[0], bySd, 0.0, third});
  bands.push_back({name[1], bySd, third, twoThirds});
  // An infinite or NaN sd fails the test even against this open upper limit, so the sd bands hold
  // finite values only.
  bands.push_back({name[2], bySd, twoThirds, INFINITY});
  for (const Band& band : bands) {
    std::size_t made = 0, program = 0, lowest = 0;
    for (const Outcome& o : all) {
      if (!o.made || o.lowest.from < 0 || !band.in(o, band.low, band.high)) continue;
      ++made;
      program += o.p < 0.05;
      lowest += PWith(o, LowestOf(o)) < 0.05;
    }
    std::printf("| %s | %zu | %s | %s |\n", band.name.c_str(), made, ShareWithInterval(program, made).c_str(),
                ShareWithInterval(lowest, made).c_str());
  }
}

// The share of the power rows at ω that reject, of those whose comparison was made.
std::pair<std::size_t, std::size_t> Rejections(const std::vector<Outcome>& all, const std::vector<Job>& jobs,
                                               std::size_t power) {
  // Relies on all[i] being the outcome of jobs[i]. The pair is the count of comparisons made, then
  // the rejections among them.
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
    // Exact comparison: a row appears only if kPowerOmegas holds the very same double. The full
    // curve is left to PowerRows.
    if (omega != 3.0 && omega != 10.0 && omega != 0.3) continue;
    const auto [made, rejects] = Rejections(all, jobs, k);
    char what[64];
    std::snprintf(what, sizeof what, "ω = %g: the F test rejects at p < 0.05 (power)", omega);
    Row(what, made, ShareWithInterval(rejects, made), omega == 3.0 ? "≥ 80 %" : omega == 10.0 ? "≥ 98 %" : "–");
  }
}

// The goal is not a fixed number but what these designs allow: the mean probability that an
// unbiased Gaussian ln ω̂ with the Cramér–Rao sd falls within ln 2 of the truth.
void WithinFactorTwo(const std::vector<Outcome>& all) {
  std::size_t within = 0, counted = 0;
  double predicted = 0.0;
  for (const Outcome& o : all) {
    if (!o.fitted || !std::isfinite(o.crb)) continue;
    ++counted;
    // A factor of 2 either way is ln 2 = 0.693 in the coordinate: for ω = 10, estimates from 5 to
    // 20 count.
    within += std::abs(o.theta[Cooperative::kOmega] - std::log(o.omega)) <= std::log(2.0);
    // The central probability 2Φ(ln 2 / sd) − 1: an sd of 0.693 predicts 68 %, a smaller one more.
    predicted += 2.0 * NormalCdf(std::log(2.0) / o.crb) - 1.0;
  }
  char goal[64];
  std::snprintf(goal, sizeof goal, "within 3 points of the bound's %.1f %%",
                counted ? 100.0 * predicted / static_cast<double>(counted) : NAN);
  Row("ω 0.1–100: ω̂ within a factor 2 of ω", counted, ShareWithInterval(within, counted), goal);
}

void StoppedShort(const std::vector<Outcome>& all, const std::vector<Job>& jobs, Group group, const char* rows) {
  // Positions are sorted, not outcomes, since the job at the same position is needed later for the
  // titration's index.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (jobs[i].group == group && Excess(all[i]) > kShort) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return Excess(all[a]) > Excess(all[b]); });
  // Must come before the heading, which reads the row number from the first entry. That one number
  // stands for the whole list, so the group has to come from a single row.
  if (order.empty()) return;
  std::printf("\nThe %s titrations stopped short the most (the truth; the program's n, K, ω, S, p; the lowest S of "
              "all fits, its p and the fit it came from; orvalen-validate-cooperative --titration %u INDEX shows "
              "one):\n\n| titration | n | K | ω | points | σ | fit n, K, ω | S | p | lowest n, K, ω | lowest S | p | "
              "from |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
              rows, jobs[order[0]].row);
  for (std::size_t k = 0; k < std::min<std::size_t>(order.size(), 8); ++k) {
    const Outcome& o = all[order[k]];
    // Both vectors hold coordinates: n is printed as it stands, K and ω through exp.
    const std::vector<double>&a = o.theta, &b = o.lowest.theta;
    std::printf("| %u | %.3f | %.3g | %.3g | %zu | %.3f | %.3f, %.3g, %.3g | %.6g | %.3g | %.3f, %.3g, %.3g | %.6g | "
                "%.3g | %s |\n",
                jobs[order[k]].index, o.n, o.K, o.omega, o.points, o.sigma, a[Cooperative::kN],
                std::exp(a[Cooperative::kK]), std::exp(a[Cooperative::kOmega]), o.sumFull, o.p, b[Cooperative::kN],
                std::exp(b[Cooperative::kK]), std::exp(b[Cooperative::kOmega]), o.lowest.S, PWith(o, o.lowest.S),
                StartName(o.lowest.from).c_str());
  }
}

// One line for each ω of the curve, each a full pass over the outcomes. The observed share is to
// be read against the predicted one, which says how much power the designs could give at best.
void PowerRows(const std::vector<Outcome>& all, const std::vector<Job>& jobs) {
  std::printf("\nThe F test's power (ω fixed, the rest drawn as above), beside the power the titrations' designs "
              "allow: the mean over them of P(F(1, m − 3; λ) > the critical F), λ = S₀/σ², S₀ the non-cooperative "
              "model's least weighted sum on the true pairs. A rejection's verdict is in ω's direction when ω̂ lies "
              "on the truth's side of 1.\n\n| ω | titrations | rejects at p < 0.05 | with the lowest S of all fits | the "
              "designs allow | verdict in ω's direction, of those rejecting | goal |\n|---|---|---|---|---|---|---|\n");
  for (std::size_t k = 0; k < kPowerRows; ++k) {
    std::size_t made = 0, rejects = 0, rightWay = 0, predictedCount = 0, rejectsLowest = 0;
    double predicted = 0.0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (jobs[i].group != Group::Power || jobs[i].power != k || !all[i].made) continue;
      ++made;
      rejectsLowest += PWith(all[i], LowestOf(all[i])) < 0.05;
      // The predicted power can be missing where the comparison was made, so its mean has a count
      // of its own.
      if (std::isfinite(all[i].predictedPower)) {
        ++predictedCount;
        predicted += all[i].predictedPower;
      }
      // The direction is judged among rejections alone, so rightWay is divided by rejects and not
      // by made.
      if (!all[i].rejects) continue;
      ++rejects;
      // Above ω = 1 the right verdict is cooperative, at any other ω of the curve
      // anti-cooperative.
      rightWay += all[i].verdict == (kPowerOmegas[k] > 1.0 ? fit::Cooperativity::Cooperative
                                                            : fit::Cooperativity::AntiCooperative);
    }
    const double omega = kPowerOmegas[k];
    const char* goal = omega == 3.0 ? "≥ 80 %" : omega == 10.0 ? "≥ 98 %" : "–";
    std::printf("| %g | %zu | %s | %s | %.1f %% | %s | %s |\n", omega, made, ShareWithInterval(rejects, made).c_str(),
                ShareWithInterval(rejectsLowest, made).c_str(), predictedCount ? 100.0 * predicted / static_cast<double>(predictedCount) : NAN,
                ShareWithInterval(rightWay, rejects).c_str(), goal);
  }
}

// The ω range of each third of the cooperative rows, and "all".
struct Third {
  // The label printed in the first column; the limits are low ≤ ω < high, so ω = 1 belongs to 1–10
  // and is counted once among the three thirds.
  const char* name;
  double low, high;
};
// The outer limits are 0 and infinity instead of 0.1 and 100, so an ω at the very edge of the
// drawn range still falls into a third.
constexpr Third kThirds[] = {{"all", 0.0, INFINITY}, {"0.1–1", 0.0, 1.0}, {"1–10", 1.0, 10.0}, {"10–100", 10.0, INFINITY}};

// The first argument is already a logarithm, the second is ω itself. The limit is included and the
// same on both sides.
bool WithinTwo(double lnOmegaHat, double omega) { return std::abs(lnOmegaHat - std::log(omega)) <= std::log(2.0); }

void CooperativeRows(const std::vector<Outcome>& all) {
  std::printf("\nCooperative data, ω log-uniform in 0.1–100: ω̂ within a factor 2 of ω beside the share the "
              "Cramér–Rao bound of ln ω predicts (the mean of 2Φ(ln 2 / sd) − 1, sd at the true θ and σ), over "
              "the titrations with both, and the same at the lowest S of the 42 more fits; the fits stopped short "
              "of it; the median abs(n error) of the cooperative fit and of the non-cooperative direct fit on the "
              "same points:\n\n| ω | titrations | ω̂ within ×2 | the bound predicts | at the lowest S | stopped "
              "short by > 1E-6 | median sd of ln ω (bound) | median abs(n error), cooperative | non-cooperative |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  for (const Third& third : kThirds) {
    std::size_t count = 0, within = 0, withinLowest = 0, stopped = 0;
    double predicted = 0.0;
    std::vector<double> sds, nCoop, nIso;
    for (const Outcome& o : all) {
      if (!o.fitted || !(o.omega >= third.low && o.omega < third.high)) continue;
      // The errors of n are gathered before the test for a finite bound, so their medians can rest
      // on more titrations than the count printed in the same line.
      nCoop.push_back(std::abs(o.theta[Cooperative::kN] - o.n));
      if (o.isoFitted) nIso.push_back(std::abs(o.nIso - o.n));
      if (!std::isfinite(o.crb)) continue;
      ++count;
      within += WithinTwo(o.theta[Cooperative::kOmega], o.omega);
      // The from check comes first: without another fit there is no lowest θ to read, and the
      // program's estimate is used instead.
      const bool lower = o.lowest.from >= 0 && o.lowest.S < o.sumFull;
      withinLowest += WithinTwo((lower ? o.lowest.theta : o.theta)[Cooperative::kOmega], o.omega);
      stopped += Excess(o) > 1e-6;
      predicted += 2.0 * NormalCdf(std::log(2.0) / o.crb) - 1.0;
      sds.push_back(o.crb);
    }
    std::printf("| %s | %zu | %s | %.1f %% | %s | %s | %.3f | %.3f | %.3f |\n", third.name, count,
                ShareWithInterval(within, count).c_str(), count ? 100.0 * predicted / static_cast<double>(count) : NAN,
                ShareWithInterval(withinLowest, count).c_str(), ShareWithInterval(stopped, count).c_str(), Median(sds),
                Median(nCoop), Median(nIso));
  }

  std::printf("\nThe 95 %% profile intervals on the same titrations; an interval with an open end (at the "
              "parameter's bound, or none) covers on that side:\n\n| parameter | covers, closed intervals | "
              "intervals open at an end | covers, all | an end at the estimate itself | goal |\n|---|---|---|---|---|---|\n");
  // Indexed by the model's parameter positions, so the order K, n, ω must stay although the loop
  // prints n first.
  const char* names[3] = {"K", "n", "ω"};
  for (std::size_t j : {Cooperative::kN, Cooperative::kK, Cooperative::kOmega}) {
    std::size_t fitted = 0, closed = 0, coversClosed = 0, covers = 0, atEstimate = 0;
    for (const Outcome& o : all) {
      if (!o.fitted) continue;
      ++fitted;
      // Coverage over all intervals is counted before the open ones are skipped; the closed ones
      // get a second count with their own denominator.
      covers += o.covers[j];
      atEstimate += o.endAtEstimate[j];
      if (!o.closed[j]) continue;
      ++closed;
      coversClosed += o.covers[j];
    }
    // Whatever is not closed is open at one end or both, hence the difference.
    std::printf("| %s | %s | %zu | %s | %zu | 94–96 %% |\n", names[j], ShareWithInterval(coversClosed, closed).c_str(),
                fitted - closed, ShareWithInterval(covers, fitted).c_str(), atEstimate);
  }
  std::printf("\nThe same coverage (all intervals) by ω, and over the fits not stopped short by more than 1E-6:\n\n"
              "| ω | titrations | covers n | covers K | covers ω | not stopped short | covers n | covers K | covers ω "
              "|\n|---|---|---|---|---|---|---|---|---|\n");
  for (const Third& third : kThirds) {
    // The arrays are indexed by parameter position like o.covers; kept counts the fits that were
    // not stopped short.
    std::size_t count = 0, kept = 0, covers[3] = {}, coversKept[3] = {};
    for (const Outcome& o : all) {
      if (!o.fitted || !(o.omega >= third.low && o.omega < third.high)) continue;
      ++count;
      const bool stopped = Excess(o) > 1e-6;
      kept += !stopped;
      for (std::size_t j = 0; j < 3; ++j) {
        covers[j] += o.covers[j];
        // Adds 1 only when the fit is kept and its interval covers, so that the division by kept
        // below compares like with like.
        coversKept[j] += !stopped && o.covers[j];
      }
    }
    std::printf("| %s | %zu | %s | %s | %s | %zu | %s | %s | %s |\n", third.name, count,
                ShareWithInterval(covers[Cooperative::kN], count).c_str(),
                ShareWithInterval(covers[Cooperative::kK], count).c_str(),
                ShareWithInterval(covers[Cooperative::kOmega], count).c_str(), kept,
                ShareWithInterval(coversKept[Cooperative::kN], kept).c_str(),
                ShareWithInterval(coversKept[Cooperative::kK], kept).c_str(),
                ShareWithInterval(coversKept[Cooperative::kOmega], kept).c_str());
  }
}

// Unlike the tables before it, this one counts every titration of a group, with those whose fit
// failed in the count and in the mean time.
void Failures(const std::vector<Outcome>& all, const std::vector<Job>& jobs) {
  std::printf("\nFailures and time (the time is one fit::FitCooperative after the direct fit, profiles included, on a machine shared "
              "by the threads):\n\n| titrations | count | fits not made | comparisons not made | not converged | "
              "not identifiable | ω̂ at its bound | non-cooperative direct fit not converged | mean time |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  // Indexed by the number behind Group, so the names must stand in the order of its values.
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
      // What follows describes a fit, so a titration without one is counted as not fitted and adds
      // nothing to these columns.
      if (!o.fitted) continue;
      notConverged += !o.converged;
      notIdentifiable += !o.identifiable;
      atBound += o.omegaAtBound;
      // The non-cooperative direct fit is counted for the cooperative rows alone; the other groups
      // show a dash instead of a zero that could be taken for a result.
      iso += g == Group::Cooperative && !o.isoConverged;
    }
    const std::string isoText = g == Group::Cooperative ? std::to_string(iso) : "–";
    std::printf("| %s | %zu | %zu | %zu | %zu | %zu | %zu | %s | %.1f ms |\n", names[static_cast<int>(g)], count,
                notFitted, notMade, notConverged, notIdentifiable, atBound, isoText.c_str(),
                count ? 1e3 * seconds / static_cast<double>(count) : NAN);
  }
}

}  // namespace

// Takes jobs and outcomes as parallel vectors: outcomes[i] must be the result of jobs[i]. The
// number of threads and the wall time are just printed.
void PrintCooperativeTable(const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes, unsigned threads,
                           double wall) {
  // The functions that look at one group get a copy of its outcomes; those that need a titration's
  // index or its place on the power curve get both full vectors.
  std::vector<Outcome> size, cooperative;
  std::size_t counts[3] = {};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    ++counts[static_cast<int>(jobs[i].group)];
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
      "Rows: ω = 1 (%zu titrations, row 1), ω log-uniform 0.1–100 (%zu, row 2), the power curve (%zu at each ω, rows "
      "10 on). Seed %u: titration i of row r from std::mt19937 seeded with (seed, r, i). %u threads.\n"
      "Every titration is fitted again from 21 starts (the truth, and n 1.5, 3, 6, 12 × ω "
      "0.01, 0.1, 1, 10, 100 at the non-cooperative ln K), each by the engine (profiles off; it takes a start only "
      "when its unweighted S is below the model's own start's) and by a descent of this tool's own that follows "
      "every start (Levenberg–Marquardt under weights renewed until they settle); the lowest S of those 42 fits "
      "and of the program's fit is the minimum the program's S is held to.\n\n| row | titrations | measured | goal |\n|---|---|---|---|\n",
      counts[0], counts[2], counts[1] / kPowerRows, kCooperativeSeed, threads);
  // The text above ends with the header of the summary table, so the three calls that add rows to
  // it must come first and print nothing else between them. The calls after them open tables of
  // their own.
  SizeRows(size);
  PowerSummary(outcomes, jobs);
  WithinFactorTwo(cooperative);
  SizeDistribution(size);
  SizeBy(size);
  StoppedShort(outcomes, jobs, Group::Size, "ω = 1");
  PowerRows(outcomes, jobs);
  CooperativeRows(cooperative);
  StoppedShort(outcomes, jobs, Group::Cooperative, "ω 0.1–100");
  Failures(outcomes, jobs);
  std::printf("\n%zu titrations in %.1f s of wall time on %u threads.\n", jobs.size(), wall, threads);
}

}  // namespace orvalen::validation
