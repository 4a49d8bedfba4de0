#pragma once
// Tables of measurements as instruments and spreadsheets save them: one header row of column names, then
// rows of cells. The delimiter and the decimal mark are found from the file itself.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

enum class Delimiter { Comma, Semicolon, Tab, Blanks };

// What the file showed of its form.
struct TableFormat {
  Delimiter delimiter = Delimiter::Comma;
  bool decimalComma = false;    // "12,5" means 12.5 (never with the comma as the delimiter)
  bool byteOrderMark = false;   // a UTF-8 byte-order mark before the header, skipped
  std::string lineEnd = "LF";   // "CR LF", "LF" or "CR": the first line end of the file
};

// "comma", "semicolon", "tab", "blanks".
std::string DelimiterName(Delimiter delimiter);

// One row of values, as its cells' texts with the blanks around them taken off.
struct TableRow {
  int line = 0;                    // in the file, from 1
  int block = 0;                   // the rows between two empty rows are one block, from 0
  std::vector<std::string> cells;  // as many as the table has columns; a short row has empty cells
};

struct Table {
  int headerLine = 0;
  std::vector<std::string> names;  // the header's cells, trailing empty ones dropped
  std::vector<TableRow> rows;      // no empty rows: they only end a block
  int blocks = 0;
};

// Where a table is wrong and why. Line and column count from 1; 0 when the fault is not in one line or
// one column (the column's name is shown with its number when it has one).
struct TableError {
  int line = 0;
  int column = 0;
  std::string columnName;
  std::string reason;
  // "line 7, column 3 (Ef (µM)): `x` is not a number", or the parts of it that are known.
  std::string Text() const;
};

// Reads a whole table. False with `error` set when the bytes are not a table of one header row and rows
// of at most as many cells: no header, a quotation mark left open, a value beyond the named columns.
bool ReadTable(std::string_view bytes, TableFormat& found, Table& table, TableError& error);

// The column's name for a message: its header text, or "column N" when the header cell is empty.
std::string ShownColumnName(const Table& table, int column);

// A TableError at a cell of the table (column from 0 as in the cells; shown from 1).
TableError CellError(const Table& table, int line, int column, std::string reason);

}  // namespace orvalen
