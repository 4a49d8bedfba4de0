/*
 * Looks for the lowest sum of squares a cooperative titration allows, from a fixed list of starts,
 * each followed once by the engine and once by a Levenberg–Marquardt descent written here. A
 * start's place in the list is its identity: LowestCooperativeSum stores it in one integer and
 * StartName turns that integer back into words, so the order of the list must stay as it is.
 * PrintTitration takes the same steps for one drawn titration and prints every result. Points
 * travel as coordinate vectors in which K and ω are logarithms and n is itself.
 */
#include "CooperativeDescent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "analyses/cooperative/CooperativeAnalysis.h"
#include "analyses/direct/DirectFit.h"
#include "analyses/engine/Coordinates.h"
#include "analyses/engine/FitEngine.h"
#include "analyses/engine/Minimise.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::validation {
namespace {

using models::Cooperative;

// The grid lengths 4 and 5 are written again as numbers in kStarts, and the 5 also in StartName,
// so a value added to either grid needs those changed too.
constexpr double kGridN[] = {1.5, 3.0, 6.0, 12.0};
constexpr double kGridOmega[] = {0.01, 0.1, 1.0, 10.0, 100.0};
// 21: the truth and 20 grid pairs. It is also the offset that separates the own descents from the
// engine's fits in LowestSum::from.
constexpr int kStarts = 1 + 4 * 5;

// The starts of LowestCooperativeSum, in its order.
std::vector<std::vector<double>> Starts(const CooperativeTitration& t, double lnKStart) {
  // The truth goes first because StartName reads place 0 as the truth; ω then runs fastest, which
  // its division and remainder by 5 undo.
  std::vector<std::vector<double>> starts{TrueCoordinates(t)};
  for (double n : kGridN)
    for (double omega : kGridOmega) {
      std::vector<double> s(3);
      s[Cooperative::kK] = lnKStart;
      s[Cooperative::kN] = n;
      s[Cooperative::kOmega] = std::log(omega);
      starts.push_back(s);
    }
  return starts;
}

// The engine's fit of the cooperative model from each start, in their order.
std::vector<fit::FitResult> FitsFromStarts(const fit::FitData& data, const fit::FitOptions& options,
                                           const std::vector<std::vector<double>>& starts) {
  fit::FitOptions o = options;
  // The starts are compared by their sums and end points, which need neither profiles nor
  // bootstrap replications; both would be repeated for each start.
  o.profiles = false;
  o.bootstrapReplications = 0;
  std::vector<fit::FitResult> fits;
  for (const std::vector<double>& start : starts) {
    o.start = start;
    fits.push_back(fit::FitModel(models::CooperativeLattice(), data, o));
  }
  return fits;
}

// k × k linear system A x = b by Gaussian elimination with partial pivoting; false when singular.
bool Solve(std::vector<std::vector<double>> A, std::vector<double> b, std::vector<double>& x) {
  // A and b are copies, so the elimination can overwrite them while the caller's system stays as
  // it was. The system must have at least one row, since x[0] is read at the end.
  const std::size_t k = b.size();
  for (std::size_t c = 0; c < k; ++c) {
    std::size_t pivot = c;
    for (std::size_t i = c + 1; i < k; ++i)
      if (std::abs(A[i][c]) > std::abs(A[pivot][c])) pivot = i;
    // Written as a negation so that a NaN pivot is refused along with a zero one.
    if (!(std::abs(A[pivot][c]) > 0.0)) return false;
    std::swap(A[c], A[pivot]);
    std::swap(b[c], b[pivot]);
    for (std::size_t i = c + 1; i < k; ++i) {
      const double f = A[i][c] / A[c][c];
      for (std::size_t j = c; j < k; ++j) A[i][j] -= f * A[c][j];
      b[i] -= f * b[c];
    }
  }
  x.assign(k, 0.0);
  // The test comes before the decrement, so the unsigned index runs from k − 1 down to 0 and stops
  // without wrapping round.
  for (std::size_t c = k; c-- > 0;) {
    double v = b[c];
    for (std::size_t j = c + 1; j < k; ++j) v -= A[c][j] * x[j];
    x[c] = v / A[c][c];
  }
  // x[0] is found last and takes in every other unknown, so an infinite or NaN value in any of
  // them shows here.
  return std::isfinite(x[0]);
}

}  // namespace

