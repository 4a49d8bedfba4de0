// The figures plug-in of orvalen-fit (see PlotPlugin.h).
#include "figures/PlotPlugin.h"

#include <QThreadPool>
#include <memory>

#include "figures/GlobalChart.h"
#include "figures/PlotApplication.h"
#include "figures/PlotRender.h"

namespace {
std::unique_ptr<orvalen::PlotApplication> application;

// Draws a picture into *bytes on the plug-in's one Qt application; 0 when done, 1 with the reason.
template <class Render>
int Draw(Render render, std::string* bytes, std::string* why) {
  try {
    if (!application) application = std::make_unique<orvalen::PlotApplication>();
    const QByteArray picture = render();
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

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int orvalen_plot_interface() { return orvalen::kPlotPluginInterface; }

__attribute__((visibility("default"))) int orvalen_plot_render(const orvalen::RunPlotData* data, int svg,
                                                               std::string* bytes, std::string* why) {
  return Draw([&] { return orvalen::RenderPlot(*data, svg != 0); }, bytes, why);
}

__attribute__((visibility("default"))) int orvalen_plot_render_global(const orvalen::GlobalPlotData* data, int svg,
                                                                      std::string* bytes, std::string* why) {
  return Draw([&] { return orvalen::RenderGlobalPlot(*data, svg != 0); }, bytes, why);
}

// Qt draws large pictures on threads of its global pool, which would otherwise still stand, idle, while
// the process ends (the leak checker then finds their records half torn down): they are ended here, with
// the application.
__attribute__((visibility("default"))) void orvalen_plot_finish() {
  QThreadPool::globalInstance()->waitForDone();
  application.reset();
}
}
