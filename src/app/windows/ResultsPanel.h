#pragma once
// The figures of the last run, shown in the main window's results area below its fields.
#include "app/windows/MainWindow.h"

namespace orvalen {

class ResultPlots;

// Puts the figures into the results area of the main window; after every run they show that run, and the
// window grows to hold them.
ResultPlots* AttachResultPlots(TForm1& form);

}  // namespace orvalen
