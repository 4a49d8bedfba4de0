#pragma once
// A table that fits its width. With room enough every column is as wide as its texts. Without, the
// columns whose texts can break (an interval after its dash, a name at its spaces) give up width and
// their texts take a second line, so that no column hides behind a horizontal scroll bar; only a table
// that cannot fit even so keeps the scroll bar.
class QTableWidget;

namespace orvalen {

// Fits the columns of `table` now, and again whenever it is resized.
void FitColumnsToWidth(QTableWidget& table);

}  // namespace orvalen
