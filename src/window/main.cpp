// orvalen: the window program.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

#include "window/AboutWindow.h"
#include "window/MainWindow.h"
#include "window/MethodWindow.h"
#include "window/SettingsWindow.h"
#include "window/ResultsPanel.h"
#include "platform/RunSettings.h"

// --help and --version are answered before Qt starts, so they need no display and open no window.
static int PrintOnly(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
    std::fputs("orvalen: the text could not be written to standard output\n", stderr);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) return PrintOnly("orvalen " ORVALEN_VERSION "\n");
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return PrintOnly(
          "Fits the McGhee-von Hippel model to a titration in a window: the site size n and the binding\n"
          "constant K by five methods, the direct fit of the isotherm and the cooperative fit.\n"
          "Usage: orvalen [OPTIONS] [DATAFILE]\n\n"
          "Positionals:\n"
          "  DATAFILE        a data file, opened as if chosen in the window\n\n"
          "Options:\n"
          "  -h,--help       print this help and exit\n"
          "  --version       print the version and exit\n"
          "  -platform NAME  and the other options of Qt, such as -style NAME\n");
    }
  }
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
