/*
 * Checks the JSON output from three sides: its numbers read back bit for bit against the files a
 * run leaves on disk, its words and missing parts match how the run ended, and the schema accepts
 * what is written but refuses altered copies. Tests of whole runs write data into a temporary
 * folder, run it, print the record and parse the text again. TwoReadings keeps the text of each
 * number beside its double, since a double cannot hold all the bits of an Extended. The JsonLines
 * tests share three jobs, the middle one bad, and check that lines come out in input order.
 */
#include "outputs/JsonDocument.h"

#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "JsonSchemaCheck.h"
#include "support/ExampleRun.h"
#include "grid/data/DataSetup.h"
#include "grid/model/Ranking.h"
#include "models/McGheeVonHippel.h"
#include "outputs/JsonFit.h"

namespace orvalen::testing {
namespace {

// Turns a value into the bytes of its file record, so that EXPECT_EQ compares bits and not values:
// == would call 0 and -0 equal, and a NaN unequal to itself. The length is passed to the string
// because the bytes may include zeros.
std::string Bits(Extended x) {
  unsigned char raw[kExtendedRecordSize];
  EncodeExtended(x, raw);
  return std::string(reinterpret_cast<const char*>(raw), kExtendedRecordSize);
}

// The document read twice: once as a JSON reader of doubles sees it (every value must be a number
// there), once with the number texts kept, which strtold reads at full precision.
class TwoReadings {
 public:
  // Both documents parse the same text, so they have the same shape and one path leads to the same
  // place in each.
  explicit TwoReadings(const std::string& text) {
    numbers_.Parse(text.c_str());
    texts_.Parse<rapidjson::kParseNumbersAsStringsFlag>(text.c_str());
  }
  bool Valid() const { return !numbers_.HasParseError() && !texts_.HasParseError(); }
  // One place in both documents, stepped through in parallel. It holds references, so the
  // TwoReadings object must outlive each Node taken from it.
  struct Node {
    const rapidjson::Value& number;
    const rapidjson::Value& text;
    Node operator[](const char* key) const { return {number[key], text[key]}; }
    // Callers write size_t{0} for the first element: a plain 0 would fit this overload and, as a
    // null pointer, the const char* one, and the call would be ambiguous.
    Node operator[](size_t i) const {
      return {number[static_cast<rapidjson::SizeType>(i)], text[static_cast<rapidjson::SizeType>(i)]};
    }
    size_t Size() const { return text.Size(); }
    // The double reading only proves that the value is a JSON number and not a quoted text. The
    // value itself comes from the kept text, as a double would already have rounded it.
    Extended Value() const {
      EXPECT_TRUE(number.IsNumber());
      return std::strtold(text.GetString(), nullptr);
    }
  };
  Node Root() const { return {numbers_, texts_}; }

