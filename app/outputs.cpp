/*
 * Holds the outputs that options name and takes them from a name to a finished file. The calls go
 * in order: Add for each option, Check on the names, Open, writing through Get, then PrepareAll
 * and CommitAll. Check opens nothing; it compares files by identity and resolved path. The steps
 * that can fail stop at the first failure and return a Problem for the caller to report, or none
 * when the run may go on.
 */
#include "app/outputs.h"

#include <filesystem>

#include "app/exit_status.h"
#include "base/text.h"
#include "output/output_path.h"

namespace {

// Compared with the whole name, so "./-" is a file called "-".
constexpr const char* kStandardOutput = "-";

// What tells two names of one file apart from two files: the device and
// inode of a file that is there, and the path it stands for, links followed,
// whether it is there or not. The null device is no one file: what several
// outputs write there is lost by asking, so it may take them all.
struct FileKey {
  std::optional<FileIdentity> identity;
  std::string path;
  bool discards = false;
  // Discarding keys are ruled out first, since two names of the null device share one identity.
  // Such a key does not even equal itself.
  bool operator==(const FileKey& other) const {
    if (discards || other.discards) return false;
    // Finds hard links, whose paths differ. Both must be there, because two empty optionals
    // compare equal.
    if (identity && other.identity && identity == other.identity) return true;
    // Finds two names of a file not there yet. An empty path matches nothing.
    return !path.empty() && path == other.path;
  }
};

constexpr const char* kNullDevice = "/dev/null";

bool IsNullDevice(const std::optional<FileIdentity>& identity) {
  // Goes by identity, so standard output sent to the null device counts too. An absent file must
  // not: were the device missing as well, two empty optionals would be equal.
  return identity && identity == IdentityOf(kNullDevice);
}

FileKey KeyOf(const std::string& name) {
  FileKey key{IdentityOf(name), ResolvedPath(name)};
  key.discards = IsNullDevice(key.identity);
  return key;
}

// Standard output is known by its descriptor's identity.
FileKey ConsoleKey(int outputDescriptor) {
  FileKey key;
  // Without a descriptor the key stays empty and equals no other. The path is left empty in either
  // case.
  if (outputDescriptor >= 0) key.identity = IdentityOfDescriptor(outputDescriptor);
  key.discards = IsNullDevice(key.identity);
  return key;
}

// An output as messages name it.
std::string OutputShown(const std::string& name, const std::string& option) {
  // Gives "the file a.csv of --csv", or "standard output of --csv" for "-".
  return (name == kStandardOutput ? std::string("standard output")
                                  : "the file " + Printable(name)) +
         " of " + option;
}

}  // namespace

void RunOutputs::Add(OptionId option, std::string name) {
  outputs_.push_back({option, OptionFlag(option), std::move(name), nullptr});
}

// Goes by what was added, open or not, so it can be asked before Open.
bool RunOutputs::Has(OptionId option) const {
  for (const Named& n : outputs_) {
    if (n.id == option) return true;
  }
  return false;
}

// Usage errors come first, then clashes of files, each kind with its own exit status. The race
// file must be set, as it is used without a test; the times file may be null.
std::optional<RunOutputs::Problem> RunOutputs::Check(const Surroundings& around) const {
  const Named* toConsole = nullptr;
  for (const Named& n : outputs_) {
    if (n.name != kStandardOutput) continue;
    if (toConsole) {
      return Problem{kExitLoadFailed, n.option + " and " + toConsole->option +
                                          " both name \"-\"; at most one output may go to "
                                          "standard output; see race --help"};
    }
    toConsole = &n;
  }
  if (toConsole && around.report.empty()) {
    return Problem{kExitLoadFailed, toConsole->option +
                                        " - writes to standard output, where the race report "
                                        "goes too; give the report element a \"file\", or " +
                                        toConsole->option + " a file name"};
  }
  // What is taken so far, each with the words a message uses for it. The report's place goes in
  // first, so every output is compared with it.
  std::vector<std::pair<std::string, FileKey>> seen;
  if (around.report.empty()) {
    // Catches an output that names the very file standard output is redirected into.
    seen.emplace_back("standard output, where " + around.consoleText + " goes",
                      ConsoleKey(around.outputDescriptor));
  } else {
    seen.emplace_back("the report file", KeyOf(around.report));
  }
  for (const Named& n : outputs_) {
    const bool console = n.name == kStandardOutput;
    const FileKey key = console ? ConsoleKey(around.outputDescriptor) : KeyOf(n.name);
    if (!console && around.raceFile->IsIdentity(key.identity)) {
      return Problem{kExitIoFailure, OutputShown(n.name, n.option) + " is the race file " +
                                         around.raceFile->Shown() + "; nothing was written"};
    }
    if (!console && around.timesFile != nullptr && around.timesFile->IsIdentity(key.identity)) {
      return Problem{kExitIoFailure, OutputShown(n.name, n.option) + " is the times file " +
                                         around.timesFile->Shown() + "; nothing was written"};
    }
    for (const auto& [what, other] : seen) {
      if (other == key) {
        return Problem{kExitIoFailure,
                       OutputShown(n.name, n.option) + " is " + what + " too; nothing was written"};
      }
    }
    // Added only after the comparison, so no output meets itself. With --csv a and --html a, the
    // second finds the first: "the file a of --html is the file of --csv too".
    seen.emplace_back(
        console ? "standard output, where " + n.option + " goes" : "the file of " + n.option, key);
  }
  return std::nullopt;
}

// Relies on Check having let at most one output take the console. After a failure the outputs
// already open stay owned here, until this object goes.
std::optional<RunOutputs::Problem> RunOutputs::Open(const OutputOpener& opener,
                                                    std::ostream& console) {
  for (Named& n : outputs_) {
    std::string error;
    n.output =
        n.name == kStandardOutput ? OpenDeferredOutput(console, error) : opener(n.name, error);
    if (!n.output) {
      return Problem{kExitIoFailure, "cannot create the file " + Printable(n.name) + " of " +
                                         n.option + ": " + error};
    }
  }
  return std::nullopt;
}

// The output stays owned here. Null also comes back for an option whose output is not open yet.
Output* RunOutputs::Get(OptionId option) {
  for (Named& n : outputs_) {
    if (n.id == option) return n.output.get();
  }
  return nullptr;
}

std::optional<RunOutputs::Problem> RunOutputs::PrepareAll() {
  for (Named& n : outputs_) {
    // An output that was never opened is passed over.
    if (n.output && !n.output->Prepare()) {
      const std::string where = n.name == kStandardOutput ? "standard output" : Printable(n.name);
      return Problem{kExitIoFailure, "cannot write the file " + where + " of " + n.option + ": " +
                                         n.output->Error()};
    }
  }
  return std::nullopt;
}

// Outputs before the failing one are already final and are not undone, which is why PrepareAll
// must have succeeded first.
std::optional<RunOutputs::Problem> RunOutputs::CommitAll() {
  for (Named& n : outputs_) {
    if (n.output && !n.output->Commit()) {
      const std::string where = n.name == kStandardOutput ? "standard output" : Printable(n.name);
      return Problem{kExitIoFailure, "cannot write the file " + where + " of " + n.option + ": " +
                                         n.output->Error()};
    }
  }
  return std::nullopt;
}
