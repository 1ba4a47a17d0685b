#include "app/options.h"

#include <getopt.h>

#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

#include "base/text.h"
#include "base/worker_pool.h"

namespace {

enum OptionCode : int {
  kHelp = 'h',
  kVersion = 1000,
  kCheck,
  kNoWarnings,
  kExample,
  kCsv,
  kTrace,
  kHtml,
  kVary,
  kCar,
  kSensitivity,
  kWriteRace,
  kJobs,
  kReport,
};

constexpr std::array<option, 15> kLongOptions{{
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"check", no_argument, nullptr, kCheck},
    {"no-warnings", no_argument, nullptr, kNoWarnings},
    {"example", no_argument, nullptr, kExample},
    {"csv", required_argument, nullptr, kCsv},
    {"trace", required_argument, nullptr, kTrace},
    {"html", required_argument, nullptr, kHtml},
    {"vary", required_argument, nullptr, kVary},
    {"car", required_argument, nullptr, kCar},
    {"sensitivity", no_argument, nullptr, kSensitivity},
    {"write-race", required_argument, nullptr, kWriteRace},
    {"jobs", required_argument, nullptr, kJobs},
    {"report", required_argument, nullptr, kReport},
    {nullptr, 0, nullptr, 0},
}};

// "+": options end at the first word that is not one, so that everything
// after the race file is an error rather than an option; ":" reports a
// missing argument apart from an unknown option.
constexpr const char* kShortOptions = "+:h";

bool IsOptionCode(int code) {
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == code) return true;
  }
  return false;
}

// The option the library could not take: an unknown letter is named by
// itself ("-x"); an unknown long option, or a known one given a value it
// does not take ("--help=yes"), by the word that holds it.
std::string OffendingWord(const std::vector<std::string>& args, int letter) {
  if (letter != 0 && !IsOptionCode(letter)) return std::string("-") + static_cast<char>(letter);
  const auto at = static_cast<std::size_t>(optind > 0 ? optind - 1 : 0);
  return at < args.size() ? args[at] : std::string();
}

// The long name of an option code, as the user writes it.
std::string OptionName(int code) {
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
  }
  return std::string("-") + static_cast<char>(code);
}

// The number of threads --jobs names: digits only, 1 to kMaxJobs.
std::optional<std::size_t> JobCount(std::string_view text) {
  std::size_t jobs = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isdigit(static_cast<unsigned char>(text.front())) || jobs < 1 || jobs > kMaxJobs) {
    return std::nullopt;
  }
  return jobs;
}

// What an option's argument is, for the message that it is missing.
std::string ArgumentName(int code) {
  switch (code) {
    case kVary:
      return "ATTRIBUTE=FROM:TO:STEP";
    case kCar:
      return "a car's name";
    case kJobs:
      return "a number of threads";
    default:
      return "a file name";
  }
}

std::string UnknownOption(const std::string& word) {
  return "unknown option \"" + Printable(word) + "\"; see race --help";
}

bool Names(const Options& options, std::string_view option) {
  for (const Options::NamedOutput& o : options.outputs) {
    if (o.option == option) return true;
  }
  return false;
}

// Two --vary options that change the same number of the car.
std::string SameAttributeTwice(const std::vector<StudyAxis>& axes) {
  for (std::size_t i = 0; i < axes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const CarAttribute& a = axes[i].attribute;
      const CarAttribute& b = axes[j].attribute;
      if (a.property == b.property &&
          (a.pairs == b.pairs || a.pairs == Pairs::kBoth || b.pairs == Pairs::kBoth)) {
        if (a.pairs == b.pairs) return "--vary " + CarAttributeName(a) + " is given twice";
        return "--vary " + CarAttributeName(a) + " changes what --vary " + CarAttributeName(b) +
               " changes";
      }
    }
  }
  return {};
}

// Options that cannot go together in a study, or apart from one.
std::string StudyConflicts(const Options& options) {
  if (!options.vary.empty() && options.sensitivity) {
    return "--vary and --sensitivity are two studies; give one at a time";
  }
  if (options.Study() && options.check) return "--check races nothing, and a study races";
  if (options.Study() && options.report) {
    return "--report names the race report's file, and a study writes its table instead";
  }
  if (options.Study() && Names(options, "--trace")) {
    return "--trace writes the runs of a race's cars, not of a study's variants";
  }
  if (options.sensitivity && Names(options, "--html")) {
    return "--html draws a race or a --vary study; --sensitivity has its table only";
  }
  if (Names(options, "--write-race") && options.vary.empty()) {
    return "--write-race writes the variants of --vary, which is not given";
  }
  if (options.car && !options.Study()) {
    return "--car names the car of a study; give --vary or --sensitivity";
  }
  return SameAttributeTwice(options.vary);
}

