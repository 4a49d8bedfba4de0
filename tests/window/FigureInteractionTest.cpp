// The figures inside the main window: a data file dropped on a figure is taken as one dropped anywhere
// else in the window, and an export is offered in the data file's folder under its name.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "WindowsFixture.h"
#include "figures/FigureExport.h"
#include "figures/FigureView.h"
#include "figures/ResultPlots.h"
#include "window/ResultsPanel.h"

namespace orvalen::testing {
namespace {

// The widget a drop at `at` (in the window) goes to, found as Qt finds it: the widget under the
// point, or the nearest of its parents that takes drops.
QWidget* DropTargetAt(QWidget& window, const QPoint& at) {
  QWidget* widget = window.childAt(at);
  while (widget != nullptr && !widget->acceptDrops() && !widget->isWindow()) widget = widget->parentWidget();
  return widget != nullptr ? widget : &window;
}

TEST_F(WindowsTest, DataFileDroppedOnAFigureIsChosen) {
  const ResultsViews views = AttachResults(form1);
  form1.resize(1366, 768);
  form1.show();
  ChooseExample("first.dat");
  SelectMethods("1");
  form1.Ejecutar1->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(views.plots->ShowsFigures());
  EXPECT_EQ(views.plots->ExportFolder().toStdString(), dir.path());
  EXPECT_EQ(FigureFileName(views.plots->DataFile(), QStringLiteral("figures")), QStringLiteral("first-figures"));

  const std::string second = dir / "second.dat";
  WriteFile(second, ReadFile(ORVALEN_EXAMPLE_DATA));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(second))});
  for (const ResultPlots::Figure figure : {ResultPlots::kScatchard, ResultPlots::kBoundResiduals}) {
    SCOPED_TRACE(figure);
    FigureView* view = views.plots->View(figure);
    const QPoint at = view->mapTo(&form1, view->rect().center());
    QWidget* target = DropTargetAt(form1, at);
    ASSERT_EQ(target, &form1) << "the drop goes to " << target->metaObject()->className();
    const QPoint local = target->mapFrom(&form1, at);
    QDragEnterEvent enter(local, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(local), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(form1.Edit1->text().toStdString(), second);
  }
}

}  // namespace
}  // namespace orvalen::testing
