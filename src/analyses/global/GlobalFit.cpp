#include "analyses/global/GlobalFit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analyses/cooperative/CooperativeAnalysis.h"
#include "analyses/engine/FitEngine.h"
#include "analyses/engine/Residuals.h"
#include "analyses/global/SharedBlocks.h"
#include "models/Cooperative.h"

namespace orvalen::fit {
namespace {

// The least σ a titration is weighed by: exact data fit to rounding, and their weights would be
// rounding too; below this every titration counts alike.
constexpr double kLeastSigma = 1e-9;

FitResult FitAlone(const models::BindingModel& model, const FitInput& input, const FitOptions& options) {
  if (&model == &models::CooperativeLattice()) return FitCooperative(input, options);
  return FitModel(model, DataOf(input), options);
}

// The weight of one titration's estimate of a coordinate in the start of the shared one: 1/se², or 1
// when its fit gave no standard error.
double StartWeight(const FitResult& alone, std::size_t j) {
  const double se = alone.estimates[j].se;
  return alone.asymptotic && std::isfinite(se) && se > 0.0 ? 1.0 / (se * se) : 1.0;
}

// The titration under the global fit's estimate: its parameters picked from the joint coordinates, and
// its own residuals there, weighed as the joint fit weighed them but for its σ.
FitResult TitrationView(const models::BindingModel& model, const FitResult& joint, const Group& group,
                        const std::vector<bool>& shared) {
  const std::size_t p = model.Parameters().size();
  FitResult view = joint;
  view.model = &model;
  view.pairs = group.data.pairs;
  view.pointsUsed = group.data.lnNu.size();
  view.estimates.resize(p);
  view.correlation.assign(p * p, 0.0);
  const std::size_t P = joint.estimates.size();
  for (std::size_t j = 0; j < p; ++j) {
    view.estimates[j] = joint.estimates[group.coordinates[j]];
    view.estimates[j].profiled = shared[j] && joint.estimates[group.coordinates[j]].profiled;
    for (std::size_t k = 0; k < p; ++k)
      view.correlation[j * p + k] = joint.correlation[group.coordinates[j] * P + group.coordinates[k]];
  }
  if (!joint.fitted) return view;
  Residuals res(model, group.data);
  const std::vector<double> theta = view.Coordinates();
  res.StartFromData(theta);
  res.WeighAt(joint.errors, theta);
  view.sumOfSquares = Dot(res.r(), res.r());
  view.residualSd = view.pointsUsed > p ? std::sqrt(view.sumOfSquares / static_cast<double>(view.pointsUsed - p)) : 0.0;
  return view;
}

// The agreement test and the titration furthest from the others. F is the extra-sum-of-squares F of the
// shared fit against the separate ones, on every titration's own weights; since those weights are each
// titration's 1/σ̂² from its fit alone, the separate fits' weighed sum is their degrees of freedom exactly,
// and F·q is referred to F(q, ν) by Welch and James's correction for weights estimated from 10 to 40
// points each, not to F(q, m − P), which would take them as known (6 % of agreeing sets rejected at 5 %
// in the validation, against 5.0 % with the correction).
Agreement CompareWithSeparate(const GlobalFit& g, const std::vector<Group>& groups, const SharedBlocks& blocks,
                              double level) {
  Agreement a;
  FitResult separate;
  separate.fitted = true;
  std::vector<const FitResult*> alone;
  for (std::size_t t = 0; t < g.titrations.size(); ++t) {
    const FitResult& fit = g.titrations[t].alone;
    alone.push_back(&fit);
    separate.pointsUsed += fit.pointsUsed;
    separate.sumOfSquares += fit.sumOfSquares * groups[t].scale;
    separate.estimates.insert(separate.estimates.end(), fit.estimates.begin(), fit.estimates.end());
  }
  a.test = CompareNested(separate, g.joint, level);
  if (a.test.made) {
    a.welch = WelchJamesOf(blocks, std::max(a.test.sumNested - a.test.sumFull, 0.0), a.test.extra);
    if (a.welch.scale > 0.0) {
      a.test.p = a.welch.p;
      a.test.rejectsNested = a.test.p < 1.0 - level;
    }
  }
  const Furthest furthest = FurthestTitration(blocks, alone);
  a.furthest = furthest.titration;
  a.parameter = furthest.parameter;
  a.distance = furthest.distance;
  return a;
}

}  // namespace

std::size_t GlobalFit::SharedCount() const { return static_cast<std::size_t>(std::count(shared.begin(), shared.end(), true)); }

GlobalFit FitGlobal(std::span<const FitInput> titrations, const GlobalOptions& options) {
  if (options.model == nullptr) throw std::invalid_argument("a global fit needs a model");
  const models::BindingModel& model = *options.model;
  const auto parameters = model.Parameters();
  const std::size_t p = parameters.size(), T = titrations.size();
  if (T < 2) throw std::invalid_argument("a global fit needs at least two titrations");
  if (options.shared.size() != p) throw std::invalid_argument("a global fit shares some of the model's parameters");
  if (!(options.fit.level > 0.0 && options.fit.level < 1.0))
    throw std::invalid_argument("the confidence level of a fit must lie between 0 and 1");

  GlobalFit g;
  g.model = &model;
  g.shared = options.shared;
  FitOptions aloneOptions = options.fit;
  aloneOptions.profiles = false;
  aloneOptions.bootstrapReplications = 0;
  aloneOptions.start.clear();
  g.titrations.resize(T);
  for (std::size_t t = 0; t < T; ++t) {
    GlobalTitration& titration = g.titrations[t];
    titration.alone = FitAlone(model, titrations[t], aloneOptions);
    if (!titration.alone.fitted) {
      g.failure = "titration " + std::to_string(t + 1) + " has fewer than " + std::to_string(p + 1) + " usable points";
      return g;
    }
    titration.sigma = std::max(titration.alone.residualSd, kLeastSigma);
    const std::vector<double>& free = titrations[t].freeLigand;
    titration.largestFree = free.empty() ? 0.0 : *std::max_element(free.begin(), free.end());
  }

  // The layout: the shared coordinates first, in the model's order, then each titration's own.
  GroupedFit layout;
  g.coordinates.assign(T, std::vector<std::size_t>(p));
  for (std::size_t j = 0; j < p; ++j) {
    if (!g.shared[j]) continue;
    for (std::size_t t = 0; t < T; ++t) g.coordinates[t][j] = layout.parameters.size();
    layout.parameters.push_back(parameters[j]);
  }
  for (std::size_t t = 0; t < T; ++t)
    for (std::size_t j = 0; j < p; ++j)
      if (!g.shared[j]) {
        g.coordinates[t][j] = layout.parameters.size();
        layout.parameters.push_back(parameters[j]);
      }
  for (std::size_t j : model.ReadingOrder())
    if (g.shared[j]) layout.profiled.push_back(g.coordinates[0][j]);
  // The start: each own coordinate at its titration's estimate, each shared one at the mean of the
  // titrations' estimates weighed by their precision.
  FitOptions jointOptions = options.fit;
  jointOptions.bootstrapReplications = 0;
  jointOptions.start.assign(layout.parameters.size(), 0.0);
  for (std::size_t j = 0; j < p; ++j) {
    double sum = 0.0, weights = 0.0;
    for (std::size_t t = 0; t < T; ++t) {
      const FitResult& alone = g.titrations[t].alone;
      if (!g.shared[j]) {
        jointOptions.start[g.coordinates[t][j]] = alone.estimates[j].coordinate;
        continue;
      }
      const double w = StartWeight(alone, j);
      sum += w * alone.estimates[j].coordinate;
      weights += w;
    }
    if (g.shared[j]) jointOptions.start[g.coordinates[0][j]] = sum / weights;
  }
  for (std::size_t t = 0; t < T; ++t) {
    const double sigma = g.titrations[t].sigma;
    layout.groups.push_back(Group{DataOf(titrations[t]), g.coordinates[t], 1.0 / (sigma * sigma)});
  }
  // The intervals' degrees of freedom: a shared parameter's from how its variance rests on the
  // titrations' estimated σ, one fitted per titration's from its titration's own.
  std::vector<const FitResult*> alone;
  for (const GlobalTitration& titration : g.titrations) alone.push_back(&titration.alone);
  const SharedBlocks blocks = SharedBlocksOf(g.shared, alone);
  layout.dof.assign(layout.parameters.size(), 0.0);
  for (std::size_t i = 0; i < blocks.shared.size(); ++i)
    layout.dof[g.coordinates[0][blocks.shared[i]]] = IntervalDof(blocks, i);
  for (std::size_t t = 0; t < T; ++t)
    for (std::size_t j = 0; j < p; ++j)
      if (!g.shared[j]) layout.dof[g.coordinates[t][j]] = static_cast<double>(titrations[t].nu.size()) - static_cast<double>(p);

  g.joint = FitGroups(model, layout, jointOptions);
  if (!g.joint.fitted) {
    g.failure = "too few points for the parameters of the global fit";
    return g;
  }
  g.fitted = true;
  for (std::size_t t = 0; t < T; ++t)
    g.titrations[t].global = TitrationView(model, g.joint, layout.groups[t], g.shared);
  g.agreement = CompareWithSeparate(g, layout.groups, blocks, options.fit.level);
  return g;
}

std::string SharedText(const models::BindingModel& model, const std::vector<bool>& shared) {
  if (std::all_of(shared.begin(), shared.end(), [](bool s) { return s; })) return "all";
  std::string text;
  const auto parameters = model.Parameters();
  for (std::size_t j : model.ReadingOrder())
    if (j < shared.size() && shared[j]) text += (text.empty() ? "" : ",") + std::string(parameters[j].key);
  return text;
}

bool ParseShared(const models::BindingModel& model, const std::string& text, std::vector<bool>& shared) {
  const auto parameters = model.Parameters();
  std::vector<bool> parsed(parameters.size(), false);
  if (text == "all") {
    shared.assign(parameters.size(), true);
    return true;
  }
  std::size_t from = 0;
  bool any = false;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string key = text.substr(from, comma - from);
    // ω is also "w", as it is typed.
    std::size_t j = 0;
    while (j < parameters.size() && key != parameters[j].key && key != parameters[j].text &&
           !(key == "w" && std::string(parameters[j].key) == "omega"))
      ++j;
    if (j == parameters.size() || parsed[j]) return false;
    parsed[j] = true;
    any = true;
    from = comma + 1;
  }
  if (!any) return false;
  shared = std::move(parsed);
  return true;
}

}  // namespace orvalen::fit
