// The tables of many runs: a batch of three data files (two titrations and a bad file) written as the
// summary, the results, the candidates, the replicates and the curves, loaded back as another program
// would and checked against the files the runs wrote.
#include "outputs/RunTables.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "support/ExampleRun.h"
#include "results/PlotData.h"
#include "service/Registry.h"

namespace orvalen::testing {
namespace {

// A table read with the rules of pandas.read_csv's defaults: comma-separated, the first line the header,
// a field in double quotes may hold commas, quotes (doubled) and line ends.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  size_t Column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  const std::string& At(size_t row, const std::string& name) const { return rows[row][Column(name)]; }
  // The rows whose cells in column `name` are `value`.
  std::vector<size_t> Where(const std::string& name, const std::string& value) const {
    std::vector<size_t> found;
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r][Column(name)] == value) found.push_back(r);
    return found;
  }
};

Table ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> lines(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      lines.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      lines.back().push_back(field);
      field.clear();
      lines.emplace_back();
    } else {
      EXPECT_NE(c, '\r') << "a table has LF line ends only";
      field += c;
    }
  }
  EXPECT_TRUE(lines.back().empty() && field.empty()) << "the last line ends with a line end";
  lines.pop_back();
  Table table;
  if (lines.empty()) return table;
  table.header = lines.front();
  table.rows.assign(lines.begin() + 1, lines.end());
  for (const auto& row : table.rows) EXPECT_EQ(row.size(), table.header.size()) << "one width";
  return table;
}

// Loads the table with Python's csv module (and pandas.read_csv with no options when pandas is there):
// one header of unique names, every row as wide, every cell of a numeric column a number. Empty when it
// loads; otherwise what Python said.
std::string LoadInPython(const TempDir& dir, const std::string& csv, size_t expectedRows) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) return "";  // C++ parsing above still checks
  const std::string table = dir / "table.csv", script = dir / "load.py", said = dir / "said.txt";
  WriteFile(table, csv);
  WriteFile(script, R"(import csv, sys
path, expected = sys.argv[1], int(sys.argv[2])
with open(path, newline="") as f:
    rows = list(csv.reader(f))
head, body = rows[0], rows[1:]
assert len(set(head)) == len(head) and all(head), head
assert len(body) == expected, len(body)
assert all(len(r) == len(head) for r in body), "ragged"
try:
    import pandas
except ImportError:
    pandas = None
if pandas is not None:
    frame = pandas.read_csv(path)
    assert frame.shape == (expected, len(head)), frame.shape
)");
  const std::string command =
      "python3 '" + script + "' '" + table + "' " + std::to_string(expectedRows) + " >'" + said + "' 2>&1";
  return std::system(command.c_str()) == 0 ? "" : ReadFile(said);
}

Extended Read(const std::string& cell) { return std::strtold(cell.c_str(), nullptr); }

class RunTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteFile(*dir_ / "a.dat", ExampleText());
    // A second titration: the example's pairs with [DNA]_o doubled.
    std::string second = ExampleText();
    second.replace(0, second.find_first_of(" \r\n"), "6.000E-05");
    WriteFile(*dir_ / "b.dat", second);
    WriteFile(*dir_ / "bad.dat", "1E-5\n2\n1E-6 4E-7\n1,5E-6 2E-7\n");
    std::vector<BatchJob> jobs = {ExampleJob(*dir_, "a", 11), ExampleJob(*dir_, "bad"), ExampleJob(*dir_, "b", 22)};
    runs_ = new std::vector<RunRecord>(RunBatch(jobs, DefaultSettings(), 2, true, [](size_t, const RunRecord&) {}));
  }
  static void TearDownTestSuite() {
    delete runs_;
    delete dir_;
  }
  // The table as written and as loaded back, checked to load in Python too.
  Table Load(const std::string& csv, size_t expectedRows) {
    EXPECT_EQ(LoadInPython(*dir_, csv, expectedRows), "");
    Table table = ParseCsv(csv);
    EXPECT_EQ(table.rows.size(), expectedRows);
    return table;
  }
  static std::vector<Extended> Records(const std::string& name) { return ReadExtendedRecords(*dir_ / name); }
  static TempDir* dir_;
  static std::vector<RunRecord>* runs_;
};
TempDir* RunTables::dir_ = nullptr;
std::vector<RunRecord>* RunTables::runs_ = nullptr;

