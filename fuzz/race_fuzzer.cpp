// libFuzzer target: the whole program (load, run, report or diagnosis) on
// any race file, with the console and the report files in memory, and then
// its --check. An end that is not orderly, or a nan or inf in a report,
// aborts, so the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/race_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view raceFile(reinterpret_cast<const char*>(data), size);
  RaceOutcome outcome = RunRaceText(raceFile);
  std::string fault = RaceFault(raceFile, outcome);
  if (fault.empty()) fault = CheckFault(CheckRaceText(raceFile));
  if (!fault.empty()) {
    std::fprintf(stderr, "race fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
