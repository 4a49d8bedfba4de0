/*
 * Prepares the window tests' input and checks its effect. A test copies the example data into its
 * temporary folder, picks methods and types into fields key by key, so the windows react as they
 * would to a user. It then compares the settings record the windows share with an expected one.
 */
#include "WindowsFixture.h"

#include <QTest>

#include "platform/NumberText.h"
#include "service/Registry.h"

namespace orvalen::testing {

// The copy must be written before the form is given its path; runs then work on the copy, not on
// the example itself.
std::string WindowsTest::ChooseExample(const std::string& name) {
  const std::string path = dir / name;
  WriteFile(path, ReadFile(ORVALEN_EXAMPLE_DATA));
  form1.ChooseDataFile(QString::fromStdString(path));
  return path;
}

void WindowsTest::SelectMethods(const std::string& digits) {
  // Every analysis of the registry has its box, named by its digit.
  for (const Analysis& a : Analyses()) {
    auto* box = form2.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(QLatin1Char(a.info.digit)));
    // A missing box ends only this function: the test goes on, with the later boxes left as they
    // were.
    ASSERT_NE(box, nullptr) << a.info.digit;
    box->setChecked(digits.find(a.info.digit) != std::string::npos);
  }
}

void Type(QLineEdit* field, const std::string& keys) {
  for (char key : keys) {
    switch (key) {
      case '<':
        QTest::keyClick(field, Qt::Key_Backspace);
        break;
      case '~':
        QTest::keyClick(field, Qt::Key_Delete);
        break;
      case '|':
        QTest::keyClick(field, Qt::Key_Home);
        break;
      case '>':
        QTest::keyClick(field, Qt::Key_End);
        break;
      case '^':
        // Selecting sends no key, so the text stays until the next one replaces it: "^2.5" puts 2
        // in place of everything, then appends . and 5.
        field->selectAll();
        break;
      default:
        QTest::keyClick(field, key);
    }
  }
}

::testing::AssertionResult SameSettings(const RunSettings& actual, const RunSettings& expected) {
  std::string differences;
  const auto whole = [&](const char* name, unsigned a, unsigned b) {
    if (a != b)
      differences += std::string(" ") + name + "=" + std::to_string(a) + " (not " + std::to_string(b) + ")";
  };
  // 21 digits keep close values apart in the message, such as 0.1 rounded to double and 0.1L.
  const auto real = [&](const char* name, Extended a, Extended b) {
    if (a != b)
      differences +=
          std::string(" ") + name + "=" + ExtendedToText(a, 21) + " (not " + ExtendedToText(b, 21) + ")";
  };
  whole("Digits", actual.Digits, expected.Digits);
  whole("TabularLength", actual.TabularLength, expected.TabularLength);
  real("Tolerance", actual.Tolerance, expected.Tolerance);
  real("TPearsonR2", actual.TPearsonR2.ToExtended(), expected.TPearsonR2.ToExtended());
  real("TIntercept", actual.TIntercept.ToExtended(), expected.TIntercept.ToExtended());
  real("TSlope", actual.TSlope.ToExtended(), expected.TSlope.ToExtended());
  real("TBootstrap", actual.TBootstrap.ToExtended(), expected.TBootstrap.ToExtended());
  whole("UnitPartitions", actual.UnitPartitions, expected.UnitPartitions);
  real("PartitionStep", actual.PartitionStep, expected.PartitionStep);
  whole("BootstrapReplications", actual.BootstrapReplications, expected.BootstrapReplications);
  // Differences are gathered first, so one failure names them all, as in " Digits=25 (not 8)".
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "settings differ:" << differences;
}

}  // namespace orvalen::testing
