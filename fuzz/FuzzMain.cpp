// The libFuzzer entry of one target, chosen at build time: a broken promise or any exception that escapes
// the program's code is a crash.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    orvalen::fuzz::ORVALEN_FUZZ_TARGET(data, size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvalen fuzz fault: %s\n", e.what());
    std::abort();
  }
  return 0;
}