 private:
  rapidjson::Document numbers_, texts_;
};

// A macro and not a function, so that a failure is reported at the line of the test that uses it,
// along with the number's text.
#define EXPECT_SAME_BITS(node, expected) EXPECT_EQ(Bits((node).Value()), Bits(expected)) << (node).text.GetString()

// The expected values come from the files in the folder and from a second reading of the data, not
// from the record that was printed, so a value damaged on its way into the record would show as
// well.
TEST(RunsJson, EveryValueReadsBackToTheSameBits) {
  TempDir dir;
  // The seed is given, so that the document's seed can be checked for Method 5 below.
  const RunRecord run = RunExample(dir, "t", 4321);
  ASSERT_TRUE(run.results) << run.readError;
  RunSettings settings = DefaultSettings();
  const TwoReadings doc(RunsJson({run}, settings, "9.8.7"));
  ASSERT_TRUE(doc.Valid());
  const auto root = doc.Root();
  EXPECT_EQ(root.number["schema"].GetInt(), kJsonSchemaVersion);
  EXPECT_STREQ(root.number["program"]["version"].GetString(), "9.8.7");
  EXPECT_SAME_BITS(root["settings"]["tolerance"], settings.Tolerance);
  EXPECT_SAME_BITS(root["settings"]["partitionStep"], settings.PartitionStep);
  EXPECT_SAME_BITS(root["settings"]["tPearsonR2"], settings.TPearsonR2.ToExtended());
  EXPECT_SAME_BITS(root["settings"]["tBootstrap"], settings.TBootstrap.ToExtended());

  const auto r = root["runs"][size_t{0}];
  EXPECT_STREQ(r.number["outcome"].GetString(), "finished");
  DataSet asRead;
  SetupFailure failure;
  ASSERT_FALSE(ReadDataFile(run.request.files, asRead, failure));
  EXPECT_SAME_BITS(r["dataAsRead"]["dnaTotal"], asRead.DnaTotal);
  // The .DXY file has one leading record and then a pair per point, nu before nu/L: point 3 has
  // its pair at records 7 and 8.
  const std::vector<Extended> copy = ReadExtendedRecords(dir / "t.DXY");
  ASSERT_EQ(r["dataConverted"]["nu"].Size(), asRead.X.size());
  for (size_t i = 0; i < asRead.X.size(); ++i) {
    EXPECT_SAME_BITS(r["dataAsRead"]["bound"][i], asRead.X[i]);
    EXPECT_SAME_BITS(r["dataAsRead"]["free"][i], asRead.Y[i]);
    EXPECT_SAME_BITS(r["dataConverted"]["nu"][i], copy[1 + 2 * i]);
    EXPECT_SAME_BITS(r["dataConverted"]["nuOverL"][i], copy[2 + 2 * i]);
  }

  // Methods 1 to 4 share one shape of candidate file, described by their layout. Method 5 has its
  // own and is checked after the loop.
  for (int method = 1; method <= 4; ++method) {
    const CandidateLayout& layout = LayoutOfMethod(method);
    const auto m = r["methods"][static_cast<size_t>(method - 1)];
    ASSERT_STREQ(m.number["status"].GetString(), "succeeded");
    // The values are stored by candidate number after one leading record, while the ranking file
    // lists the candidate numbers in the order the JSON shows them. With a stride of 3, field 2 of
    // candidate 5 is record 1 + 3 * 5 + 2 = 18.
    const std::vector<Extended> records = ReadExtendedRecords(dir / (std::string("t") + ResultExtension(layout.tag)));
    const std::vector<uint16_t> ranking = ReadWords(dir / (std::string("t") + RankingExtension(layout.tag)));
    ASSERT_EQ(m["candidates"].Size(), ranking.size()) << method;
    for (size_t rank = 0; rank < ranking.size(); ++rank) {
      const auto c = m["candidates"][rank];
      EXPECT_EQ(c.number["candidate"].GetUint(), ranking[rank]);
      for (size_t f = 0; f < layout.Stride(); ++f)
        EXPECT_SAME_BITS(c[layout.keys[f]], records[1 + layout.Stride() * ranking[rank] + f]);
    }
    // The four ranges follow the last candidate, and the ranking's length serves as the number of
    // candidates: with a stride of 3 and 10 candidates they are records 31 to 34.
    if (layout.hasRanges) {
      for (size_t k = 0; k < 4; ++k)
        EXPECT_SAME_BITS(m["ranges"][kRangeKeys[k]], records[1 + layout.Stride() * ranking.size() + k]);
    }
  }

  const auto m5 = r["methods"][size_t{4}];
  EXPECT_EQ(m5.number["seed"].GetUint(), 4321u);
  // The summary starts with the number of replicates, followed by three means, three standard
  // errors and three z-scores, then a low and a high end for each quantity. For j = 2 the ends are
  // records 14 and 15.
  const std::vector<Extended> summary = ReadExtendedRecords(dir / "t.M5");
  EXPECT_SAME_BITS(m5["summary"]["replicates"], summary[0]);
  for (size_t j = 0; j < 3; ++j) {
    const char* q = kBootstrapQuantities[j];
    EXPECT_SAME_BITS(m5["summary"]["mean"][q], summary[1 + j]);
    EXPECT_SAME_BITS(m5["summary"]["standardError"][q], summary[4 + j]);
    EXPECT_SAME_BITS(m5["summary"]["zScore"][q], summary[7 + j]);
    EXPECT_SAME_BITS(m5["summary"]["interval"][q]["low"], summary[10 + 2 * j]);
    EXPECT_SAME_BITS(m5["summary"]["interval"][q]["high"], summary[11 + 2 * j]);
  }
  const std::vector<Extended> replicates = ReadExtendedRecords(dir / "t.M5b");
  // One leading record and three values per replicate: 100 replicates make 301 records, the last
  // of them at 298 to 300.
  ASSERT_EQ(m5["replicates"].Size() * 3 + 1, replicates.size());
  for (size_t i = 0; i < m5["replicates"].Size(); ++i) {
    EXPECT_SAME_BITS(m5["replicates"][i]["n"], replicates[1 + 3 * i]);
    EXPECT_SAME_BITS(m5["replicates"][i]["K"], replicates[2 + 3 * i]);
    EXPECT_SAME_BITS(m5["replicates"][i]["R2"], replicates[3 + 3 * i]);
  }
}

// Each method is named twice, as its check box reads and as its section of the report is titled.
TEST(RunsJson, EachMethodHasItsCheckBoxLabelAndItsReportTitle) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t", 4321);
  rapidjson::Document doc;
  doc.Parse(RunsJson({run}, DefaultSettings(), "1").c_str());
  ASSERT_FALSE(doc.HasParseError());
  const std::string report = ReadFile(dir / "t.OUT");
  const auto& methods = doc["runs"][0]["methods"];
  ASSERT_EQ(methods.Size(), 5u);
  const char* const kLabels[] = {"Minimum mean square error", "Mean of logarithmic deviations",
                                 "Median of logarithmic deviations", "Jackknife based methodology",
                                 "Bootstrap based methodology"};
  for (rapidjson::SizeType k = 0; k < 5; ++k) {
    EXPECT_STREQ(methods[k]["checkBoxLabel"].GetString(), kLabels[k]);
    // The line break belongs to the text searched for, so a report title that merely begins with
    // the JSON's title does not pass.
    const std::string title =
        " * Method " + std::to_string(k + 1) + ": " + methods[k]["reportTitle"].GetString() + "\r\n";
    EXPECT_NE(report.find(title), std::string::npos) << title;
  }
}

TEST(RunsJson, MethodsThatFailedOrDidNotRunAndRunsThatDidNotFinish) {
  TempDir dir;
  WriteFile(dir / "t.dat", ExampleText());
  WriteFile(dir / "bad.dat", "1E-5\r\n0\r\n");
  BatchJob job = ExampleJob(dir, "t");
  // Methods 2 and 5 run; the other three must still appear in the document, marked as not run.
  job.request.methods = {false, true, false, false, true};
  RunSettings settings = DefaultSettings();
  // A single replicate has no spread, which the summary has to say for n through its noSpread
  // member.
  settings.BootstrapReplications = 1;
  const RunRecord partial = RunJob(job, settings, nullptr, true);
  const RunRecord bad = RunJob(ExampleJob(dir, "bad"), settings, nullptr, true);
  const TwoReadings doc(RunsJson({partial, bad}, settings, "1"));
  ASSERT_TRUE(doc.Valid());
  const auto runs = doc.Root()["runs"];
  ASSERT_EQ(runs.Size(), 2u);
  const auto methods = runs[size_t{0}].number["methods"].GetArray();
  EXPECT_STREQ(methods[0]["status"].GetString(), "notRun");
  EXPECT_STREQ(methods[1]["status"].GetString(), "succeeded");
  EXPECT_EQ(runs[size_t{0}].number["methods"][size_t{4}]["summary"]["noSpread"]["n"].GetBool(), true);
  const auto& failed = runs[size_t{1}].number;
  EXPECT_STREQ(failed["outcome"].GetString(), "setupFailed");
  // A run that failed in setup has a null dataConverted but no methods member at all, so a reader
  // has to allow for both forms.
  EXPECT_TRUE(failed["dataConverted"].IsNull());
  EXPECT_FALSE(failed.HasMember("methods"));
  // The data file error is looked for in the last message, whatever messages come before it.
  EXPECT_STREQ(failed["messages"][failed["messages"].Size() - 1]["text"].GetString(), kDataFileErrorMessage);
}

// Three jobs with the bad one in the middle, so the tests can see that a failure neither stops the
// runs after it nor shifts their index.
class JsonLines : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "a.dat", ExampleText());
    WriteFile(dir_ / "bad.dat", "1E-5\n2\nbound free\n");
    WriteFile(dir_ / "b.dat", ExampleText());
    jobs_ = {ExampleJob(dir_, "a", 1), ExampleJob(dir_, "bad"), ExampleJob(dir_, "b", 2)};
    // The last job runs methods 1 and 3 only, which makes its line differ from that of the first
    // job although both files hold the same data.
    jobs_[2].request.methods = {true, false, true, false, false};
  }
  TempDir dir_;
  std::vector<BatchJob> jobs_;
};

