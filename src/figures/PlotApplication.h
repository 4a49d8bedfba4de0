#pragma once
// The Qt application a command-line program needs to draw figures, made only when none exists yet.
#include <memory>

class QApplication;

namespace orvalen {

class PlotApplication {
 public:
  // Without a platform chosen in QT_QPA_PLATFORM the offscreen one is used, so drawing needs no display.
  // Numbers in C library texts keep the decimal point whatever the desktop's locale is.
  PlotApplication();
  ~PlotApplication();
  PlotApplication(const PlotApplication&) = delete;
  PlotApplication& operator=(const PlotApplication&) = delete;

 private:
  int argc_ = 1;
  char name_[16] = "orvalen";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

}  // namespace orvalen
