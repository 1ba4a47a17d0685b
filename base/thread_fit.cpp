#include "base/thread_fit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include "base/worker_pool.h"

namespace {

// Where the system tells how many threads are ready to run.
constexpr const char* kLoadFile = "/proc/loadavg";

std::size_t Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

std::size_t FitJobs(std::size_t most, std::size_t pieces, double work, std::size_t idleCores) {
  const double worth = std::floor(work / kSamplesWorthAThread);
  // A work beyond any count of threads is worth them all.
  const std::size_t byWork = worth < static_cast<double>(kMaxJobs)
                                 ? static_cast<std::size_t>(std::max(worth, 0.0))
                                 : kMaxJobs;
  return std::clamp<std::size_t>(std::min({most, pieces, byWork, idleCores}), 1, kMaxJobs);
}

std::optional<std::size_t> IdleCoresFromLoad(std::string_view loadLine, std::size_t cores) {
  // The fourth field, "ready/all".
  std::size_t start = 0;
  for (int field = 0; field < 3; ++field) {
    start = loadLine.find(' ', start);
    if (start == std::string_view::npos) return std::nullopt;
    start = loadLine.find_first_not_of(' ', start);
    if (start == std::string_view::npos) return std::nullopt;
  }
  std::size_t ready = 0;
  const char* first = loadLine.data() + start;
  const char* last = loadLine.data() + loadLine.size();
  const auto [end, error] = std::from_chars(first, last, ready);
  if (error != std::errc() || end == last || *end != '/' || ready == 0) return std::nullopt;
  // The thread asking is one of the ready ones; the others hold a processor
  // each.
  const std::size_t others = ready - 1;
  return others < cores ? cores - others : 1;
}

std::size_t IdleCores() {
  const std::size_t cores = Cores();
  std::ifstream in(kLoadFile);
  std::string line;
  if (!std::getline(in, line)) return cores;
  return IdleCoresFromLoad(line, cores).value_or(cores);
}