TEST_F(JsonLines, ABatchWithABadFileGivesOneCompactLinePerFileInInputOrder) {
  std::vector<std::string> lines;
  // The lambda keeps a reference to lines, which is declared before the writer and so outlives it.
  JsonLinesWriter writer([&](const std::string& line) { lines.push_back(line); }, DefaultSettings(), "1.2.3");
  // The callback hands over the index with each record; from it the writer knows which line is due
  // next.
  const std::vector<RunRecord> records = RunBatch(
      jobs_, DefaultSettings(), 3, true, [&](size_t index, const RunRecord& record) { writer.Add(index, record); });
  ASSERT_EQ(lines.size(), 3u);

  const Schema lineSchema("line"), documentSchema("document");
  const std::string whole = RunsJson(records, DefaultSettings(), "1.2.3");
  EXPECT_EQ(documentSchema.Check(whole), "");
  rapidjson::Document document;
  document.Parse(whole.c_str());
  for (size_t i = 0; i < lines.size(); ++i) {
    // The first line break has to be the last character, which proves both that the line is ended
    // and that nothing inside it breaks it.
    ASSERT_EQ(lines[i].find('\n'), lines[i].size() - 1) << "one line each";
    EXPECT_EQ(lines[i].find("\n "), std::string::npos);
    EXPECT_EQ(lineSchema.Check(lines[i]), "") << i;
    rapidjson::Document line;
    line.Parse(lines[i].c_str());
    EXPECT_EQ(line["index"].GetUint64(), i);
    // Each line repeats the settings and the program, so that it can be read without the others.
    // rapidjson compares objects by member, whatever their order.
    EXPECT_EQ(line["settings"], document["settings"]);
    EXPECT_EQ(line["program"], document["program"]);
    // Each line's run is the document's run, value for value.
    EXPECT_TRUE(line["run"] == document["runs"][static_cast<rapidjson::SizeType>(i)]) << i;
  }
  rapidjson::Document bad;
  // The second line belongs to bad.dat. A word where a number is due ends the run as "abandoned",
  // not as "setupFailed", and the detail points to the word's place in the file.
  bad.Parse(lines[1].c_str());
  EXPECT_STREQ(bad["run"]["outcome"].GetString(), "abandoned");
  EXPECT_STREQ(bad["run"]["messages"][0]["text"].GetString(), "Invalid numeric input");
  EXPECT_NE(std::string(bad["run"]["messages"][0]["detail"].GetString()).find("line 3, column 1: `bound`"),
            std::string::npos);
}

