/*
 * Plans an import of one measurement table into data files and then writes them. PlanImport
 * settles which column and unit serves each role, splits the rows into titrations and has
 * PlanTitration read, check and word each file. The results gather in one ImportPlan, which the
 * functions after it only read, so they need a plan that PlanImport has completed. WriteImport
 * replaces a file whose contents differ without asking; a caller that wants to keep such files
 * must consult ExistingFileClash first.
 */
#include "tables/DataImport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/NumberText.h"
#include "platform/OutputFile.h"
#include "platform/WholeFile.h"

namespace orvalen {
namespace {

// A data file holds 1 to 201 pairs.
constexpr size_t kLargestPairCount = 201;
// 64 MiB (67,108,864 bytes), the reading limit when an existing file is compared with a planned
// text. A file that cannot be read within it counts as different.
constexpr size_t kLargestDataFile = 64 << 20;
// The data files' line end, as the program's own data files have it.
constexpr const char* kLineEnd = "\r\n";

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the final slash, so a file name can be appended directly: "data/run.csv" gives "data/". A
// path without a slash gives an empty text, which stands for the current folder.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Only the last extension goes: "run.2.csv" gives "run.2". A name whose only dot comes first, such
// as ".csv", stays whole instead of becoming empty.
std::string Stem(const std::string& path) {
  const std::string base = BaseName(path);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// A titration's name as part of a file name: letters, digits, '.', '-' and '_' kept, others '_'.
std::string FileNamePart(const std::string& name) {
  // Works byte by byte, so a character of two UTF-8 bytes becomes two underscores. A slash is
  // replaced too, which keeps the file in its folder. Different names can end up alike ("a b" and
  // "a/b" both give "a_b"); PlanImport refuses such a pair.
  std::string part;
  for (char c : name) {
    // std::isalnum is undefined for a negative char, hence the unsigned byte.
    const unsigned char u = static_cast<unsigned char>(c);
    part += (u < 0x80 && (std::isalnum(u) || c == '.' || c == '-' || c == '_')) ? c : '_';
  }
  return part;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ColumnText(const Table& table, int column) {
  const std::string name = ShownColumnName(table, column);
  return "column " + std::to_string(column + 1) + (name.empty() ? "" : " " + Quoted(name));
}

// Takes the given or guessed column of a role; `optional` leaves it -1 when no name says it.
bool TakeColumn(const Table& table, const std::string& given, ColumnRole role, bool optional, ImportColumn& chosen,
                TableError& error) {
  // A column the user named leaves `guessed` false, so DescribePlan does not mark it as a guess.
  if (!given.empty()) return ChooseColumn(table, given, role, chosen.column, error);
  std::string why;
  chosen.column = GuessColumn(table, role, &why);
  chosen.guessed = chosen.column >= 0;
  // An optional role may be absent but not ambiguous: a tie between two columns is still refused.
  // The two cases are told apart only by the words `why` begins with, so this test and
  // GuessColumn's message must change together.
  if (chosen.column >= 0 || (optional && why.rfind("no column", 0) == 0)) return true;
  error = TableError{table.headerLine, 0, "", why + ": say which column holds " + RoleName(role)};
  return false;
}

// "30uM", "3.0E-5 mol/L": the longest start that reads as a number, the rest its unit.
bool DnaValue(const std::string& given, const ColumnUnit& fallback, std::string& text, TableError& error) {
  // Tries the whole text first and shortens it from the end. For "30uM" the first start that reads
  // as a number is "30", leaving "uM" as the unit; going from the short end would stop at "3".
  Extended value = 0.0L;
  for (size_t end = given.size(); end > 0; --end) {
    if (ParseRealNumber(given.substr(0, end), value) != RealParse::Number) continue;
    ColumnUnit unit = ParseUnit(given.substr(end));
    // The unit written with the value wins; the request's general unit only fills in for a bare
    // number.
    if (unit.kind == UnitKind::None) unit = fallback;
    std::string refusal = UnitRefusal(unit), reason;
    if (unit.kind == UnitKind::None) refusal = "give its unit, as 30uM or 3.0E-5M";
    // Conversion is tried only when the unit was accepted, since it needs the unit's exponent. The
    // negated comparison would refuse a NaN as well as zero and negative values.
    if (refusal.empty() && ConvertedText(given.substr(0, end), false, unit.exponent, text, value, reason) &&
        !(value > 0.0L))
      refusal = "it must be above 0";
    if (!reason.empty()) refusal = reason;
    if (refusal.empty()) return true;
    error = TableError{0, 0, "", "[DNA]_o `" + given + "`: " + refusal};
    return false;
  }
  // No start of the text is a number, as with "-x". `error` is not touched here, so the one
  // ChooseColumn gave PlanImport for the same text remains.
  return false;
}

// The data file of one titration, its notes after the pairs where set-up never reads.
std::string DataFileText(const ImportPlan& plan, const ImportRequest& request, const TableTitration& titration,
                         const std::string& dna, const ColumnValues& bound, const ColumnValues& free) {
  const std::string end = kLineEnd;
  // The first line is [DNA]_o, the second the number of pairs, then one pair a line with a tab
  // between. The converted texts are written, not the parsed values, so no digits are lost in
  // printing a floating-point number. Both columns come from the same rows, so index i is the same
  // row in each.
  std::string text = dna + end + std::to_string(bound.texts.size()) + end;
  for (size_t i = 0; i < bound.texts.size(); ++i) text += bound.texts[i] + "\t" + free.texts[i] + end;
  auto column = [&](const char* role, const ImportColumn& c) {
    return std::string(role) + ": " + ColumnText(plan.table, c.column) + " in " + c.unit.text;
  };
  text += end + "# Imported from the table " + BaseName(request.tablePath);
  // A lone block's name is just a running number, so it is noted only when a column or several
  // blocks tell titrations apart.
  if (plan.titration.column >= 0 || plan.table.blocks > 1)
    text += ", titration " + Quoted(titration.name);
  text += ", lines " + std::to_string(bound.lines.front()) + " to " + std::to_string(bound.lines.back()) + end;
  text += "# " + column("[E]_b", plan.bound) + "; " + column("[E]_f", plan.free) + "; " +
          (plan.dna.column >= 0 ? column("[DNA]_o", plan.dna) : "[DNA]_o given as " + request.dna) + end;
  text += "# Each value is its cell's text with the decimal exponent moved to mol/L" + end;
  text += request.latticeUnit.empty()
              ? "# Lattice unit not given: n is counted in the unit [DNA]_o counts" + end
              : "# Lattice unit " + request.latticeUnit + " (n is counted in it)" + end;
  return text;
}

// Reads and checks one titration into its data file's text.
bool PlanTitration(const ImportRequest& request, const TableTitration& titration, ImportPlan& plan,
                   ImportedTitration& file, TableError& error) {
  const Table& table = plan.table;
  if (titration.rows.size() > kLargestPairCount) {
    // Index 201 is the 202nd row, the first one too many, and its line is the one reported.
    const int line = table.rows[titration.rows[kLargestPairCount]].line;
    error = TableError{line, 0, "", "titration " + Quoted(titration.name) + " has " +
                                        std::to_string(titration.rows.size()) +
                                        " rows of pairs: a data file holds 1 to 201"};
    return false;
  }
  ColumnValues bound, free, dna;
  if (!ColumnOfTitration(table, plan.format, titration, plan.bound.column, plan.bound.unit.exponent,
                         CellRule::Concentration, bound, error) ||
      !ColumnOfTitration(table, plan.format, titration, plan.free.column, plan.free.unit.exponent,
                         CellRule::Concentration, free, error))
    return false;
  // The concentration rule lets zero pass, but ν/L divides by [E]_f, so zero is refused here with
  // its own reason.
  for (size_t i = 0; i < free.values.size(); ++i) {
    if (free.values[i] == 0.0L) {
      error = CellError(table, free.lines[i], plan.free.column, "[E]_f is 0, so ν/L has no value");
      return false;
    }
  }
  // Holds the value given in the request; when [DNA]_o is a column, the titration's own text
  // replaces it below.
  std::string dnaText = plan.dnaText;
  if (plan.dna.column >= 0) {
    if (!ColumnOfTitration(table, plan.format, titration, plan.dna.column, plan.dna.unit.exponent,
                           CellRule::Concentration, dna, error))
      return false;
    for (size_t i = 0; i < dna.values.size(); ++i) {
      std::string reason;
      if (!(dna.values[i] > 0.0L)) reason = "[DNA]_o must be above 0";
      // Values are compared after conversion, so a different spelling of the same number is
      // accepted. This test comes second and replaces the reason above: with cells 30 and 0 the
      // second row is reported as varying, not as zero. The message quotes the table's cells, in
      // the column's unit.
      if (dna.values[i] != dna.values.front())
        reason = "[DNA]_o is " + table.rows[titration.rows[i]].cells[plan.dna.column] + " here but " +
                 table.rows[titration.rows[0]].cells[plan.dna.column] + " on line " +
                 std::to_string(dna.lines.front()) + ": one titration has one [DNA]_o";
      if (!reason.empty()) {
        error = CellError(table, dna.lines[i], plan.dna.column, reason);
        return false;
      }
    }
    // The loop has shown all rows equal in value, so the first cell's text can stand for the
    // titration.
    dnaText = dna.texts.front();
  }
  file.name = titration.name;
  file.pairs = bound.texts.size();
  file.firstLine = bound.lines.front();
  file.lastLine = bound.lines.back();
  file.text = DataFileText(plan, request, titration, dnaText, bound, free);
  return true;
}

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// examined does not.
bool IsFolder(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

// Starts from an empty plan, so nothing of an earlier import remains. After a refusal the plan may
// be partly filled and is not meant for writing. Nothing is written here; the only look at the
// disk is whether the output folder exists.
bool PlanImport(const ImportRequest& request, const std::string& bytes, ImportPlan& plan, TableError& error) {
  plan = ImportPlan{};
  if (!request.latticeUnit.empty() && request.latticeUnit != "bp" && request.latticeUnit != "nt") {
    error = TableError{0, 0, "", "the lattice unit is bp or nt, not `" + request.latticeUnit + "`"};
    return false;
  }
  ColumnUnit fallback;
  if (!request.unit.empty()) {
    fallback = ParseUnit(request.unit);
    const std::string refusal = UnitRefusal(fallback);
    if (!refusal.empty()) {
      error = TableError{0, 0, "", "the unit of the columns without one: " + refusal};
      return false;
    }
  }
  if (!ReadTable(bytes, plan.format, plan.table, error)) return false;
  const Table& table = plan.table;
  if (!TakeColumn(table, request.bound, ColumnRole::Bound, false, plan.bound, error) ||
      !TakeColumn(table, request.free, ColumnRole::Free, false, plan.free, error) ||
      !TakeColumn(table, request.titration, ColumnRole::Titration, true, plan.titration, error))
    return false;
  // The text is tried as a column first: "3" means column 3 if the table has one, and a value only
  // otherwise. The failed try leaves its reason in `error`, which the next steps may return
  // unchanged.
  const bool dnaIsValue = !request.dna.empty() && !ChooseColumn(table, request.dna, ColumnRole::Dna, plan.dna.column, error);
  if (dnaIsValue) {
    // Only a text that begins like a number is tried as a value. A mistyped header name such as
    // "Dma" therefore gets the column error, not a complaint about a number.
    const std::string first = request.dna.substr(0, 1);
    if (first.find_first_of("0123456789.+-") == std::string::npos) return false;  // a name that is no column
    if (!DnaValue(request.dna, fallback, plan.dnaText, error)) return false;
    // From here on, a column of -1 is what tells the rest of the code to use dnaText.
    plan.dna.column = -1;
  } else if (!TakeColumn(table, request.dna, ColumnRole::Dna, false, plan.dna, error)) {
    // Only a guess can fail here, because a named column has already been found once above.
    error.reason += ", or give its value with its unit";
    return false;
  }
  const std::pair<const char*, const ImportColumn*> roles[] = {
      {"[E]_b", &plan.bound}, {"[E]_f", &plan.free}, {"[DNA]_o", &plan.dna}, {"titration", &plan.titration}};
  // Compares each pair of roles once. Roles without a column are passed over, otherwise a [DNA]_o
  // value and titrations by blocks, both -1, would seem to clash.
  for (size_t i = 0; i < 4; ++i) {
    for (size_t j = i + 1; j < 4; ++j) {
      if (roles[i].second->column >= 0 && roles[i].second->column == roles[j].second->column) {
        error = CellError(table, table.headerLine, roles[i].second->column,
                          std::string("the column cannot hold both ") + roles[i].first + " and " + roles[j].first);
        return false;
      }
    }
  }
  // Units must be settled before PlanTitration, which shifts the cells by their exponents. The
  // titration column holds names and needs none.
  if (!ConcentrationUnit(table, plan.bound.column, fallback, plan.bound.unit, error) ||
      !ConcentrationUnit(table, plan.free.column, fallback, plan.free.unit, error) ||
      (plan.dna.column >= 0 && !ConcentrationUnit(table, plan.dna.column, fallback, plan.dna.unit, error)))
    return false;
  std::vector<TableTitration> titrations;
  if (!SplitTitrations(table, plan.titration.column, titrations, error)) return false;
  // "out" becomes "out/". For a table named without a folder the result is empty and the existence
  // test below is skipped.
  const std::string folder = request.outputDir.empty() ? Folder(request.tablePath)
                             : request.outputDir.back() == '/' ? request.outputDir
                                                               : request.outputDir + "/";
  if (!folder.empty() && !IsFolder(folder)) {
    error = TableError{0, 0, "", "the folder " + folder + " does not exist"};
    return false;
  }
  for (const TableTitration& titration : titrations) {
    ImportedTitration file;
    if (!PlanTitration(request, titration, plan, file, error)) return false;
    // For run.csv a single titration gives "run.dat"; titrations A and B give "run-A.dat" and
    // "run-B.dat".
    file.path = folder + Stem(request.tablePath) +
                (titrations.size() == 1 ? "" : "-" + FileNamePart(titration.name)) + ".dat";
    for (const ImportedTitration& other : plan.files) {
      if (other.path == file.path) {
        error = TableError{file.firstLine, 0, "", "titrations " + Quoted(other.name) + " and " + Quoted(file.name) +
                                                      " would both be written to " + file.path};
        return false;
      }
    }
    // Comparing base names also catches the same folder spelled in another way, as "./run.dat" and
    // "run.dat". It equally refuses a table run.dat whose single data file would go to another
    // folder.
    if (file.path == request.tablePath || BaseName(file.path) == BaseName(request.tablePath)) {
      error = TableError{0, 0, "", "the data file " + file.path + " would be the table itself"};
      return false;
    }
    plan.files.push_back(std::move(file));
  }
  return true;
}

std::string ExistingFileClash(const ImportPlan& plan) {
  for (const ImportedTitration& file : plan.files) {
    std::string contents;
    int openError = 0;
    struct stat s {};
    // lstat does not follow links, so a link that points nowhere still counts as an existing file.
    // It then cannot be read and is reported as a clash.
    if (::lstat(file.path.c_str(), &s) != 0) continue;
    if (ReadWholeFile(file.path, contents, kLargestDataFile, openError) != WholeFile::Read || contents != file.text)
      return "`" + file.path + "` exists with other contents";
  }
  return "";
}

void WriteImport(const ImportPlan& plan) {
  for (const ImportedTitration& file : plan.files) {
    std::string contents;
    int openError = 0;
    // Skipping equal files makes a repeated import harmless. If writing throws partway, the files
    // already written stay, and a new run passes over them.
    if (ReadWholeFile(file.path, contents, kLargestDataFile, openError) == WholeFile::Read && contents == file.text)
      continue;
    WriteOutputFile(file.path, file.text);
  }
}

std::string DescribeFormat(const TableFormat& format) {
  std::string text = DelimiterName(format.delimiter) + "-separated";
  text += format.decimalComma ? ", decimal comma" : ", decimal point";
  if (format.byteOrderMark) text += ", byte-order mark";
  return text + ", " + format.lineEnd + " line ends";
}

// The role lines show the header's own names and units, while a [DNA]_o given by value is shown
// already converted to mol/L.
std::vector<std::string> DescribePlan(const ImportPlan& plan) {
  const Table& table = plan.table;
  std::vector<std::string> lines;
  lines.push_back("table: " + DescribeFormat(plan.format) + "; header on line " + std::to_string(table.headerLine) +
                  ", " + std::to_string(table.rows.size()) + " rows");
  auto column = [&](const char* role, const ImportColumn& c) {
    return std::string(role) + ": " + ColumnText(table, c.column) + ", in " + c.unit.text +
           (c.guessed ? " (guessed from its name)" : "");
  };
  lines.push_back(column("[E]_b", plan.bound));
  lines.push_back(column("[E]_f", plan.free));
  lines.push_back(plan.dna.column >= 0 ? column("[DNA]_o", plan.dna) : "[DNA]_o: " + plan.dnaText + " mol/L, given");
  lines.push_back(plan.titration.column >= 0
                      ? "titrations: by " + ColumnText(table, plan.titration.column) +
                            (plan.titration.guessed ? " (guessed from its name)" : "")
                      : "titrations: " + std::string(table.blocks > 1 ? "by the blocks between empty rows" : "one"));
  // The line numbers are those of the first and last row, so with a titration column the ranges of
  // two titrations may overlap.
  for (const ImportedTitration& file : plan.files)
    lines.push_back("  " + Quoted(file.name) + ": " + std::to_string(file.pairs) + (file.pairs == 1 ? " pair" : " pairs") + ", lines " +
                    std::to_string(file.firstLine) + " to " + std::to_string(file.lastLine) + " -> " + file.path);
  return lines;
}

}  // namespace orvalen
