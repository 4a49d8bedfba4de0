#include "app/windows/ResultsPanel.h"

#include <QLayout>
#include <algorithm>

#include "plot/ResultPlots.h"

namespace orvalen {

ResultPlots* AttachResultPlots(TForm1& form) {
  QWidget* area = form.ResultsArea();
  auto* plots = new ResultPlots(area);
  plots->setObjectName(QStringLiteral("ResultPlots"));
  plots->ShowNothing(QStringLiteral("The figures of a run appear here after \"Execute\"."));
  area->layout()->addWidget(plots);
  QObject::connect(&form, &TForm1::runFinished, plots, &ResultPlots::ShowRun);
  // The figures need more room than the fields: after a run the window grows to hold them, never shrinks.
  QObject::connect(&form, &TForm1::runFinished, &form, [&form] {
    const QSize wanted(std::max(form.width(), 960), std::max(form.height(), 720));
    if (wanted != form.size()) form.resize(wanted);
  });
  return plots;
}

}  // namespace orvalen