// Options that cannot go together; empty when they can.
std::string Conflicts(const Options& options) {
  if (const std::string study = StudyConflicts(options); !study.empty()) return study;
  if (options.check && options.report) return "--report writes a file, and --check writes none";
  if (options.check && !options.outputs.empty()) {
    return options.outputs.front().option + " writes a file, and --check writes none";
  }
  for (std::size_t i = 0; i < options.outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (options.outputs[i].option == options.outputs[j].option) {
        return options.outputs[i].option + " is given twice";
      }
    }
  }
  return {};
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  opterr = 0;  // the library prints nothing of its own
  optind = 0;  // a fresh start, also for a second command line in one process
  for (;;) {
    int longIndex = -1;
    const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions.data(), &longIndex);
    if (code == -1) break;
    switch (code) {
      case kHelp:
        parsed.options.help = true;
        break;
      case kVersion:
        parsed.options.version = true;
        break;
      case kCheck:
        parsed.options.check = true;
        break;
      case kNoWarnings:
        parsed.options.noWarnings = true;
        break;
      case kExample:
        parsed.options.example = true;
        break;
      case kCsv:
      case kTrace:
      case kHtml:
      case kWriteRace:
        parsed.options.outputs.push_back({OptionName(code), optarg});
        break;
      case kVary: {
        std::string error;
        std::optional<StudyAxis> axis = ParseStudyAxis(optarg, error);
        if (!axis) {
          parsed.error = "--vary: " + error + "; see race --help";
          return parsed;
        }
        parsed.options.vary.push_back(std::move(*axis));
        break;
      }
      case kCar:
        if (parsed.options.car) {
          parsed.error =
              "--car is given twice; a study is about one car or every car; see race --help";
          return parsed;
        }
        parsed.options.car = optarg;
        break;
      case kSensitivity:
        parsed.options.sensitivity = true;
        break;
      case kReport:
        if (parsed.options.report) {
          parsed.error = "--report is given twice; see race --help";
          return parsed;
        }
        parsed.options.report = optarg;
        break;
      case kJobs:
        parsed.options.jobs = JobCount(optarg);
        if (!parsed.options.jobs) {
          parsed.error = "--jobs takes a whole number of threads from 1 to " +
                         std::to_string(kMaxJobs) + ", not \"" + Printable(optarg) +
                         "\"; see race --help";
          return parsed;
        }
        break;
      case ':':
        parsed.error = "option \"" + OptionName(optopt) + "\" needs " + ArgumentName(optopt) +
                       "; see race --help";
        return parsed;
      default:
        parsed.error = UnknownOption(OffendingWord(args, optopt));
        return parsed;
    }
  }
  if (const std::string conflict = Conflicts(parsed.options); !conflict.empty()) {
    parsed.error = conflict + "; see race --help";
    return parsed;
  }
  const auto first = static_cast<std::size_t>(optind);
  if (first < args.size()) parsed.options.raceFile = args[first];
  if (first + 1 < args.size()) {
    parsed.error = "one race file only, but \"" + Printable(args[first + 1]) + "\" follows \"" +
                   Printable(args[first]) + "\"; see race --help";
  }
  return parsed;
}

std::string UsageText() {
  // The column an option's help begins in, and the width of its lines.
  constexpr std::size_t kHelpIndent = 21;
  constexpr std::size_t kHelpWidth = 77;
  return "Usage: race [OPTION]... [RACE_FILE]\n"
         "Reads the race file, runs every car down its lane and writes the race report\n"
         "to the file the report element names, or to standard output.\n"
         "\n"
         "RACE_FILE defaults to \"Race.xml\"; when that file cannot be opened, race asks\n"
         "for another name (\"Q\" quits; an empty answer reads the race from standard\n"
         "input). \"-\" reads the race from standard input. Options come before the race\n"
         "file; \"--\" ends them, for a file name that begins with \"-\".\n"
         "\n"
         "Warnings go to standard error before the race runs, one line each with the\n"
         "file, line and column of what they are about and what race does instead;\n"
         "the race itself runs as it would without them. When the track or a car\n"
         "cannot race, standard error says why.\n"
         "\n"
         "      --check        load the race, set every car on the track and trace it,\n"
         "                     print every warning and reason, and race nothing and\n"
         "                     write no file\n"
         "      --no-warnings  print no warnings (reasons and errors still go to\n"
         "                     standard error)\n"
         "      --example      print a complete race file that uses every element and\n"
         "                     attribute, each explained, and exit\n"
         "      --csv FILE     write every record of the report as CSV, one row each,\n"
         "                     with the car's ideal time and efficiency at the finish\n"
         "      --trace FILE   write the whole run of every car as CSV: a row for every\n"
         "                     sample of its path, with its speed and energies\n"
         "      --html FILE    write the race page: one HTML file with the standings and\n"
         "                     charts of speed, gaps, the track and the energy, to view\n"
         "                     in a browser or print\n"
         "                     FILE \"-\" is standard output, when the report goes to a\n"
         "                     file; the files are written only when the race ends in\n"
         "                     a report\n"
         "      --report FILE  write the race report to FILE (\"-\" standard output)\n"
         "                     in place of the report element's file; a race file may\n"
         "                     name only a file within the current folder, neither\n"
         "                     hidden nor executable, and --report names any\n"
         "      --jobs N       race on N threads (default: one for each core); the\n"
         "                     output is the same for every N\n"
         "\n"
         "A design study prints a table on standard output instead of the race report,\n"
         "and writes no report file:\n"
         "      --vary ATTRIBUTE=FROM:TO:STEP\n" +
         VaryHelp(kHelpIndent, kHelpWidth) +
         "      --sensitivity  for each car, how many ms each change a builder can make\n"
         "                     gains or loses at the finish, best first\n"
         "      --car NAME     study only the car of that name\n"
         "      --write-race FILE\n"
         "                     also write the variants of --vary as a race file\n"
         "                     that races them to the same times\n"
         "                     --csv FILE writes a study's table as CSV, --html FILE\n"
         "                     a page with the chart of the times against the values\n"
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Exit status: 0 a race report, a study's table or an accident report was\n"
         "written, --check found nothing, --help, --version or --example, or the user\n"
         "quit at the prompt; 1 an input/output failure, out of memory, or an output\n"
         "that would overwrite the race file; 2 a usage error, a race file that does\n"
         "not load, a report file the race file may not name, or a race or study\n"
         "beyond the program's limits (--write-race: a number no race file holds);\n"
         "3 --check found warnings (also under --no-warnings), a car or the track that\n"
         "cannot race, or a report file that is the race file.\n";
}
