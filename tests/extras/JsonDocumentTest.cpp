/*
 * Checks the JSON export of runs down to the last bit of each number compared. RunExample or
 * RunJob makes a run in a temporary folder, RunsJson turns its record into text, and TwoReadings
 * parses that text twice so that a value can be checked both as a JSON number and at full
 * precision. The expected values come from the binary files the run wrote, from its data file read
 * again and from the settings. JsonNumberText is also tried directly on extreme values and on
 * those JSON cannot hold.
 */
#include "export/JsonDocument.h"

#include <rapidjson/document.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ExtrasSupport.h"
#include "data/DataSetup.h"
#include "model/Ranking.h"

namespace orvalen::testing {
namespace {

// Comparing encoded bytes is stricter than ==, which calls 0.0 and -0.0 equal. The length is
// passed because the bytes may include zeros, where a C string would end.
std::string Bits(Extended x) {
  unsigned char raw[kExtendedRecordSize];
  EncodeExtended(x, raw);
  return std::string(reinterpret_cast<const char*>(raw), kExtendedRecordSize);
}

// The document read twice: once as a JSON reader of doubles sees it (every value must be a number
// there), once with the number texts kept, which strtold reads at full precision.
class TwoReadings {
 public:
  explicit TwoReadings(const std::string& text) {
    numbers_.Parse(text.c_str());
    // With this flag RapidJSON keeps each number as the string written in the document, so no
    // digit is lost to a double.
    texts_.Parse<rapidjson::kParseNumbersAsStringsFlag>(text.c_str());
  }
  bool Valid() const { return !numbers_.HasParseError() && !texts_.HasParseError(); }
  // One place in both readings at once; each index step moves the two together. It holds
  // references only, so the TwoReadings must outlive it, and a key must exist because RapidJSON
  // asserts on a missing member.
  struct Node {
    const rapidjson::Value& number;
    const rapidjson::Value& text;
    Node operator[](const char* key) const { return {number[key], text[key]}; }
    Node operator[](size_t i) const {
      return {number[static_cast<rapidjson::SizeType>(i)], text[static_cast<rapidjson::SizeType>(i)]};
    }
    size_t Size() const { return text.Size(); }
    // The ordinary reading proves the value is a JSON number and not a quoted string; the kept
    // text gives the value itself.
    Extended Value() const {
      EXPECT_TRUE(number.IsNumber());
      return std::strtold(text.GetString(), nullptr);
    }
  };
  Node Root() const { return {numbers_, texts_}; }

