// The workbook: every table of the runs as a sheet, each cell a number or text as the table has it, a
// table past a sheet's rows continued on sheets of its own; read back from the file's XML.
#include "outputs/Workbook.h"

#include <cstdio>
#include <cstdlib>

#include "outputs/RunTables.h"
#include "platform/OutputFile.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

// Writes lines with CsvRow and wants the same cells back from CsvLines, which the workbook tests
// below rely on for their expected values. A line of one empty field must come back as one empty
// cell, and quoted commas, quotes and line ends must not split a cell.
TEST(CsvLines, ReadsBackWhatTheTablesWrite) {
  const std::vector<std::vector<std::string>> kCases[] = {
      {{"a", "b,c", "say \"x\"", "line\nend", ""}},
      {{""}, {"1", "2"}},
      {{"caf\xC3\xA9.dat", "1.5E5"}},  // a name beyond ASCII
  };
  for (const auto& lines : kCases) {
    std::string text;
    for (const auto& line : lines) text += CsvRow(line);
    EXPECT_EQ(CsvLines(text), lines) << text;
  }
}

// The prefix on a cell keeps its kind, so a number stored as text does not pass for a number.
struct Sheet {
  std::string name;
  std::vector<std::vector<std::string>> rows;  // each cell "n:" a number, "s:" text, or empty
};

// The sheets as tests/outputs/xlsx_cells.py reads them.
std::vector<Sheet> ReadWorkbook(const std::string& path) {
  const std::string command = "python3 '" ORVALEN_XLSX_CELLS "' '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[65536];
  // The buffer is not null-terminated, so the n bytes read are appended by count.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  std::vector<Sheet> sheets;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    // A row cannot be taken for a sheet's heading, since its first cell is empty or starts with
    // "n:" or "s:".
    if (line.rfind("sheet ", 0) == 0) {
      sheets.push_back({line.substr(6), {}});
      continue;
    }
    std::vector<std::string> cells;
    size_t from = 0;
    // Two tabs in a row give an empty cell, so later cells keep their columns; the text after the
    // last tab is added below.
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      cells.push_back(line.substr(from, tab - from));
    cells.push_back(line.substr(from));
    sheets.back().rows.push_back(cells);
  }
  return sheets;
}

