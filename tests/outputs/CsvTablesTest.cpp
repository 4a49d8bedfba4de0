/*
 * Turns the result files of an example run into CSV, reads the cells back as extended-precision
 * numbers and compares them with the records in those same files. Split and Lines take the text
 * apart without knowing about quotes, so the one quoted cell, a path with a comma, is cut off by
 * hand before its row is split. Numbers are compared exactly: a cell printed with too few digits
 * to restore its value fails. The summary of several runs is checked by column position, and the
 * quoting rule by itself.
 */
#include "outputs/CsvTables.h"

#include <cstdlib>
#include <sstream>

#include "support/ExampleRun.h"
#include "platform/FileError.h"

namespace orvalen::testing {
namespace {

// Empty parts are kept: "a,,b" gives three parts, and text ending in the separator gives an empty
// last one. The separator must not be empty, or the search would never move on.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

Extended Read(const std::string& cell) { return std::strtold(cell.c_str(), nullptr); }

// A table of one width: its header line and its rows, split plainly (these tables hold no quotes).
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};
// The last line end is dropped before splitting, or it would count as an empty row. The checks
// here are EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
Table Lines(const std::string& csv) {
  EXPECT_EQ(csv.back(), '\n');
  const std::vector<std::string> lines = Split(csv.substr(0, csv.size() - 1), "\n");
  Table table{Split(lines[0], ","), {}};
  for (size_t i = 1; i < lines.size(); ++i) {
    table.rows.push_back(Split(lines[i], ","));
    EXPECT_EQ(table.rows.back().size(), table.header.size()) << lines[i];
  }
  return table;
}

TEST(ResultFileCsv, ListsEveryRecordInOneTableUnderItsFieldNames) {
  TempDir dir;
  ASSERT_TRUE(RunExample(dir, "t").results);
  struct Case {
    const char* file;
    const char* header;
    size_t trailer;  // the trailing columns that repeat the file's trailer on every row
  };
  const Case kCases[] = {
      {"t.DXY", "pair,nu,nu_over_L", 0},
      {"t.M1", "candidate,n,K_inf,K,K_sup,ECM,a,R2,u,n_range_low,n_range_high,K_range_low,K_range_high", 4},
      {"t.M2", "candidate,n,K_inf,K,K_sup,ECM,u", 0},
      {"t.M3", "candidate,n,K,EAM,u", 0},
      {"t.M4", "candidate,n,K_inf,K,K_sup,ECM,R2,u,n_range_low,n_range_high,K_range_low,K_range_high", 4},
      {"t.M5b", "replicate,n,K,R2", 0},
  };
  for (const Case& c : kCases) {
    const Table t = Lines(ResultFileCsv(dir / c.file));
    EXPECT_EQ(t.header, Split(c.header, ",")) << c.file;
    ASSERT_FALSE(t.rows.empty()) << c.file;
    // Record 0 is the row count (the last index for the data copy), then the rows' fields in file order,
    // then the trailer once.
    const bool copy = std::string(c.file) == "t.DXY";
    std::vector<Extended> cells = {static_cast<Extended>(t.rows.size() - (copy ? 1 : 0))};
    for (size_t r = 0; r < t.rows.size(); ++r) {
      // The first column is a row number that the file does not store, so it is checked here and
      // left out of the cells. Pairs and replicates count from 1, candidates from 0; the '5' is
      // the fourth character of "t.M5b".
      EXPECT_EQ(t.rows[r][0], std::to_string(r + (copy || c.file[3] == '5' ? 1 : 0))) << c.file;
      // For t.M1, 13 columns with a trailer of 4, this takes fields 1 to 8 and leaves 9 to 12 to
      // the trailer loop.
      for (size_t f = 1; f + c.trailer < t.header.size(); ++f) cells.push_back(Read(t.rows[r][f]));
      for (size_t f = t.header.size() - c.trailer; f < t.header.size(); ++f)
        EXPECT_EQ(t.rows[r][f], t.rows[0][f]) << c.file;
    }
    for (size_t f = t.header.size() - c.trailer; f < t.header.size(); ++f) cells.push_back(Read(t.rows[0][f]));
    // Comparing whole vectors also checks the count, so a record left out of the table or added to
    // it fails.
    EXPECT_EQ(cells, ReadExtendedRecords(dir / c.file)) << c.file;
  }

  const Table ranking = Lines(ResultFileCsv(dir / "t.M2I"));
  EXPECT_EQ(ranking.header, Split("rank,candidate", ","));
  const std::vector<uint16_t> words = ReadWords(dir / "t.M2I");
  ASSERT_EQ(ranking.rows.size(), words.size());
  for (size_t r = 0; r < words.size(); ++r)
    EXPECT_EQ(ranking.rows[r], (std::vector<std::string>{std::to_string(r + 1), std::to_string(words[r])}));

  const Table summary = Lines(ResultFileCsv(dir / "t.M5"));
  const std::vector<Extended> s = ReadExtendedRecords(dir / "t.M5");
  EXPECT_EQ(summary.header, Split("quantity,replicates,mean,se,z_score,low,high", ","));
  ASSERT_EQ(summary.rows.size(), 3u);
  for (size_t j = 0; j < 3; ++j) {
    EXPECT_EQ(summary.rows[j][0], kBootstrapQuantities[j]);
    EXPECT_EQ(Read(summary.rows[j][1]), s[0]);
    for (size_t column = 0; column < 5; ++column) {
      // The file holds three means, three errors and three z scores, then a low and high pair for
      // each quantity. For j = 1, the mean is record 2 and the high end (column 4) is record 10 +
      // 2 + 1 = 13.
      const size_t record = column < 3 ? 1 + 3 * column + j : 10 + 2 * j + (column - 3);
      EXPECT_EQ(Read(summary.rows[j][2 + column]), s[record]) << summary.header[2 + column];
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
  ASSERT_EQ(lines[1].rfind(quoted, 0), 0u);
  // With the path cut off, each index here is one less than the column's place in the header.
  const std::vector<std::string> row = Split(lines[1].substr(quoted.size()), ",");
  // The columns scripts have always read come first; the new ones follow the seed.
  ASSERT_EQ(row.size() + 1, Split(lines[0], ",").size());
  ASSERT_GT(row.size(), 2u + 15u + 1u);
  EXPECT_EQ(row[0], "finished");
  for (int method = 1; method <= 4; ++method) {
    const CandidateLayout& layout = LayoutOfMethod(method);
    const auto& m = *good.results->candidates[static_cast<size_t>(method - 1)];
    // The ranking holds candidate indices, best first, so its front picks the row whose n and K
    // the summary must show.
    const Values& best = m.file.candidates[m.ranking.front()];
    EXPECT_EQ(row[2 + 3 * (method - 1)], "succeeded");
    EXPECT_EQ(Read(row[3 + 3 * (method - 1)]), best[0]) << method;
    EXPECT_EQ(Read(row[4 + 3 * (method - 1)]), best[layout.kField]) << method;
  }
  const std::vector<Extended> summary = ReadExtendedRecords(dir / "a,b.M5");
  EXPECT_EQ(Read(row[15]), summary[1]);
  EXPECT_EQ(Read(row[16]), summary[2]);
  EXPECT_EQ(row[17], "12345");
  // This row is split whole, path included, so the status is at index 1 here, not 0 as above.
  EXPECT_EQ(Split(lines[2], ",")[1], "setup failed");
  EXPECT_EQ(Split(lines[2], ",")[2], kDataFileErrorMessage);
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const std::pair<const char*, const char*> kCases[] = {
      {"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""}};
  for (const auto& [text, field] : kCases) EXPECT_EQ(CsvField(text), field);
}

}  // namespace
}  // namespace orvalen::testing
