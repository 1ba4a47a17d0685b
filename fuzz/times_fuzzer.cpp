// libFuzzer target: the reader of a fit's measured times on any input. A
// broken rule of the reader aborts, so the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/times_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view timesFile(reinterpret_cast<const char*>(data), size);
  std::string fault = TimesFault(timesFile);
  if (!fault.empty()) {
    std::fprintf(stderr, "times fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
