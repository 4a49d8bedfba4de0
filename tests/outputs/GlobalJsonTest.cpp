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

// A titration of n = 4, K = 2E5 with a few per cent of fixed scatter on [E]_b, over its own range.
std::string TitrationText(Extended dnaTotal, Extended from, Extended to) {
  static const double kPattern[] = {0.7, -1.1, 0.4, 1.3, -0.2, -0.9, 1.0, -0.5, 0.1, -1.4, 0.8, -0.3};
  std::vector<Extended> nus;
  for (int i = 0; i < 12; ++i) nus.push_back((from + (to - from) * i / 11) / 4.0L);
  std::vector<std::pair<Extended, Extended>> pairs = ModelPairs(dnaTotal, 2e5L, 4.0L, nus);
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i].first *= 1.0L + 0.02L * kPattern[i];
  return DataFileText(dnaTotal, pairs);
}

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
    WriteFile(dir / "a.dat", TitrationText(3e-5L, 0.05L, 0.85L));
    WriteFile(dir / "b.dat", c.fails ? std::string("1E-5\n0\n") : TitrationText(7e-5L, 0.1L, 0.9L));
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
    const GlobalRecord global = RunGlobal(request, {&runs[0], &runs[1]});
    EXPECT_EQ(global.Succeeded(), !c.fails);
    EXPECT_EQ(FileExists(dir / "G.FIT"), !c.fails);
    rapidjson::Document d;
    d.Parse(RunsJson(runs, DefaultSettings(), "1", &global).c_str());
    ASSERT_EQ(schema.Check(d), "");
    const rapidjson::Value& g = d["global"];
    EXPECT_EQ(g["fitted"].GetBool(), !c.fails);
    if (c.fails) {
      EXPECT_STREQ(g["warnings"][0]["code"].GetString(), "global-fit-failed");
      continue;
    }
    EXPECT_EQ(g["titrations"].Size(), 2u);
    EXPECT_TRUE(g.HasMember("profileN"));
    EXPECT_EQ(g.HasMember("profileK"), std::string(c.shared) == "all");
    // A member the program does not write is refused.
    d["global"].AddMember("sigma", 0.02, d.GetAllocator());
    EXPECT_NE(schema.Check(d), "");
  }
}

}  // namespace
}  // namespace orvalen::testing
