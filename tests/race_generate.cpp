// Writes one generated race file to standard output, for scripts (seed
// corpora, benchmarks) that want the property test's races:
//
//     race_generate SEED INDEX [MAX_CARS [COMMENT_CHARS]]
//
// Its reports name no file, so the real program run on it writes to the
// standard output only.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string_view>

#include "tests/race_generator.h"

namespace {

std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::uint64_t> values[4] = {std::nullopt, std::nullopt, 4, 0};
  bool ok = argc >= 3 && argc <= 5;
  for (int i = 1; ok && i < argc; ++i) {
    values[i - 1] = Number(argv[i]);
    ok = values[i - 1].has_value();
  }
  constexpr std::uint64_t kMaxCars = 1000000;
  if (!ok || *values[2] > kMaxCars) {
    std::cerr << "usage: race_generate SEED INDEX [MAX_CARS [COMMENT_CHARS]]\n";
    return 2;
  }
  RaceGeneratorOptions options;
  options.maxCars = static_cast<int>(*values[2]);
  options.commentChars = static_cast<std::size_t>(*values[3]);
  options.reportFiles = false;
  std::cout << RaceGenerator(*values[0], options).Race(*values[1]);
  std::cout.flush();
  return std::cout ? 0 : 1;
}
