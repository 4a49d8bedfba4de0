// The signal fit in the JSON document, against the schema of the docs.
#include <rapidjson/document.h>

#include <cmath>

#include "JsonSchemaCheck.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "outputs/JsonDocument.h"
#include "service/SignalRun.h"
#include "support/Titrations.h"

namespace orvalen::testing {
namespace {

// Runs one synthetic titration twice, first with the free signal given and the offset not fitted,
// then with both left to the fit, so the document is checked with the optional members of the fit
// absent and present.
TEST(SignalJson, HoldsToTheSchemaWithEveryCoefficientFittedOrGiven) {
  fit::SignalInput input;
  // The saturation 4·nu goes evenly from 0.05 at i = 0 to 0.85 at i = 15, and the sine ripples the
  // signal by at most 0.2 %.
  for (int i = 0; i < 16; ++i) {
    const Extended nu = (0.05L + 0.8L * i / 15) / 4.0L;
    const Extended L = ModelFreeLigand(2e5L, 4.0L, nu), B = 4e-5L * nu;
    input.totalLigand.push_back(static_cast<double>(L + B));
    input.totalDna.push_back(4e-5);
    input.signal.push_back(static_cast<double>(0.02L + 1.2e4L * L + 4e3L * B) * (1.0 + 0.002 * std::sin(5.0 * i)));
  }
  const Schema schema("document");
  for (bool freeGiven : {true, false}) {
    TempDir dir;
    SignalRequest request = MakeSignalRequest(dir.path() + "/t.csv", "");
    request.binding = &models::NonCooperative();
    if (freeGiven) request.freeSignal = 1.2e4;
    request.offset = !freeGiven;
    const SignalRecord record = RunSignal(request, input);
    ASSERT_TRUE(record.Succeeded());
    rapidjson::Document d;
    d.Parse(RunsJson({}, DefaultSettings(), "1", nullptr, &record).c_str());
    ASSERT_EQ(schema.Check(d), "") << freeGiven;
    EXPECT_EQ(d["signal"]["fit"].HasMember("s_f"), !freeGiven);
    EXPECT_EQ(d["signal"]["fit"].HasMember("profileS_0"), !freeGiven);
    // Done last because it alters the document: a member the schema does not know must be refused,
    // which shows that the empty answer above means something.
    d["signal"].AddMember("extinction", 1.0, d.GetAllocator());
    EXPECT_NE(schema.Check(d), "");
  }
}

}  // namespace
}  // namespace orvalen::testing