TEST_F(JsonLines, ARunThatEndsEarlyWaitsForTheRunsBeforeIt) {
  std::vector<std::string> lines;
  JsonLinesWriter writer([&](const std::string& line) { lines.push_back(line); }, DefaultSettings(), "1");
  std::vector<RunRecord> records;
  for (const BatchJob& job : jobs_) records.push_back(RunJob(job, DefaultSettings(), nullptr, true));
  // Record 2 is held back, as 0 and 1 are still missing. Adding 0 releases one line, and adding 1
  // releases its own and the waiting one.
  writer.Add(2, records[2]);
  EXPECT_TRUE(lines.empty());
  writer.Add(0, records[0]);
  EXPECT_EQ(lines.size(), 1u);
  writer.Add(1, records[1]);
  ASSERT_EQ(lines.size(), 3u);
  // A record that was already written is ignored when it comes again: neither the count nor the
  // lines change.
  writer.Add(1, records[1]);
  EXPECT_EQ(writer.Written(), 3u);
  EXPECT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i], RunJsonLine(records[i], i, DefaultSettings(), "1"));
}

TEST(JsonSchema, RefusesWhatTheProgramDoesNotWrite) {
  TempDir dir;
  WriteFile(dir / "t.dat", ExampleText());
  BatchJob job = ExampleJob(dir, "t");
  // Both fits are asked for, as the changes below need the cooperative and comparison members in
  // the document.
  job.request.fits = "67";
  const RunRecord run = RunJob(job, DefaultSettings(), nullptr, true);
  const Schema schema("document");
  rapidjson::Document d;
  d.Parse(RunsJson({run}, DefaultSettings(), "1").c_str());
  // The unchanged document must pass first; otherwise each refusal below could have another cause.
  ASSERT_EQ(schema.Check(d), "");
  struct Case {
    const char* name;
    // The allocator is passed along because a member added to a value has to come from the
    // document that owns it.
    std::function<void(rapidjson::Value&, rapidjson::Document::AllocatorType&)> change;
  };
  const Case kCases[] = {
      {"a required field missing", [](rapidjson::Value& v, auto&) { v.RemoveMember("outcome"); }},
      {"a text that is a number", [](rapidjson::Value& v, auto&) { v["dataFile"].SetInt(3); }},
      {"a word outside the list", [](rapidjson::Value& v, auto&) { v["outcome"].SetString("done"); }},
      {"a field the schema does not know", [](rapidjson::Value& v, auto& a) { v.AddMember("extra", 1, a); }},
      {"a candidate's value that is a text",
       [](rapidjson::Value& v, auto&) { v["methods"][0]["candidates"][0]["K"].SetString("1"); }},
      {"a verdict outside the list", [](rapidjson::Value& v, auto&) { v["comparison"]["verdict"].SetString("maybe"); }},
      {"a fit that stands which is no fit",
       [](rapidjson::Value& v, auto&) { v["comparison"]["recommended"].SetString("method1"); }},
      {"the cooperative fit missing", [](rapidjson::Value& v, auto&) { v.RemoveMember("cooperative"); }},
  };
  for (const Case& c : kCases) {
    rapidjson::Document changed;
    // Each change works on a fresh deep copy, so the cases do not add up and d stays valid for the
    // next one.
    changed.CopyFrom(d, changed.GetAllocator());
    c.change(changed["runs"][0], changed.GetAllocator());
    EXPECT_NE(schema.Check(changed), "") << c.name;
  }
}

