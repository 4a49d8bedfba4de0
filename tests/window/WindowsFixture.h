#pragma once
// The four windows as the program makes them, sharing one settings record, with the messages recorded
// instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <string>

#include "window/AboutWindow.h"
#include "window/MainWindow.h"
#include "window/MethodWindow.h"
#include "window/SettingsWindow.h"
#include "support/TestSupport.h"

namespace orvalen::testing {

class WindowsTest : public ::testing::Test {
 protected:
  WindowsTest() : form1(settings), form3(settings) {
    form1.SetWindows(&form2, &aboutBox, &form3);
    form1.setMessageSink(&sink);
    form3.setMessageSink(&sink);
  }

  // Copies the example titration into the temporary folder under `name` and chooses it.
  std::string ChooseExample(const std::string& name);
  // Checks the boxes of the analyses with these digits ("1234567") and clears every other.
  void SelectMethods(const std::string& digits);

  RecordingSink sink;
  RunSettings settings = DefaultSettings();
  TForm1 form1;
  TForm2 form2;
  TAboutBox aboutBox;
  TForm3 form3;
  TempDir dir;
};

// Drives a field as a user would: each character is typed, except '<' (Backspace), '~' (Delete),
// '|' (Home), '>' (End) and '^' (select the whole text).
void Type(QLineEdit* field, const std::string& keys);

// Every setting compared, the extended and 6-byte ones to the bit; the message names each that differs.
::testing::AssertionResult SameSettings(const RunSettings& actual, const RunSettings& expected);

// Runs `act` on the modal window of type T once its event loop runs; another window there is closed,
// and the test fails, so that no exec waits for ever.
template <class T>
void WhenShown(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* window = qobject_cast<T*>(modal)) return act(*window);
    ADD_FAILURE() << "the modal window is not the one awaited";
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
}

}  // namespace orvalen::testing
