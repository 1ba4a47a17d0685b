#ifndef RACE_TESTS_SUPPORT_PROGRAM_RUN_H_
#define RACE_TESTS_SUPPORT_PROGRAM_RUN_H_

// The whole program run in memory, for tests that must not touch the disk:
// the race comes on standard input (or from a race file the test wrote),
// and every file it writes is kept as a text.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"

namespace in_memory {

// What one run of the program did.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // the files it wrote, by name

  bool operator==(const Outcome&) const = default;
};

// Runs the program with these options on the race file `file` (standard
// input for "-", which then reads `input`).
inline Outcome RunOnFile(const std::string& file, const std::vector<std::string>& options,
                         const std::string& input = {}) {
  Outcome o;
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  ProgramSettings settings;
  settings.opener = [&o](const std::string& name, std::string&) -> std::unique_ptr<Output> {
    std::string& text = o.files[name];
    text.clear();  // created or overwritten
    return std::make_unique<StringOutput>(text);
  };
  // The small races of the tests run on the threads --jobs asks for, so
  // that every output is made on several threads too.
  settings.threads.fitToWork = false;
  std::vector<std::string> args = {"race"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(file);
  o.status = RunProgram(args, in, out, err, settings);
  o.out = out.str();
  o.err = err.str();
  return o;
}

// Runs the program with these options on the race text, read from standard
// input ("-").
inline Outcome RunOnInput(const std::string& race, const std::vector<std::string>& options = {}) {
  return RunOnFile("-", options, race);
}

}  // namespace in_memory

#endif  // RACE_TESTS_SUPPORT_PROGRAM_RUN_H_
