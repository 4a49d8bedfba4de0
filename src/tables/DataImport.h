#pragma once
// A table of [E]_b, [E]_f and [DNA]_o made into data files, one per titration: every titration is read and
// checked, and every file's text made, before any is written.
#include <cstddef>
#include <string>
#include <vector>

#include "tables/Columns.h"
#include "tables/Table.h"
#include "tables/Units.h"

namespace orvalen {

// What the user asked. A column is a header name or a number from 1; empty to guess it from the names.
struct ImportRequest {
  std::string tablePath;   // the table as named; the data files are named after its stem
  std::string bound, free, titration;
  std::string dna;         // a column, or a value with its unit ("30uM", "3.0E-5 mol/L")
  std::string unit;        // the unit of concentration columns whose names give none; empty for none
  std::string latticeUnit; // "bp", "nt" or empty: only noted in the data files
  std::string outputDir;   // empty: beside the table
};

struct ImportColumn {
  int column = -1;  // from 0; -1 when not a column (a [DNA]_o value, titrations by blocks)
  ColumnUnit unit;
  bool guessed = false;
};

struct ImportedTitration {
  std::string name;
  std::string path;  // the data file
  std::string text;  // its whole contents
  size_t pairs = 0;
  int firstLine = 0, lastLine = 0;
};

struct ImportPlan {
  TableFormat format;
  Table table;
  ImportColumn bound, free, dna, titration;
  std::string dnaText;  // [DNA]_o as given by value, in mol/L; empty when it is a column
  std::vector<ImportedTitration> files;
};

// Reads the table's bytes and makes every data file. False with `error` naming the line and column of
// the first fault: a column not found, a unit that is not a concentration, an empty, non-numeric or
// negative cell, [DNA]_o varying within a titration, more than 201 pairs, an [E]_f or [DNA]_o of 0.
bool PlanImport(const ImportRequest& request, const std::string& bytes, ImportPlan& plan, TableError& error);

// The first data file of the plan that exists with other contents, as "`path` exists with other
// contents"; empty when none does. A file with the very same contents is no clash.
std::string ExistingFileClash(const ImportPlan& plan);

// Writes every data file whole (each to a temporary file renamed into place); one that exists with the
// same contents is left as it is. Throws FileError.
void WriteImport(const ImportPlan& plan);

// What the table showed and what will be written, one line each, for the user.
std::vector<std::string> DescribePlan(const ImportPlan& plan);

// "comma-separated, decimal comma, byte-order mark, CR LF".
std::string DescribeFormat(const TableFormat& format);

}  // namespace orvalen
