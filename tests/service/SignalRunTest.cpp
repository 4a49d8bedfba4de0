// The signal fit of a table's titration: its file, and the data file of the pairs it implies, which a
// run takes as any data file.
#include <gtest/gtest.h>

#include <cmath>

#include "models/McGheeVonHippel.h"
#include "service/SignalRun.h"
#include "support/ExampleRun.h"
#include "support/Titrations.h"

namespace orvalen::testing {
namespace {

TEST(SignalRun, WritesItsFileAndThePairsItImplies) {
  // Ligand added to DNA: exact totals and signal from the tests' own isotherm.
  const double K = 2e5, n = 4.5, dna = 4e-5, sb = 6e3, sf = 1.2e4;
  fit::SignalInput input;
  for (int i = 0; i < 20; ++i) {
    const Extended nu = (0.05L + 0.85L * i / 19) / static_cast<Extended>(n);
    const Extended L = ModelFreeLigand(K, n, nu), B = static_cast<Extended>(dna) * nu;
    input.totalLigand.push_back(static_cast<double>(L + B));
    input.totalDna.push_back(dna);
    input.signal.push_back(static_cast<double>(sf * L + sb * B));
  }
  TempDir dir;
  SignalRequest request = MakeSignalRequest(dir.path() + "/abs.csv", "");
  request.binding = &models::NonCooperative();
  request.freeSignal = sf;
  const SignalRecord record = RunSignal(request, input);
  ASSERT_TRUE(record.Succeeded()) << record.failure;
  EXPECT_EQ(record.derivedFile, dir.path() + "/abs-signal.dat");
  const std::string text = ReadFile(dir / "abs.SIG");
  for (const char* line : {"s_f (given): 12000\r\n", "n: 4.5\r\n", "K: 200000\r\n", "s_b: 6000\r\n", "Warnings: none\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // The pairs are the titration's: the direct fit of a run on them gives n and K back.
  BatchJob job = ExampleJob(dir, "abs-signal");
  job.request.methods.fill(false);
  job.request.fits = "6";
  const RunRecord run = RunJob(job, DefaultSettings(), nullptr, true);
  ASSERT_EQ(run.report.outcome, RunOutcome::Finished);
  ASSERT_EQ(run.analysis.fits.size(), 1u);
  const fit::FitResult& direct = run.analysis.fits.front().result;
  EXPECT_NEAR(direct.Of("n").value, n, 1e-6 * n);
  EXPECT_NEAR(std::log(direct.Of("K").value), std::log(K), 1e-6);
  EXPECT_TRUE(run.analysis.warnings.empty()) << run.analysis.warnings.front().text;
}

}  // namespace
}  // namespace orvalen::testing