TEST_F(RunTables, SummaryKeepsItsColumnsAndAddsEachAnalysisAtTheEnd) {
  ASSERT_TRUE((*runs_)[0].results && (*runs_)[2].results);
  const Table t = Load(SummaryCsv(*runs_), 3);
  const std::vector<std::string> legacy = {
      "data file", "outcome",   "message",    "method 1",   "method 1 n", "method 1 K", "method 2",
      "method 2 n", "method 2 K", "method 3",   "method 3 n", "method 3 K", "method 4",   "method 4 n",
      "method 4 K", "method 5",  "method 5 n", "method 5 K", "seed"};
  ASSERT_GT(t.header.size(), legacy.size());
  EXPECT_EQ(std::vector<std::string>(t.header.begin(), t.header.begin() + legacy.size()), legacy);

  for (const size_t row : {size_t{0}, size_t{2}}) {
    const std::string base = row == 0 ? "a" : "b";
    EXPECT_EQ(t.At(row, "outcome"), "finished");
    const std::vector<Extended> m1 = Records(base + ".M1");
    const std::vector<uint16_t> ranking = ReadWords(*dir_ / (base + ".M1I"));
    const size_t best = 1 + 8 * ranking.front();
    EXPECT_EQ(t.At(row, "method 1"), "succeeded");
    EXPECT_EQ(t.At(row, "method 1 status"), "succeeded");
    EXPECT_EQ(Read(t.At(row, "method 1 n")), m1[best]);
    EXPECT_EQ(Read(t.At(row, "method 1 K low")), m1[best + 1]);
    EXPECT_EQ(Read(t.At(row, "method 1 K high")), m1[best + 3]);
    EXPECT_EQ(Read(t.At(row, "method 1 ECM")), m1[best + 4]);
    EXPECT_EQ(Read(t.At(row, "method 1 R2")), m1[best + 6]);
    EXPECT_EQ(Read(t.At(row, "method 1 points")), m1[best + 7] + 1.0L);
    const size_t trailer = 1 + 8 * ranking.size();
    EXPECT_EQ(Read(t.At(row, "method 1 n low")), m1[trailer]);
    EXPECT_EQ(Read(t.At(row, "method 1 n high")), m1[trailer + 1]);
    const std::vector<Extended> m5 = Records(base + ".M5");
    EXPECT_EQ(Read(t.At(row, "method 5 n low")), m5[10]);
    EXPECT_EQ(Read(t.At(row, "method 5 K SE")), m5[5]);
    EXPECT_EQ(t.At(row, "seed"), row == 0 ? "11" : "22");
  }
  EXPECT_NE(t.At(0, "method 1 n"), t.At(2, "method 1 K"));

  // The bad file: the run's word in every status column, its message once, apart from the word.
  EXPECT_EQ(t.At(1, "outcome"), "abandoned");
  EXPECT_EQ(t.At(1, "message"), "Invalid numeric input");
  for (int method = 1; method <= 5; ++method) {
    const std::string m = "method " + std::to_string(method);
    EXPECT_EQ(t.At(1, m), "");
    EXPECT_EQ(t.At(1, m + " status"), "abandoned");
    EXPECT_EQ(t.At(1, m + " n"), "");
  }
}

