// The window under a dark palette: its fields, and what it marks on a light ground of its own, stay
// readable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>

#include "WindowsFixture.h"
#include "window/ResultsPane.h"
#include "window/ResultsPanel.h"

namespace orvalen::testing {
namespace {

// The darkest and the lightest grey of a widget as drawn, inside its frame.
std::pair<int, int> GreyRange(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  int low = 255, high = 0;
  for (int y = 2; y < image.height() - 2; ++y)
    for (int x = 2; x < image.width() - 2; ++x) {
      const int grey = qGray(image.pixel(x, y));
      low = std::min(low, grey);
      high = std::max(high, grey);
    }
  return {low, high};
}

TEST_F(WindowsTest, FieldsStayReadableUnderADarkPalette) {
  const QPalette before = QApplication::palette();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(25, 25, 25));
  dark.setColor(QPalette::Text, QColor(235, 235, 235));
  QApplication::setPalette(dark);
  ChooseExample("titr.dat");
  form1.show();
  for (QWidget* field : {static_cast<QWidget*>(form1.Edit1), static_cast<QWidget*>(form1.Edit2)}) {
    const auto [low, high] = GreyRange(*field);
    EXPECT_LT(low, 80) << field->objectName().toStdString() << ": a dark ground";
    EXPECT_GT(high, 170) << field->objectName().toStdString() << ": light text";
  }
  // A refused upper extreme is marked, and still readable.
  Type(form1.Edit2, "^x");
  const auto [low, high] = GreyRange(*form1.Edit2);
  EXPECT_GT(high - low, 120) << "the marked field's text against its ground";
  // So is the banner that marks the results as the previous run's, on its own light ground.
  const ResultsViews views = AttachResults(form1);
  form1.Ejecutar1->trigger();
  views.pane->MarkPrevious(true);
  const auto [bannerLow, bannerHigh] = GreyRange(*views.pane->Banner());
  EXPECT_GT(bannerHigh - bannerLow, 120) << "the banner's text against its ground";
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace orvalen::testing
