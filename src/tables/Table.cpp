/*
 * Cuts the bytes of a text table into a header and rows that all have the header's width.
 * ReadTable chooses the delimiter from the header line alone, cuts each later line by it, and
 * judges the decimal mark last, from all the cells. Lines are views into the caller's bytes, but
 * cells are copied, so the finished Table does not depend on those bytes. Refusals travel as a
 * TableError, whose Text makes them printable.
 */
#include "tables/Table.h"

#include <algorithm>

#include "platform/NumberText.h"

namespace orvalen {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(std::string_view text) {
  size_t from = 0, to = text.size();
  while (from < to && IsBlank(text[from])) ++from;
  while (to > from && IsBlank(text[to - 1])) --to;
  return std::string(text.substr(from, to - from));
}

// The lines of the text without their line ends; a CR LF, a lone LF and a lone CR each end one line.
std::vector<std::string_view> SplitLines(std::string_view text, std::string& firstLineEnd) {
  // The views point into `text` and are valid only as long as its bytes are.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    // Set at the first line end only; a text without one leaves the caller's default.
    if (lines.empty()) firstLineEnd = crlf ? "CR LF" : text[i] == '\r' ? "CR" : "LF";
    lines.push_back(text.substr(start, i - start));
    // Without this step the LF of a CR LF would end a second, empty line, which would double the
    // line numbers and end a block after each row.
    if (crlf) ++i;
    start = i + 1;
  }
  // A last line without a line end still counts, and a text that ends with one gets no extra empty
  // line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The cells of a line. A cell in double quotes may hold the delimiter, and "" stands for one quote.
// False when a quotation mark is not closed on its line.
bool SplitCells(std::string_view line, Delimiter delimiter, std::vector<std::string>& cells) {
  cells.clear();
  // A run of blanks is one separator here, so an empty cell can only be written as "".
  if (delimiter == Delimiter::Blanks) {
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) break;
      std::string cell;
      if (line[i] == '"') {
        for (++i;; ++i) {
          if (i == line.size()) return false;
          // A quote ends the cell unless another follows it; of such a pair the first is skipped
          // and the second kept. "a""b" gives a"b.
          if (line[i] == '"' && !(i + 1 < line.size() && line[i + 1] == '"')) break;
          if (line[i] == '"') ++i;
          cell += line[i];
        }
        ++i;
      } else {
        while (i < line.size() && !IsBlank(line[i])) cell += line[i++];
      }
      cells.push_back(cell);
    }
    return true;
  }
  const char mark = delimiter == Delimiter::Comma ? ',' : delimiter == Delimiter::Semicolon ? ';' : '\t';
  std::string cell;
  // `quoted` means inside the quotes now; `wasQuoted` means this cell has had its quotes, so its
  // text is kept as it is, blanks included.
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"' && Trimmed(cell).empty() && !wasQuoted) {
      // Drops the blanks before an opening quote. A quote after other text is an ordinary
      // character, as in 5" tube.
      cell.clear();
      quoted = wasQuoted = true;
    } else if (c == mark) {
      cells.push_back(wasQuoted ? cell : Trimmed(cell));
      cell.clear();
      wasQuoted = false;
    } else if (!(wasQuoted && IsBlank(c))) {
      cell += c;
    }
  }
  if (quoted) return false;
  // No delimiter follows the last cell. An empty line thus gives one empty cell here but none with
  // Blanks; ReadTable drops trailing empty cells, so both count as an empty row.
  cells.push_back(wasQuoted ? cell : Trimmed(cell));
  return true;
}

// The delimiter of the header line: a tab, else a semicolon, else a comma outside quotes, else blanks.
Delimiter FindDelimiter(std::string_view header) {
  // A tab decides at once, even after a semicolon. A semicolon outranks a comma, so "Eb, nM;Ef,
  // nM" is two columns. A doubled quote flips the state twice and changes nothing.
  bool quoted = false, semicolon = false, comma = false;
  for (char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\t') return Delimiter::Tab;
    semicolon = semicolon || c == ';';
    comma = comma || c == ',';
  }
  return semicolon ? Delimiter::Semicolon : comma ? Delimiter::Comma : Delimiter::Blanks;
}

// "12,5" or "-1,5E-3": a number once its one comma is a point.
bool LooksLikeDecimalComma(const std::string& cell) {
  // "1,234.5" and "1,2,3" are no evidence of a decimal comma.
  if (std::count(cell.begin(), cell.end(), ',') != 1 || cell.find('.') != std::string::npos) return false;
  std::string text = cell;
  std::replace(text.begin(), text.end(), ',', '.');
  Extended ignored = 0.0L;
  return ParseRealNumber(text, ignored) == RealParse::Number;
}

// Takes a comma or a point as the decimal mark, because the header is tested before the table's
// own mark is known.
bool IsNumber(std::string cell) {
  std::replace(cell.begin(), cell.end(), ',', '.');
  Extended ignored = 0.0L;
  return ParseRealNumber(cell, ignored) == RealParse::Number;
}