TEST_F(RunTables, ResultsHaveOneRowPerFileAndAnalysisWithAWordFromTheList) {
  const Table t = Load(ResultsCsv(*runs_), 21);
  const std::vector<std::string> words(std::begin(kStatusWords), std::end(kStatusWords));
  for (size_t r = 0; r < t.rows.size(); ++r) {
    EXPECT_NE(std::find(words.begin(), words.end(), t.At(r, "status")), words.end()) << r;
    EXPECT_EQ(t.At(r, "method"), std::to_string(r % 7 + 1));
  }
  // Method 4 of b: the best candidate with its K interval, the ranges and the points used.
  const std::vector<Extended> m4 = Records("b.M4");
  const std::vector<uint16_t> ranking = ReadWords(*dir_ / "b.M4I");
  const size_t best = 1 + 7 * ranking.front(), trailer = 1 + 7 * ranking.size();
  const size_t row = 17;
  EXPECT_EQ(t.At(row, "data_file"), *dir_ / "b.dat");
  EXPECT_EQ(t.At(row, "status"), "succeeded");
  EXPECT_EQ(t.At(row, "error_measure"), "ECM");
  const std::pair<const char*, size_t> kCells[] = {{"n", best},          {"K_low", best + 1},
                                                   {"K", best + 2},      {"K_high", best + 3},
                                                   {"error", best + 4},  {"R2", best + 5},
                                                   {"n_low", trailer},   {"n_high", trailer + 1},
                                                   {"K_range_low", trailer + 2}, {"K_range_high", trailer + 3}};
  for (const auto& [column, record] : kCells) EXPECT_EQ(Read(t.At(row, column)), m4[record]) << column;
  EXPECT_EQ(Read(t.At(row, "points")), m4[best + 6] + 1.0L);
  EXPECT_EQ(t.At(row, "accepted"), std::to_string(ranking.size()));
  // Method 3 has no interval and measures its error by EAM; Method 5 has no points column value.
  EXPECT_EQ(t.At(16, "error_measure"), "EAM");
  EXPECT_EQ(t.At(16, "K_low"), "");
  EXPECT_EQ(Read(t.At(18, "n_se")), Records("b.M5")[4]);
  EXPECT_EQ(t.At(18, "points"), "");
  // These runs did not ask for the fits; only the cooperative fit has a value of ω.
  for (size_t fitRow : {19, 20}) {
    EXPECT_EQ(t.At(fitRow, "status"), "not run");
    EXPECT_EQ(t.At(fitRow, "error_measure"), "SD");
  }
  EXPECT_EQ(t.At(7, "status"), "abandoned");
  EXPECT_EQ(t.At(7, "message"), "Invalid numeric input");
}

// The error model each fit weighed its pairs by is named in both tables, with the ratio of the errors
// where the model has one; the grid methods have none.
TEST(RunTablesOfFits, NameTheErrorModelOfEachFit) {
  struct Case {
    fit::ErrorModel errors;
    const char* model;
    const char* ratio;
  };
  const Case kCases[] = {{{fit::ErrorKind::Both, 1.0}, "both", "1"},
                         {{fit::ErrorKind::Both, 0.25}, "both", "0.25"},
                         {{fit::ErrorKind::Bound, 1.0}, "bound", ""},
                         {{fit::ErrorKind::MassBalance, 1.0}, "mass-balance", ""}};
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "t.dat", ExampleText());
    BatchJob job = ExampleJob(dir, "t");
    job.request.methods = {true, false, false, false, false};
    job.request.fits = "6";
    job.request.fitErrors = c.errors;
    const std::vector<RunRecord> runs = {RunJob(job, DefaultSettings(), nullptr, true)};
    const Table results = ParseCsv(ResultsCsv(runs));
    const std::vector<size_t> direct = results.Where("method", "6"), method1 = results.Where("method", "1");
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(results.At(direct[0], "error_model"), c.model);
    EXPECT_EQ(results.At(direct[0], "error_ratio"), c.ratio);
    EXPECT_EQ(results.At(method1[0], "error_model"), "");
    const Table summary = ParseCsv(SummaryCsv(runs));
    EXPECT_EQ(summary.At(0, "direct_error_model"), c.model);
    EXPECT_EQ(summary.At(0, "direct_error_ratio"), c.ratio);
  }
}

// The cooperative fit's row carries ω with its interval, which no other analysis has; the summary carries
// its test of cooperativity and the fit that stands (the example titration is not cooperative).
TEST(RunTablesOfFits, TheCooperativeFitCarriesOmegaAndItsTest) {
  TempDir dir;
  WriteFile(dir / "t.dat", ExampleText());
  BatchJob job = ExampleJob(dir, "t");
  job.request.methods = {true, false, false, false, false};
  job.request.fits = "67";
  const std::vector<RunRecord> runs = {RunJob(job, DefaultSettings(), nullptr, true)};
  const fit::FitResult& cooperative = *runs[0].analysis.FitOf(AnalysisOfDigit('7')->info);
  ASSERT_TRUE(cooperative.fitted && cooperative.nested && cooperative.nested->made);
  const Table results = ParseCsv(ResultsCsv(runs));
  const size_t row7 = results.Where("method", "7").at(0), row6 = results.Where("method", "6").at(0);
  EXPECT_EQ(Read(results.At(row7, "omega")), static_cast<Extended>(cooperative.Of("omega").value));
  EXPECT_LT(Read(results.At(row7, "omega_low")), 1.0L);
  EXPECT_GT(Read(results.At(row7, "omega_high")), 1.0L);
  for (const char* column : {"omega", "omega_low", "omega_high", "omega_se"})
    EXPECT_EQ(results.At(row6, column), "") << column;
  const Table summary = ParseCsv(SummaryCsv(runs));
  EXPECT_EQ(Read(summary.At(0, "cooperative_p")), static_cast<Extended>(cooperative.nested->p));
  EXPECT_GT(Read(summary.At(0, "cooperative_p")), 0.05L);
  EXPECT_EQ(Read(summary.At(0, "cooperative_aicc")), static_cast<Extended>(cooperative.nested->aiccFull));
  EXPECT_EQ(summary.At(0, "cooperative_verdict"), "no evidence");
  EXPECT_EQ(summary.At(0, "cooperative_recommended"), "direct");
  // The cooperative fit's columns come last of the analyses', before the two of the units.
  ASSERT_GE(summary.header.size(), 3u);
  EXPECT_EQ(summary.header[summary.header.size() - 3], "cooperative_recommended");
}

