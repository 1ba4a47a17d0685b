#ifndef RACE_APP_OPTIONS_H_
#define RACE_APP_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/study_axis.h"

// What the command line asks for.
struct Options {
  bool help = false;
  bool version = false;
  // Print the example race file and exit.
  bool example = false;
  // Load the race, set every car on the track and trace it, say what is
  // wrong with it, and race nothing.
  bool check = false;
  // Print no warnings (the reasons why a car or the track cannot race, and
  // errors, still go to standard error).
  bool noWarnings = false;
  // The report file named on the command line (--report), in place of the
  // race file's; "-" is standard output.
  std::optional<std::string> report;
  // The outputs the options name, in the order given: the option ("--csv")
  // and its file ("-" for standard output).
  struct NamedOutput {
    std::string option;
    std::string file;
  };
  std::vector<NamedOutput> outputs;
  // A design study of the grid of these attributes' values (--vary), in
  // the order given.
  std::vector<StudyAxis> vary;
  // The sensitivity of each car's finish time to the changes a builder can
  // make (--sensitivity).
  bool sensitivity = false;
  // Threads to race on (--jobs); none: one for each of the machine's cores.
  std::optional<std::size_t> jobs;
  // The car a study is about (--car); every car when none.
  std::optional<std::string> car;
  // True for a study: it prints a table instead of the race report.
  bool Study() const { return !vary.empty() || sensitivity; }
  // The race file as named on the command line; "-" is standard input.
  // None when no file was named: "Race.xml", with the prompt when it cannot
  // be opened.
  std::optional<std::string> raceFile;
};

// The command line read, or the usage error that stops it.
struct ParsedOptions {
  Options options;
  // One line, without "race: " and the line feed; empty when the command
  // line is good.
  std::string error;
};

// Reads the command-line words (the program name first) in the GNU way:
// options before the race file, "--" before a file name that begins with
// "-", and "-" for standard input.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// The text of "race --help".
std::string UsageText();

#endif  // RACE_APP_OPTIONS_H_
