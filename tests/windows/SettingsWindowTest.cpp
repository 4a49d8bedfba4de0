// The settings window: every keystroke is read into its setting at once, through the field's first 10
// characters; a text that is not a number never reaches a setting.
#include "WindowsFixture.h"

namespace orvalen::testing {
namespace {

Real48 R48(Extended x) { return Real48::FromExtended(x); }

struct FieldCase {
  const char* field;
  const char* start;             // set by the program before typing, when not null
  const char* keys;              // see Type()
  const char* text;              // the field's text afterwards
  void (*expect)(RunSettings&);  // what changes in the defaults
};

const FieldCase kCases[] = {
    // The intercept and slope fields change their own setting only.
    {"Edit6", nullptr, "^2.5", "2.5", [](RunSettings& s) { s.TIntercept = R48(2.5L); }},
    {"Edit7", nullptr, "^2.5", "2.5", [](RunSettings& s) { s.TSlope = R48(2.5L); }},
    // 1E-15 to 1E-12 by replacing the last digit passes through 1E-1; 1E- is not a number and is
    // replaced by a text of the value then held.
    {"Edit3", nullptr, "><", "1E-1", [](RunSettings& s) { s.Tolerance = 0.1L; }},
    {"Edit3", nullptr, "><2", "1E-12", [](RunSettings& s) { s.Tolerance = 1E-12L; }},
    {"Edit3", nullptr, "><<", "0.1", [](RunSettings& s) { s.Tolerance = 0.1L; }},
    // Only the first 10 characters count: 0.00000000 is 0, and the longer text stays.
    {"Edit3", nullptr, "^0.000000000001", "0.000000000001", [](RunSettings& s) { s.Tolerance = 0.0L; }},
    {"Edit4", nullptr, "^20", "20",
     [](RunSettings& s) {
       s.UnitPartitions = 20;
       s.PartitionStep = 1.0L / 20.0L;
     }},
    // An unit-partitions text not taken stays as typed and leaves both grid settings.
    {"Edit4", "20", ">x", "20x",
     [](RunSettings& s) {
       s.UnitPartitions = 20;
       s.PartitionStep = 1.0L / 20.0L;
     }},
    {"Edit4", nullptr, "^0", "0", [](RunSettings&) {}},
    {"Edit4", "abcdefghijkl", "", "abcdefghij", [](RunSettings&) {}},
    // Whole-number fields put the current value back.
    {"Edit8", nullptr, "^<", "300", [](RunSettings&) {}},
    {"Edit8", "42", "^<", "42", [](RunSettings& s) { s.BootstrapReplications = 42; }},
    {"Edit1", nullptr, "^256", "25", [](RunSettings& s) { s.Digits = 25; }},  // 256 is beyond 8 bits
    {"Edit2", "-1", "", "10", [](RunSettings&) {}},
    {"Edit1", "0000000004x", "", "0000000004x", [](RunSettings&) {}},
    // t fields: beyond the 6-byte range or not a number, the shortest text of the value held comes back.
    {"Edit9", "1e39", "", "2", [](RunSettings&) {}},
    {"Edit5", nullptr, "^<", "1.5", [](RunSettings&) {}},
    {"Edit5", "1.1", ">x", "1.1", [](RunSettings& s) { s.TPearsonR2 = R48(1.1L); }},
    {"Edit5", nullptr, "^1.2345678901234", "1.2345678901234",
     [](RunSettings& s) { s.TPearsonR2 = R48(1.23456789L); }},
    {"Edit9", "-0.5", "", "-0.5", [](RunSettings& s) { s.TBootstrap = R48(-0.5L); }},
    // A sign typed alone is not a number yet, so it is replaced at once and typing goes on after it.
    {"Edit9", nullptr, "^-0.5", "20.5", [](RunSettings& s) { s.TBootstrap = R48(20.5L); }},
};

TEST_F(WindowsTest, SettingsFieldsReadEveryKeystroke) {
  for (const FieldCase& c : kCases) {
    SCOPED_TRACE(std::string(c.field) + " " + (c.start ? c.start : "") + " then " + c.keys);
    RunSettings fresh = DefaultSettings();
    TForm3 window(fresh);
    window.setMessageSink(&sink);
    auto* field = window.findChild<QLineEdit*>(c.field);
    ASSERT_NE(field, nullptr);
    if (c.start != nullptr) field->setText(c.start);
    Type(field, c.keys);
    EXPECT_EQ(field->text().toStdString(), c.text);
    RunSettings expected = DefaultSettings();
    c.expect(expected);
    EXPECT_TRUE(SameSettings(fresh, expected));
  }
  EXPECT_TRUE(sink.messages.empty());
}

// The window edits the program's one settings record, which the next run reads.
TEST_F(WindowsTest, SettingsWindowEditsTheSharedSettings) {
  Type(form3.Edit2, "^12");
  EXPECT_EQ(settings.TabularLength, 12);
  EXPECT_EQ(form3.FieldTexts().tabularLength, "12");
}

}  // namespace
}  // namespace orvalen::testing
