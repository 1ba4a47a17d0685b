// libFuzzer target: the race-file reader and the attribute functions on any
// input. A broken rule of the reader aborts, so the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view raceFile(reinterpret_cast<const char*>(data), size);
  std::string fault = ReaderFault(raceFile);
  if (!fault.empty()) {
    std::fprintf(stderr, "reader fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
