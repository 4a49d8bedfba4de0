// The pane's text of an interval: as many digits as tell its ends apart.
#include <gtest/gtest.h>

#include "window/PaneSummary.h"

namespace orvalen {
namespace {

TEST(PaneIntervalText, ShowsEndsThatDifferApart) {
  struct Case {
    bool logScale;
    Extended low, high;
    const char* text;
  };
  const Case kCases[] = {
      {true, 1.974e5L, 2.018e5L, "1.974E5–2.018E5"},
      {true, 1.00001e5L, 1.00004e5L, "1.00001E5–1.00004E5"},  // 4 digits would read 1.000E5–1.000E5
      {true, 1e5L, 1e5L, "1.000E5–1.000E5"},                  // one value: no more digits
      {false, 3.99991L, 3.99994L, "3.99991–3.99994"},
      {false, 2.99L, 3.022L, "2.99–3.022"},
  };
  for (const Case& c : kCases) {
    SummaryEstimate e{"K", "K", c.logScale, c.low, std::nullopt,
                      {SummaryInterval{IntervalKind::Profile, {c.low, false}, {c.high, false}}}};
    EXPECT_EQ(IntervalText(e), c.text);
  }
}

}  // namespace
}  // namespace orvalen