// Every start is followed to its own minimum here, where the engine descends from the better of a given
// start and the model's own by their unweighted sums.
fit::Point OwnDescent(const models::BindingModel& model, const fit::FitData& data, const fit::ErrorModel& errors,
                      std::vector<double> theta, const std::vector<double>* weighAt) {
  const fit::CoordinateSpace space(model.Parameters());
  const std::size_t p = space.size();
  const auto clamp = [&space, p](std::vector<double>& x) {
    for (std::size_t j = 0; j < p; ++j)
      if (space.Bounded(j)) x[j] = std::clamp(x[j], space.Low(j), space.High(j));
  };
  // A start may lie outside the bounds; the tests for held coordinates below expect θ within them.
  clamp(theta);
  fit::Residuals res(model, data);
  res.StartFromData(theta);
  // The weights stay fixed within a pass, so that the sums of two steps can be compared; they are
  // renewed between passes. 50 passes end a descent whose weights do not settle.
  for (int pass = 0; pass < 50; ++pass) {
    const std::vector<double> before = theta;
    res.WeighAt(errors, weighAt ? *weighAt : theta);
    double S = res.Evaluate(theta), lambda = 1e-3;
    // A refused step multiplies λ by 4, so from 1E-3 it takes 25 refusals in a row to reach 1E12
    // and end the pass.
    for (int step = 0; step < 500 && lambda < 1e12; ++step) {
      std::vector<double> g(p);
      // Half the gradient of S; the factor 2 is left out here and in A alike, so the step is
      // unchanged.
      for (std::size_t j = 0; j < p; ++j) g[j] = fit::Dot(res.Column(j), res.r());
      std::vector<std::size_t> free;
      for (std::size_t j = 0; j < p; ++j) {
        // At the low bound a positive gradient means that S falls only towards values below the
        // bound, so the coordinate sits out this step. It is tested again at every step and is
        // freed when the sign turns.
        const bool heldLow = space.Bounded(j) && theta[j] <= space.Low(j) && g[j] > 0.0;
        const bool heldHigh = space.Bounded(j) && theta[j] >= space.High(j) && g[j] < 0.0;
        if (!heldLow && !heldHigh) free.push_back(j);
      }
      if (free.empty()) break;
      // The system covers the free coordinates alone: row i belongs to coordinate free[i]. Held
      // ones keep their value in next.
      std::vector<std::vector<double>> A(free.size(), std::vector<double>(free.size()));
      std::vector<double> b(free.size()), delta;
      for (std::size_t i = 0; i < free.size(); ++i) {
        for (std::size_t j = 0; j < free.size(); ++j) A[i][j] = fit::Dot(res.Column(free[i]), res.Column(free[j]));
        // Damping scales the diagonal instead of adding to it, so it acts alike on coordinates of
        // different scale. A small λ gives nearly the Gauss–Newton step, a large one a short step
        // down the gradient.
        A[i][i] *= 1.0 + lambda;
        b[i] = -g[free[i]];
      }
      // A singular system ends the pass, not the descent: θ stays where it is and goes on to the
      // settling test.
      if (!Solve(A, b, delta)) break;
      std::vector<double> next = theta;
      bool moves = false;
      for (std::size_t i = 0; i < free.size(); ++i) {
        next[free[i]] += delta[i];
        // Relative to the coordinate but at least to 1: for n = 12 a step must exceed 1.2E-12 to
        // count as a move.
        moves = moves || std::abs(delta[i]) > 1e-13 * std::max(1.0, std::abs(theta[free[i]]));
      }
      clamp(next);
      if (!moves) break;
      const double trial = res.Evaluate(next);
      // An equal sum is accepted; an infinite or NaN one is refused like a rise.
      if (std::isfinite(trial) && trial <= S) {
        theta = next;
        S = trial;
        lambda = std::max(lambda / 3.0, 1e-12);
      } else {
        res.Evaluate(theta);  // back to the residuals and columns at θ
        lambda *= 4.0;
      }
    }
    // With the weights given from outside there is nothing to renew, so the first pass is the
    // whole descent.
    if (weighAt) return fit::Point{theta, res.Evaluate(theta)};
    bool settled = true;
    for (std::size_t j = 0; j < p; ++j)
      settled = settled && std::abs(theta[j] - before[j]) <= 1e-10 * std::max(1.0, std::abs(before[j]));
    if (settled) break;
  }
  // Every way out of the step loop leaves the residuals at θ, by an accepted trial or by the
  // evaluation after a refused one. They need weighing again because the last pass used the
  // weights at its own start.
  res.WeighAt(errors, theta);
  return fit::Point{theta, fit::Dot(res.r(), res.r())};
}


