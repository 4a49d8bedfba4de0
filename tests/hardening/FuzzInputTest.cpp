// Replays the fuzz targets' kept inputs in every build, so the promises the targets check are checked by
// the ordinary and the sanitizer builds too: the corpus in fuzz/corpus/<target>/, and the inputs that once
// broke a promise in tests/hardening/regressions/<target>/.

#include <filesystem>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "support/TestSupport.h"

namespace orvalen::testing {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  void (*run)(const uint8_t*, size_t);
};
const Target kTargets[] = {
    {"run", fuzz::FuzzRun}, {"format", fuzz::FuzzFormat}, {"settings", fuzz::FuzzSettings}};

// Runs every file of <folder>/<target> through its target; returns how many inputs ran.
size_t Replay(const std::string& folder) {
  size_t inputs = 0;
  for (const Target& target : kTargets) {
    const fs::path dir = fs::path(folder) / target.name;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string bytes = ReadFile(entry.path().string());
      ++inputs;
      try {
        target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      } catch (const std::exception& e) {
        ADD_FAILURE() << entry.path().lexically_relative(folder).string() << ": " << e.what();
      }
    }
  }
  return inputs;
}

TEST(FuzzInput, CorpusKeepsEveryPromise) { EXPECT_GT(Replay(ORVALEN_FUZZ_CORPUS_DIR), 0u); }

TEST(FuzzInput, RegressionInputsKeepEveryPromise) { EXPECT_GT(Replay(ORVALEN_FUZZ_REGRESSION_DIR), 0u); }

}  // namespace
}  // namespace orvalen::testing
