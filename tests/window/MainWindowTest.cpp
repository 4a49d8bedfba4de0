// The main window and the method-selection window: start-up, the menu, the upper-extreme field, the
// choice of the data file.
#include <sys/stat.h>

#include <QFocusEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "WindowsFixture.h"

namespace orvalen::testing {
namespace {

TEST_F(WindowsTest, StartUpGivesTheDefaultsTheFourWindowsAndTheSixCommands) {
  EXPECT_TRUE(SameSettings(settings, DefaultSettings()));

  EXPECT_EQ(form1.windowTitle(), "Orvalen");
  EXPECT_EQ(form2.windowTitle(), "Estimating methods");
  EXPECT_EQ(aboutBox.windowTitle(), "About");
  EXPECT_EQ(form3.windowTitle(), "Settings");
  EXPECT_FALSE(form2.isVisible() || aboutBox.isVisible() || form3.isVisible());

  QStringList captions;
  for (const QAction* action : form1.MainMenu1->actions()) {
    captions << action->text();
    EXPECT_EQ(action->menu(), nullptr) << "no submenus: " << action->text().toStdString();
  }
  // Each command has its Alt letter.
  EXPECT_EQ(captions, QStringList({"&Data", "&Estimation", "E&xecute", "&Settings", "&Help", "Ex&it"}));

  for (const QCheckBox* box : form2.findChildren<QCheckBox*>()) EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(form2.findChildren<QCheckBox*>().size(), 7);
  EXPECT_EQ(form2.SelectedMethods(), (std::array<bool, 5>{true, true, true, true, true}));
  EXPECT_EQ(form2.SelectedFits(), "67");
  // The cooperative fit's box stands 32 px below the direct fit's, the OK button and the window's
  // bottom moving down as far.
  auto* box7 = form2.findChild<QCheckBox*>(QStringLiteral("CheckBox7"));
  ASSERT_NE(box7, nullptr);
  EXPECT_EQ(form2.CheckBox6->text(), "Direct fit of the isotherm");
  EXPECT_EQ(form2.CheckBox6->geometry(), QRect(37, 200, 212, 17));
  EXPECT_EQ(box7->text(), "Cooperative fit");
  EXPECT_EQ(box7->geometry(), QRect(37, 232, 212, 17));
  EXPECT_EQ(form2.Button1->geometry(), QRect(144, 264, 89, 33));
  EXPECT_EQ(form2.size(), QSize(435, 364));
  form2.CheckBox6->setChecked(false);
  EXPECT_EQ(form2.SelectedFits(), "7");
  box7->setChecked(false);
  EXPECT_EQ(form2.SelectedFits(), "");
  EXPECT_EQ(form2.SelectedMethods(), (std::array<bool, 5>{true, true, true, true, true}));

  EXPECT_EQ(form1.Edit1->text(), "");
  EXPECT_TRUE(form1.Edit1->isReadOnly());
  EXPECT_EQ(form1.Edit2->text(), "9");
  const std::pair<QLineEdit*, const char*> fields[] = {
      {form3.Edit1, "4"},  {form3.Edit2, "10"},  {form3.Edit3, "1E-15"},
      {form3.Edit4, "10"}, {form3.Edit5, "1.5"}, {form3.Edit6, "3"},
      {form3.Edit7, "2"},  {form3.Edit8, "300"}, {form3.Edit9, "2"}};
  for (const auto& [field, text] : fields)
    EXPECT_EQ(field->text(), text) << field->objectName().toStdString();
}

TEST_F(WindowsTest, SecondaryWindowsAreOnlyHiddenSoTheirStateLasts) {
  form1.Estimacion1->trigger();
  EXPECT_TRUE(form2.isVisible());
  EXPECT_TRUE(form1.isEnabled()) << "the main window is not blocked";
  QTest::mouseClick(form2.CheckBox3, Qt::LeftButton);
  QTest::mouseClick(form2.Button1, Qt::LeftButton);
  EXPECT_FALSE(form2.isVisible());
  form1.Estimacion1->trigger();
  form2.close();
  form1.Estimacion1->trigger();
  EXPECT_EQ(form2.SelectedMethods(), (std::array<bool, 5>{true, true, false, true, true}));

  form1.Settings1->trigger();
  Type(form3.Edit8, "^42");
  QTest::mouseClick(form3.Button1, Qt::LeftButton);
  EXPECT_FALSE(form3.isVisible());
  form1.Settings1->trigger();
  EXPECT_EQ(form3.Edit8->text(), "42");
  EXPECT_EQ(settings.BootstrapReplications, 42);

  form1.Help1->trigger();
  EXPECT_TRUE(aboutBox.isVisible());
  EXPECT_EQ(aboutBox.focusWidget(), aboutBox.OKButton);
  QTest::mouseClick(aboutBox.OKButton, Qt::LeftButton);
  EXPECT_FALSE(aboutBox.isVisible());

  form1.show();
  form1.Salir1->trigger();
  EXPECT_FALSE(form1.isVisible());
}

// "Exit" ends the program even while the other windows are open beside the main window.
TEST_F(WindowsTest, ExitEndsTheProgramWithOtherWindowsOpen) {
  form1.show();
  bool othersOpen = false;
  QTimer::singleShot(0, [&] {
    form1.Estimacion1->trigger();
    form1.Settings1->trigger();
    form1.Help1->trigger();
    othersOpen = form2.isVisible() && form3.isVisible() && aboutBox.isVisible();
    form1.Salir1->trigger();
  });
  // A watchdog only: the program should end at once.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(1); });
  watchdog.start(30000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(othersOpen);
}

TEST_F(WindowsTest, TabOrdersFollowTheWindowsLayouts) {
  const auto chain = [](QWidget* first, int count) {
    QStringList names;
    QWidget* widget = first;
    while (names.size() < count) {
      if (widget->focusPolicy() & Qt::TabFocus) names << widget->objectName();
      widget = widget->nextInFocusChain();
    }
    return names;
  };
  EXPECT_EQ(chain(form2.CheckBox1, 8), QStringList({"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "Button1",
                                                   "CheckBox5", "CheckBox6", "CheckBox7"}));
  EXPECT_EQ(chain(form3.Button1, 10), QStringList({"Button1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5",
                                                   "Edit6", "Edit7", "Edit8", "Edit9"}));
  EXPECT_EQ(chain(form1.Edit1, 2), QStringList({"Edit1", "Edit2"}));

  // The path field keeps its text unselected when the keyboard brings the focus to it.
  form1.ChooseDataFile("somewhere/a.dat");
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(form1.Edit1, &focusIn);
  EXPECT_FALSE(form1.Edit1->hasSelectedText());
}

// The handlers rely on it: a change of the text signals once, typed or set, and setting the same text
// again signals nothing.
TEST(LineEdit, ChangeSignalFiresOnEveryChangeAndOnlyOnAChange) {
  QLineEdit field;
  QSignalSpy changes(&field, &QLineEdit::textChanged);
  field.setText("9");
  EXPECT_EQ(changes.count(), 1);
  field.setText("9");
  EXPECT_EQ(changes.count(), 1);
  QTest::keyClick(&field, '1');
  EXPECT_EQ(changes.count(), 2);
  field.setText("91");
  EXPECT_EQ(changes.count(), 2);
  QTest::keyClick(&field, Qt::Key_Backspace);
  field.setText("");
  EXPECT_EQ(changes.count(), 4);
}

// A whole number is taken at every keystroke; any other text stays as typed, marked, until the field is
// left, when the message comes and 9 is put back, as the field always did at once.
TEST_F(WindowsTest, UpperExtremeIsReadAtEveryKeystroke) {
  const char* const kNotANumber = "Error:You have to enter a numeric value";
  struct Step {
    const char* keys;
    bool leave;  // the field is left after the keys
    const char* text;
    int32_t upperExtreme;
    size_t messages;
    bool marked;
  };
  // clang-format off
  const Step kSteps[] = {
      {">12", false, "912", 912, 0, false},  // 12 over the 9 only through an intermediate number
      {"|~", false, "12", 12, 0, false},
      {"^1", false, "1", 1, 0, false},       // typed over the whole text at once
      {"<", false, "", 1, 0, true},          // cleared to retype: no message yet, nothing taken
      {"15", false, "15", 15, 0, false},
      {"^-", false, "-", 15, 0, true},
      {"", true, "9", 9, 1, false},          // left holding "-": the message, and 9 again
      {"> ", true, "9", 9, 2, false},
      {"|  ", true, "  9", 9, 2, false},     // leading blanks are skipped
  };
  // clang-format on
  for (const Step& step : kSteps) {
    Type(form1.Edit2, step.keys);
    if (step.leave) {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(form1.Edit2, &out);
    }
    EXPECT_EQ(form1.Edit2->text(), step.text) << "after " << step.keys;
    EXPECT_EQ(form1.UpperExtreme(), step.upperExtreme) << "after " << step.keys;
    EXPECT_EQ(sink.messages.size(), step.messages) << "after " << step.keys;
    EXPECT_EQ(form1.Edit2->Marked(), step.marked) << "after " << step.keys;
    EXPECT_EQ(form1.Edit2->toolTip().isEmpty(), !step.marked) << "after " << step.keys;
  }
  for (const std::string& message : sink.messages) EXPECT_EQ(message, kNotANumber);

  // Another window coming to the front, or a context menu, is not leaving the field.
  Type(form1.Edit2, "^x");
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(form1.Edit2, &out);
  }
  EXPECT_EQ(form1.Edit2->text(), "x");
  EXPECT_EQ(sink.messages.size(), 2u);
}

// A run started with the field holding a text that is not a number runs as the field always made it:
// the message first, then the run with 9.
TEST_F(WindowsTest, ExecuteFirstSettlesAFieldThatIsNotANumber) {
  ChooseExample("titr.dat");
  SelectMethods("");
  Type(form1.Edit2, "^");
  Type(form1.Edit2, "<");
  Type(form3.Edit8, "^2x");
  form1.Ejecutar1->trigger();
  EXPECT_EQ(sink.messages, (std::vector<std::string>{"Error:You have to enter a numeric value", kFinishedMessage}));
  EXPECT_EQ(form1.Edit2->text(), "9");
  EXPECT_EQ(form3.Edit8->text(), "2") << "2x was not taken, 2 was";
  EXPECT_FALSE(form3.Edit8->Marked());
  EXPECT_EQ(form1.CommandLine->text().toStdString(),
            TForm1::FitProgram().toStdString() + " -u 9 -m none --replications=2 " + dir / "titr.dat");
}

TEST_F(WindowsTest, ChosenDataFileIsShownWholeAndRunFromItsFolder) {
  // A folder path beyond 80 characters and a base name beyond 8, with the extension in capitals.
  const std::string folder = dir / std::string(90, 'f');
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/ABCDEFGHIJ.DAT";
  WriteFile(path, ReadFile(ORVALEN_EXAMPLE_DATA));
  form1.ChooseDataFile(QString::fromStdString(path));
  EXPECT_EQ(form1.Edit1->text().toStdString(), path);
  // Longer than the field, the path shows its end, with the file name, and the tooltip shows it whole.
  EXPECT_EQ(form1.Edit1->cursorPosition(), form1.Edit1->text().size());
  EXPECT_EQ(form1.Edit1->toolTip().toStdString(), path);
  EXPECT_EQ(form1.Files().DataDirectory, folder + "/");
  EXPECT_EQ(form1.Files().BaseName, "ABCDEFGHIJ");

  SelectMethods("");
  form1.Ejecutar1->trigger();
  EXPECT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});
  EXPECT_TRUE(FileExists(folder + "/ABCDEFGHIJ.OUT"));
}

