#include "figures/PlotApplication.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace orvalen {
namespace {

// Qt's notes about the offscreen platform and the environment mean nothing to the user of a command;
// only its errors are passed on.
void PassOnErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "Qt: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

PlotApplication::PlotApplication() {
  if (QApplication::instance() != nullptr) return;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || *platform == '\0') ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(PassOnErrors);
  application_ = std::make_unique<QApplication>(argc_, argv_);
  // Qt takes the desktop's locale for the C library too; its number texts must not change with it.
  std::setlocale(LC_NUMERIC, "C");
}

PlotApplication::~PlotApplication() = default;

}  // namespace orvalen
