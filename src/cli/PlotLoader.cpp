/*
 * Finds the figures plug-in relative to the running executable, opens it when a picture is first
 * asked for, and passes requests on through C functions looked up by name. Render and RenderGlobal
 * both start with Load, which takes a non-null render_ to mean that the plug-in is ready. The
 * destructor calls the plug-in's finish function if a load succeeded.
 */
#include "cli/PlotLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "figures/PlotPlugin.h"

namespace orvalen {

std::string PlotPluginPath() {
  // The path of the running program, not of a name on PATH or in the environment, so nothing outside
  // the installation decides what is loaded.
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  std::string folder(self, static_cast<size_t>(length));
  // The last slash stays: /opt/x/bin/orvalen-fit becomes /opt/x/bin/, to which the relative path
  // is added.
  folder.erase(folder.rfind('/') + 1);
  return folder + "../" ORVALEN_PLUGIN_DIR "/orvalen-plot.so";
}

PlotLoader::~PlotLoader() {
  if (finish_ != nullptr) finish_();
  // The plug-in stays mapped: Qt may leave handlers behind that run at exit.
}

bool PlotLoader::Load(std::string& why) {
  if (render_ != nullptr) return true;
  const std::string path = PlotPluginPath();
  // RTLD_NOW resolves the plug-in's symbols here, so a missing one is a load failure with a reason
  // rather than a crash while drawing.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* error = ::dlerror();
    why = "the figures plug-in cannot be loaded: " + std::string(error != nullptr ? error : path);
    return false;
  }
  auto interface = reinterpret_cast<int (*)()>(::dlsym(handle_, "orvalen_plot_interface"));
  render_ = reinterpret_cast<decltype(render_)>(::dlsym(handle_, "orvalen_plot_render"));
  renderGlobal_ = reinterpret_cast<decltype(renderGlobal_)>(::dlsym(handle_, "orvalen_plot_render_global"));
  finish_ = reinterpret_cast<decltype(finish_)>(::dlsym(handle_, "orvalen_plot_finish"));
  if (interface == nullptr || render_ == nullptr || renderGlobal_ == nullptr || finish_ == nullptr ||
      interface() != kPlotPluginInterface) {
    // render_ has to be null again, or the next Load would report success.
    render_ = nullptr;
    renderGlobal_ = nullptr;
    finish_ = nullptr;
    why = "the figures plug-in " + path + " belongs to another version of orvalen-fit";
    return false;
  }
  return true;
}

bool PlotLoader::Render(const RunPlotData& data, bool svg, std::string& bytes, std::string& why) {
  if (!Load(why)) return false;
  return render_(&data, svg ? 1 : 0, &bytes, &why) == 0;
}

bool PlotLoader::RenderGlobal(const GlobalPlotData& data, bool svg, std::string& bytes, std::string& why) {
  if (!Load(why)) return false;
  return renderGlobal_(&data, svg ? 1 : 0, &bytes, &why) == 0;
}

}  // namespace orvalen
