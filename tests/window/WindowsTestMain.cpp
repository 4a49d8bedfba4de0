// The window tests share one application object, made before any test runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // The tests need no display; the listing of the tests runs without the test's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // What the windows remember (the file dialog's folders) goes to a folder of the tests, never into the
  // user's own settings.
  const QTemporaryDir remembered;
  if (!remembered.isValid()) return 2;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, remembered.path());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, remembered.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
