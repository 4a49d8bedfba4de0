/*
 * Checks how ReadRunResults turns a run's files on disk into results: it takes the methods the run
 * itself produced, even beside older files of the same name, and throws a FileError that starts
 * with the path of a file whose content contradicts itself. The second test spoils one file of a
 * good run at a time, then reads the run again.
 */
#include "results/ResultFiles.h"

#include <functional>

#include "support/ExampleRun.h"
#include "platform/RecordFile.h"
#include "platform/Extended.h"
#include "platform/FileError.h"

namespace orvalen::testing {
namespace {

// Records are packed end to end with no header, so a vector one element shorter gives a file
// exactly one record shorter.
void WriteRecords(const std::string& path, const std::vector<Extended>& records) {
  std::string bytes;
  for (Extended x : records) {
    unsigned char raw[kExtendedRecordSize];
    EncodeExtended(x, raw);
    bytes.append(reinterpret_cast<const char*>(raw), kExtendedRecordSize);
  }
  WriteFile(path, bytes);
}

TEST(ReadRunResults, TakesOnlyTheMethodsThisRunProduced) {
  TempDir dir;
  const RunRecord first = RunExample(dir, "t");
  ASSERT_TRUE(first.results);
  // A second run of Method 2 alone leaves the other methods' files of the first run on disk.
  BatchJob job = ExampleJob(dir, "t");
  job.request.methods = {false, true, false, false, false};
  const RunRecord second = RunJob(job, DefaultSettings(), nullptr, true);
  ASSERT_TRUE(second.results) << second.readError;
  const RunResults& r = *second.results;
  // The old file must still be there, or the missing candidates below would prove nothing. Both
  // arrays are indexed by method number less one.
  EXPECT_TRUE(FileExists(dir / "t.M1"));
  EXPECT_FALSE(r.candidates[0]);
  EXPECT_FALSE(r.bootstrap);
  EXPECT_EQ(r.status[0], MethodStatus::NotRun);
  EXPECT_EQ(r.status[1], MethodStatus::Succeeded);
  ASSERT_TRUE(r.candidates[1]);
  EXPECT_EQ(r.candidates[1]->file.candidates.size(), TruncToWord(ReadExtendedRecords(dir / "t.M2")[0]));
}

TEST(ReadRunResults, RefusesFilesThatDoNotHoldWhatTheyAnnounce) {
  struct Case {
    const char* file;
    std::function<void(const std::string&)> spoil;
  };
  auto records = [](const std::string& path) { return ReadExtendedRecords(path); };
  // The spoilt files in turn: one record short, a count of 2.5, a ranking that names its first
  // candidate twice, a stray byte after the last record, 300 pairs announced but not held, a
  // summary one record short, and a ranking that is gone.
  const Case kCases[] = {
      {"t.M1", [&](const std::string& p) { auto r = records(p); r.pop_back(); WriteRecords(p, r); }},
      {"t.M2", [&](const std::string& p) { auto r = records(p); r[0] = 2.5L; WriteRecords(p, r); }},
      {"t.M3I", [](const std::string& p) { std::string w = ReadFile(p); w[2] = w[0]; w[3] = w[1]; WriteFile(p, w); }},
      {"t.M5b", [](const std::string& p) { WriteFile(p, ReadFile(p) + "x"); }},
      {"t.DXY", [&](const std::string& p) { auto r = records(p); r[0] = 300.0L; WriteRecords(p, r); }},
      {"t.M5", [&](const std::string& p) { auto r = records(p); r.pop_back(); WriteRecords(p, r); }},
      {"t.M4I", [](const std::string& p) { EraseFile(p); }},
  };
  for (const Case& c : kCases) {
    // A fresh folder and run for each case keep one spoilt file from causing the next case's
    // error.
    TempDir dir;
    const RunRecord run = RunExample(dir, "t");
    ASSERT_TRUE(run.results) << run.readError;
    c.spoil(dir / c.file);
    try {
      ReadRunResults(run.request.files, run.request.methods, run.report.succeeded);
      ADD_FAILURE() << c.file << " was read";
    } catch (const FileError& error) {
      // Searching backwards from position 0 can match only at the start, so the message must begin
      // with the full path.
      EXPECT_EQ(std::string(error.what()).rfind(dir / c.file, 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace orvalen::testing
