#pragma once
// The results table taken away: its rows as tab-separated text for the clipboard (the selected rows, or
// every row) and as a CSV file, each value at full precision where the table shows it rounded. A cell's
// full text is its item's kFullText data, one field or several joined by tabs (an interval's two ends);
// a cell without it gives its shown text.
#include <QString>

class QTableWidget;

namespace orvalen {

// The item data role of a cell's full-precision fields; the header's fields under the same role.
inline constexpr int kFullText = 0x0100 + 7;  // Qt::UserRole + 7

// The header line and the rows (the selected ones, or all), fields separated by `separator`, one line
// each ending in "\n". A field holding the separator, a quote or a line end is quoted for a CSV file.
QString TableText(const QTableWidget& table, bool selectionOnly, QChar separator);

// Ctrl+C copies the selected rows (every row when none is selected), not the current cell alone; a
// context menu offers "Copy", "Copy all" and "Save as CSV…".
void MakeTableCopyable(QTableWidget& table);

}  // namespace orvalen
