// The settings window: every keystroke is read into its setting at once, through the field's first 10
// characters; a text that is not a number never reaches a setting, and is replaced when the field is left.
#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include "WindowsFixture.h"

namespace orvalen::testing {
namespace {

Real48 R48(Extended x) { return Real48::FromExtended(x); }

struct FieldCase {
  const char* field;
  const char* start;             // set by the program before typing, when not null
  const char* keys;              // see Type()
  const char* text;              // the field's text afterwards
  const char* left;              // its text once the field is left
  void (*expect)(RunSettings&);  // what changes in the defaults
};

const FieldCase kCases[] = {
    // The intercept and slope fields change their own setting only.
    {"Edit6", nullptr, "^2.5", "2.5", "2.5", [](RunSettings& s) { s.TIntercept = R48(2.5L); }},
    {"Edit7", nullptr, "^2.5", "2.5", "2.5", [](RunSettings& s) { s.TSlope = R48(2.5L); }},
    // A number typed key by key passes through texts that are not numbers ("1e", "1e-"): they stay as
    // typed and never reach the setting, so the number typed is the one stored.
    {"Edit3", nullptr, "^1e-10", "1e-10", "1e-10", [](RunSettings& s) { s.Tolerance = 1E-10L; }},
    {"Edit5", nullptr, "^2.5E3", "2.5E3", "2.5E3", [](RunSettings& s) { s.TPearsonR2 = R48(2500.0L); }},
    {"Edit9", nullptr, "^-0.5", "-0.5", "-0.5", [](RunSettings& s) { s.TBootstrap = R48(-0.5L); }},
    {"Edit3", nullptr, "><2", "1E-12", "1E-12", [](RunSettings& s) { s.Tolerance = 1E-12L; }},
    // Left holding a text that is not a number, the field shows a text of the value then held.
    {"Edit3", nullptr, "><<", "1E-", "0.1", [](RunSettings& s) { s.Tolerance = 0.1L; }},
    // Only the first 10 characters count: 0.00000000 is 0, and the longer text stays.
    {"Edit3", nullptr, "^0.000000000001", "0.000000000001", "0.000000000001",
     [](RunSettings& s) { s.Tolerance = 0.0L; }},
    {"Edit4", nullptr, "^20", "20", "20",
     [](RunSettings& s) {
       s.UnitPartitions = 20;
       s.PartitionStep = 1.0L / 20.0L;
     }},
    // An unit-partitions text not taken stays and leaves both grid settings; left, it is cut to 10.
    {"Edit4", "20", ">x", "20x", "20x",
     [](RunSettings& s) {
       s.UnitPartitions = 20;
       s.PartitionStep = 1.0L / 20.0L;
     }},
    {"Edit4", nullptr, "^0", "0", "0", [](RunSettings&) {}},
    {"Edit4", "abcdefghijkl", "", "abcdefghijkl", "abcdefghij", [](RunSettings&) {}},
    // Whole-number fields put the current value back when left.
    {"Edit8", nullptr, "^<", "", "300", [](RunSettings&) {}},
    {"Edit8", "42", "^<", "", "42", [](RunSettings& s) { s.BootstrapReplications = 42; }},
    {"Edit1", nullptr, "^256", "256", "25", [](RunSettings& s) { s.Digits = 25; }},  // 256 is beyond 8 bits
    {"Edit2", "-1", "", "-1", "10", [](RunSettings&) {}},
    {"Edit1", "0000000004x", "", "0000000004x", "0000000004x", [](RunSettings&) {}},
    // t fields: beyond the 6-byte range or not a number, the shortest text of the value held comes back.
    {"Edit9", "1e39", "", "1e39", "2", [](RunSettings&) {}},
    {"Edit5", nullptr, "^<", "", "1.5", [](RunSettings&) {}},
    {"Edit5", "1.1", ">x", "1.1x", "1.1", [](RunSettings& s) { s.TPearsonR2 = R48(1.1L); }},
    {"Edit5", nullptr, "^1.2345678901234", "1.2345678901234", "1.2345678901234",
     [](RunSettings& s) { s.TPearsonR2 = R48(1.23456789L); }},
    {"Edit9", "-0.5", "", "-0.5", "-0.5", [](RunSettings& s) { s.TBootstrap = R48(-0.5L); }},
};

void Leave(QWidget* field) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(field, &out);
}

TEST_F(WindowsTest, SettingsFieldsReadEveryKeystroke) {
  for (const FieldCase& c : kCases) {
    SCOPED_TRACE(std::string(c.field) + " " + (c.start ? c.start : "") + " then " + c.keys);
    RunSettings fresh = DefaultSettings();
    TForm3 window(fresh);
    window.setMessageSink(&sink);
    auto* field = window.findChild<NumberField*>(c.field);
    ASSERT_NE(field, nullptr);
    if (c.start != nullptr) field->setText(c.start);
    Type(field, c.keys);
    EXPECT_EQ(field->text().toStdString(), c.text);
    RunSettings expected = DefaultSettings();
    c.expect(expected);
    EXPECT_TRUE(SameSettings(fresh, expected));
    // A text not taken is marked and says why.
    const bool taken = std::string(c.text) == c.left && std::string(c.field) != "Edit4";
    if (taken) {
      EXPECT_FALSE(field->Marked());
    }
    if (field->Marked()) {
      EXPECT_TRUE(field->toolTip().startsWith("Not taken: ")) << field->toolTip().toStdString();
    }
    Leave(field);
    EXPECT_EQ(field->text().toStdString(), c.left);
    EXPECT_TRUE(SameSettings(fresh, expected)) << "leaving the field changes no setting";
  }
  EXPECT_TRUE(sink.messages.empty());
}

// Hiding the window deals with every field still holding a text that is not a number; Reset puts back
// the texts and the settings of the start.
TEST_F(WindowsTest, SettingsWindowSettlesWhenHiddenAndResets) {
  form3.show();
  form3.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form3));
  Type(form3.Edit8, "^<");
  Type(form3.Edit3, "^1e");
  Type(form3.Edit2, "^12");
  EXPECT_TRUE(form3.Edit8->Marked() && form3.Edit3->Marked());
  QTest::keyClick(&form3, Qt::Key_Escape);
  EXPECT_FALSE(form3.isVisible());
  EXPECT_EQ(form3.Edit8->text(), "300");
  EXPECT_EQ(form3.Edit3->text(), "1");
  EXPECT_EQ(settings.Tolerance, 1.0L);
  EXPECT_FALSE(form3.Edit8->Marked() || form3.Edit3->Marked());

  Type(form3.Edit4, "^0");
  QTest::mouseClick(form3.ResetButton, Qt::LeftButton);
  EXPECT_TRUE(SameSettings(settings, DefaultSettings()));
  const orvalen::SettingTexts texts = form3.FieldTexts();
  EXPECT_EQ(texts.tolerance, "1E-15");
  EXPECT_EQ(texts.tabularLength, "10");
  EXPECT_EQ(texts.unitPartitions, "10");
  EXPECT_FALSE(form3.Edit4->Marked());
}

// The window edits the program's one settings record, which the next run reads.
TEST_F(WindowsTest, SettingsWindowEditsTheSharedSettings) {
  Type(form3.Edit2, "^12");
  EXPECT_EQ(settings.TabularLength, 12);
  EXPECT_EQ(form3.FieldTexts().tabularLength, "12");
}

}  // namespace
}  // namespace orvalen::testing
