#ifndef RACE_APP_OUTPUTS_H_
#define RACE_APP_OUTPUTS_H_

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/race_source.h"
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

  // Names an output of an option; "-" is standard output.
  void Add(OptionId option, std::string name);
  bool Empty() const { return outputs_.empty(); }
  // True when some option names this output.
  bool Has(OptionId option) const;

  // What the outputs are checked against.
  struct Surroundings {
    // The report file's name; empty when the report (or a study's table)
    // goes to standard output.
    std::string report;
    // What goes to standard output when `report` is empty ("the race
    // report").
    std::string consoleText;
    // The race file, which no output may be.
    const RaceSource* raceFile = nullptr;
    // The times file a fit reads, which no output may be either; none
    // outside a fit.
    const RaceSource* timesFile = nullptr;
    // The descriptor of standard output; -1 when there is none.
    int outputDescriptor = -1;
  };

  // Checks the outputs against each other and the race: at most one goes to
  // standard output, and only when the race report goes to a file (usage
  // errors); none is the race file, and no two are the same file, standard
  // output, the report file and every name of a file (links, also to a file
  // not there yet) included; nor is any the times file.
  std::optional<Problem> Check(const Surroundings& around) const;
  // Opens them all; the first that cannot be opened stops the run.
  std::optional<Problem> Open(const OutputOpener& opener, std::ostream& console);

  // The open output of an option; none when no option names it.
  Output* Get(OptionId option);
  // Prepares every output (see Output::Prepare); the first that fails stops
  // the run, with every old file as it was.
  std::optional<Problem> PrepareAll();
  // Makes every output final; the first that fails stops the run.
  std::optional<Problem> CommitAll();

 private:
  struct Named {
    OptionId id;
    // The option as messages name it ("--csv").
    std::string option;
    std::string name;
    std::unique_ptr<Output> output;
  };
  std::vector<Named> outputs_;
};

#endif  // RACE_APP_OUTPUTS_H_
