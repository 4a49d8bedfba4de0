/*
 * Checks the CSV exports by taking their text apart again and comparing it with the binary result
 * files of the same run. Split, Blocks and Read turn the text back into cells and numbers, while
 * ReadExtendedRecords and ReadWords fetch the expected values straight from the files. Numbers are
 * compared exactly in extended precision, so a cell with too few digits fails. Example runs in a
 * temporary folder supply the data for the result tables and the per-run summary; field quoting is
 * checked on fixed strings.
 */
#include "export/CsvTables.h"

#include <cstdlib>
#include <sstream>

#include "ExtrasSupport.h"
#include "platform/FileError.h"

namespace orvalen::testing {
namespace {

// Keeps empty parts, so n separators give n + 1 parts: "a,b," becomes "a", "b" and "". It knows
// nothing of CSV quotes, and the separator must not be empty or start would never advance.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// strtold keeps the full precision of a long double; text that is no number reads as 0.
Extended Read(const std::string& cell) { return std::strtold(cell.c_str(), nullptr); }

// The header stays one unsplit line; the rows are split into cells.
struct Block {
  std::string header;
  std::vector<std::vector<std::string>> rows;
};
// The blocks of a table: separated by an empty line, each a header line and its rows.
std::vector<Block> Blocks(const std::string& csv) {
  std::vector<Block> blocks;
  EXPECT_EQ(csv.back(), '\n');
  // The final line end is removed first, or the last block would gain an empty row: "n\n5\n" gives
  // the header n and the single row 5.
  for (const std::string& part : Split(csv.substr(0, csv.size() - 1), "\n\n")) {
    std::vector<std::string> lines = Split(part, "\n");
    Block block{lines[0], {}};
    for (size_t i = 1; i < lines.size(); ++i) block.rows.push_back(Split(lines[i], ","));
    blocks.push_back(block);
  }
  return blocks;
}

TEST(ResultFileCsv, ListsEveryRecordUnderItsFieldNames) {
  TempDir dir;
  ASSERT_TRUE(RunExample(dir, "t").results);
  struct Case {
    const char* file;
    std::vector<std::string> headers;  // of the count, the table and the trailer
  };
  const Case kCases[] = {
      {"t.DXY", {"last", "nu,nu/L"}},
      {"t.M1", {"count", "n,K-inf,K,K-sup,ECM,a,R2,u", "n-low,n-high,K-low,K-high"}},
      {"t.M2", {"count", "n,K-inf,K,K-sup,ECM,u"}},
      {"t.M3", {"count", "n,K,EAM,u"}},
      {"t.M4", {"count", "n,K-inf,K,K-sup,ECM,R2,u", "n-low,n-high,K-low,K-high"}},
      {"t.M5b", {"count", "n,K,R2"}},
  };
  for (const Case& c : kCases) {
    const std::vector<Block> blocks = Blocks(ResultFileCsv(dir / c.file));
    // The sizes must agree before the loop uses b as an index into both lists.
    ASSERT_EQ(blocks.size(), c.headers.size()) << c.file;
    // Read in block order, the cells are the file's records in file order.
    std::vector<Extended> cells;
    for (size_t b = 0; b < blocks.size(); ++b) {
      EXPECT_EQ(blocks[b].header, c.headers[b]) << c.file;
      for (const auto& row : blocks[b].rows) {
        EXPECT_EQ(row.size(), Split(c.headers[b], ",").size()) << c.file;
        for (const std::string& cell : row) cells.push_back(Read(cell));
      }
    }
    // Comparing the flat list checks count, table and trailer in one step, including that no
    // record is left out or written twice.
    EXPECT_EQ(cells, ReadExtendedRecords(dir / c.file)) << c.file;
  }

  const std::vector<Block> ranking = Blocks(ResultFileCsv(dir / "t.M2I"));
  ASSERT_EQ(ranking.size(), 2u);
  EXPECT_EQ(ranking[1].header, "rank,candidate");
  // The words carry no count of their own: there is one per row, in rank order. A first word of 7
  // must give the row 1,7.
  const std::vector<uint16_t> words = ReadWords(dir / "t.M2I");
  ASSERT_EQ(ranking[1].rows.size(), words.size());
  for (size_t r = 0; r < words.size(); ++r)
    EXPECT_EQ(ranking[1].rows[r], (std::vector<std::string>{std::to_string(r + 1), std::to_string(words[r])}));

  const std::vector<Block> summary = Blocks(ResultFileCsv(dir / "t.M5"));
  const std::vector<Extended> s = ReadExtendedRecords(dir / "t.M5");
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(Read(summary[0].rows[0][0]), s[0]);
  const char* const labels[] = {"mean", "SE", "Z-score", "lower limit", "upper limit"};
  ASSERT_EQ(summary[1].rows.size(), 5u);
  for (size_t row = 0; row < 5; ++row) {
    EXPECT_EQ(summary[1].rows[row][0], labels[row]);
    for (size_t j = 0; j < 3; ++j) {
      // M5 holds the replicate count, then three means, three SEs and three Z-scores, then a lower
      // and upper limit for each quantity. The table turns the limits into two rows: for j = 1 the
      // lower limit is record 10 + 2 + 0 = 12 and the upper 13, while the SE for j = 2 is record 1
      // + 3 + 2 = 6.
      const size_t record = row < 3 ? 1 + 3 * row + j : 10 + 2 * j + (row - 3);
      EXPECT_EQ(Read(summary[1].rows[row][1 + j]), s[record]) << labels[row];
    }
  }
  EXPECT_THROW(ResultFileCsv(dir / "t.OUT"), FileError);
}

TEST(SummaryCsv, OneRowPerRunWithEachMethodsBestOrItsFailure) {
  TempDir dir;
  const RunRecord good = RunExample(dir, "a,b");
  WriteFile(dir / "bad.dat", "1E-5\r\n0\r\n");
  const RunRecord bad = RunJob(ExampleJob(dir, "bad"), DefaultSettings(), nullptr, true);
  const std::vector<std::string> lines = Split(SummaryCsv({good, bad}), "\n");
  ASSERT_EQ(lines.size(), 4u);  // the head, two rows, and the empty rest after the last line end
  // The name with a comma is quoted; the rest of the row splits plainly.
  const std::string quoted = "\"" + dir / "a,b.dat" + "\",";
  // The quoted name is checked and cut off first, because Split would break it at its comma.
  ASSERT_EQ(lines[1].rfind(quoted, 0), 0u);
  const std::vector<std::string> row = Split(lines[1].substr(quoted.size()), ",");
  // Cells 2 to 16 are five groups of three, one group per method; method 3 starts at 2 + 3 * 2 =
  // 8.
  ASSERT_EQ(row.size(), 2u + 15u + 1u);
  EXPECT_EQ(row[0], "finished");
  for (int method = 1; method <= 4; ++method) {
    const CandidateLayout& layout = LayoutOfMethod(method);
    const auto& m = *good.results->candidates[static_cast<size_t>(method - 1)];
    // The ranking holds indices into the candidates, best first.
    const Values& best = m.file.candidates[m.ranking.front()];
    EXPECT_EQ(row[2 + 3 * (method - 1)], "succeeded");
    EXPECT_EQ(Read(row[3 + 3 * (method - 1)]), best[0]) << method;
    // The place of K depends on the method: it follows K-inf in most layouts but comes directly
    // after n in that of M3.
    EXPECT_EQ(Read(row[4 + 3 * (method - 1)]), best[layout.kField]) << method;
  }
  const std::vector<Extended> summary = ReadExtendedRecords(dir / "a,b.M5");
  // Records 1 and 2 of M5 are the first two means; the method's status stands in the cell before
  // them.
  EXPECT_EQ(Read(row[15]), summary[1]);
  EXPECT_EQ(Read(row[16]), summary[2]);
  EXPECT_EQ(row[17], "12345");
  EXPECT_EQ(Split(lines[2], ",")[1], "setup failed");
  // The name is still cell 0 here, so cell 2 is the column that row[1] is on the finished line.
  EXPECT_EQ(Split(lines[2], ",")[2], kDataFileErrorMessage);
}

// A comma, a quote or a line feed makes the field quoted, and quotes inside it are doubled; other
// text passes unchanged.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const std::pair<const char*, const char*> kCases[] = {
      {"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""}};
  for (const auto& [text, field] : kCases) EXPECT_EQ(CsvField(text), field);
}

}  // namespace
}  // namespace orvalen::testing