TEST(JsonSchema, TheDirectFitNamesItsErrorModel) {
  struct Case {
    fit::ErrorModel errors;
    const char* kind;
    bool hasRatio;
  };
  // The ratio is written for errors in both quantities only. The last two cases set it to 1 as
  // well, and it must not show up in the JSON.
  const Case kCases[] = {{{fit::ErrorKind::Both, 1.0}, "both", true},
                         {{fit::ErrorKind::Both, 0.25}, "both", true},
                         {{fit::ErrorKind::Bound, 1.0}, "bound", false},
                         {{fit::ErrorKind::MassBalance, 1.0}, "mass-balance", false}};
  const Schema schema("document");
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "t.dat", ExampleText());
    BatchJob job = ExampleJob(dir, "t");
    job.request.methods.fill(false);
    job.request.fits = "6";
    job.request.fitErrors = c.errors;
    const RunRecord run = RunJob(job, DefaultSettings(), nullptr, true);
    rapidjson::Document d;
    d.Parse(RunsJson({run}, DefaultSettings(), "1").c_str());
    ASSERT_EQ(schema.Check(d), "") << c.kind;
    const rapidjson::Value& direct = d["runs"][0]["direct"];
    ASSERT_TRUE(direct["fitted"].GetBool());
    const rapidjson::Value& errorModel = direct["errorModel"];
    EXPECT_STREQ(errorModel["kind"].GetString(), c.kind);
    EXPECT_EQ(errorModel.HasMember("ratio"), c.hasRatio) << c.kind;
    // The changes below reach for the ratio member, and looking up a missing member trips
    // rapidjson's assertion.
    if (!c.hasRatio) continue;
    // Exact equality holds here because 1.0 and 0.25 are both exact in binary.
    EXPECT_EQ(errorModel["ratio"].GetDouble(), c.errors.ratio);
    // The schema refuses a kind it does not list, a ratio that is not above 0 and a member it does not know.
    const std::function<void(rapidjson::Value&, rapidjson::Document::AllocatorType&)> kChanges[] = {
        [](rapidjson::Value& v, auto&) { v["kind"].SetString("none"); },
        [](rapidjson::Value& v, auto&) { v["ratio"].SetDouble(0.0); },
        [](rapidjson::Value& v, auto&) { v["ratio"].SetString("1"); },
        [](rapidjson::Value& v, auto& a) { v.AddMember("sigma", 0.02, a); },
        [](rapidjson::Value& v, auto&) { v.RemoveMember("kind"); },
    };
    for (const auto& change : kChanges) {
      rapidjson::Document changed;
      changed.CopyFrom(d, changed.GetAllocator());
      change(changed["runs"][0]["direct"]["errorModel"], changed.GetAllocator());
      EXPECT_NE(schema.Check(changed), "") << c.kind;
    }
  }
}

