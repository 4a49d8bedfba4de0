// The global fit in the JSON document, against the schema of the docs.
#include <rapidjson/document.h>

#include "JsonSchemaCheck.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "outputs/JsonDocument.h"
#include "service/Batch.h"
#include "service/GlobalRun.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

// Each case writes two titration files, runs each on its own, passes both records to RunGlobal and
// then holds the global record, the G.FIT file and the JSON to the same outcome.
TEST(GlobalJson, HoldsToTheSchemaWhateverIsShared) {
  struct Case {
    const models::BindingModel* model;
    const char* shared;
    bool fails;  // the second file does not run
  };
  const Case kCases[] = {{&models::NonCooperative(), "all", false},
                         {&models::NonCooperative(), "n", false},
                         {&models::CooperativeLattice(), "n,omega", false},
                         {&models::NonCooperative(), "all", true}};
  const Schema schema("document");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shared);
    TempDir dir;
    WriteFile(dir / "a.dat", ScatteredTitrationText(3e-5L, 2e5L, 4.0L, 0.05L, 0.85L, 12, 0.02L));
    // The failing case's second file holds two numbers and no titration points, so its own run
    // gives the global fit nothing to use.
    WriteFile(dir / "b.dat", c.fails ? std::string("1E-5\n0\n") : ScatteredTitrationText(7e-5L, 2e5L, 4.0L, 0.1L, 0.9L, 12, 0.02L));
    std::vector<RunRecord> runs;
    for (const char* base : {"a", "b"}) {
      BatchJob job = ExampleJob(dir, base);
      job.request.methods.fill(false);
      job.request.fits = "6";
      runs.push_back(RunJob(job, DefaultSettings(), nullptr, true));
    }
    GlobalRequest request = MakeGlobalRequest("G", {runs[0].dataFile, runs[1].dataFile}, "");
    request.model = c.model;
    ASSERT_TRUE(fit::ParseShared(*c.model, c.shared, request.shared));
    // The pointers go into the runs vector, which must have its final size by now: another
    // push_back could move the records.
    const GlobalRecord global = RunGlobal(request, {&runs[0], &runs[1]});
    EXPECT_EQ(global.Succeeded(), !c.fails);
    EXPECT_EQ(FileExists(dir / "G.FIT"), !c.fails);
    rapidjson::Document d;
    d.Parse(RunsJson(runs, DefaultSettings(), "1", &global).c_str());
    // The check comes before the lookups below, because rapidjson asserts on a member that is not
    // there.
    ASSERT_EQ(schema.Check(d), "");
    const rapidjson::Value& g = d["global"];
    EXPECT_EQ(g["fitted"].GetBool(), !c.fails);
    if (c.fails) {
      EXPECT_STREQ(g["warnings"][0]["code"].GetString(), "global-fit-failed");
      continue;
    }
    EXPECT_EQ(g["titrations"].Size(), 2u);
    EXPECT_TRUE(g.HasMember("profileN"));
    // Only "all" shares K here; with "n" or "n,omega" each file keeps its own K, so there is no
    // common profile of it.
    EXPECT_EQ(g.HasMember("profileK"), std::string(c.shared) == "all");
    // A member the program does not write is refused.
    d["global"].AddMember("sigma", 0.02, d.GetAllocator());
    // The document passed the same check above, so the added member is the one reason for a
    // refusal. It changes d, so it stays last.
    EXPECT_NE(schema.Check(d), "");
  }
}

}  // namespace
}  // namespace orvalen::testing
