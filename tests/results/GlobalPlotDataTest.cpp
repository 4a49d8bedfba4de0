// The overlay of a global fit: each titration's points with its own isotherm, in its own colour.
#include "results/GlobalPlotData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "models/McGheeVonHippel.h"
#include "support/FitTitrations.h"

namespace orvalen::fit::testing {
namespace {

using N = models::McGheeVonHippel;

GlobalFit FitSharingN(const std::vector<FitInput>& inputs) {
  GlobalOptions options;
  options.model = &models::NonCooperative();
  options.fit.errors = {ErrorKind::Both, 1.0};
  EXPECT_TRUE(ParseShared(*options.model, "n", options.shared));
  return FitGlobal(inputs, options);
}

// The isotherm's ν/L at ν, linearly between its points.
Extended CurveAt(const std::vector<PlotPoint>& curve, Extended nu) {
  const auto above = std::lower_bound(curve.begin(), curve.end(), nu,
                                      [](const PlotPoint& p, Extended x) { return p.x < x; });
  if (above == curve.begin() || above == curve.end()) return -1.0L;
  const PlotPoint& a = *(above - 1);
  const PlotPoint& b = *above;
  return a.y + (b.y - a.y) * (nu - a.x) / (b.x - a.x);
}

// Two exact titrations of n = 4 whose K differ tenfold, n shared: a curve drawn with the other
// titration's K, or points handed to the other titration, lie far from the points.
TEST(MakeGlobalPlotData, DrawsEachTitrationOnItsOwnIsotherm) {
  const std::vector<FitInput> inputs = {InputOf(ModelTitration(2e-5L, 1e5L, 4.0L, kSaturations)),
                                        InputOf(ModelTitration(5e-5L, 1e6L, 4.0L, kSaturations))};
  const GlobalFit g = FitSharingN(inputs);
  ASSERT_TRUE(g.fitted) << g.failure;
  const GlobalPlotData plot = MakeGlobalPlotData("Global fit G", g, {"A.dat", "B.dat"}, inputs);
  EXPECT_EQ(plot.title, "Global fit G");
  EXPECT_EQ(plot.legend, "Global: n = 4");
  EXPECT_EQ(plot.legend.find("K ="), std::string::npos) << "K is not shared: " << plot.legend;
  ASSERT_EQ(plot.titrations.size(), 2u);
  const char* const labels[] = {"A.dat: K = 1.000E5", "B.dat: K = 1.000E6"};
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const GlobalTitrationPlot& p = plot.titrations[t];
    EXPECT_EQ(p.name, t == 0 ? "A.dat" : "B.dat");
    // Its own K follows its name; the shared n is the global line's alone.
    EXPECT_EQ(p.label, labels[t]);
    EXPECT_EQ(p.colour, TitrationColour(t));
    ASSERT_EQ(p.measured.size(), inputs[t].nu.size());
    Extended highest = 0.0L;
    for (const PlotPoint& q : p.measured) highest = std::max(highest, q.y);
    for (std::size_t i = 0; i < p.measured.size(); ++i) {
      EXPECT_EQ(p.measured[i].x, static_cast<Extended>(inputs[t].nu[i]));
      EXPECT_NEAR(static_cast<double>(CurveAt(p.isotherm, p.measured[i].x)), static_cast<double>(p.measured[i].y),
                  1e-3 * static_cast<double>(highest))
          << "point " << i;
    }
  }

  // Points that leave too few for the fit: the overlay shows them, with no isotherm and no estimates.
  std::vector<FitInput> few = inputs;
  few[1].nu.resize(2);
  few[1].freeLigand.resize(2);
  const GlobalFit failed = FitSharingN(few);
  ASSERT_FALSE(failed.fitted);
  const GlobalPlotData none = MakeGlobalPlotData("G", failed, {"A.dat", "B.dat"}, few);
  EXPECT_EQ(none.legend, "Global: not fitted");
  for (const GlobalTitrationPlot& p : none.titrations) {
    EXPECT_TRUE(p.isotherm.empty());
    EXPECT_FALSE(p.measured.empty());
  }

  EXPECT_THROW(MakeGlobalPlotData("G", g, {"A.dat"}, inputs), std::invalid_argument);
  EXPECT_THROW(MakeGlobalPlotData("G", g, {"A.dat", "B.dat"}, std::span(inputs).first(1)), std::invalid_argument);
}

// Ten titrations have ten colours; from the eleventh on a colour comes back with another marker.
TEST(MakeGlobalPlotData, TitrationsStayApartPastTheTenthColour) {
  std::set<uint32_t> colours;
  for (std::size_t t = 0; t < kTitrationColours; ++t) colours.insert(TitrationColour(t));
  EXPECT_EQ(colours.size(), kTitrationColours);
  for (std::size_t t = 0; t < kTitrationColours; ++t) {
    EXPECT_EQ(TitrationColour(t + kTitrationColours), TitrationColour(t));
    EXPECT_NE(TitrationMarker(t + kTitrationColours), TitrationMarker(t)) << t;
  }
}

}  // namespace
}  // namespace orvalen::fit::testing
