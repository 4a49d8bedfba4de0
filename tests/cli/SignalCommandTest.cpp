// orvalen-fit --signal: a table of total ligand, DNA and signal fitted, its files, and what it refuses.
#include <rapidjson/document.h>

#include "RunFit.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

// Read once at program start and shared by both tests, which only write copies of it into their
// own folders.
const std::string kExample = ReadFile(ORVALEN_SIGNAL_EXAMPLE);

// Follows one table through two runs: the signal fit writes abs.SIG, abs-signal.dat and the JSON
// file, then an ordinary run takes abs-signal.dat as its input.
TEST(SignalCommand, FitsTheSignalAndWritesThePairsItImplies) {
  TempDir dir;
  WriteFile(dir / "abs.csv", kExample);
  // Because the free signal is given here, the report must mark s_f as given.
  const Result r = RunFit(dir, "--signal abs.csv --free-signal 12000 --json s.json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("abs.csv: comma-separated, decimal point"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Signal fit abs.csv: n = "), std::string::npos) << r.out;
  const std::string sig = ReadFile(dir / "abs.SIG");
  for (const char* line : {"s_f (given): 12000\r\n", "Profile interval of n (95 %): ", "abs-signal.dat (24 pairs)"})
    EXPECT_NE(sig.find(line), std::string::npos) << line;
  rapidjson::Document doc;
  doc.Parse(ReadFile(dir / "s.json").c_str());
  ASSERT_FALSE(doc.HasParseError());
  EXPECT_TRUE(doc["signal"]["fit"]["fitted"].GetBool());
  // Accepts an n from 3.5 to 4.5.
  EXPECT_NEAR(doc["signal"]["fit"]["n"].GetDouble(), 4.0, 0.5);
  // The pairs are a data file of their own, which a run takes as it takes any.
  const Result run = RunFit(dir, "-q -m 6 abs-signal.dat");
  // The second run names its files after abs-signal, so abs.SIG from the first must still be
  // there.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(FileExists(dir / "abs-signal.FIT"));
  EXPECT_TRUE(FileExists(dir / "abs.SIG"));
}

TEST(SignalCommand, RefusesWhatItCannotFit) {
  struct Case {
    const char* table;      // the table's text, or null for the example
    const char* arguments;
    int status;
    const char* says;       // on standard error
  };
  const Case kCases[] = {
      {nullptr, "--signal abs.csv a.dat", 2, "give no data file with it"},
      {nullptr, "--offset a.dat", 2, "--offset belongs to --signal TABLE"},
      {nullptr, "--signal abs.csv --free-signal x", 2, "--free-signal: 'x' is not a number"},
      {nullptr, "--signal abs.csv --global G", 2, "cannot be combined"},
      {"Et (uM),DNA (uM),A\n1,40,0.01\n\n2,40,0.02\n", "--signal abs.csv", 1, "the table holds 2 titrations"},
      {"Et (uM),DNA (uM),B\n1,40,0.01\n2,40,0.02\n", "--signal abs.csv", 1, "no column of signal"},
      {"Et (uM),DNA (uM),A\n1,40,0.01\n2,x,0.02\n", "--signal abs.csv", 1, "line 3"},
      {"Et (ug/mL),DNA (uM),A\n1,40,0.01\n2,40,0.02\n", "--signal abs.csv", 1, "coefficient"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "abs.csv", c.table == nullptr ? kExample : std::string(c.table));
    // a.dat exists in every case, so naming it is refused for the combination of arguments and not
    // for a missing file.
    WriteFile(dir / "a.dat", ExampleText());
    const Result r = RunFit(dir, std::string("-q ") + c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << ": " << r.err;
    // A signal fit leaves abs.SIG behind, so its absence shows that nothing was fitted.
    EXPECT_FALSE(FileExists(dir / "abs.SIG")) << c.arguments;
  }
}

}  // namespace
}  // namespace orvalen::testing
