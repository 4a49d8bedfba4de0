// Method 5: the entry for a run and the summary of the replicates.
#include <cmath>

#include "grid/FileNames.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/Methods.h"
#include "platform/RecordFile.h"

namespace orvalen {
namespace {

// One pair of interval limits, lower first, as one block of two records.
void WriteBootstrapInterval(RecordFile& file, Extended buffer[3], Extended mean, Extended standardError,
                            Extended t) {
  // A mean of 2, a standard error of 0.5 and t = 2 give the limits 1 and 3.
  buffer[0] = mean - t * standardError;
  buffer[1] = t * standardError + mean;
  file.WriteExtended(buffer[0]);
  file.WriteExtended(buffer[1]);
}

}  // namespace

// Reads the replicates back from the file, so WriteReplicates must have finished.
// SaveMethod5Results and RunMethod5 call this only when at least one replicate was written, which
// keeps the divisions by R valid.
void SummariseBootstrap(const RunFiles& files, const RunSettings& settings) {
  RecordFile replicates(files.Path(kReplicateExtension), kExtendedRecordSize);
  replicates.Reset();
  const uint16_t R = TruncToWord(replicates.ReadExtended());
  Extended mean[3] = {0.0L, 0.0L, 0.0L};
  Extended S[3] = {0.0L, 0.0L, 0.0L};
  Extended buffer[3];
  // The 32-bit counter lets the loop end even at R = 65535, where a 16-bit one would wrap.
  for (uint32_t r = 1; r <= R; ++r) {
    for (Extended& value : buffer) value = replicates.ReadExtended();
    // n, K and R2 each keep their own running mean and sum; r starts at 1 because it is the number
    // of values seen so far.
    for (int j = 0; j < 3; ++j) MeanVarianceStep(buffer[j], mean[j], S[j], static_cast<uint16_t>(r));
  }
  replicates.Close();

  const Extended count = static_cast<Extended>(R);
  Extended SE[3];
  for (int j = 0; j < 3; ++j) SE[j] = sqrtl(S[j] / count);  // the divisor is R, not R − 1

  RecordFile summary(files.Path(kBootstrapSummaryExtension), kExtendedRecordSize);
  summary.Rewrite();
  summary.WriteExtended(count);
  for (Extended m : mean) summary.WriteExtended(m);
  for (Extended se : SE) summary.WriteExtended(se);
  // A mean of 3 with a standard error of 0.5 gives 6. The tolerance test comes first to avoid
  // dividing by a spread of about zero.
  for (int j = 0; j < 3; ++j) {
    // −1 marks a quantity without spread; the report prints it as "BIG".
    const Extended Z = SE[j] < settings.Tolerance ? -1.0L : std::fabs(mean[j]) / SE[j];
    summary.WriteExtended(Z);
  }
  const Extended t = settings.TBootstrap.ToExtended();
  for (int j = 0; j < 3; ++j) WriteBootstrapInterval(summary, buffer, mean[j], SE[j], t);
  summary.Close();
}

// Only computes and returns the records; SaveMethod5Results does the writing.
ReplicateRecords ComputeMethod5(const MethodInputs& inputs, const RunSettings& settings, uint32_t seed) {
  return SearchReplicates(inputs.data, inputs.table, inputs.upperExtreme, settings, seed,
                          {ReplicateSearch::Tabled, inputs.threads, &inputs.pool, inputs.progress});
}

// Turns the meaning round: WriteReplicates returns true for no replicates, this returns true for a
// saved summary.
bool SaveMethod5Results(const RunFiles& files, const ReplicateRecords& records, const RunSettings& settings) {
  if (WriteReplicates(files, records)) return false;
  SummariseBootstrap(files, settings);
  return true;
}

bool RunMethod5(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings,
                std::optional<uint32_t> seed, uint32_t* seedUsed, unsigned threads) {
  // Tests whether a seed was given, not its value, so a seed of 0 is used as it is.
  const uint32_t start = seed ? *seed : SeedFromClock();
  // Set before the search, so the caller learns the seed even when the run yields no replicates.
  if (seedUsed != nullptr) *seedUsed = start;
  if (BootstrapReplicates(files, upperExtreme, settings, start, {ReplicateSearch::Tabled, threads})) return false;
  SummariseBootstrap(files, settings);
  return true;
}

}  // namespace orvalen