 private:
  rapidjson::Document numbers_, texts_;
};

// A macro, so that a failure is reported at the line of the check, together with the number's
// text.
#define EXPECT_SAME_BITS(node, expected) EXPECT_EQ(Bits((node).Value()), Bits(expected)) << (node).text.GetString()

TEST(RunsJson, EveryValueReadsBackToTheSameBits) {
  TempDir dir;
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
  // The two t values are stored in a type of their own and are converted before the comparison.
  EXPECT_SAME_BITS(root["settings"]["tPearsonR2"], settings.TPearsonR2.ToExtended());
  EXPECT_SAME_BITS(root["settings"]["tBootstrap"], settings.TBootstrap.ToExtended());

  // A plain 0 would be ambiguous, since it could also be a null key pointer.
  const auto r = root["runs"][size_t{0}];
  EXPECT_STREQ(r.number["outcome"].GetString(), "finished");
  DataSet asRead;
  SetupFailure failure;
  // ReadDataFile gives a true value on failure. Reading the file afresh yields the values before
  // conversion, which dataAsRead must repeat.
  ASSERT_FALSE(ReadDataFile(run.request.files, asRead, failure));
  EXPECT_SAME_BITS(r["dataAsRead"]["dnaTotal"], asRead.DnaTotal);
  const std::vector<Extended> copy = ReadExtendedRecords(dir / "t.DXY");
  ASSERT_EQ(r["dataConverted"]["nu"].Size(), asRead.X.size());
  for (size_t i = 0; i < asRead.X.size(); ++i) {
    EXPECT_SAME_BITS(r["dataAsRead"]["bound"][i], asRead.X[i]);
    EXPECT_SAME_BITS(r["dataAsRead"]["free"][i], asRead.Y[i]);
    // Record 0 of the DXY file is a single leading value and the pairs follow: pair i = 3 is in
    // records 7 and 8.
    EXPECT_SAME_BITS(r["dataConverted"]["nu"][i], copy[1 + 2 * i]);
    EXPECT_SAME_BITS(r["dataConverted"]["nuOverL"][i], copy[2 + 2 * i]);
  }

  for (int method = 1; method <= 4; ++method) {
    const CandidateLayout& layout = LayoutOfMethod(method);
    const auto m = r["methods"][static_cast<size_t>(method - 1)];
    ASSERT_STREQ(m.number["status"].GetString(), "succeeded");
    const std::vector<Extended> records = ReadExtendedRecords(dir / ("t" + ResultExtension(layout.tag)));
    const std::vector<uint16_t> ranking = ReadWords(dir / ("t" + RankingExtension(layout.tag)));
    ASSERT_EQ(m["candidates"].Size(), ranking.size()) << method;
    // The JSON lists candidates by rank, the result file by candidate number, so the ranking word
    // picks the record. With a stride of 4, field 1 of candidate 5 is record 1 + 4 * 5 + 1 = 22.
    for (size_t rank = 0; rank < ranking.size(); ++rank) {
      const auto c = m["candidates"][rank];
      EXPECT_EQ(c.number["candidate"].GetUint(), ranking[rank]);
      for (size_t f = 0; f < layout.Stride(); ++f)
        EXPECT_SAME_BITS(c[layout.keys[f]], records[1 + layout.Stride() * ranking[rank] + f]);
    }
    // The four range values come after the last candidate, so their place depends on the number of
    // candidates.
    if (layout.hasRanges) {
      for (size_t k = 0; k < 4; ++k)
        EXPECT_SAME_BITS(m["ranges"][kRangeKeys[k]], records[1 + layout.Stride() * ranking.size() + k]);
    }
  }

  const auto m5 = r["methods"][size_t{4}];
  EXPECT_EQ(m5.number["seed"].GetUint(), 4321u);
  const std::vector<Extended> summary = ReadExtendedRecords(dir / "t.M5");
  EXPECT_SAME_BITS(m5["summary"]["replicates"], summary[0]);
  // The quantities sit side by side in the first nine records after the count, but their limits
  // come in pairs: for j = 2 the interval is records 14 and 15.
  for (size_t j = 0; j < 3; ++j) {
    const char* q = kBootstrapQuantities[j];
    EXPECT_SAME_BITS(m5["summary"]["mean"][q], summary[1 + j]);
    EXPECT_SAME_BITS(m5["summary"]["standardError"][q], summary[4 + j]);
    EXPECT_SAME_BITS(m5["summary"]["zScore"][q], summary[7 + j]);
    EXPECT_SAME_BITS(m5["summary"]["interval"][q]["low"], summary[10 + 2 * j]);
    EXPECT_SAME_BITS(m5["summary"]["interval"][q]["high"], summary[11 + 2 * j]);
  }
  const std::vector<Extended> replicates = ReadExtendedRecords(dir / "t.M5b");
  // One leading count, then three records per replicate; the check also keeps the indices below
  // within the file.
  ASSERT_EQ(m5["replicates"].Size() * 3 + 1, replicates.size());
  for (size_t i = 0; i < m5["replicates"].Size(); ++i) {
    EXPECT_SAME_BITS(m5["replicates"][i]["n"], replicates[1 + 3 * i]);
    EXPECT_SAME_BITS(m5["replicates"][i]["K"], replicates[2 + 3 * i]);
    EXPECT_SAME_BITS(m5["replicates"][i]["R2"], replicates[3 + 3 * i]);
  }
}

TEST(RunsJson, MethodsThatFailedOrDidNotRunAndRunsThatDidNotFinish) {
  TempDir dir;
  WriteFile(dir / "t.dat", ExampleText());
  WriteFile(dir / "bad.dat", "1E-5\r\n0\r\n");
  BatchJob job = ExampleJob(dir, "t");
  // Only the second and fifth methods are asked for, so the first must be listed as notRun and not
  // left out.
  job.request.methods = {false, true, false, false, true};
  RunSettings settings = DefaultSettings();
  // A single replicate has no spread, which the summary must state with its noSpread flag.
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
  // After a failed setup dataConverted is present but null, while methods is missing altogether.
  EXPECT_TRUE(failed["dataConverted"].IsNull());
  EXPECT_FALSE(failed.HasMember("methods"));
  // The error that stopped the run is the last of its messages.
  EXPECT_STREQ(failed["messages"][failed["messages"].Size() - 1]["text"].GetString(), kDataFileErrorMessage);
}

TEST(JsonNumberText, ExtremesReadBackAndNonNumbersAreNull) {
  // Covers fractions with no exact binary form, negative zero, and the largest, smallest normal
  // and smallest subnormal magnitudes.
  const Extended kValues[] = {0.1L, 1.0L / 3.0L, -0.0L, LDBL_MAX, LDBL_TRUE_MIN, -LDBL_MIN, 1e-300L, 299792458.0L};
  for (Extended x : kValues) {
    const std::string text = JsonNumberText(x);
    EXPECT_EQ(Bits(std::strtold(text.c_str(), nullptr)), Bits(x)) << text;
    // Within the range of a double every JSON reader takes the text as a number.
    if (std::fabs(x) > DBL_MAX) continue;
    // The number is wrapped in an array and parsed as a plain double. Larger values are skipped
    // above because RapidJSON rejects a number too big for a double.
    rapidjson::Document d;
    d.Parse(("[" + text + "]").c_str());
    ASSERT_FALSE(d.HasParseError()) << text;
    EXPECT_TRUE(d[0].IsNumber()) << text;
  }
  // JSON has no notation for NaN or the infinities, so null takes their place.
  for (Extended x : {std::numeric_limits<Extended>::quiet_NaN(), std::numeric_limits<Extended>::infinity(),
                     -std::numeric_limits<Extended>::infinity()})
    EXPECT_EQ(JsonNumberText(x), "null");
}

}  // namespace
}  // namespace orvalen::testing