LowestSum LowestCooperativeSum(const fit::FitData& data, const fit::FitOptions& options,
                               const CooperativeTitration& t, double lnKStart) {
  const std::vector<std::vector<double>> starts = Starts(t, lnKStart);
  const std::vector<fit::FitResult> fits = FitsFromStarts(data, options, starts);
  LowestSum lowest;
  // The first finite sum is taken, then only a strictly lower one. On a tie the earlier fit stays,
  // so the engine is named before an own descent.
  const auto consider = [&lowest](int from, double S, std::vector<double> theta) {
    if (!std::isfinite(S) || (lowest.from >= 0 && !(S < lowest.S))) return;
    lowest.S = S;
    lowest.from = from;
    lowest.theta = std::move(theta);
  };
  for (std::size_t k = 0; k < fits.size(); ++k)
    if (fits[k].fitted) consider(static_cast<int>(k), fits[k].sumOfSquares, fits[k].Coordinates());
  // Three points or fewer leave no degree of freedom beside three parameters; then only the
  // engine's fits are considered.
  if (data.lnNu.size() > 3)
    for (std::size_t k = 0; k < starts.size(); ++k) {
      fit::Point own = OwnDescent(models::CooperativeLattice(), data, options.errors, starts[k]);
      consider(kStarts + static_cast<int>(k), own.S, std::move(own.theta));
    }
  return lowest;
}

// For example 28 is not below 21, so it is an own descent from start 28 % 21 = 7; (7 − 1) / 5 = 1
// gives n 3 and (7 − 1) % 5 = 1 gives ω 0.1.
std::string StartName(int from) {
  if (from < 0) return "none";
  const char* how = from < kStarts ? "engine" : "own descent";
  const int k = from % kStarts;
  char text[64];
  if (k == 0) std::snprintf(text, sizeof text, "truth, %s", how);
  else std::snprintf(text, sizeof text, "n %g, ω %g, %s", kGridN[(k - 1) / 5], kGridOmega[(k - 1) % 5], how);
  return text;
}

namespace {

// The model is read only after the check for a fit. Estimates are stored by parameter position and
// merely printed in the reading order.
void PrintFit(const char* what, const fit::FitResult& r) {
  if (!r.fitted) {
    std::printf("%s: not fitted\n", what);
    return;
  }
  std::printf("%s: S %.9g", what, r.sumOfSquares);
  for (std::size_t j : r.model->ReadingOrder()) {
    const fit::Estimate& e = r.estimates[j];
    std::printf(", %s %.6g%s", r.model->Parameters()[j].key, e.value, e.atBound ? " (at its bound)" : "");
  }
  std::printf("; passes %d, iterations %d, %s%s\n", r.passes, r.iterations, r.converged ? "converged" : "not converged",
              r.identifiable ? "" : ", not identifiable");
}

}  // namespace

