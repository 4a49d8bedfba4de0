// The figures plug-in of orvalen-fit (see PlotPlugin.h).
#include "figures/PlotPlugin.h"

#include <memory>

#include "figures/PlotApplication.h"
#include "figures/PlotRender.h"

namespace {
std::unique_ptr<orvalen::PlotApplication> application;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int orvalen_plot_interface() { return orvalen::kPlotPluginInterface; }

__attribute__((visibility("default"))) int orvalen_plot_render(const orvalen::RunPlotData* data, int svg,
                                                               std::string* bytes, std::string* why) {
  try {
    if (!application) application = std::make_unique<orvalen::PlotApplication>();
    const QByteArray picture = orvalen::RenderPlot(*data, svg != 0);
    if (picture.isEmpty()) {
      *why = "the picture cannot be made";
      return 1;
    }
    bytes->assign(picture.constData(), static_cast<size_t>(picture.size()));
    return 0;
  } catch (const std::exception& error) {
    *why = error.what();
    return 1;
  }
}

__attribute__((visibility("default"))) void orvalen_plot_finish() { application.reset(); }
}
