#pragma once
// Loads the figures plug-in on first use, from the program's own installation: lib/<architecture>/orvalen/
// beside the bin/ folder that holds the running program (the same layout in the build folder and when
// installed).
#include <string>

#include "results/GlobalPlotData.h"
#include "results/PlotData.h"

namespace orvalen {

class PlotLoader {
 public:
  PlotLoader() = default;
  ~PlotLoader();
  PlotLoader(const PlotLoader&) = delete;
  PlotLoader& operator=(const PlotLoader&) = delete;

  // The figures as the bytes of an .svg or .png picture; false with the reason when the plug-in cannot be
  // loaded or the picture cannot be made.
  bool Render(const RunPlotData& data, bool svg, std::string& bytes, std::string& why);
  // The overlay of a global fit, the same way.
  bool RenderGlobal(const GlobalPlotData& data, bool svg, std::string& bytes, std::string& why);

 private:
  bool Load(std::string& why);

  void* handle_ = nullptr;
  int (*render_)(const RunPlotData*, int, std::string*, std::string*) = nullptr;
  int (*renderGlobal_)(const GlobalPlotData*, int, std::string*, std::string*) = nullptr;
  void (*finish_)() = nullptr;
};

// Where the plug-in of the running program lies.
std::string PlotPluginPath();

}  // namespace orvalen
