#ifndef RACE_APP_OUTPUTS_H_
#define RACE_APP_OUTPUTS_H_

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/output_file.h"

// The files a run writes besides the race report: the data files and the
// page that options ask for. They are all opened before the race runs and
// made final only when it ends in a report, so that a usage error, a file
// that does not load or an accident report leaves old files as they were.
class RunOutputs {
 public:
  // What stops a run: the exit status and the line that says why.
  struct Problem {
    int status = 0;
    std::string line;
  };

  // Names an output of an option ("--csv"); "-" is standard output.
  void Add(std::string option, std::string name);
  bool Empty() const { return outputs_.empty(); }
  // True when some option names this output.
  bool Has(const std::string& option) const;

  // What the outputs are checked against.
  struct Surroundings {
    // The report file's name; empty when the report (or a study's table)
    // goes to standard output.
    std::string report;
    // What goes to standard output when `report` is empty ("the race
    // report").
    std::string consoleText;
    // The race file's name; empty for standard input.
    std::string raceFile;
    // The race file as messages show it.
    std::string raceShown;
    // The descriptors of standard input and output; -1 when there are none.
    int inputDescriptor = -1;
    int outputDescriptor = -1;
  };

  // Checks the outputs against each other and the race: at most one goes to
  // standard output, and only when the race report goes to a file (usage
  // errors); none is the race file, and no two are the same file, standard
  // output, the report file and every name of a file (links, also to a file
  // not there yet) included.
  std::optional<Problem> Check(const Surroundings& around) const;
  // Opens them all; the first that cannot be opened stops the run.
  std::optional<Problem> Open(const OutputOpener& opener, std::ostream& console);

  // The open output of an option; none when no option names it.
  Output* Get(const std::string& option);
  // Prepares every output (see Output::Prepare); the first that fails stops
  // the run, with every old file as it was.
  std::optional<Problem> PrepareAll();
  // Makes every output final; the first that fails stops the run.
  std::optional<Problem> CommitAll();

 private:
  struct Named {
    std::string option;
    std::string name;
    std::unique_ptr<Output> output;
  };
  std::vector<Named> outputs_;
};

#endif  // RACE_APP_OUTPUTS_H_
