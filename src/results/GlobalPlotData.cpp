/*
 * Gathers what the overlay figure of a global fit draws. MakeGlobalPlotData checks the sizes,
 * writes the legend from the shared estimates, then builds one entry per titration from its input
 * points and its summary under the global fit. A failed fit still gives a figure, with the points
 * but without isotherms.
 */
#include "results/GlobalPlotData.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "results/GlobalSummary.h"
#include "results/PlotData.h"

namespace orvalen {
namespace {

// Strong and mid tones that stay apart from one another on white, and from the black of the text.
constexpr uint32_t kColours[kTitrationColours] = {0x1f5fb4, 0xd0342c, 0x2a9150, 0xe08a00, 0x7a3fa6,
                                                  0x129a9a, 0x8c5a2b, 0xd4489b, 0x6f8f12, 0x5a6f8c};
constexpr Marker kMarkers[] = {Marker::Circle, Marker::Rectangle, Marker::Triangle, Marker::RotatedRectangle,
                               Marker::Pentagon, Marker::Star};

// The estimates of `s` whose parameters are (or are not) shared.
std::vector<SummaryEstimate> EstimatesShared(const fit::GlobalFit& g, const AnalysisSummary& s, bool shared) {
  // Estimates are matched to parameters by key, not by position, and one whose key the model lacks
  // is left out.
  const auto parameters = g.model->Parameters();
  std::vector<SummaryEstimate> kept;
  for (const SummaryEstimate& e : s.estimates)
    for (std::size_t j = 0; j < parameters.size(); ++j)
      if (std::string_view(parameters[j].key) == e.key && g.shared[j] == shared) kept.push_back(e);
  return kept;
}

}  // namespace

uint32_t TitrationColour(std::size_t t) { return kColours[t % kTitrationColours]; }

// Colour and marker together repeat only after 60 titrations. Titration 30 has the colour of
// titration 0 but marker (30 + 3) % 6 = 3; without the extra step it would be 30 % 6 = 0, the same
// pair.
Marker TitrationMarker(std::size_t t) {
  constexpr std::size_t count = std::size(kMarkers);
  // One step further through the markers on every round of the colours.
  return kMarkers[(t + t / kTitrationColours) % count];
}

GlobalPlotData MakeGlobalPlotData(const std::string& title, const fit::GlobalFit& fit,
                                  const std::vector<std::string>& names, std::span<const fit::FitInput> titrations) {
  // Checked before the loop, which indexes names and titrations by the same t.
  if (names.size() != fit.titrations.size() || titrations.size() != fit.titrations.size())
    throw std::invalid_argument("a global fit's overlay needs one name and one set of points per titration");
  GlobalPlotData plot;
  plot.title = title;
  if (fit.fitted) {
    AnalysisSummary shared = SharedSummary(fit);
    plot.legend = std::string(GlobalFitInfo().legend) + ": " + EstimatesText(shared.estimates);
  } else {
    plot.legend = std::string(GlobalFitInfo().legend) + ": not fitted";
  }
  for (std::size_t t = 0; t < titrations.size(); ++t) {
    GlobalTitrationPlot titration{names[t], names[t], TitrationColour(t), TitrationMarker(t), {}, {}};
    const fit::FitInput& input = titrations[t];
    // The shorter of the two lists sets the count, so neither is read past its end.
    const std::size_t points = std::min(input.nu.size(), input.freeLigand.size());
    for (std::size_t i = 0; i < points; ++i) {
      const Extended nu = input.nu[i];
      titration.measured.push_back({nu, nu / static_cast<Extended>(input.freeLigand[i])});
    }
    if (fit.fitted) {
      const AnalysisSummary own = TitrationSummary(fit, t);
      const std::vector<SummaryEstimate> alone = EstimatesShared(fit, own, false);
      // When every parameter is shared this list is empty and the label stays the bare name.
      if (!alone.empty()) titration.label += ": " + EstimatesText(alone);
      if (own.HasCurve()) titration.isotherm = IsothermCurve(own);
    }
    plot.titrations.push_back(std::move(titration));
  }
  return plot;
}

}  // namespace orvalen
