// The figures in the main window: after a run they show its data and each method's best isotherm.
#include <QChart>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QXYSeries>

#include "WindowsFixture.h"

#include "app/windows/ResultsPanel.h"
#include "plot/ResultPlots.h"

namespace orvalen::testing {
namespace {

TEST_F(WindowsTest, FiguresFollowEachRun) {
  ResultPlots* plots = AttachResultPlots(form1);
  ASSERT_EQ(plots->parentWidget(), form1.ResultsArea());
  ChooseExample("titr.dat");
  SelectMethods("12");
  form1.Ejecutar1->trigger();
  ASSERT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});
  // The data and the isotherms of Methods 1 and 2 on the Scatchard plot.
  const QList<QAbstractSeries*> series = plots->Chart(ResultPlots::kScatchard)->series();
  EXPECT_EQ(series.size(), 3);
  int points = 0;
  for (QAbstractSeries* s : series)
    if (auto* xy = qobject_cast<QXYSeries*>(s)) points += static_cast<int>(xy->count());
  EXPECT_GT(points, 16);
  EXPECT_FALSE(plots->Note()->isVisibleTo(plots));
  EXPECT_GE(form1.width(), 960);
  form1.show();
  ASSERT_TRUE(QDir().mkpath(ORVALEN_PICTURE_DIR));
  EXPECT_TRUE(form1.grab().toImage().save(QStringLiteral(ORVALEN_PICTURE_DIR "/Form1-with-figures.png")));

  // A run that fails at set-up clears the figures and says why.
  form1.ChooseDataFile(QString::fromStdString(dir / "absent.dat"));
  form1.Ejecutar1->trigger();
  EXPECT_TRUE(plots->Note()->isVisibleTo(plots));
}

}  // namespace
}  // namespace orvalen::testing
