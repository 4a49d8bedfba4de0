#include "analyses/engine/Profile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "analyses/engine/Minimise.h"

namespace orvalen::fit {
namespace {

// The profile of parameter j: S minimised over every other parameter with this one held.
class Profile {
 public:
  Profile(Residuals& res, const CoordinateSpace& space, const Point& best, std::size_t j, Point* lower,
          std::span<const std::vector<double>> valleys, double target)
      : res_(res), space_(space), best_(best), j_(j), others_(space.AllBut(j)), last_(best), lower_(lower),
        target_(target) {
    for (const std::vector<double>& valley : valleys) valleys_.push_back(Point{valley, 0.0});
  }

  // sqrt(P(θ) − S_min): near the estimate it grows like |θ − θ̂|, which makes the ends easy to find.
  // Each minimisation starts from the last one's point, which lies close by. Where that minimum rises
  // past the threshold, S may have another valley at this θ below it, which a minimum from one of the
  // other valleys reaches: the lowest is the profile.
  double Rise(double theta) {
    if (valleys_.empty()) {
      last_ = MinimumAt(last_, theta);
      return RiseOf(last_);
    }
    // With other valleys in play, the minimum starts from the nearer of the last point and the last one
    // within the threshold: from a bracket's far end it can fall into another valley across the ridge.
    const bool nearerInside = std::abs(theta - inside_.theta[j_]) < std::abs(theta - last_.theta[j_]);
    last_ = MinimumAt(nearerInside ? inside_ : last_, theta);
    for (const Point& valley : valleys_) {
      if (RiseOf(last_) < target_) break;
      // Roughly first (a millionth of S, a few steps), which tells whether the valley lies lower; to full
      // precision only then.
      Point there = MinimumAt(valley, theta, 1e-6, 6);
      if (there.S < last_.S) {
        there = MinimumAt(std::move(there), theta);
        if (there.S < last_.S) last_ = std::move(there);
      }
    }
    if (RiseOf(last_) < target_) inside_ = last_;
    return RiseOf(last_);
  }
  double RiseOf(const Point& p) const { return std::sqrt(std::max(p.S - best_.S, 0.0)); }
  // S minimised over the others with this parameter held at θ, from the point `from`.
  Point MinimumAt(Point from, double theta, double relative = 1e-12, int steps = 50) {
    from.theta[j_] = theta;
    Point p = MinimiseOver(res_, space_, std::move(from), others_, relative, steps);
    const double rounding = 1e-24 * static_cast<double>(res_.size());
    if (lower_ != nullptr && best_.S - p.S > std::max(kBelowTheEstimate * best_.S, rounding) &&
        (lower_->theta.empty() || p.S < lower_->S))
      *lower_ = p;
    return p;
  }

  // The end on one side (direction ±1), in the coordinate, where the rise reaches `target`, searched
  // out to `limit` from `origin`: the estimate, or a point of the profile within the interval.
  IntervalEnd End(const Point& origin, double direction, double firstStep, double target, double limit) {
    const double estimate = origin.theta[j_];
    last_ = origin;
    inside_ = origin;
    if (estimate == limit) return IntervalEnd{limit, true};
    if (!(target > 0.0)) return IntervalEnd{estimate, false};
    double a = estimate, fa = RiseOf(origin) - target;
    double b = estimate, fb = fa;
    // Out from the estimate: the rise grows about linearly, so each try aims a little past the end that
    // the last one predicts, by a factor of 1.2 to 4.
    double step = 1.05 * firstStep;
    for (;;) {
      b = estimate + direction * step;
      if ((b - limit) * direction >= 0.0) b = limit;
      fb = Rise(b) - target;
      if (fb >= 0.0) break;
      if (b == limit) return IntervalEnd{limit, true};
      a = b;
      fa = fb;
      const double rise = fb + target;
      step *= rise > 0.0 ? std::clamp(1.1 * target / rise, 1.2, 4.0) : 4.0;
    }
    // Regula falsi with the Illinois modification, on a bracket [a, b] with fa < 0 ≤ fb, until the rise
    // is within 1E-7 of the target or the bracket within 1E-10 of the coordinate: far below the
    // precision an interval is quoted to, and 60 steps are more than it takes.
    int side = 0;
    for (int iteration = 0; iteration < 60; ++iteration) {
      const double x = (fb - fa) != 0.0 ? b - fb * (b - a) / (fb - fa) : 0.5 * (a + b);
      const double fx = Rise(x) - target;
      if (std::abs(fx) <= 1e-7 * target || std::abs(b - a) <= 1e-10 * std::max(1.0, std::abs(x))) {
        a = b = x;
        break;
      }
      if (fx < 0.0) {
        a = x;
        fa = fx;
        if (side == -1) fb *= 0.5;
        side = -1;
      } else {
        b = x;
        fb = fx;
        if (side == 1) fa *= 0.5;
        side = 1;
      }
    }
    return IntervalEnd{0.5 * (a + b), false};
  }

