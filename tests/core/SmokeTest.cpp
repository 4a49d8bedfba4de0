/*
 * Checks that a TempDir's folder exists while the object lives.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(Smoke, TempDirExists) {
  orvalen::testing::TempDir dir;
  EXPECT_TRUE(orvalen::testing::FileExists(dir.path()));
}