// A fit's interval ends in the JSON: a measured end is a number with "open": false; an end no record may
// pass as measured (0 or infinity on K's log scale, infinity or NaN anywhere) is written open, whatever
// the record says.
TEST(FitJson, AnEndThatIsNoMeasuredNumberIsOpen) {
  // K is on a log scale and n is not, which is why the same low end of 0 is open for K and closed
  // for n.
  const models::Parameter& K = models::NonCooperative().Parameters()[models::McGheeVonHippel::kK];
  const models::Parameter& n = models::NonCooperative().Parameters()[models::McGheeVonHippel::kN];
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    const models::Parameter* parameter;
    fit::IntervalEnd end;
    // The expected text covers the low end only; the high end is a measured 2e5 in each case. JSON
    // has no infinity or NaN, so those values are written as null.
    const char* json;
  };
  const Case cases[] = {
      {&K, {1.5e5, false}, R"({"k":{"low":{"value":150000.0,"open":false},)"},
      {&K, {0.0, false}, R"({"k":{"low":{"value":0.0,"open":true},)"},
      {&K, {inf, false}, R"({"k":{"low":{"value":null,"open":true},)"},
      {&n, {1.0, true}, R"({"k":{"low":{"value":1.0,"open":true},)"},
      {&n, {0.0, false}, R"({"k":{"low":{"value":0.0,"open":false},)"},
      {&n, {nan, false}, R"({"k":{"low":{"value":null,"open":true},)"},
  };
  for (const Case& c : cases) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    // WriteInterval writes a key with its value, and the writer accepts a key only inside an
    // object.
    w.StartObject();
    json::WriteInterval(w, "k", fit::Interval{c.end, {2e5, false}}, *c.parameter);
    w.EndObject();
    // Only as much of the output is compared as the expected text is long.
    EXPECT_EQ(std::string(buffer.GetString()).substr(0, std::string(c.json).size()), c.json) << buffer.GetString();
  }
}

}  // namespace
}  // namespace orvalen::testing

namespace orvalen::testing {
namespace {

TEST(JsonSchema, EachRunNamesItsUnitAndKsOrNull) {
  const struct {
    const char* unit;
    const char* kUnit;  // null when empty
  } kCases[] = {{"", ""}, {"M", "1/M"}, {"nM", "1/nM"}};
  const Schema schema("document");
  TempDir dir;
  // One run serves all cases. The unit is changed in its request afterwards, so only the writing
  // of the document is tried and the analysis is not repeated.
  RunRecord run = RunExample(dir, "t");
  for (const auto& c : kCases) {
    run.request.concentrationUnit = c.unit;
    rapidjson::Document d;
    d.Parse(RunsJson({run}, DefaultSettings(), "1").c_str());
    ASSERT_EQ(schema.Check(d), "") << c.unit;
    const rapidjson::Value& r = d["runs"][0];
    // An empty unit gives null for both members, not an empty text or "1/".
    if (*c.unit == '\0') {
      EXPECT_TRUE(r["concentrationUnit"].IsNull());
      EXPECT_TRUE(r["KUnit"].IsNull());
    } else {
      EXPECT_STREQ(r["concentrationUnit"].GetString(), c.unit);
      EXPECT_STREQ(r["KUnit"].GetString(), c.kUnit);
    }
  }
  // The schema knows no other unit.
  rapidjson::Document d;
  // RunsJson writes this unit like the others; the refusal comes from the schema alone.
  run.request.concentrationUnit = "pM";
  d.Parse(RunsJson({run}, DefaultSettings(), "1").c_str());
  EXPECT_NE(schema.Check(d), "");
}

}  // namespace
}  // namespace orvalen::testing
