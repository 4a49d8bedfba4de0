/*
 * Finds which column of a table plays which role, then groups the rows into titrations and turns
 * their cells into numbers. A column index comes from ChooseColumn, when the user named one, or
 * from GuessColumn, which goes by the header names; the later steps use that index on names and
 * cells without checking its range. Failures come back as false with a TableError that places the
 * fault in the table, except that a guess gives -1 and an optional reason.
 */
#include "tables/Columns.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "platform/NumberText.h"

namespace orvalen {
namespace {

// The words of a column's bare name in lower case: "[E]_b" is "e", "b"; "Total DNA" is "total", "dna".
std::vector<std::string> Words(const std::string& name) {
  std::string bare;
  UnitOfColumnName(name, bare);
  // The list starts with one empty word so that back() is valid from the first character.
  std::vector<std::string> words(1);
  for (char c : bare) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as letters, so a UTF-8 character is not split into separate words.
    if (std::isalnum(u) || u >= 0x80) {
      words.back() += static_cast<char>(std::tolower(u));
    } else if (!words.back().empty()) {
      // A new word is begun only after a filled one, so a run of separators such as "]_" makes a
      // single break.
      words.emplace_back();
    }
  }
  // A trailing separator leaves an empty last word; a name without letters or digits ends as an
  // empty list.
  if (words.back().empty()) words.pop_back();
  return words;
}

// Lower-case spellings that mark a column for a role. The exclusions apply only to a match by
// single word, never to an exact one: "Bound DNA" contains "dna" but is kept from the DNA roles by
// "bound".
struct Aliases {
  std::vector<std::string> exact;      // the words run together: "eb", "totaldna"
  std::vector<std::string> words;      // any one of them among the name's words
  std::vector<std::string> excluding;  // unless one of these is among them too
};

// The DNA roles share spellings, so one column named "DNA" answers to both, and the role asked for
// decides its use.
const Aliases& AliasesOf(ColumnRole role) {
  static const Aliases kBound{{"eb", "bound", "ebound", "boundligand", "ligandbound"}, {"bound"}, {}};
  static const Aliases kFree{{"ef", "free", "efree", "freeligand", "ligandfree"}, {"free"}, {}};
  static const Aliases kDna{{"dna", "dnao", "dna0", "dnat", "totaldna", "dnatotal", "lattice"},
                            {"dna", "lattice"}, {"bound", "free", "ligand"}};
  static const Aliases kTitration{{"titration", "sample", "series"}, {"titration", "sample", "series"}, {}};
  static const Aliases kTotalLigand{{"et", "etotal", "totalligand", "ligandtotal", "ligand"}, {"ligand"},
                                    {"bound", "free"}};
  static const Aliases kTotalDna{{"totaldna", "dnatotal", "dnat", "dna", "dnao", "dna0"}, {"dna", "lattice"},
                                 {"bound", "free", "ligand"}};
  // The single letters stand only in the exact list: "F" is taken as the signal, but "F 2" runs
  // together as "f2" and is not.
  static const Aliases kSignal{{"signal", "a", "absorbance", "f", "fluorescence"},
                               {"signal", "absorbance", "fluorescence"}, {}};
  switch (role) {
    case ColumnRole::Bound: return kBound;
    case ColumnRole::Free: return kFree;
    case ColumnRole::Dna: return kDna;
    case ColumnRole::Titration: return kTitration;
    case ColumnRole::TotalLigand: return kTotalLigand;
    case ColumnRole::TotalDna: return kTotalDna;
    case ColumnRole::Signal: return kSignal;
  }
  return kBound;
}

bool Contains(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Columns are counted from 1 for the user, so index 2 is shown as 3, the same number ChooseColumn
// accepts.
std::string Numbered(const Table& table, int column) {
  const std::string name = ShownColumnName(table, column);
  return std::to_string(column + 1) + (name.empty() ? "" : " (" + name + ")");
}

std::string ColumnList(const Table& table) {
  std::string list;
  for (size_t i = 0; i < table.names.size(); ++i) list += (i == 0 ? "" : ", ") + Numbered(table, static_cast<int>(i));
  return list;
}

}  // namespace

std::string RoleName(ColumnRole role) {
  switch (role) {
    case ColumnRole::Bound: return "[E]_b";
    case ColumnRole::Free: return "[E]_f";
    case ColumnRole::Dna: return "[DNA]_o";
    case ColumnRole::Titration: return "titration";
    case ColumnRole::TotalLigand: return "total ligand";
    case ColumnRole::TotalDna: return "total DNA";
    case ColumnRole::Signal: return "signal";
  }
  return "";
}

// Returns an index only when one column stands out, since a wrong guess would pass unnoticed into
// the results. Two exact matches, such as "Eb" and "Bound", give -1.
int GuessColumn(const Table& table, ColumnRole role, std::string* why) {
  const Aliases& aliases = AliasesOf(role);
  std::vector<int> exact, worded;
  for (size_t i = 0; i < table.names.size(); ++i) {
    const std::vector<std::string> words = Words(table.names[i]);
    std::string joined;
    for (const std::string& w : words) joined += w;
    if (Contains(aliases.exact, joined)) {
      exact.push_back(static_cast<int>(i));
    } else if (std::any_of(words.begin(), words.end(), [&](const std::string& w) { return Contains(aliases.words, w); }) &&
               std::none_of(words.begin(), words.end(), [&](const std::string& w) { return Contains(aliases.excluding, w); })) {
      worded.push_back(static_cast<int>(i));
    }
  }
  // Matches by word count only when there is no exact one: with "DNA" and "DNA stock" the first is
  // chosen without a clash.
  const std::vector<int>& found = exact.empty() ? worded : exact;
  if (found.size() == 1) return found.front();
  if (why != nullptr) {
    *why = found.empty() ? "no column's name says " + RoleName(role)
                         : "columns " + Numbered(table, found[0]) + " and " + Numbered(table, found[1]) +
                               " could both be " + RoleName(role);
  }
  return -1;
}

// A name goes before a number: if a column is headed "2", then "2" means that column and not the
// second one. When the choice fails, column is left as it was.
bool ChooseColumn(const Table& table, const std::string& given, ColumnRole role, int& column, TableError& error) {
  std::vector<int> named;
  for (size_t i = 0; i < table.names.size(); ++i) {
    std::string bare;
    UnitOfColumnName(table.names[i], bare);
    // The name matches with or without its unit, and either way the column is listed once, so it
    // cannot clash with itself.
    if (::strcasecmp(table.names[i].c_str(), given.c_str()) == 0 || ::strcasecmp(bare.c_str(), given.c_str()) == 0)
      named.push_back(static_cast<int>(i));
  }
  // Tried only when no name matched. With four columns "4" gives index 3, while "0" and "5" fall
  // through to the error.
  int64_t number = 0;
  if (named.empty() && ParseWholeNumber(given, number) && number >= 1 &&
      number <= static_cast<int64_t>(table.names.size()))
    named.push_back(static_cast<int>(number - 1));
  if (named.size() == 1) {
    column = named.front();
    return true;
  }
  error = TableError{table.headerLine, 0, "",
                     (named.empty() ? "no column `" + given + "` for " + RoleName(role)
                                    : "columns " + Numbered(table, named[0]) + " and " + Numbered(table, named[1]) +
                                          " are both named `" + given + "`") +
                         "; the columns are " + ColumnList(table)};
  return false;
}

// A negative column means the table names no titrations, and its blocks serve instead, block 0
// becoming "1". Otherwise rows of the same name are joined even when apart: A, B, A gives A rows 0
// and 2, and B row 1. Names are compared exactly, letter case included.
bool SplitTitrations(const Table& table, int column, std::vector<TableTitration>& titrations, TableError& error) {
  titrations.clear();
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const TableRow& row = table.rows[r];
    std::string name = column < 0 ? std::to_string(row.block + 1) : row.cells[column];
    if (name.empty()) {
      error = CellError(table, row.line, column, "the cell is empty: the row belongs to no titration");
      return false;
    }
    // A search through the list, rather than a sorted map, keeps the titrations in order of first
    // appearance.
    auto it = std::find_if(titrations.begin(), titrations.end(), [&](const TableTitration& t) { return t.name == name; });
    if (it == titrations.end()) it = titrations.insert(titrations.end(), TableTitration{name, {}});
    it->rows.push_back(r);
  }
  return true;
}

