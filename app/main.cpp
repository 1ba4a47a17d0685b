#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "base/temporary_files.h"

int main(int argc, char** argv) {
  // First, before any thread: an interrupted run removes its temporary
  // files.
  TemporaryFiles temporaries;
  // A closed standard stream is held by /dev/null opened the wrong way
  // round: writes to it still fail as they would, and no output file opened
  // later takes its number, which would send the report into that file.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  }
  // Freed memory stays with the program for its next use and goes back to
  // the system when the program ends: given back piece by piece, whenever
  // the top of a thread's heap came free, it cost a race of 10,000 cars on 8
  // threads about 9 ms at its end, and never lowered its peak.
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  // Setting the trim threshold fixes the map threshold too, at its first
  // 128 KiB: every lane path above it (a step of 0.01 in makes 36,000
  // samples) would be mapped and unmapped again, a fault on every page of
  // it. Blocks up to the largest the C library keeps in its heaps stay
  // there, to be used again by the next lane.
  constexpr int kLargestHeapBlock = 32 << 20;  // bytes
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv, argv + argc);
  ProgramSettings settings;
  settings.opener = [&temporaries](const std::string& name, std::string& error) {
    return OpenOutputFileKept(name, error, &temporaries);
  };
  settings.inputDescriptor = STDIN_FILENO;
  settings.outputDescriptor = STDOUT_FILENO;
  settings.progress = isatty(STDERR_FILENO) == 1;
  settings.outputTerminal = isatty(STDOUT_FILENO) == 1;
  settings.inputTerminal = isatty(STDIN_FILENO) == 1;
  settings.errorTerminal = isatty(STDERR_FILENO) == 1;
  ProgramLeftovers leftovers;
  settings.leftovers = &leftovers;
  bool served = false;
  settings.onStopSignal = [&temporaries, &served](std::function<void()> onStop) {
    served = true;
    temporaries.SetStopHandler(std::move(onStop));
  };
  const int status = RunProgram(args, std::cin, std::cout, std::cerr, settings);
  // Every file is committed and every stream is flushed here; what the race
  // holds goes back to the system with the process rather than block by
  // block.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // The designer holds no race worth leaving to the system, and ends as a
  // program ends, with every destructor run, so that a leak checker sees
  // the whole server at its end.
  if (served) return status;
  std::_Exit(status);
}