TEST(TableUnits, EveryTableEndsWithTheUnitsWhetherOrNotOneWasGiven) {
  TempDir dir;
  RunRecord run = RunExample(dir, "a");
  for (const char* unit : {"", "uM"}) {
    run.request.concentrationUnit = unit;
    const std::string kUnit = *unit == '\0' ? "" : std::string("1/") + unit;
    for (RunTableKind kind : {RunTableKind::Summary, RunTableKind::Results, RunTableKind::Candidates,
                              RunTableKind::Replicates, RunTableKind::Curves}) {
      const Table t = ParseCsv(MakeRunTable(kind)->Of({run}));
      ASSERT_GE(t.header.size(), 2u);
      EXPECT_EQ(t.header[t.header.size() - 2], "concentration_unit");
      EXPECT_EQ(t.header.back(), "K_unit");
      ASSERT_FALSE(t.rows.empty());
      for (const auto& row : t.rows) {
        EXPECT_EQ(row[row.size() - 2], unit);
        EXPECT_EQ(row.back(), kUnit);
      }
    }
  }
}

TEST_F(RunTables, CandidatesAndReplicatesAreTheResultFilesInRankOrder) {
  size_t expected = 0;
  for (const std::string base : {"a", "b"})
    for (int method = 1; method <= 4; ++method)
      expected += ReadWords(*dir_ / (base + ".M" + std::to_string(method) + "I")).size();
  const Table t = Load(CandidatesCsv(*runs_), expected);
  for (const std::string base : {"a", "b"}) {
    const std::vector<size_t> ofFile = t.Where("data_file", *dir_ / (base + ".dat"));
    size_t at = 0;
    for (int method = 1; method <= 4; ++method) {
      const CandidateLayout& layout = LayoutOfMethod(method);
      const std::vector<Extended> records = Records(base + ".M" + std::to_string(method));
      const std::vector<uint16_t> ranking = ReadWords(*dir_ / (base + ".M" + std::to_string(method) + "I"));
      for (size_t rank = 0; rank < ranking.size(); ++rank, ++at) {
        const size_t r = ofFile[at];
        ASSERT_EQ(t.At(r, "method"), std::to_string(method));
        EXPECT_EQ(t.At(r, "rank"), std::to_string(rank + 1));
        EXPECT_EQ(t.At(r, "candidate"), std::to_string(ranking[rank]));
        for (size_t f = 0; f < layout.Stride(); ++f) {
          std::string column = layout.fields[f];
          if (column == "K-inf") column = "K_inf";
          if (column == "K-sup") column = "K_sup";
          EXPECT_EQ(Read(t.At(r, column)), records[1 + layout.Stride() * ranking[rank] + f]) << column;
        }
        EXPECT_EQ(t.At(r, "EAM").empty(), method != 3);
      }
    }
    EXPECT_EQ(at, ofFile.size());
  }

  const std::vector<Extended> a = Records("a.M5b"), b = Records("b.M5b");
  const Table rep = Load(ReplicatesCsv(*runs_), (a.size() - 1) / 3 + (b.size() - 1) / 3);
  for (size_t i = 0; i < rep.rows.size(); ++i) {
    const bool first = i < (a.size() - 1) / 3;
    const std::vector<Extended>& records = first ? a : b;
    const size_t k = first ? i : i - (a.size() - 1) / 3;
    EXPECT_EQ(rep.At(i, "replicate"), std::to_string(k + 1));
    EXPECT_EQ(Read(rep.At(i, "n")), records[1 + 3 * k]);
    EXPECT_EQ(Read(rep.At(i, "K")), records[2 + 3 * k]);
    EXPECT_EQ(Read(rep.At(i, "R2")), records[3 + 3 * k]);
  }
}