 private:
  Residuals& res_;
  const CoordinateSpace& space_;
  const Point& best_;
  std::size_t j_;
  std::vector<std::size_t> others_;
  Point last_;
  Point* lower_;
  std::vector<Point> valleys_;    // points in other valleys of S
  Point inside_;               // the last point of this side within the threshold
  double target_;
};

}  // namespace

namespace {

// Where the search for either end of parameter j's interval begins and how far it may go.
struct EndSearch {
  double firstStep = 0.0, lowLimit = 0.0, highLimit = 0.0;
};

EndSearch SearchOf(const CoordinateSpace& space, const Point& best, std::size_t j, double t, double se) {
  const models::Parameter& parameter = space.Parameter(j);
  const double estimate = best.theta[j];
  EndSearch search;
  // The first step is t·se, where the profile would reach the target were S quadratic; without a
  // standard error a tenth of the estimate (of 1, for an estimate nearer 0 than that), or 0.1 (a factor
  // of 1.1) on a log scale. It is capped at half the range, and on a log scale at 5 (a factor
  // e^5 ≈ 150), beyond which a quadratic guess means little.
  if (parameter.scale == models::Scale::Linear) {
    const double step = se > 0.0 ? t * se : 0.1 * std::max(1.0, std::abs(estimate));
    search.firstStep = std::min(step, 0.5 * (space.High(j) - space.Low(j)));
  } else {
    const double step = se > 0.0 ? t * se : 0.1;
    search.firstStep = std::min(step, 5.0);
  }
  // An unbounded coordinate is searched 40 either side of its estimate: on a log scale a factor
  // e^40 ≈ 2E17, beyond which the parameter is taken as unbounded. A linear one (a signal's
  // coefficient, in the units of the signal) is searched as far as 100 first steps, if that is farther.
  constexpr double kSpan = 40.0;
  const double span =
      parameter.scale == models::Scale::Linear ? std::max(kSpan, 100.0 * search.firstStep) : kSpan;
  search.lowLimit = space.Bounded(j) ? space.Low(j) : estimate - span;
  search.highLimit = space.Bounded(j) ? space.High(j) : estimate + span;
  return search;
}

// One end of the interval (side 0 the low end, 1 the high) in the coordinate, on `profile`.
IntervalEnd EndInCoordinate(Profile& profile, const Point& best, std::size_t j, const EndSearch& search, int side,
                            double target, std::span<const std::vector<double>> valleys) {
  const double direction = side == 0 ? -1.0 : 1.0, limit = side == 0 ? search.lowLimit : search.highLimit;
  IntervalEnd end = profile.End(best, direction, search.firstStep, target, limit);
  // Another valley of S beyond this end, whose profile lies within the threshold too: the interval
  // takes it in and goes on past it (a profile followed from the estimate alone would leave it at the
  // first rise between them). The nearest such valley first, then on from there.
  std::size_t tries = valleys.size();
  for (bool extended = true; extended && !end.open && tries-- > 0;) {
    extended = false;
    const std::vector<double>* nearest = nullptr;
    for (const std::vector<double>& valley : valleys) {
      const double beyond = valley[j];
      if (!((beyond - end.value) * direction > 0.0) || (beyond - limit) * direction > 0.0) continue;
      if (nearest == nullptr || (beyond - (*nearest)[j]) * direction < 0.0) nearest = &valley;
    }
    if (nearest == nullptr) break;
    const Point there = profile.MinimumAt(Point{*nearest, 0.0}, (*nearest)[j]);
    if (profile.RiseOf(there) < target) {
      end = profile.End(there, direction, search.firstStep, target, limit);
      extended = true;
    }
  }
  return end;
}

// An end in the coordinate on the parameter's own scale: an open one at the parameter's bound.
IntervalEnd OnScale(const CoordinateSpace& space, std::size_t j, const IntervalEnd& end, int side) {
  const models::Parameter& parameter = space.Parameter(j);
  if (end.open) return IntervalEnd{side == 0 ? parameter.low : parameter.high, true};
  return IntervalEnd{space.Value(j, end.value), false};
}

}  // namespace

IntervalEnd ProfileEnd(Residuals& res, const CoordinateSpace& space, const Point& best, std::size_t j, int side,
                       double t, double se, double target, Point* lower,
                       std::span<const std::vector<double>> valleys) {
  Profile profile(res, space, best, j, lower, valleys, target);
  const EndSearch search = SearchOf(space, best, j, t, se);
  return OnScale(space, j, EndInCoordinate(profile, best, j, search, side, target, valleys), side);
}

Interval ProfileInterval(Residuals& res, const CoordinateSpace& space, const Point& best, std::size_t j,
                         double t, double se, double target, Point* lower,
                         std::span<const std::vector<double>> valleys) {
  IntervalEnd ends[2];
  Point lowers[2];
  for (int side = 0; side < 2; ++side) {
    const std::unique_ptr<Residuals> own = res.Clone();
    ends[side] = ProfileEnd(*own, space, best, j, side, t, se, target, &lowers[side], valleys);
  }
  if (lower != nullptr)
    for (Point& p : lowers) KeepLower(*lower, std::move(p));
  return Interval{ends[0], ends[1]};
}

}  // namespace orvalen::fit

