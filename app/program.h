#ifndef RACE_APP_PROGRAM_H_
#define RACE_APP_PROGRAM_H_

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "base/worker_pool.h"
#include "output/output_file.h"

class LoopbackServer;
class Race;

// What a finished run hands back instead of freeing, for a caller that ends
// the process right after: the memory then goes back to the system at once.
// A race of 10,000 cars holds some 60,000 small blocks, most of them made
// on other threads than the one that frees them; freed one by one they
// cost it about 5 ms on 8 threads.
struct ProgramLeftovers {
  ProgramLeftovers();
  ~ProgramLeftovers();
  ProgramLeftovers(const ProgramLeftovers&) = delete;
  ProgramLeftovers& operator=(const ProgramLeftovers&) = delete;

  std::unique_ptr<Race> race;
};

// How the program chooses and starts its threads.
struct ThreadSettings {
  // The threads fit the work: a race or study too small to gain from them
  // runs on the calling thread alone, a larger one on as many as its work
  // pays for and the machine has idle processors, never more than --jobs
  // says. Off, the run takes the threads --jobs says (or one for each core),
  // up to its pieces, however small it is.
  bool fitToWork = true;
  // The processors nothing else is running on, this thread's included;
  // none: the machine's.
  std::function<std::size_t()> idleCores;
  // Starts each thread of the pool.
  ThreadStarter start = StartThread;
};

// What the program's surroundings are, beyond its three streams.
struct ProgramSettings {
  // Opens the named outputs; the real program writes files safely, tests
  // and the fuzzers keep them in memory.
  OutputOpener opener = OpenOutputFile;
  // The file descriptor behind the standard input stream, so that a race
  // read from a file through standard input is known as that file; -1 when
  // there is none.
  int inputDescriptor = -1;
  // The file descriptor behind the standard output stream, so that an
  // output named by a path to it (/dev/stdout) is known as standard output;
  // -1 when there is none.
  int outputDescriptor = -1;
  // Standard error is a terminal: a race that takes long shows the lane it
  // is at there.
  bool progress = false;
  // Standard output is a terminal: control characters in what goes there
  // (a name or a title with ESC, BEL or CR) are shown escaped, as in the
  // messages on standard error. In a file or a pipe the text stays as it is.
  bool outputTerminal = false;
  // Standard input and standard error are terminals. The prompt for a race
  // file's name is for the person at the terminal its answers are typed
  // on: when standard output is not a terminal (the report goes to a
  // file), the prompt goes to standard error, or else to the controlling
  // terminal, rather than into the report's file.
  bool inputTerminal = false;
  bool errorTerminal = false;
  // Where a race that was run and reported goes when the program is done
  // with it; none frees it before RunProgram returns.
  ProgramLeftovers* leftovers = nullptr;
  // How messages and pages name a race file read from standard input;
  // empty: "(standard input)". The designer names the file it edits.
  std::string inputShown;
  ThreadSettings threads;
  // Called once the designer (--serve) listens; tests stop it from there.
  std::function<void(LoopbackServer&)> serverStarted;
  // Hands a stop signal (Ctrl-C) to the function given, or back to the
  // program when it is empty, so that the designer ends cleanly.
  std::function<void(std::function<void()>)> onStopSignal;
};

// The whole program: reads the command line, finds the race file (asking on
// the console when it cannot be opened), loads, runs and reports the race,
// with the warnings about the race file and the reasons why a car or the
// track cannot race on standard error; or checks the race without running
// it (--check), or prints the example race file (--example).
// `args` are the command-line words with the program name first. Returns
// the exit status; nothing escapes as an exception.
int RunProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, const ProgramSettings& settings = {});

#endif  // RACE_APP_PROGRAM_H_
