// libFuzzer target: the whole program on a race file read from a file of
// its own, with the outputs, the studies, --check and --no-warnings chosen
// by the input's first two bytes (see options_check.h), on one thread and
// on eight. A broken check aborts, so the fuzzer keeps the input; an input
// of too much work is skipped and kept out of the corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/options_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const OptionsVerdict verdict = OptionsFault(input);
  if (!verdict.fault.empty()) {
    std::fprintf(stderr, "options fault: %s\n", verdict.fault.c_str());
    std::abort();
  }
  // libFuzzer keeps an input that returns -1 out of the corpus.
  return verdict.skipped ? -1 : 0;
}
