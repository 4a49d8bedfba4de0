#pragma once
// A run of the example titration in a temporary folder, for the tests of the layers above the grid
// methods; each test program names the example's file in ORVALEN_EXAMPLE_DATA.
#include <string>

#include "service/Batch.h"
#include "support/TestSupport.h"

namespace orvalen::testing {

inline std::string ExampleText() { return ReadFile(ORVALEN_EXAMPLE_DATA); }

// The job of <dir>/<base>.dat with every method and a fixed bootstrap seed.
inline BatchJob ExampleJob(const TempDir& dir, const std::string& base, uint32_t seed = 12345) {
  BatchJob job;
  job.dataFile = dir / (base + ".dat");
  job.request.files = FilesIn(dir, base);
  job.request.seed = seed;
  return job;
}

// Writes the example titration as <dir>/<base>.dat, runs it and reads back what it wrote.
inline RunRecord RunExample(const TempDir& dir, const std::string& base, uint32_t seed = 12345) {
  WriteFile(dir / (base + ".dat"), ExampleText());
  return RunJob(ExampleJob(dir, base, seed), DefaultSettings(), nullptr, true);
}

}  // namespace orvalen::testing