// "Data" through its dialog: a confirmed file is taken, a cancelled dialog keeps the last choice.
TEST_F(WindowsTest, DataCommandTakesTheConfirmedFileAndKeepsItOnCancel) {
  const std::string path = dir / "Titration.DAT";
  WriteFile(path, ReadFile(ORVALEN_EXAMPLE_DATA));
  const auto answer = [](std::function<void(QFileDialog*)> action) {
    QTimer::singleShot(0, [action] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        action(dialog);
      } else if (modal != nullptr) {
        modal->close();  // not the file dialog: end it, so the test fails instead of waiting
      }
    });
  };
  answer([&](QFileDialog* dialog) {
    dialog->setDirectory(QString::fromStdString(dir.path()));
    dialog->selectFile(QStringLiteral("Titration.DAT"));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's Open button does
  });
  form1.Datos1->trigger();
  EXPECT_EQ(form1.Edit1->text().toStdString(), path);
  EXPECT_EQ(form1.Files().BaseName, "Titration");

  // A popup of the dialog still open when it is confirmed (its name completion, after Return) is closed
  // with it: left open, it would take the next click on the window, and Execute would do nothing.
  answer([&](QFileDialog* dialog) {
    auto* completion = new QWidget(dialog, Qt::Popup);
    completion->show();
    ASSERT_EQ(QApplication::activePopupWidget(), completion);
    dialog->selectFile(QStringLiteral("Titration.DAT"));
    static_cast<QDialog*>(dialog)->accept();
  });
  form1.Datos1->trigger();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(form1.Edit1->text().toStdString(), path);

  answer([&](QFileDialog* dialog) {
    dialog->selectFile(QStringLiteral("Titration.DAT"));
    dialog->reject();
  });
  form1.ChooseDataFile("elsewhere/kept.dat");
  form1.Datos1->trigger();
  EXPECT_EQ(form1.Edit1->text(), "elsewhere/kept.dat");
  EXPECT_EQ(form1.Files().BaseName, "kept");
}

