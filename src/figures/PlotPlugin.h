#pragma once
// The figures plug-in: the one part of orvalen-fit that links Qt, loaded only when figures are asked
// for, so that a run without --plot loads no Qt library. The plug-in and the program come from one build;
// the interface number guards against a plug-in of another.
#include <string>

#include "results/GlobalPlotData.h"
#include "results/PlotData.h"

extern "C" {
// The number of the interface below.
int orvalen_plot_interface();
// Draws the figures of a run side by side as an SVG (svg != 0) or PNG picture into *bytes; 0 when done,
// otherwise 1 with the reason in *why. The first call brings up an offscreen Qt application on the
// calling thread, which every later call must share.
int orvalen_plot_render(const orvalen::RunPlotData* data, int svg, std::string* bytes, std::string* why);
// Draws the overlay of a global fit the same way.
int orvalen_plot_render_global(const orvalen::GlobalPlotData* data, int svg, std::string* bytes, std::string* why);
// Ends the Qt application, before the plug-in is unloaded.
void orvalen_plot_finish();
}

namespace orvalen {
inline constexpr int kPlotPluginInterface = 3;
}  // namespace orvalen
