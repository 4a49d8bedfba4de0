#pragma once
// What the overlay figure of a global fit shows: every titration's points on one Scatchard plot, each
// with its isotherm under the shared fit, in a colour of its own, and the shared estimates in the
// legend. Made from the fit and the points it was given; everything here is extended, as in PlotData.h.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "analyses/global/GlobalFit.h"
#include "results/Analysis.h"
#include "results/Curves.h"

namespace orvalen {

struct GlobalTitrationPlot {
  std::string name;   // the titration's data file
  std::string label;  // its legend line: the name, with its own estimates when some are not shared
  uint32_t colour;    // 0xRRGGBB, of its points and its isotherm
  Marker marker;
  std::vector<PlotPoint> measured;  // (ν, ν/L) of every point the fit used
  std::vector<PlotPoint> isotherm;  // from its parameters under the shared fit; empty when it failed
};

struct GlobalPlotData {
  std::string title;
  std::string legend;  // "Global: n = 4.02, K = 2.01E5", the shared estimates; or that there are none
  std::vector<GlobalTitrationPlot> titrations;
};

// The colour and marker of titration t: ten colours told apart, in turn, and the markers cycling apart
// from them so that the eleventh titration still differs from the first.
inline constexpr std::size_t kTitrationColours = 10;
uint32_t TitrationColour(std::size_t t);
Marker TitrationMarker(std::size_t t);

// The overlay of `fit`, whose titration t has the points `titrations[t]` (as the fit was given them) and
// the name `names[t]`. Throws std::invalid_argument unless both have one entry per titration.
GlobalPlotData MakeGlobalPlotData(const std::string& title, const fit::GlobalFit& fit,
                                  const std::vector<std::string>& names, std::span<const fit::FitInput> titrations);

}  // namespace orvalen
