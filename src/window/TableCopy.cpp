/*
 * Turns a results table into text and hands it to the clipboard or to a CSV file.
 * MakeTableCopyable installs the key filter and the context menu, and both ways out end in
 * TableText, which writes a header line and then the rows. Fields splits each cell into its
 * full-precision values, Quoted fits each value to the separator and Line joins them. One cell may
 * thus fill several columns of the output, and the header has to split the same way for the
 * columns to line up.
 */
#include "window/TableCopy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QTableWidget>

#include <set>

namespace orvalen {
namespace {

// The fields of a cell, or of a header section: its full texts, or what it shows.
QStringList Fields(const QTableWidgetItem* item) {
  // A missing item still counts as one empty field, so a column without a header item keeps its
  // place.
  if (item == nullptr) return {QString()};
  const QVariant full = item->data(kFullText);
  // Full text of two values joined by a tab, such as an interval's ends, becomes two fields;
  // without full text the shown text is one field.
  return full.isValid() ? full.toString().split(QLatin1Char('\t')) : QStringList{item->text()};
}

QString Quoted(const QString& field, QChar separator) {
  // Tab-separated text gets no quotes; a tab inside a field becomes a space, as it would otherwise
  // start a new column.
  if (separator == QLatin1Char('\t')) return QString(field).replace(QLatin1Char('\t'), QLatin1Char(' '));
  if (!field.contains(separator) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n')))
    return field;
  // Inner quotes are doubled within the outer pair: a"b is written as "a""b".
  return QLatin1Char('"') + QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString Line(const QList<QStringList>& cells, QChar separator) {
  QStringList fields;
  for (const QStringList& cell : cells)
    for (const QString& field : cell) fields << Quoted(field, separator);
  return fields.join(separator) + QLatin1Char('\n');
}

// The item views answer Ctrl+C themselves, with the current cell alone: the key is taken here first.
class CopyKey : public QObject {
 public:
  // The table is the filter's parent and deletes it, so the reference held here stays valid.
  explicit CopyKey(QTableWidget& table) : QObject(&table), table_(table) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
    // Accepting the ShortcutOverride makes Qt deliver the keys as an ordinary KeyPress instead of
    // triggering a shortcut. The copy is made on that KeyPress alone, so it happens once.
    event->accept();
    if (event->type() == QEvent::KeyPress)
      QApplication::clipboard()->setText(TableText(table_, true, QLatin1Char('\t')));
    return true;
  }

 private:
  QTableWidget& table_;
};

void SaveAsCsv(QTableWidget& table) {
  const QString path = QFileDialog::getSaveFileName(&table, QStringLiteral("Save the results as CSV"), QString(),
                                                    QStringLiteral("CSV (*.csv)"));
  // An empty path means that the dialog was cancelled.
  if (path.isEmpty()) return;
  QSaveFile file(path);
  const QByteArray bytes = TableText(table, false, QLatin1Char(',')).toUtf8();
  // QSaveFile puts the new file in place only at commit, so a failed open or write leaves an
  // earlier file of that name as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    QMessageBox::warning(&table, QStringLiteral("Save as CSV"),
                         QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

}  // namespace

QString TableText(const QTableWidget& table, bool selectionOnly, QChar separator) {
  // The set reduces several selected cells of a row to one entry and puts the rows in table order,
  // whatever order they were selected in.
  std::set<int> rows;
  if (selectionOnly)
    for (const QModelIndex& index : table.selectionModel()->selectedIndexes()) rows.insert(index.row());
  if (rows.empty())
    for (int r = 0; r < table.rowCount(); ++r) rows.insert(r);
  QList<QStringList> header;
  for (int c = 0; c < table.columnCount(); ++c) header << Fields(table.horizontalHeaderItem(c));
  QString text = Line(header, separator);
  for (int r : rows) {
    QList<QStringList> cells;
    for (int c = 0; c < table.columnCount(); ++c) {
      // A cell spanning the row (a failure's message) leaves the columns it covers empty.
      QStringList fields = Fields(table.item(r, c));
      // As many empty fields as the header has for this column: two for an interval, so that the
      // columns after it do not shift.
      if (table.item(r, c) == nullptr) {
        const QStringList headerFields = Fields(table.horizontalHeaderItem(c));
        fields = QStringList();
        for (qsizetype k = 0; k < headerFields.size(); ++k) fields << QString();
      }
      cells << fields;
    }
    text += Line(cells, separator);
  }
  return text;
}

// Meant to be called once per table, as each call adds another filter and another three menu
// entries.
void MakeTableCopyable(QTableWidget& table) {
  table.installEventFilter(new CopyKey(table));
  auto* copy = new QAction(QStringLiteral("Copy"), &table);
  QObject::connect(copy, &QAction::triggered, &table,
                   [&table] { QApplication::clipboard()->setText(TableText(table, true, QLatin1Char('\t'))); });
  auto* copyAll = new QAction(QStringLiteral("Copy all"), &table);
  QObject::connect(copyAll, &QAction::triggered, &table,
                   [&table] { QApplication::clipboard()->setText(TableText(table, false, QLatin1Char('\t'))); });
  auto* save = new QAction(QStringLiteral("Save as CSV…"), &table);
  QObject::connect(save, &QAction::triggered, &table, [&table] { SaveAsCsv(table); });
  table.addAction(copy);
  table.addAction(copyAll);
  table.addAction(save);
  // Makes Qt build the context menu from the table's own actions, in the order they were added.
  table.setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace orvalen
