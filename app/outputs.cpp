/*
 * Keeps the list of a run's extra outputs and takes it through four steps: Add records option and
 * name, Check compares the names, Open creates the outputs, and CommitAll makes them final. Check
 * has to come before Open, because it tells files that are already there from files yet to be
 * made. Between Open and CommitAll, callers write through the pointers that Get lends out.
 */
#include "app/outputs.h"

#include <filesystem>

#include "app/program.h"
#include "base/text.h"

namespace {

constexpr const char* kStandardOutput = "-";

// What tells two names of one file apart from two files: the device and
// inode of a file that is there, else the path it would be made at.
struct FileKey {
  std::optional<FileIdentity> identity;
  std::string path;
  bool operator==(const FileKey& other) const {
    // A file that is there never equals one that is not, since an empty identity differs from a
    // filled one; paths count only when neither file exists.
    if (identity || other.identity) return identity == other.identity;
    return path == other.path;
  }
};

FileKey KeyOf(const std::string& name) {
  FileKey key;
  key.identity = IdentityOf(name);
  if (!key.identity) {
    std::error_code ignored;
    // The missing file's path is made absolute and normalized, so "x.csv" and "./x.csv" give one
    // key. With the error code passed in, a failure gives an empty path instead of an exception,
    // and the bare name stands in.
    key.path = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ignored), ignored)
                   .string();
    if (key.path.empty()) key.path = name;
  }
  return key;
}

}  // namespace

void RunOutputs::Add(std::string option, std::string name) {
  outputs_.push_back({std::move(option), std::move(name), nullptr});
}

bool RunOutputs::Has(const std::string& option) const {
  for (const Named& n : outputs_) {
    if (n.option == option) return true;
  }
  return false;
}

std::optional<RunOutputs::Problem> RunOutputs::Check(const std::string& report,
                                                     const std::string& raceFile,
                                                     const std::string& raceShown,
                                                     int inputDescriptor) const {
  const Named* toConsole = nullptr;
  for (const Named& n : outputs_) {
    if (n.name != kStandardOutput) continue;
    // For "--csv - --trace -" the second pass stops here, naming --trace first and then --csv.
    if (toConsole) {
      return Problem{kExitLoadFailed, n.option + " and " + toConsole->option +
                                          " both name \"-\"; at most one output may go to "
                                          "standard output; see race --help"};
    }
    toConsole = &n;
  }
  if (toConsole && report.empty()) {
    return Problem{kExitLoadFailed, toConsole->option +
                                        " - writes to standard output, where the race report "
                                        "goes too; give the report element a \"file\", or " +
                                        toConsole->option + " a file name"};
  }
  // An empty raceFile means the race came through standard input, so its identity is taken from
  // the descriptor.
  std::optional<FileIdentity> race =
      raceFile.empty() ? IdentityOfRegularDescriptor(inputDescriptor) : IdentityOf(raceFile);
  std::vector<std::pair<std::string, FileKey>> seen;
  if (!report.empty()) seen.emplace_back("the report file", KeyOf(report));
  for (const Named& n : outputs_) {
    if (n.name == kStandardOutput) continue;
    const FileKey key = KeyOf(n.name);
    // Without the test of race, two empty identities would compare equal, and every output not yet
    // made would pass for the race file.
    if (race && key.identity == race) {
      return Problem{kExitIoFailure, "the file " + Printable(n.name) + " of " + n.option +
                                         " is the race file " + raceShown +
                                         "; nothing was written"};
    }
    for (const auto& [what, other] : seen) {
      if (other == key) {
        return Problem{kExitIoFailure, "the file " + Printable(n.name) + " of " + n.option +
                                           " is " + what + " too; nothing was written"};
      }
    }
    seen.emplace_back("the file of " + n.option, key);
  }
  return std::nullopt;
}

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

// The pointer stays owned by this object, and is also null before Open has run.
Output* RunOutputs::Get(const std::string& option) {
  for (Named& n : outputs_) {
    if (n.option == option) return n.output.get();
  }
  return nullptr;
}

std::optional<RunOutputs::Problem> RunOutputs::CommitAll() {
  for (Named& n : outputs_) {
    // Entries never opened are skipped. Outputs committed before a failing one stay final.
    if (n.output && !n.output->Commit()) {
      const std::string where = n.name == kStandardOutput ? "standard output" : Printable(n.name);
      return Problem{kExitIoFailure, "cannot write the file " + where + " of " + n.option + ": " +
                                         n.output->Error()};
    }
  }
  return std::nullopt;
}
