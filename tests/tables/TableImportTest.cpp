// Tables as instruments and spreadsheets save them, made into data files: every shape of the corpus reads
// to the same pairs as typed by hand, and each malformed table is refused naming its line and column.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "grid/data/DataSetup.h"
#include "platform/NumberText.h"
#include "support/TestSupport.h"
#include "tables/DataImport.h"

namespace orvalen {
namespace {

using testing::TempDir;

// Values are kept as text so that they go through the program's own number parser, which lets the
// tests compare for exact equality.
struct HandTitration {
  std::string name, dna;
  std::vector<std::pair<std::string, std::string>> pairs;  // as typed by hand in mol/L
};

const HandTitration kA{"A", "3.0E-05", {{"5.98465E-07", "1.11809E-07"}, {"1.11747E-06", "2.27178E-07"},
                                        {"1.62475E-06", "3.69924E-07"}}};
const HandTitration kB{"B", "2.0E-05", {{"2.18402E-06", "5.50879E-07"}, {"2.70779E-06", "7.71095E-07"}}};

// Text that is no number fails the test but does not stop it: the function returns a value, and
// GoogleTest's ASSERT macros work just in functions returning void.
Extended Value(const std::string& text) {
  Extended value = 0.0L;
  EXPECT_EQ(ParseRealNumber(text, value), RealParse::Number) << text;
  return value;
}

// The request is taken by value, so setting its path leaves the caller's copy alone. A refused
// table is reported with its error text, and the caller still gets the plan back, so it must check
// the number of files before indexing them.
ImportPlan Plan(const std::string& path, ImportRequest request = {}) {
  request.tablePath = path;
  ImportPlan plan;
  TableError error;
  EXPECT_TRUE(PlanImport(request, testing::ReadFile(path), plan, error)) << path << ": " << error.Text();
  return plan;
}

// One table of the corpus and what it must become. `files` and `expected` run in parallel: the
// data file at an index holds the titration at the same index.
struct ShapeCase {
  const char* file;
  Delimiter delimiter;
  bool decimalComma;
  std::vector<std::string> files;  // the data files' names, one per titration
  std::vector<HandTitration> expected;
};

// The leading :: is needed: inside orvalen a plain `testing` means orvalen::testing, the tests'
// support code, and not GoogleTest.
class TableShapes : public ::testing::TestWithParam<ShapeCase> {};

// Each data file made is read by the program's own set-up to exactly the values typed by hand, and its
// notes are nothing set-up takes for pairs.
TEST_P(TableShapes, ReadToThePairsTypedByHand) {
  const ShapeCase& c = GetParam();
  TempDir out;
  ImportRequest request;
  // Sends the data files to the temporary folder, which keeps the corpus folder free of output.
  request.outputDir = out.path();
  const ImportPlan plan = Plan(std::string(ORVALEN_TABLE_DIR "/") + c.file, request);
  EXPECT_EQ(plan.format.delimiter, c.delimiter);
  EXPECT_EQ(plan.format.decimalComma, c.decimalComma);
  // Fatal on purpose, since the loop below indexes plan.files by the expected titrations.
  ASSERT_EQ(plan.files.size(), c.expected.size());
  // The files must be on disk before the loop reads them back through set-up.
  WriteImport(plan);
  for (size_t t = 0; t < c.expected.size(); ++t) {
    EXPECT_EQ(plan.files[t].path, out / c.files[t]);
    // Drops the four characters of ".dat", because FilesIn takes a bare base name:
    // "two-blocks-1.dat" becomes "two-blocks-1".
    const std::string base = c.files[t].substr(0, c.files[t].size() - 4);
    DataSet data;
    SetupFailure failure;
    // ReadDataFile returns true on failure, the opposite sense to PlanImport.
    ASSERT_FALSE(ReadDataFile(testing::FilesIn(out, base), data, failure)) << failure.detail;
    const HandTitration& hand = c.expected[t];
    // Exact equality, with no tolerance: a unit conversion that multiplied in binary could round
    // the last bit and fail here.
    EXPECT_EQ(data.DnaTotal, Value(hand.dna)) << c.file;
    // Last is the index of the last pair, not a count: the three pairs of kA give 2.
    ASSERT_EQ(data.Last + 1u, hand.pairs.size());
    for (size_t i = 0; i < hand.pairs.size(); ++i) {
      // X holds the bound ligand and Y the free, the order of the pairs typed by hand.
      EXPECT_EQ(data.X[i], Value(hand.pairs[i].first)) << c.file << " pair " << i + 1;
      EXPECT_EQ(data.Y[i], Value(hand.pairs[i].second)) << c.file << " pair " << i + 1;
    }
    EXPECT_EQ(data.LinesLikePairsBeyond, 0u);
  }
}

// The shapes differ in delimiter, decimal mark, unit and layout but come down to the same two
// titrations. Two blocks give files numbered -1 and -2, while a titration column gives files
// ending in its labels, -A and -B.
INSTANTIATE_TEST_SUITE_P(
    Corpus, TableShapes,
    ::testing::Values(
        ShapeCase{"semicolon-decimal-comma.csv", Delimiter::Semicolon, true, {"semicolon-decimal-comma.dat"}, {kA}},
        ShapeCase{"tabs-nanomolar.tsv", Delimiter::Tab, false, {"tabs-nanomolar.dat"}, {kA}},
        ShapeCase{"bom-crlf.csv", Delimiter::Comma, false, {"bom-crlf.dat"}, {kA}},
        ShapeCase{"two-blocks.csv", Delimiter::Comma, false, {"two-blocks-1.dat", "two-blocks-2.dat"}, {kA, kB}},
        ShapeCase{"titration-column.txt", Delimiter::Blanks, false,
                  {"titration-column-A.dat", "titration-column-B.dat"}, {kA, kB}},
        ShapeCase{"trailing-empty-column.csv", Delimiter::Semicolon, true, {"trailing-empty-column.dat"}, {kA}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
      // GoogleTest accepts just letters, digits and underscores in a test name, so "bom-crlf.csv"
      // becomes "bom_crlf_csv". Two file names that differ in punctuation alone would collide.
      std::string name = info.param.file;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// The columns are guessed from the names of every spelling, and the ones named by the user win.
TEST(TableColumns, GuessedFromTheirNamesOrChosen) {
  TableFormat format;
  Table table;
  TableError error;
  ASSERT_TRUE(ReadTable("Sample;[E]t (uM);Total DNA (uM);Fluorescence;Free ligand (uM);bound (uM);unbound\n"
                        "A;1;2;3;4;5;6\n",
                        format, table, error));
  // Guessed columns count from 0, so the seven columns of this header are 0 to 6.
  EXPECT_EQ(GuessColumn(table, ColumnRole::Titration), 0);
  EXPECT_EQ(GuessColumn(table, ColumnRole::TotalLigand), 1);
  EXPECT_EQ(GuessColumn(table, ColumnRole::TotalDna), 2);
  // The same column serves two roles: a heading of total DNA also answers for the plain DNA role.
  EXPECT_EQ(GuessColumn(table, ColumnRole::Dna), 2);
  EXPECT_EQ(GuessColumn(table, ColumnRole::Signal), 3);
  EXPECT_EQ(GuessColumn(table, ColumnRole::Free), 4);
  EXPECT_EQ(GuessColumn(table, ColumnRole::Bound), 5);  // "unbound" is not bound
  int column = -1;
  // The name matches without its unit and whatever its case: the heading is "Free ligand (uM)".
  ASSERT_TRUE(ChooseColumn(table, "free ligand", ColumnRole::Free, column, error));
  EXPECT_EQ(column, 4);
  // A number typed by the user counts from 1, so "7" is index 6 and "8" falls beyond the seven
  // columns.
  ASSERT_TRUE(ChooseColumn(table, "7", ColumnRole::Free, column, error));
  EXPECT_EQ(column, 6);
  EXPECT_FALSE(ChooseColumn(table, "8", ColumnRole::Free, column, error));
  std::string why;
  ASSERT_TRUE(ReadTable("Eb (uM),Ef (uM),Ef (nM)\n1,2,3\n", format, table, error));
  // Two headings fit the role equally well, so the guess is refused with -1 and the reason is
  // filled in. The message counts columns from 1, as the user does, so indexes 1 and 2 appear as 2
  // and 3.
  EXPECT_EQ(GuessColumn(table, ColumnRole::Free, &why), -1);
  EXPECT_EQ(why, "columns 2 (Ef (uM)) and 3 (Ef (nM)) could both be [E]_f");
}

// Units as columns name them: the exponent to mol/L, or why the column is no concentration.
TEST(TableUnits, SpellingsOfEachUnit) {
  // The last spelling is split into two literals because a hex escape runs on through the hex
  // digits after it and would swallow the d of "dm".
  const std::pair<const char*, int> molar[] = {
      {"Eb (M)", 0},          {"Eb (mM)", -3},        {"Eb (\xC2\xB5M)", -6}, {"Eb (\xCE\xBCM)", -6},
      {"Eb [uM]", -6},        {"[E]f / nM", -9},      {"Eb (pM)", -12},       {"DNA, mol/L", 0},
      {"DNA (mmol/L)", -3},   {"DNA (\xC2\xB5mol/l)", -6}, {"DNA (mol dm-3)", 0}, {"DNA (mol\xC2\xB7" "dm\xE2\x81\xBB\xC2\xB3)", 0}};
  for (const auto& [name, exponent] : molar) {
    std::string bare;
    const ColumnUnit unit = UnitOfColumnName(name, bare);
    EXPECT_EQ(unit.kind, UnitKind::Concentration) << name;
    EXPECT_EQ(unit.exponent, exponent) << name;
  }
  // Three ways of not being molar are kept apart. A recognised quantity of another sort, such as
  // %, is NotConcentration; a unit that cannot be read is Unknown; a name with no unit is None.
  // Case counts, since "mM" is read above and "MM" is not. Brackets around the whole quantity, as
  // in "[DNA]", are part of the name and not a unit.
  const std::pair<const char*, UnitKind> others[] = {
      {"DNA (\xC2\xB5g/mL)", UnitKind::NotConcentration}, {"A260", UnitKind::None},
      {"DNA (A260)", UnitKind::NotConcentration},         {"Eb (%)", UnitKind::NotConcentration},
      {"Eb (a.u.)", UnitKind::NotConcentration},           {"Eb (MM)", UnitKind::Unknown},
      {"[DNA]", UnitKind::None},                           {"[E]_b", UnitKind::None}};
  for (const auto& [name, kind] : others) {
    std::string bare;
    EXPECT_EQ(UnitOfColumnName(name, bare).kind, kind) << name;
  }
  // The text's own exponent is moved, its digits kept.
  std::string text, reason;
  Extended value = 0.0L;
  // The decimal comma becomes a point and the column's exponent is appended.
  ASSERT_TRUE(ConvertedText("12,5", true, -6, text, value, reason));
  EXPECT_EQ(text, "12.5E-6");
  // The exponents add: 3 and -9 give -6. The sign passes through here; a negative concentration is
  // refused by PlanImport, as a case further down shows.
  ASSERT_TRUE(ConvertedText("-1.5e+03", false, -9, text, value, reason));
  EXPECT_EQ(text, "-1.5E-6");
  // 1e4931 fits an extended real by itself, but the shift by 3 makes it 1e4934, above the largest
  // value of about 1.19E4932.
  EXPECT_FALSE(ConvertedText("1e4931", false, 3, text, value, reason));
  EXPECT_EQ(reason, "`1e4931` is beyond the range of an extended real");
}

// A whole table as text and the full error expected for it. The message is compared word for word,
// so rewording an error in the importer means changing it here too.
struct Malformed {
  const char* table;
  const char* message;
};

class MalformedTables : public ::testing::TestWithParam<Malformed> {};

// Each is refused with its line and column, and nothing is planned.
TEST_P(MalformedTables, AreRefusedNamingLineAndColumn) {
  TempDir dir;
  testing::WriteFile(dir / "t.csv", GetParam().table);
  ImportRequest request;
  request.tablePath = dir / "t.csv";
  ImportPlan plan;
  TableError error;
  ASSERT_FALSE(PlanImport(request, testing::ReadFile(dir / "t.csv"), plan, error));
  EXPECT_EQ(error.Text(), GetParam().message);
  EXPECT_TRUE(plan.files.empty());
}

const std::string kHeader = "DNA (uM),Eb (uM),Ef (uM)\n";
// One row more than a data file may hold, built once by a lambda called on the spot.
const std::string k202Rows = [] {
  std::string rows;
  for (int i = 0; i < 202; ++i) rows += "30,1,2\n";
  return rows;
}();

INSTANTIATE_TEST_SUITE_P(
    Corpus, MalformedTables,
    ::testing::Values(
        Malformed{"", "the table is empty: it needs a header row of column names and rows of values"},
        Malformed{"30,1,2\n31,1,2\n", "line 1: the first row holds numbers, not column names: a table starts with one header row"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n", "line 1: the table has a header but no rows of values"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n30,1,2\n30,\"1,2\n", "line 3: a quotation mark is not closed on its line"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n30,1,2,7\n", "line 2, column 4: `7` stands beyond the 3 named columns of the header on line 1"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n30,1,2,\x01\xFF\n",
                  "line 2, column 4: `\\x01\\xFF` stands beyond the 3 named columns of the header on line 1"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n30,1,x\n", "line 2, column 3 (Ef (uM)): `x` is not a number"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n30,1,2\n30,1\n", "line 3, column 3 (Ef (uM)): the cell is empty"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n30,-1,2\n", "line 2, column 2 (Eb (uM)): `-1` is negative: a concentration is 0 or more"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n30,1,0\n", "line 2, column 3 (Ef (uM)): [E]_f is 0, so ν/L has no value"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n30,1,2\n30,1,2\n31,1,2\n",
                  "line 4, column 1 (DNA (uM)): [DNA]_o is 31 here but 30 on line 2: one titration has one [DNA]_o"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n0,1,2\n", "line 2, column 1 (DNA (uM)): [DNA]_o must be above 0"},
        Malformed{"DNA (\xC2\xB5g/mL),Eb (uM),Ef (uM)\n30,1,2\n",
                  "line 1, column 1 (DNA (\xC2\xB5g/mL)): `\xC2\xB5g/mL` is not a concentration in mol/L: converting it "
                  "needs a coefficient (a molar mass or an extinction coefficient), so convert the column to a molar unit first"},
        Malformed{"DNA (uM),Eb (mmHg),Ef (uM)\n30,1,2\n",
                  "line 1, column 2 (Eb (mmHg)): `mmHg` is not a unit of concentration this program reads (M, mM, \xC2\xB5M, "
                  "nM, pM, fM, mol/L, mmol/L, \xC2\xB5mol/L, mol dm-3)"},
        Malformed{"DNA (uM),Eb,Ef (uM)\n30,1,2\n",
                  "line 1, column 2 (Eb): its name gives no unit: write it in the name, as \"Eb (\xC2\xB5M)\", or say the "
                  "unit of the columns without one"},
        Malformed{"DNA (uM);Eb (uM);Ef (uM)\n30;1,5;2.5\n",
                  "line 2, column 3 (Ef (uM)): `2.5` has a point in a table written with decimal commas"},
        Malformed{"DNA (uM),Eb (uM),Eb (nM),Ef (uM)\n30,1,2,3\n",
                  "line 1: columns 2 (Eb (uM)) and 3 (Eb (nM)) could both be [E]_b: say which column holds [E]_b"},
        Malformed{"Eb (uM),Ef (uM)\n1,2\n",
                  "line 1: no column's name says [DNA]_o: say which column holds [DNA]_o, or give its value with its unit"},
        Malformed{"DNA (uM),Eb (uM),Ef (uM)\n,1,2\n", "line 2, column 1 (DNA (uM)): the cell is empty"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return "Case" + std::to_string(info.index + 1); });

// Over 201 pairs in a titration: refused at the 202nd row, though the other titration is fine.
TEST(TableLimits, MoreThan201PairsAreRefusedAtThe202nd) {
  TempDir dir;
  testing::WriteFile(dir / "t.csv", kHeader + "30,1,2\n\n" + k202Rows);
  ImportRequest request;
  request.tablePath = dir / "t.csv";
  ImportPlan plan;
  TableError error;
  ASSERT_FALSE(PlanImport(request, testing::ReadFile(dir / "t.csv"), plan, error));
  EXPECT_EQ(error.Text(), "line 205: titration \"2\" has 202 rows of pairs: a data file holds 1 to 201");
}

}  // namespace
}  // namespace orvalen
