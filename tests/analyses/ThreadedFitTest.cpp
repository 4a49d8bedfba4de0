// A fit made with threads is the fit made on the caller's alone, to the last bit: the two starts'
// descents and the ends of the profiles are each made on residuals of their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analyses/cooperative/CooperativeAnalysis.h"
#include "analyses/global/GlobalFit.h"
#include "analyses/signal/SignalFit.h"
#include "models/McGheeVonHippel.h"
#include "platform/ThreadPool.h"
#include "support/FitTitrations.h"

namespace orvalen::fit {
namespace {

// The comparison is ==, with no tolerance, so a difference in the last bit fails, and so would a
// NaN on both sides. The checks are EXPECTs, so a differing value doesn't hide a differing open
// flag.
void ExpectSameBits(const IntervalEnd& a, const IntervalEnd& b, const std::string& what) {
  EXPECT_EQ(a.value, b.value) << what;
  EXPECT_EQ(a.open, b.open) << what;
}

// Both fits must have succeeded before anything is compared, or two failed fits could pass as
// agreeing. A failed ASSERT leaves only this helper; the calling test goes on to its next fit.
void ExpectSameFit(const FitResult& alone, const FitResult& threaded) {
  ASSERT_TRUE(alone.fitted);
  ASSERT_TRUE(threaded.fitted);
  EXPECT_EQ(alone.sumOfSquares, threaded.sumOfSquares);
  EXPECT_EQ(alone.iterations, threaded.iterations);
  // The loop indexes both lists by the first one's size, so unequal lengths must stop here.
  ASSERT_EQ(alone.estimates.size(), threaded.estimates.size());
  bool anyProfiled = false;
  for (std::size_t j = 0; j < alone.estimates.size(); ++j) {
    const Estimate &a = alone.estimates[j], &b = threaded.estimates[j];
    const std::string what = "parameter " + std::to_string(j);
    EXPECT_EQ(a.coordinate, b.coordinate) << what;
    EXPECT_EQ(a.se, b.se) << what;
    EXPECT_EQ(a.profiled, b.profiled) << what;
    anyProfiled = anyProfiled || a.profiled;
    ExpectSameBits(a.profile.low, b.profile.low, what + ", low end");
    ExpectSameBits(a.profile.high, b.profile.high, what + ", high end");
  }
  // Without one profiled parameter the interval ends compared above would say nothing about
  // profiles made on threads.
  EXPECT_TRUE(anyProfiled);
}

TEST(ThreadedFit, TheSameToTheBitAsOnTheCallersThreadAlone) {
  using testing::InputOf;
  using testing::kSaturations;
  using testing::ModelTitration;
  using testing::WithScatter;
  const FitInput scattered = InputOf(WithScatter(ModelTitration(5e-5L, 2e5L, 4.0L, kSaturations), 0.03));
  // A titration of the cooperative lattice at ω = 5, so that the cooperative fit's two starts differ.
  testing::Titration cooperative{5e-5L, {}, {}};
  for (Extended s : kSaturations) {
    // The saturation is nν with n = 3, so s = 0.6 would give ν = 0.2 and 5e-5 · 0.2 = 1e-5 bound.
    const Extended nu = s / 3.0L;
    cooperative.bound.push_back(5e-5L * nu);
    cooperative.freeLigand.push_back(orvalen::testing::CooperativeFreeLigand(1e5L, 3.0L, 5.0L, nu));
  }
  const FitInput lattice = InputOf(WithScatter(cooperative, 0.02));
  std::vector<FitInput> titrations;
  // The two titrations differ in K alone; n = 5 is common to both, which suits the global case
  // below, where n is shared.
  for (Extended K : {1e5L, 3e5L})
    titrations.push_back(InputOf(WithScatter(ModelTitration(4e-5L, K, 5.0L, kSaturations), 0.02)));

  struct Case {
    const char* what;
    // The fit under options whose pool is set or not.
    std::function<std::vector<FitResult>(const FitOptions&)> fit;
  };
  const Case cases[] = {
      {"direct", [&](const FitOptions& o) { return std::vector<FitResult>{FitIsotherm(scattered, o)}; }},
      {"cooperative, both starts", [&](const FitOptions& o) { return std::vector<FitResult>{FitCooperative(lattice, o)}; }},
      {"signal, residuals of their own kind",
       [&](const FitOptions& o) {
         SignalOptions options;
         options.binding = &models::NonCooperative();
         options.fit = o;
         return std::vector<FitResult>{FitSignal(testing::ExactSignal(2e5, 4.0, 4e-5, 6e3, 1.2e4, 0.0, 16), options).fit};
       }},
      {"global, K of each titration",
       [&](const FitOptions& o) {
         GlobalOptions options;
         options.model = &models::NonCooperative();
         options.fit = o;
         // An EXPECT, since gtest's ASSERT macros return void and can't stand in a lambda that
         // returns a value.
         EXPECT_TRUE(ParseShared(models::NonCooperative(), "n", options.shared));
         const GlobalFit g = FitGlobal(titrations, options);
         EXPECT_TRUE(g.fitted) << g.failure;
         return std::vector<FitResult>{g.joint};
       }},
  };
  // One pool serves all the cases. The options hold only its address, so it must outlive each fit.
  ThreadPool pool(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FitOptions options;
    options.errors = {ErrorKind::Both, 1.0};
    // The reference fit has to come before the pool is set, as the same options object is used for
    // both.
    const std::vector<FitResult> alone = c.fit(options);
    options.pool = &pool;
    // Thread timing varies from run to run, so a result that depends on it may differ in only some
    // of the repeats.
    for (int repeat = 0; repeat < 3; ++repeat) {
      const std::vector<FitResult> threaded = c.fit(options);
      ASSERT_EQ(alone.size(), threaded.size());
      for (std::size_t k = 0; k < alone.size(); ++k) ExpectSameFit(alone[k], threaded[k]);
    }
  }
}

}  // namespace
}  // namespace orvalen::fit