// The text as a message shows it: control bytes and bytes of no UTF-8 character as \xNN, so a binary
// file named as a table gives a readable refusal.
std::string Shown(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the character's length, 0 for a byte that cannot begin one. The bytes C2
    // B5 (µ) pass together, while a lone B5 is shown as \xB5.
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size() && !(length == 1 && (c < 0x20 || c == 0x7F));
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (whole) {
      shown.append(text, i, length);
      i += length - 1;
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    }
  }
  return shown;
}

// A cell in a message: cut after 40 bytes.
std::string ShownCell(const std::string& cell) { return cell.size() > 40 ? cell.substr(0, 40) + "..." : cell; }

}  // namespace

std::string DelimiterName(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::Comma: return "comma";
    case Delimiter::Semicolon: return "semicolon";
    case Delimiter::Tab: return "tab";
    case Delimiter::Blanks: return "blanks";
  }
  return "";
}

std::string TableError::Text() const {
  std::string where;
  if (line > 0) where = "line " + std::to_string(line);
  if (column > 0) {
    if (!where.empty()) where += ", ";
    where += "column " + std::to_string(column);
    if (!columnName.empty()) where += " (" + columnName + ")";
  }
  // Escaping is applied to the whole message, since both the column name and the reason can carry
  // text from the file.
  return Shown(where.empty() ? reason : where + ": " + reason);
}

// An unnamed column or a number out of range, -1 included, gives an empty text.
std::string ShownColumnName(const Table& table, int column) {
  if (column >= 0 && column < static_cast<int>(table.names.size()) && !table.names[column].empty())
    return table.names[column];
  return "";
}

TableError CellError(const Table& table, int line, int column, std::string reason) {
  // Column 2 becomes 3, and -1 becomes 0, which Text leaves out.
  return TableError{line, column + 1, ShownColumnName(table, column), std::move(reason)};
}

bool ReadTable(std::string_view bytes, TableFormat& found, Table& table, TableError& error) {
  found = TableFormat{};
  table = Table{};
  // Left in place, the mark would become part of the first column's name.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    found.byteOrderMark = true;
    bytes.remove_prefix(3);
  }
  const std::vector<std::string_view> lines = SplitLines(bytes, found.lineEnd);
  size_t header = 0;
  while (header < lines.size() && Trimmed(lines[header]).empty()) ++header;
  if (header == lines.size()) {
    error = TableError{0, 0, "", "the table is empty: it needs a header row of column names and rows of values"};
    return false;
  }
  found.delimiter = FindDelimiter(lines[header]);
  table.headerLine = static_cast<int>(header) + 1;
  std::vector<std::string> cells;
  if (!SplitCells(lines[header], found.delimiter, cells)) {
    error = TableError{table.headerLine, 0, "", "a quotation mark is not closed on its line"};
    return false;
  }
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  // One cell that is neither empty nor a number is enough to make a header. A line of delimiters
  // alone has no cells left by now and is refused too.
  if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty() || IsNumber(c); })) {
    error = TableError{table.headerLine, 0, "",
                       "the first row holds numbers, not column names: a table starts with one header row"};
    return false;
  }
  table.names = cells;
  bool inBlock = false;
  for (size_t i = header + 1; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    if (!SplitCells(lines[i], found.delimiter, cells)) {
      error = TableError{line, 0, "", "a quotation mark is not closed on its line"};
      return false;
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    if (cells.empty()) {
      // Counts only when rows came before, so several empty lines in a row, or some right after
      // the header, make no empty block.
      if (inBlock) ++table.blocks;
      inBlock = false;
      continue;
    }
    // Trailing empty cells are already gone, so extra delimiters at a row's end do no harm. With
    // three names, a row that reaches further is reported at column 4.
    if (cells.size() > table.names.size()) {
      error = TableError{line, static_cast<int>(table.names.size()) + 1, "",
                         "`" + ShownCell(cells[table.names.size()]) + "` stands beyond the " +
                             std::to_string(table.names.size()) + " named columns of the header on line " +
                             std::to_string(table.headerLine)};
      return false;
    }
    // Fills short rows, so any column number below the count of names is a valid index in every
    // row.
    cells.resize(table.names.size());
    inBlock = true;
    // `blocks` counts the finished blocks, which is also the number from 0 of the one being read.
    table.rows.push_back(TableRow{line, table.blocks, cells});
  }
  // Closes the last block when no empty line follows it.
  if (inBlock) ++table.blocks;
  if (table.rows.empty()) {
    error = TableError{table.headerLine, 0, "", "the table has a header but no rows of values"};
    return false;
  }
  // With the comma as delimiter an unquoted 12,5 is already two cells, so commas say nothing
  // there. Otherwise one matching cell anywhere settles it for the whole table.
  if (found.delimiter != Delimiter::Comma) {
    for (const TableRow& row : table.rows)
      found.decimalComma = found.decimalComma || std::any_of(row.cells.begin(), row.cells.end(), LooksLikeDecimalComma);
  }
  return true;
}

}  // namespace orvalen
