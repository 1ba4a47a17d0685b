#include "app/options.h"

#include <getopt.h>

#include <array>

#include "base/text.h"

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
};

constexpr std::array<option, 9> kLongOptions{{
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"check", no_argument, nullptr, kCheck},
    {"no-warnings", no_argument, nullptr, kNoWarnings},
    {"example", no_argument, nullptr, kExample},
    {"csv", required_argument, nullptr, kCsv},
    {"trace", required_argument, nullptr, kTrace},
    {"html", required_argument, nullptr, kHtml},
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

std::string UnknownOption(const std::string& word) {
  return "unknown option \"" + Printable(word) + "\"; see race --help";
}

// Options that cannot go together; empty when they can.
std::string Conflicts(const Options& options) {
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
        parsed.options.outputs.push_back({OptionName(code), optarg});
        break;
      case ':':
        parsed.error = "option \"" + OptionName(optopt) + "\" needs a file name; see race --help";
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
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Exit status: 0 a race report or an accident report was written, --check\n"
         "found nothing, --help, --version or --example, or the user quit at the\n"
         "prompt; 1 an input/output failure, out of memory, or an output that would\n"
         "overwrite the race file; 2 a usage error, a race file that does not load, or\n"
         "a race beyond the program's limits; 3 --check found warnings (also under\n"
         "--no-warnings), a car or the track that cannot race, or a report file that is\n"
         "the race file.\n";
}
