// orvalen: the window program.
#include <QApplication>
#include <QIcon>

#include "window/AboutWindow.h"
#include "window/MainWindow.h"
#include "window/MethodWindow.h"
#include "window/SettingsWindow.h"
#include "window/ResultsPanel.h"
#include "platform/RunSettings.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvalen"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvalen/orvalen.svg")));

  // The settings have their defaults before any window exists; the windows share this one record.
  orvalen::RunSettings settings;
  orvalen::SetDefaultSettings(settings);

  TForm1 form1(settings);
  TForm2 form2;
  TAboutBox aboutBox;
  TForm3 form3(settings);
  form1.SetWindows(&form2, &aboutBox, &form3);
  orvalen::AttachResults(form1);

  // A data file named on the command line (as the desktop entry passes it) is taken as if chosen.
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() >= 2) form1.ChooseDataFileFromArgument(arguments.at(1));

  form1.show();
  return app.exec();
}