// Ctrl+R and F5 run; Escape hides the method and settings windows, which open beside the main window.
TEST_F(WindowsTest, KeyboardRunsAndClosesAndWindowsOpenBeside) {
  EXPECT_EQ(form1.Ejecutar1->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}));
  ChooseExample("titr.dat");
  SelectMethods("");
  form1.show();
  form1.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));
  QTest::keyClick(&form1, Qt::Key_F5);
  QTest::keyClick(&form1, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(sink.messages, (std::vector<std::string>{kFinishedMessage, kFinishedMessage}));

  for (QWidget* window : {static_cast<QWidget*>(&form2), static_cast<QWidget*>(&form3)}) {
    (window == &form2 ? form1.Estimacion1 : form1.Settings1)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Beside the main window, or at least below its menu: never over the menu.
    const QRect menu(form1.MainMenu1->mapToGlobal(QPoint(0, 0)), form1.MainMenu1->size());
    EXPECT_FALSE(window->frameGeometry().intersects(menu)) << window->objectName().toStdString();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
  }
}

TEST(DataFileDialog, FilterMatchesDatInAnyLetterCase) {
  const QString filter = TForm1::DataFileFilter();
  ASSERT_TRUE(filter.startsWith("Data file ("));
  const QRegularExpression inside("\\((.*)\\)");
  const QStringList patterns = inside.match(filter).captured(1).split(' ');
  const auto matched = [&](const QString& name) {
    for (const QString& pattern : patterns) {
      const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern));
      if (wildcard.match(name).hasMatch()) return true;  // matched with letter case, as on this system
    }
    return false;
  };
  for (const char* name : {"a.dat", "a.DAT", "a.Dat", "a.dAt", "a.daT", "a.DAt", "a.DaT", "a.dAT"})
    EXPECT_TRUE(matched(name)) << name;
  for (const char* name : {"a.txt", "a.dat~", "adat", "a.OUT"}) EXPECT_FALSE(matched(name)) << name;

  QFileDialog dialog;
  TForm1::ConfigureDataFileDialog(dialog);
  EXPECT_EQ(dialog.nameFilters(), QStringList{filter});
  EXPECT_EQ(dialog.defaultSuffix(), "DAT");
}

}  // namespace
}  // namespace orvalen::testing