// Returns 0 after printing and 2 for a row that does not exist, before anything goes to standard
// output.
int PrintTitration(std::uint32_t row, std::uint32_t index) {
  double low = 0.0, high = 0.0;
  if (!OmegaOfRow(row, low, high)) {
    std::fprintf(stderr, "no row %u: the rows are 1, 2 and 10 to %zu\n", row, 9 + kPowerRows);
    return 2;
  }
  // The draw is keyed by row and index, so a titration listed in the table can be called up again
  // by these two numbers.
  const CooperativeTitration t = DrawCooperativeTitration(row, index, low, high);
  std::printf("row %u, titration %u: n %.6g, K %.6g, ω %.6g, [DNA]_o %.6g, σ %.4f, %zu points to nν %.3f\n\n", row,
              index, t.n, t.K, t.omega, t.dnaTotal, t.sigma, t.bound.size(), t.top);
  std::printf("| point | [E]_b | [E]_f | true [E]_b | true [E]_f |\n|---|---|---|---|---|\n");
  for (std::size_t k = 0; k < t.bound.size(); ++k)
    std::printf("| %zu | %.9Lg | %.9Lg | %.9Lg | %.9Lg |\n", k + 1, t.bound[k], t.freeLigand[k], t.trueBound[k],
                t.trueFreeLigand[k]);
  const fit::FitInput input = fit::MakeFitInput(t.dnaTotal, t.bound, t.freeLigand);
  const fit::FitData data = fit::DataOf(input);
  fit::FitOptions options;
  options.errors = fit::ErrorModel{fit::ErrorKind::Both, 1.0};
  const fit::FitResult r = fit::FitCooperative(input, options);
  std::printf("\n");
  PrintFit("the program's cooperative fit", r);
  if (r.fitted)
    for (std::size_t j : r.model->ReadingOrder()) {
      const fit::Interval& in = r.estimates[j].profile;
      std::printf("  %s: profile interval %s%.9g to %.9g%s (estimate %.9g)\n", r.model->Parameters()[j].key, in.low.open ? "(open) " : "",
                  in.low.value, in.high.value, in.high.open ? " (open)" : "", r.estimates[j].value);
    }
  if (r.nested && r.nested->made)
    std::printf("  comparison: S non-cooperative %.9g, S cooperative %.9g, F %.4g, p %.4g\n", r.nested->sumNested,
                r.nested->sumFull, r.nested->F, r.nested->p);
  // This fit supplies the ln K of the grid starts, so it must come before Starts; if it fails, the
  // true K takes its place.
  fit::FitOptions plain = options;
  plain.profiles = false;
  const fit::FitResult nested = fit::FitModel(models::NonCooperative(), data, plain);
  PrintFit("the non-cooperative fit", nested);
  const double lnKStart = nested.fitted ? std::log(nested.Of("K").value) : std::log(t.K);
  const std::vector<std::vector<double>> starts = Starts(t, lnKStart);
  const std::vector<fit::FitResult> fits = FitsFromStarts(data, options, starts);
  for (std::size_t k = 0; k < fits.size(); ++k) PrintFit(("from " + StartName(static_cast<int>(k))).c_str(), fits[k]);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const fit::Point own = OwnDescent(models::CooperativeLattice(), data, options.errors, starts[k]);
    std::printf("from %s: S %.9g, n %.6g, K %.6g, omega %.6g\n", StartName(kStarts + static_cast<int>(k)).c_str(),
                own.S, own.theta[Cooperative::kN], std::exp(own.theta[Cooperative::kK]),
                std::exp(own.theta[Cooperative::kOmega]));
  }
  // The sums at a few points, unweighted (as the fit compares its starts) and weighed at the point itself
  // (as it ends).
  std::vector<std::pair<std::string, std::vector<double>>> points{{"the truth", TrueCoordinates(t)}};
  // The two models have their own parameter positions, so K and n are carried over by name. ω = 1
  // has coordinate ln 1 = 0.
  if (nested.fitted) {
    std::vector<double> theta(3);
    theta[Cooperative::kK] = nested.estimates[models::McGheeVonHippel::kK].coordinate;
    theta[Cooperative::kN] = nested.estimates[models::McGheeVonHippel::kN].coordinate;
    theta[Cooperative::kOmega] = 0.0;
    points.emplace_back("the non-cooperative estimate at ω = 1", theta);
  }
  {
    // The model's own start as the engine forms it before it weighs the residuals (its refinements on
    // unweighted residuals with the roots started from the data), which a given start replaces only when
    // the given start's unweighted S is lower.
    fit::Residuals res(models::CooperativeLattice(), data);
    const fit::CoordinateSpace space(models::CooperativeLattice().Parameters());
    // The model's Start calls this back to refine its trial points. It works on the one res above,
    // so the roots are started afresh from the data at each call.
    const models::Refine refine = [&res, &space](std::vector<double> theta, std::span<const std::size_t> free,
                                                 double relative, int steps) {
      res.StartFromData(theta);
      fit::Point p = fit::MinimiseOver(res, space, fit::Point{std::move(theta), 0.0}, free, relative, steps);
      return models::Refined{std::move(p.theta), p.S};
    };
    const models::Refined start = models::CooperativeLattice().Start(models::StartData{res.lnNu(), res.lnL()}, refine);
    points.emplace_back("the model's own start", start.theta);
  }
  if (r.fitted) points.emplace_back("the program's estimate", r.Coordinates());
  if (fits[0].fitted) points.emplace_back("the estimate from the truth", fits[0].Coordinates());
  std::printf("\n| point | n | K | ω | S unweighted | S weighed at the point |\n|---|---|---|---|---|---|\n");
  for (const auto& [name, theta] : points) {
    // New residuals for each point keep the weights of the point before out of the unweighted sum;
    // for the same reason Evaluate must come before WeighAt.
    fit::Residuals res(models::CooperativeLattice(), data);
    res.StartFromData(theta);
    const double plainS = res.Evaluate(theta);
    res.WeighAt(options.errors, theta);
    std::printf("| %s | %.6g | %.6g | %.6g | %.9g | %.9g |\n", name.c_str(), theta[Cooperative::kN],
                std::exp(theta[Cooperative::kK]), std::exp(theta[Cooperative::kOmega]), plainS,
                fit::Dot(res.r(), res.r()));
  }
  return 0;
}

}  // namespace orvalen::validation
