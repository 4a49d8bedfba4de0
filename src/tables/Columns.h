#pragma once
// The columns of a table by what they hold: chosen by name or number, or guessed from their names; the
// titrations of a table; and a column of one titration as texts in mol/L and as values.
#include <string>
#include <vector>

#include "platform/Extended.h"
#include "tables/Table.h"
#include "tables/Units.h"

namespace orvalen {

enum class ColumnRole {
  Bound,        // [E]_b: "Eb", "[E]b", "[E]_b", "bound ..."
  Free,         // [E]_f: "Ef", "[E]f", "free ..."
  Dna,          // [DNA]_o: "DNA", "[DNA]", "[DNA]o", "lattice ..."
  Titration,    // which titration a row belongs to: "titration", "sample", "series"
  TotalLigand,  // "total ligand", "Et", "[E]t", "ligand"
  TotalDna,     // "total DNA", "[DNA]t", and what Dna takes
  Signal,       // "signal", "A", "absorbance", "F", "fluorescence"; never converted
};

// "[E]_b", "[E]_f", "[DNA]_o", "titration", "total ligand", "total DNA", "signal".
std::string RoleName(ColumnRole role);

// The column (from 0) whose name says it holds the role, or -1. An exact name ("Eb", "[E]_b") is taken
// before a word in a longer name ("bound ligand"); when two columns fit equally, none is guessed and
// `why` says which (when given).
int GuessColumn(const Table& table, ColumnRole role, std::string* why = nullptr);

// The column the user named for the role: a header name (in any letter case, with or without its
// unit) or a number from 1. False with `error` when there is no such column or the name fits several.
bool ChooseColumn(const Table& table, const std::string& given, ColumnRole role, int& column, TableError& error);

// One titration: the rows (indexes into table.rows) that belong to it, in the order of the file.
struct TableTitration {
  std::string name;  // the titration column's value, or "1", "2", ... for blocks between empty rows
  std::vector<size_t> rows;
};

// The titrations of the table: by the value in `column` (from 0), in the order each value first comes,
// or with `column` -1 by the blocks between empty rows. A row without a value there is refused.
bool SplitTitrations(const Table& table, int column, std::vector<TableTitration>& titrations, TableError& error);

// A column of one titration, every cell converted to mol/L (see ConvertedText).
struct ColumnValues {
  std::vector<std::string> texts;
  std::vector<Extended> values;
  std::vector<int> lines;
};

// What a cell of the column may hold beyond a number.
enum class CellRule { Concentration, AnyNumber };

// The column's cells in the titration's rows, each shifted by `exponent` (of the unit, see ColumnUnit)
// and read; a concentration must not be negative. False with `error` naming the line and the column of
// the first empty cell, cell that is not a number or negative concentration.
bool ColumnOfTitration(const Table& table, const TableFormat& format, const TableTitration& titration, int column,
                       int exponent, CellRule rule, ColumnValues& values, TableError& error);

// The unit in the column's name; a concentration column without one takes `fallback` (UnitKind::None
// when there is none). False with `error` (column named, no line) when the unit is not a concentration.
bool ConcentrationUnit(const Table& table, int column, const ColumnUnit& fallback, ColumnUnit& unit,
                       TableError& error);

}  // namespace orvalen
