// A growing output keeps whole lines: the earlier file is replaced at the start, and a line the disk takes
// only in part is cut off again (here the disk is a file-size limit).
#include "platform/LineStream.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "platform/FileError.h"
#include "support/TestSupport.h"

namespace orvalen::testing {
namespace {

TEST(LineStream, ReplacesTheEarlierFileAndNeverEndsInHalfALine) {
  TempDir dir;
  const std::string path = dir / "l.jsonl";
  WriteFile(path, "an earlier file, longer than the lines to come\n");
  LineStream stream(path);
  EXPECT_EQ(ReadFile(path), "");
  stream.Append("{\"index\":0}\n");
  EXPECT_EQ(ReadFile(path), "{\"index\":0}\n");  // there at once, for a reader following the file

  // Room for 40 bytes: the next line of 60 is taken in part, and cut off.
  struct rlimit earlier {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &earlier), 0);
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = earlier;
  small.rlim_cur = 40;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(stream.Append(std::string(59, 'x') + "\n"), FileError);
  ::setrlimit(RLIMIT_FSIZE, &earlier);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(ReadFile(path), "{\"index\":0}\n");
  stream.Append("{\"index\":2}\n");
  stream.Close();
  EXPECT_EQ(ReadFile(path), "{\"index\":0}\n{\"index\":2}\n");
}

}  // namespace
}  // namespace orvalen::testing