TEST_F(RunTables, CurvesAreTheFiguresIsothermsAndResiduals) {
  const RunRecord& run = (*runs_)[0];
  ASSERT_TRUE(run.results && run.asRead);
  const RunPlotData plot = MakePlotData("a", run, DefaultSettings());
  const size_t points = run.results->converted.nu.size();
  size_t expected = 0;
  for (const RunRecord& r : *runs_)
    if (r.results && r.asRead)
      expected += MakePlotData("", r, DefaultSettings()).fits.size() * (kCurveIntervals + 1 + points);
  const Table t = Load(CurvesCsv(*runs_), expected);

  ASSERT_EQ(plot.fits.size(), 5u);
  size_t row = 0;
  for (const FigureFit& figure : plot.fits) {
    // The table names the analysis by its digit, the figure by its legend.
    std::string digit;
    for (const AnalysisInfo* info : AnalysisInfos())
      if (figure.style.legend == info->legend) digit = std::string(1, info->digit);
    for (const PlotPoint& p : figure.isotherm) {
      ASSERT_EQ(t.At(row, "series"), "isotherm");
      EXPECT_EQ(t.At(row, "method"), digit);
      EXPECT_EQ(Read(t.At(row, "nu")), p.x);
      EXPECT_EQ(Read(t.At(row, "nu_over_L")), p.y);
      ++row;
    }
    // The residuals the figures draw, in point order; a point without one has an empty cell.
    std::vector<PlotPoint> nuOverL, bound;
    for (size_t i = 0; i < points; ++i, ++row) {
      ASSERT_EQ(t.At(row, "series"), "data");
      EXPECT_EQ(t.At(row, "point"), std::to_string(i + 1));
      EXPECT_EQ(Read(t.At(row, "nu")), run.results->converted.nu[i]);
      EXPECT_EQ(Read(t.At(row, "E_b")), run.asRead->X[i]);
      if (!t.At(row, "nu_over_L_residual").empty())
        nuOverL.push_back({Read(t.At(row, "nu")), Read(t.At(row, "nu_over_L_residual"))});
      if (!t.At(row, "E_b_residual").empty())
        bound.push_back({Read(t.At(row, "E_f")), Read(t.At(row, "E_b_residual"))});
    }
    ASSERT_EQ(nuOverL.size(), figure.residuals.nuOverL.size()) << figure.label;
    ASSERT_EQ(bound.size(), figure.residuals.bound.size()) << figure.label;
    EXPECT_EQ(nuOverL.size() + figure.residuals.outsideIsotherm, points);
    for (size_t i = 0; i < nuOverL.size(); ++i) {
      EXPECT_EQ(nuOverL[i].x, figure.residuals.nuOverL[i].x);
      EXPECT_EQ(nuOverL[i].y, figure.residuals.nuOverL[i].y);
    }
    for (size_t i = 0; i < bound.size(); ++i) {
      EXPECT_EQ(bound[i].x, figure.residuals.bound[i].x);
      EXPECT_EQ(bound[i].y, figure.residuals.bound[i].y);
    }
  }
}

TEST_F(RunTables, RowsAreWrittenInInputOrderAsRunsEnd) {
  // The runs end last first: the header comes at once, and nothing more until the first run has ended;
  // the table is then the same bytes as the table of the whole batch.
  for (RunTableKind kind : {RunTableKind::Summary, RunTableKind::Results, RunTableKind::Candidates,
                            RunTableKind::Replicates, RunTableKind::Curves}) {
    std::string written;
    RunTableWriter writer(kind, [&](const std::string& piece) { written += piece; });
    const std::string header = MakeRunTable(kind)->Header();
    EXPECT_EQ(written, header);
    writer.Add(2, (*runs_)[2]);
    writer.Add(1, (*runs_)[1]);
    EXPECT_EQ(written, header);
    writer.Add(0, (*runs_)[0]);
    writer.Add(0, (*runs_)[0]);
    EXPECT_EQ(written, MakeRunTable(kind)->Of(*runs_));
    EXPECT_EQ(MakeRunTable(kind)->Rows((*runs_)[1]).empty(),
              kind != RunTableKind::Summary && kind != RunTableKind::Results);
  }
}

}  // namespace
}  // namespace orvalen::testing