TEST(Workbook, EveryTableIsASheetOfNumbersAndTextsContinuedPastTheRowLimit) {
  TempDir dir;
  const std::vector<RunRecord> runs = {RunExample(dir, "a"), RunExample(dir, "b", 99)};
  constexpr size_t kLimit = 100;  // a header, 98 rows and the row that names the next sheet
  Workbook book(kLimit);
  // The second run is added first, yet the sheets are compared with the table of the runs in input
  // order.
  book.Add(1, runs[1]);
  book.Add(0, runs[0]);
  WriteOutputFile(dir / "t.xlsx", book.Finish());
  const std::vector<Sheet> sheets = ReadWorkbook(dir / "t.xlsx");

  const std::pair<const char*, RunTableKind> kTables[] = {{"summary", RunTableKind::Summary},
                                                          {"results", RunTableKind::Results},
                                                          {"candidates", RunTableKind::Candidates},
                                                          {"replicates", RunTableKind::Replicates},
                                                          {"curves", RunTableKind::Curves}};
  // The tables' first sheets in order; the sheets that continue them after, as they were begun.
  for (size_t t = 0; t < std::size(kTables); ++t) {
    ASSERT_LT(t, sheets.size());
    EXPECT_EQ(sheets[t].name, kTables[t].first);
  }
  // Null when there is no such sheet, which the loop below also uses to tell whether a sheet is
  // continued.
  const auto sheetNamed = [&](const std::string& name) -> const Sheet* {
    for (const Sheet& sheet : sheets)
      if (sheet.name == name) return &sheet;
    return nullptr;
  };
  // Counts the sheets visited for all tables; matching it with the workbook's total at the end
  // rules out a sheet that belongs to no table.
  size_t s = 0;
  for (const auto& [name, kind] : kTables) {
    const auto csv = CsvLines(MakeRunTable(kind)->Of(runs));
    // The table's rows across its sheets, each sheet headed by the header, each full one ending with
    // the name of the next.
    std::vector<std::vector<std::string>> rows;
    // Gathers rows until the table's count is reached; part 1 is visited even for a table with no
    // rows, which still needs its header. With 100 rows a sheet, 600 replicates take six sheets of
    // 98 and a seventh of 12.
    for (int part = 1; rows.size() < csv.size() - 1 || part == 1; ++part, ++s) {
      const std::string expected = part == 1 ? std::string(name) : std::string(name) + " (" + std::to_string(part) + ")";
      const Sheet* found = sheetNamed(expected);
      ASSERT_NE(found, nullptr) << expected;
      const Sheet& sheet = *found;
      ASSERT_FALSE(sheet.rows.empty());
      ASSERT_LE(sheet.rows.size(), kLimit) << sheet.name;
      ASSERT_EQ(sheet.rows[0].size(), csv[0].size()) << sheet.name;
      for (size_t c = 0; c < csv[0].size(); ++c) EXPECT_EQ(sheet.rows[0][c], "s:" + csv[0][c]) << sheet.name;
      const bool continues = sheetNamed(std::string(name) + " (" + std::to_string(part + 1) + ")") != nullptr;
      // The closing note on a continued sheet is not a row of the table, so it is left out of the
      // rows gathered.
      const size_t last = continues ? sheet.rows.size() - 1 : sheet.rows.size();
      for (size_t r = 1; r < last; ++r) rows.push_back(sheet.rows[r]);
      if (continues) {
        EXPECT_EQ(sheet.rows.size(), kLimit) << "only a full sheet continues";
        EXPECT_EQ(sheet.rows.back()[0],
                  "s:The table continues on the sheet " + std::string(name) + " (" + std::to_string(part + 1) + ").");
      }
    }
    ASSERT_EQ(rows.size(), csv.size() - 1) << name;
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::vector<std::string>& want = csv[r + 1];
      for (size_t c = 0; c < want.size(); ++c) {
        // A row may be read back shorter than the header; its missing cells count as empty.
        const std::string got = c < rows[r].size() ? rows[r][c] : "";
        if (want[c].empty()) {
          EXPECT_EQ(got, "") << name << " row " << r << " column " << csv[0][c];
        } else if (want[c].find_first_not_of("0123456789+-.eE") == std::string::npos) {
          // Stops the test here on a text or empty cell, so the two characters skipped below are
          // surely the prefix.
          ASSERT_EQ(got.substr(0, 2), "n:") << name << " " << csv[0][c] << " " << want[c];
          // The tolerance is relative, a few units in the last place of a double; a zero must
          // match exactly.
          EXPECT_NEAR(std::strtod(got.c_str() + 2, nullptr), std::strtod(want[c].c_str(), nullptr),
                      std::abs(std::strtod(want[c].c_str(), nullptr)) * 1e-15);
        } else {
          EXPECT_EQ(got, "s:" + want[c]) << name << " " << csv[0][c];
        }
      }
    }
  }
  EXPECT_EQ(s, sheets.size());
  EXPECT_GT(sheets.size(), std::size(kTables)) << "600 replicates do not fit one sheet of 100 rows";
}

}  // namespace
}  // namespace orvalen::testing

namespace orvalen::testing {
namespace {

// Tries the limits around an exact fit. At 301 the header and 300 rows fill one sheet with no
// note. At 300 the first sheet has room for 298 rows beside its header and note, and 2 go on to a
// second. At 150 the split is 148, 148 and 4.
TEST(Workbook, ASheetContinuesOnlyWhenItsRowsRunOut) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "a");  // 300 replicates
  const struct {
    size_t limit;
    size_t sheets;  // of the replicates
  } kCases[] = {{301, 1}, {300, 2}, {150, 3}, {kSheetRowLimit, 1}};
  for (const auto& c : kCases) {
    Workbook book(c.limit);
    book.Add(0, run);
    WriteOutputFile(dir / "t.xlsx", book.Finish());
    size_t sheets = 0, rows = 0;
    // Matching by the start of the name counts the continuing sheets too, such as "replicates
    // (2)".
    for (const Sheet& sheet : ReadWorkbook(dir / "t.xlsx"))
      if (sheet.name.rfind("replicates", 0) == 0) {
        ++sheets;
        rows += sheet.rows.size();
      }
    EXPECT_EQ(sheets, c.sheets) << c.limit;
    // At a limit of 150 this is 300 + 3 + 2 = 305, as the last sheet carries no note.
    EXPECT_EQ(rows, 300 + sheets + (sheets - 1)) << "the rows, a header a sheet, a note on each full one";
  }
}

}  // namespace
}  // namespace orvalen::testing