// The texts, values and lines stay parallel, one entry for each row of the titration. On failure
// they hold only the cells before the refused one, so the caller must not use them.
bool ColumnOfTitration(const Table& table, const TableFormat& format, const TableTitration& titration, int column,
                       int exponent, CellRule rule, ColumnValues& values, TableError& error) {
  values = ColumnValues{};
  for (size_t r : titration.rows) {
    const TableRow& row = table.rows[r];
    const std::string& cell = row.cells[column];
    std::string text, reason;
    Extended value = 0.0L;
    // The sign is looked at only after a successful conversion, and only under the concentration
    // rule, so other columns may hold negative values.
    if (cell.empty()) {
      reason = "the cell is empty";
    } else if (ConvertedText(cell, format.decimalComma, exponent, text, value, reason) &&
               rule == CellRule::Concentration && value < 0.0L) {
      reason = "`" + cell + "` is negative: a concentration is 0 or more";
    }
    // An empty reason is what marks success here; the result of ConvertedText is not kept.
    if (!reason.empty()) {
      error = CellError(table, row.line, column, reason);
      return false;
    }
    values.texts.push_back(text);
    values.values.push_back(value);
    values.lines.push_back(row.line);
  }
  return true;
}

bool ConcentrationUnit(const Table& table, int column, const ColumnUnit& fallback, ColumnUnit& unit,
                       TableError& error) {
  std::string bare;
  unit = UnitOfColumnName(table.names[column], bare);
  // The unit in the column's own name wins, and the fallback serves only a name without one. The
  // refusal is checked afterwards, so it covers the fallback too.
  if (unit.kind == UnitKind::None) unit = fallback;
  const std::string refusal = UnitRefusal(unit);
  if (refusal.empty()) return true;
  error = CellError(table, table.headerLine, column, refusal);
  return false;
}

}  // namespace orvalen
