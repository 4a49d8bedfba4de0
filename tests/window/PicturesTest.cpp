// Pictures of the four windows under the build folder, to look at: tests/window/pictures/*.png.
#include <QDir>
#include <QImage>
#include <QLayout>

#include "WindowsFixture.h"

namespace orvalen::testing {
namespace {

// Shows each window, grabs what it draws and saves it as a PNG under ORVALEN_PICTURE_DIR, then
// checks that a resize moves no field. The helper's checks are non-fatal, so one failed picture
// does not stop the others. Its size check compares image pixels with widget units, which agree at
// a device pixel ratio of 1.
void Picture(QWidget& window, const char* name) {
  window.show();
  const QImage image = window.grab().toImage();
  EXPECT_EQ(image.size(), window.size()) << name;
  EXPECT_TRUE(image.save(QStringLiteral(ORVALEN_PICTURE_DIR "/%1.png").arg(QLatin1String(name)))) << name;
}

TEST_F(WindowsTest, PicturesOfTheWindows) {
  // Saving an image does not create its folder, so without this one every picture would fail.
  ASSERT_TRUE(QDir().mkpath(ORVALEN_PICTURE_DIR));
  EXPECT_FALSE(aboutBox.ProgramIcon->pixmap().isNull()) << "the icon is built into the program";
  Picture(form1, "Form1");
  Picture(form2, "Form2");
  Picture(aboutBox, "AboutBox");
  Picture(form3, "Form3");

  // The run comes after the first four pictures, and its picture has its own name, so the
  // untouched main window's picture is not overwritten.
  ChooseExample("titration.dat");
  SelectMethods("1234");
  form1.Ejecutar1->trigger();
  Picture(form1, "Form1-after-a-run");
}

// The window grows into the results area; the fields keep their places.
TEST_F(WindowsTest, ResizingTheMainWindowKeepsTheFieldsInPlace) {
  form1.show();
  const QPoint edit1 = form1.Edit1->mapTo(&form1, QPoint(0, 0));
  const QPoint edit2 = form1.Edit2->mapTo(&form1, QPoint(0, 0));
  const int resultsHeight = form1.ResultsArea()->height();
  form1.resize(900, 700);
  // Lays the central widget out now instead of waiting for the event loop, so the geometry read
  // below belongs to the new size.
  form1.centralWidget()->layout()->activate();
  EXPECT_EQ(form1.Edit1->mapTo(&form1, QPoint(0, 0)), edit1);
  EXPECT_EQ(form1.Edit2->mapTo(&form1, QPoint(0, 0)), edit2);
  EXPECT_EQ(form1.Edit1->size(), QSize(900 - 72 - 8, 16)) << "the path field reaches the right edge";
  EXPECT_GT(form1.ResultsArea()->height(), resultsHeight);
  EXPECT_EQ(form1.ResultsArea()->objectName(), "ResultsArea");
  ASSERT_NE(form1.ResultsArea()->layout(), nullptr);
  EXPECT_GE(form1.ResultsArea()->mapTo(&form1, QPoint(0, 0)).y(), edit2.y() + form1.Edit2->height());
}

}  // namespace
}  // namespace orvalen::testing
