#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

#include "base/nearest_name.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "car/car_attribute.h"
#include "racefile/attribute_lookup.h"

namespace {

// The taking of each option into the plan.

std::string TakeHelp(const OptionEntry&, std::string_view, RunPlan& plan) {
  plan.help = true;
  return {};
}

std::string TakeVersion(const OptionEntry&, std::string_view, RunPlan& plan) {
  plan.version = true;
  return {};
}

std::string TakeExample(const OptionEntry&, std::string_view, RunPlan& plan) {
  plan.example = true;
  return {};
}

std::string TakeNoWarnings(const OptionEntry&, std::string_view, RunPlan& plan) {
  plan.noWarnings = true;
  return {};
}

std::string TakeKeepGoing(const OptionEntry&, std::string_view, RunPlan& plan) {
  plan.keepGoing = true;
  return {};
}

// An option that chooses the run: the run is resolved once every option is
// read.
std::string TakeMode(const OptionEntry&, std::string_view, RunPlan&) { return {}; }

std::string TakeOutput(const OptionEntry& entry, std::string_view file, RunPlan& plan) {
  plan.outputs.push_back({entry.id, std::string(file)});
  return {};
}

std::string TakeReport(const OptionEntry&, std::string_view file, RunPlan& plan) {
  if (plan.report) return "--report is given twice";
  plan.report = std::string(file);
  return {};
}

// The number of threads --jobs names: digits only, 1 to kMaxJobs.
std::optional<std::size_t> JobCount(std::string_view text) {
  std::size_t jobs = 0;
  // from_chars skips no blanks and takes no plus sign. It stops at the first character that is not
  // a digit, so "4x" leaves end short of the text's end and is refused; a number too large for
  // size_t is refused through ec.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  // The empty test must stand before front(), which needs at least one character. "0" fails the
  // lower bound, while "08" passes as 8.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isdigit(static_cast<unsigned char>(text.front())) || jobs < 1 || jobs > kMaxJobs) {
    return std::nullopt;
  }
  return jobs;
}

std::string TakeJobs(const OptionEntry&, std::string_view count, RunPlan& plan) {
  plan.jobs = JobCount(count);
  if (plan.jobs) return {};
  return "--jobs takes a whole number of threads from 1 to " + std::to_string(kMaxJobs) +
         ", not \"" + Printable(count) + "\"";
}

std::string TakeVary(const OptionEntry&, std::string_view text, RunPlan& plan) {
  std::string error;
  std::optional<StudyAxis> axis = ParseStudyAxis(text, error);
  if (!axis) return "--vary: " + error;
  plan.vary.push_back(std::move(*axis));
  return {};
}

std::string TakeCar(const OptionEntry&, std::string_view name, RunPlan& plan) {
  if (plan.car) return "--car is given twice; a study is about one car or every car";
  plan.car = std::string(name);
  return {};
}

std::string TakePort(const OptionEntry&, std::string_view text, RunPlan& plan) {
  int port = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isdigit(static_cast<unsigned char>(text.front())) || port < 0 || port > kMaxPort) {
    return "--port takes a port number from 0 (a free one) to " + std::to_string(kMaxPort) +
           ", not \"" + Printable(text) + "\"";
  }
  plan.port = port;
  return {};
}

std::string TakeFit(const OptionEntry&, std::string_view file, RunPlan& plan) {
  if (plan.fitTimes) return "--fit is given twice; a fit reads one times file";
  plan.fitTimes = std::string(file);
  return {};
}

std::string TakeFitParam(const OptionEntry&, std::string_view text, RunPlan& plan) {
  std::string error;
  std::optional<FitParameterSpec> parameter = ParseFitParameter(text, error);
  if (!parameter) return "--fit-param: " + error;
  plan.fitParameters.push_back(std::move(*parameter));
  return {};
}

std::string TakeMatch(const OptionEntry&, std::string_view text, RunPlan& plan) {
  if (plan.match) return "--match is given twice";
  if (text == "name") {
    plan.match = CarMatch::kName;
  } else if (text == "number") {
    plan.match = CarMatch::kNumber;
  } else {
    return "--match takes name or number, not \"" + Printable(text) + "\"";
  }
  return {};
}

// The highest no-finish time (s): a timer's is under 100 s.
constexpr double kMaxNoFinishS = 1e6;

std::string TakeNoFinish(const OptionEntry&, std::string_view text, RunPlan& plan) {
  if (plan.noFinishS) return "--no-finish is given twice";
  double seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(seconds > 0) ||
      !(seconds <= kMaxNoFinishS)) {
    return "--no-finish takes a time in seconds above 0 and up to " + ReadableStr(kMaxNoFinishS) +
           ", not \"" + Printable(text) + "\"";
  }
  plan.noFinishS = seconds;
  return {};
}

// "ATTRIBUTE" or "ATTRIBUTE=FROM:TO".
std::string TakeOptimize(const OptionEntry&, std::string_view text, RunPlan& plan) {
  const std::size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  const std::optional<CarAttribute> attribute = ParseCarAttribute(name);
  if (!attribute) {
    std::string message = "--optimize: \"" + Printable(name) + "\" is no attribute of a car";
    const std::vector<std::string> names = CarAttributeNames();
    const std::vector<std::string_view> views(names.begin(), names.end());
    if (const auto near = NearestName(name, views)) {
      message += " (did you mean \"" + std::string(*near) + "\"?)";
    }
    return message;
  }
  SearchedAttribute searched{*attribute, std::nullopt, std::nullopt};
  if (equals != std::string_view::npos) {
    const std::string_view range = text.substr(equals + 1);
    const std::size_t colon = range.find(':');
    const std::optional<double> from =
        colon == std::string_view::npos ? std::nullopt : ParseReal(range.substr(0, colon));
    const std::optional<double> to =
        colon == std::string_view::npos ? std::nullopt : ParseReal(range.substr(colon + 1));
    if (!from || !to || *from >= *to) {
      return "--optimize " + std::string(name) + ": the range is FROM:TO, two numbers, the " +
             "first the smaller, not \"" + Printable(range) + "\"";
    }
    searched.from = from;
    searched.to = to;
  }
  for (const SearchedAttribute& other : plan.optimize) {
    const CarAttribute& a = other.attribute;
    if (a.property != attribute->property) continue;
    if (a.pairs == attribute->pairs) return "--optimize " + std::string(name) + " is given twice";
    // A pair's number is searched once: alone, or with both pairs.
    if (a.pairs == Pairs::kBoth || attribute->pairs == Pairs::kBoth) {
      return "--optimize " + std::string(name) + " changes what --optimize " + CarAttributeName(a) +
             " changes";
    }
  }
  plan.optimize.push_back(searched);
  return {};
}

std::string TakeRules(const OptionEntry&, std::string_view file, RunPlan& plan) {
  if (plan.rules) return "--rules is given twice";
  plan.rules = std::string(file);
  return {};
}

constexpr const char* kFileName = "a file name";

// Every option, in the order of the help. The line of help goes in the
// column kHelpColumn; a new option is one entry here and its use in the
// program.
constexpr std::array<OptionEntry, kOptionCount> kOptionTable{{
    {.id = OptionId::kCheck,
     .name = "check",
     .modes = Mode::kCheck,
     .help = "load the race, set every car on the track and trace it,\n"
             "print every warning and reason, and race nothing and\n"
             "write no file",
     .take = TakeMode},
    {.id = OptionId::kNoWarnings,
     .name = "no-warnings",
     .help = "print no warnings (reasons and errors still go to\n"
             "standard error)",
     .take = TakeNoWarnings},
    {.id = OptionId::kKeepGoing,
     .name = "keep-going",
     // --check tells every car's reason whatever; it takes the option as
     // the race it checks would.
     .modes = Modes(Mode::kRace) | Mode::kCheck,
     .refusal = "is for a race; a study already goes on past the variants that cannot race",
     .refusalRank = 6,
     .help = "when some cars cannot race, race the others: the report\n"
             "names those not raced with their reasons, which also go\n"
             "to standard error (without it, the accident report)",
     .take = TakeKeepGoing},
    {.id = OptionId::kExample,
     .name = "example",
     .help = "print a complete race file that uses every element and\n"
             "attribute, each explained, and exit",
     .take = TakeExample},
    {.id = OptionId::kCsv,
     .name = "csv",
     .argument = "FILE",
     .argumentMeaning = kFileName,
     .output = true,
     .modes = Modes(Mode::kRace) | kStudyModes | Mode::kFit | Mode::kOptimize,
     .help = "write every record of the report as CSV, one row each,\n"
             "with the car's ideal time and efficiency at the finish",
     .take = TakeOutput},
    {.id = OptionId::kTrace,
     .name = "trace",
     .argument = "FILE",
     .argumentMeaning = kFileName,
     .output = true,
     .modes = Mode::kRace,
     .refusal = "writes the runs of a race's cars, not of a study's variants",
     .refusalRank = 2,
     .fitRefusal = "writes the runs of a race's cars, and --fit races them only to fit them",
     .help = "write the whole run of every car as CSV: a row for every\n"
             "sample of its path, with its speed and energies",
     .take = TakeOutput},
    {.id = OptionId::kHtml,
     .name = "html",
     .argument = "FILE",
     .argumentMeaning = kFileName,
     .output = true,
     .modes = Modes(Mode::kRace) | Mode::kVary | Mode::kFit | Mode::kOptimize,
     .refusal = "draws a race or a --vary study; --sensitivity has its table only",
     .refusalRank = 3,
     .help = "write the race page: one HTML file with the standings and\n"
             "charts of speed, gaps, the track and the energy, to view\n"
             "in a browser or print",
     .helpNote = "FILE \"-\" is standard output, when the report goes to a\n"
                 "file; the files are written only when the race ends in\n"
                 "a report",
     .take = TakeOutput},
    {.id = OptionId::kReport,
     .name = "report",
     .argument = "FILE",
     .argumentMeaning = kFileName,
     .modes = Mode::kRace,
     .refusal = "names the race report's file, and a study writes its table instead",
     .refusalRank = 1,
     .fitRefusal = "names the race report's file, and --fit writes its table instead",
     .help = "write the race report to FILE (\"-\" standard output)\n"
             "in place of the report element's file; a race file may\n"
             "name only a file within the current folder, neither\n"
             "hidden nor executable, and --report names any",
     .take = TakeReport},
    {.id = OptionId::kJobs,
     .name = "jobs",
     .argument = "N",
     .argumentMeaning = "a number of threads",
     .help = "race on at most N threads (default: one for each\n"
             "core), as many as the race's work and the idle\n"
             "processors can use; the output is the same for every N",
     .take = TakeJobs},
    {.id = OptionId::kVary,
     .name = "vary",
     .argument = "ATTRIBUTE=FROM:TO:STEP",
     .argumentMeaning = "ATTRIBUTE=FROM:TO:STEP",
     .modes = Mode::kVary,
     .group = HelpGroup::kStudy,
     .makeHelp = VaryHelpLines,
     .take = TakeVary},
    {.id = OptionId::kSensitivity,
     .name = "sensitivity",
     .modes = Mode::kSensitivity,
     .group = HelpGroup::kStudy,
     .help = "for each car, how many ms each change a builder can make\n"
             "gains or loses at the finish, best first",
     .take = TakeMode},
    {.id = OptionId::kCar,
     .name = "car",
     .argument = "NAME",
     .argumentMeaning = "a car's name",
     .modes = kStudyModes | Mode::kOptimize,
     .refusal = "names the car of a study; give --vary, --sensitivity or --optimize",
     .refusalRank = 5,
     .fitRefusal = "names the car of a study, and --fit fits every car the times file names",
     .group = HelpGroup::kStudy,
     .help = "study only the car of that name",
     .take = TakeCar},
    {.id = OptionId::kWriteRace,
     .name = "write-race",
     .argument = "FILE",
     .argumentMeaning = kFileName,
     .output = true,
     .modes = Modes(Mode::kVary) | Mode::kFit | Mode::kOptimize,
     .refusal = "writes the variants of --vary, the fitted cars of --fit or the best cars of "
                "--optimize, none of which is given",
     .refusalRank = 4,
     .group = HelpGroup::kStudy,
     .help = "also write the variants of --vary as a race file\n"
             "that races them to the same times",
     .helpNote = "--csv FILE writes a study's table as CSV, --html FILE\n"
                 "a page with the chart of the times against the values",
     .take = TakeOutput},
    // The fit to measured times.
    {.id = OptionId::kFit,
     .name = "fit",
     .argument = "TIMES",
     .argumentMeaning = "a file of measured times",
     .modes = Mode::kFit,
     .group = HelpGroup::kFit,
     .help = "fit the cars and the track to the finish times measured\n"
             "on a real track, read from the CSV file TIMES (car,time,\n"
             "or a race-management program's results export), and\n"
             "print the fitted values with their standard errors and\n"
             "every run's residual",
     .take = TakeFit},
    {.id = OptionId::kFitParam,
     .name = "fit-param",
     .argument = "P",
     .argumentMeaning = "a parameter to fit",
     .modes = Mode::kFit,
     .refusal = "names a parameter of --fit, which is not given",
     .refusalRank = 6,
     .group = HelpGroup::kFit,
     .help = "fit P, given again for several: a car attribute of each\n"
             "car (axle.friction), one value for all cars\n"
             "(all:axle.friction), or a time offset for each lane\n"
             "(lane.offset); default: axle.friction, and lane.offset\n"
             "when the runs name two lanes or more",
     .take = TakeFitParam},
    {.id = OptionId::kMatch,
     .name = "match",
     .argument = "name|number",
     .argumentMeaning = "name or number",
     .modes = Mode::kFit,
     .refusal = "says how --fit's times name their cars, and --fit is not given",
     .refusalRank = 6,
     .group = HelpGroup::kFit,
     .help = "match the times' cars to the race file's by name (the\n"
             "default), or by the number a car's name begins with\n"
             "(an export's CarNumber)",
     .take = TakeMatch},
    {.id = OptionId::kNoFinish,
     .name = "no-finish",
     .argument = "S",
     .argumentMeaning = "a time in seconds",
     .modes = Mode::kFit,
     .refusal = "is the no-finish time of --fit's times, and --fit is not given",
     .refusalRank = 6,
     .group = HelpGroup::kFit,
     .help = "a time of S seconds or more is the timer's no-finish\n"
             "time and leaves its row out (default 9.999)",
     .helpNote = "--csv FILE writes the fitted values and the residuals,\n"
                 "--html FILE a page of the measured against the fitted\n"
                 "times, --write-race FILE the race file of the fitted cars",
     .take = TakeNoFinish},
    {.id = OptionId::kOptimize,
     .name = "optimize",
     .argument = "ATTRIBUTE[=FROM:TO]",
     .argumentMeaning = "ATTRIBUTE[=FROM:TO]",
     .modes = Mode::kOptimize,
     .group = HelpGroup::kStudy,
     .help = "search ATTRIBUTE (one of --vary's; repeat for more) for\n"
             "the fastest car that keeps the rules, within FROM:TO or\n"
             "the rules' limits; each found to a thousandth of its range",
     .take = TakeOptimize},
    {.id = OptionId::kRules,
     .name = "rules",
     .argument = "FILE",
     .argumentMeaning = kFileName,
     .modes = Modes(Mode::kOptimize) | kStudyModes | Mode::kServe,
     .refusal = "sets the rules of --optimize, a study or the designer, none of which is given",
     // Told before the outputs: a file of rules says what the run was meant to be.
     .refusalRank = 0,
     .group = HelpGroup::kStudy,
     .help = "the club's rules that --optimize keeps, --vary marks its\n"
             "variants by, --sensitivity leaves out the changes by and\n"
             "the designer shows: limits of the weight, size, wheelbase\n"
             "and front share, a raised wheel, lift-off (see\n"
             "rules/example_rules.xml)",
     .take = TakeRules},
    {.id = OptionId::kServe,
     .name = "serve",
     .modes = Mode::kServe,
     .help = "open the designer: a web server on this machine's\n"
             "loopback address alone whose page edits every car and\n"
             "races it again at each change; prints the address to\n"
             "open, with its token, and writes a file only on \"Save as\"",
     .take = TakeMode},
    {.id = OptionId::kPort,
     .name = "port",
     .argument = "N",
     .argumentMeaning = "a port number",
     .modes = Mode::kServe,
     .refusal = "is the designer's port; give --serve",
     .refusalRank = 7,
     .help = "the designer's port (default 8765; 0 picks a free one)",
     .take = TakePort},
    {.id = OptionId::kHelp,
     .name = "help",
     .letter = 'h',
     .group = HelpGroup::kProgram,
     .help = "show this help and exit",
     .take = TakeHelp},
    {.id = OptionId::kVersion,
     .name = "version",
     .group = HelpGroup::kProgram,
     .help = "show the version and exit",
     .take = TakeVersion},
}};

// The table is indexed by the option.
constexpr bool InOptionOrder() {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    if (static_cast<std::size_t>(kOptionTable[i].id) != i) return false;
  }
  return true;
}
static_assert(InOptionOrder(), "the option table follows the order of OptionId");

// The code getopt_long returns for an option: its letter, or for one with
// none a number beyond every character's.
constexpr int kFirstLongCode = 1000;

constexpr int CodeOf(const OptionEntry& entry) {
  return entry.letter != 0 ? entry.letter
                           : kFirstLongCode + static_cast<int>(static_cast<unsigned>(entry.id));
}

// The library's array of long options, ended by a zero entry.
constexpr std::array<option, kOptionCount + 1> LongOptions() {
  std::array<option, kOptionCount + 1> options{};
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    const OptionEntry& entry = kOptionTable[i];
    options[i] = {entry.name.data(), entry.argument.empty() ? no_argument : required_argument,
                  nullptr, CodeOf(entry)};
  }
  options[kOptionCount] = {nullptr, 0, nullptr, 0};
  return options;
}

constexpr std::array<option, kOptionCount + 1> kLongOptions = LongOptions();

// "+": options end at the first word that is not one, so that everything
// after the race file is an error rather than an option; ":" reports a
// missing argument apart from an unknown option. Then the short letters.
std::string ShortOptions() {
  std::string letters = "+:";
  for (const OptionEntry& entry : kOptionTable) {
    if (entry.letter == 0) continue;
    letters += entry.letter;
    if (!entry.argument.empty()) letters += ':';
  }
  return letters;
}

const OptionEntry* EntryOfCode(int code) {
  for (const OptionEntry& entry : kOptionTable) {
    if (CodeOf(entry) == code) return &entry;
  }
  return nullptr;
}

// The option the library could not take, in `word`, the word it was
// reading: an unknown letter is named by itself ("-x"), unless its word
// is longer than one letter ("-odd.xml"), which is named whole, as is an
// unknown long option, or a known one given a value it does not take
// ("--help=yes").
std::string OffendingWord(const std::string& word, int letter) {
  const bool oneLetter = letter != 0 && EntryOfCode(letter) == nullptr;
  if (oneLetter && word.size() <= 2) return std::string("-") + static_cast<char>(letter);
  return word;
}

// The option a misspelt one most likely is, as the user writes it
// ("--csv" for "--cvs", "-csv" or "--cvs=a.csv"); none when no option is
// near, or when the word is an option given a value it does not take.
std::optional<std::string> NearestOption(std::string_view word) {
  const bool longForm = word.starts_with("--");
  word.remove_prefix(std::min(word.find_first_not_of('-'), word.size()));
  word = word.substr(0, word.find('='));
  std::array<std::string_view, kOptionCount> names{};
  for (std::size_t i = 0; i < kOptionCount; ++i) names[i] = kOptionTable[i].name;
  if (std::find(names.begin(), names.end(), word) != names.end()) {
    if (longForm) return std::nullopt;
    return "--" + std::string(word);
  }
  const std::optional<std::string_view> near = NearestName(word, names);
  if (!near) return std::nullopt;
  return "--" + std::string(*near);
}

std::string UnknownOption(const std::string& word) {
  std::string message = "unknown option \"" + Printable(word) + "\"";
  if (const std::optional<std::string> near = NearestOption(word)) {
    message += " (did you mean \"" + *near + "\"?)";
  }
  // A word of one dash and more than one letter may well be a file's name.
  if (word.size() > 2 && word[0] == '-' && word[1] != '-') {
    message += "; a race file whose name begins with \"-\" goes after \"--\" (race -- " +
               Printable(word) + ")";
  }
  return message + "; see race --help";
}

// The message for an option given without its argument.
std::string MissingArgument(int code) {
  const OptionEntry* entry = EntryOfCode(code);
  if (entry == nullptr) {
    return "option \"-" + std::string(1, static_cast<char>(code)) + "\" needs " + kFileName;
  }
  return "option \"" + OptionFlag(entry->id) + "\" needs " + std::string(entry->argumentMeaning);
}

// The words as the library reads them: writable and ended by a null.
class ArgumentVector {
 public:
  explicit ArgumentVector(const std::vector<std::string>& args) : words_(args) {
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(words_.size()); }
  char** Data() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Reads the options up to the race file into the plan; the first usage
// error stops them, with the library's place (optind) after the last one
// read.
std::string ReadOptions(const std::vector<std::string>& args, RunPlan& plan) {
  ArgumentVector argv(args);
  const std::string letters = ShortOptions();
  opterr = 0;  // the library prints nothing of its own
  optind = 0;  // a fresh start, also for a second command line in one process
  for (;;) {
    int longIndex = -1;
    // The word the library reads next: the one it is inside, or the next.
    const auto word = static_cast<std::size_t>(std::max(optind, 1));
    const int code =
        getopt_long(argv.Count(), argv.Data(), letters.c_str(), kLongOptions.data(), &longIndex);
    if (code == -1) return {};
    if (code == ':') return MissingArgument(optopt) + "; see race --help";
    const OptionEntry* entry = code == '?' ? nullptr : EntryOfCode(code);
    if (entry == nullptr) {
      return UnknownOption(OffendingWord(word < args.size() ? args[word] : std::string(), optopt));
    }
    plan.given.set(static_cast<std::size_t>(entry->id));
    if (std::string error = entry->take(*entry, optarg != nullptr ? optarg : "", plan);
        !error.empty()) {
      return error + "; see race --help";
    }
  }
}

// The run the options choose: at most one study, and --check with none.
std::string ResolveMode(RunPlan& plan) {
  const bool vary = plan.Gives(OptionId::kVary);
  const bool sensitivity = plan.Gives(OptionId::kSensitivity);
  const bool check = plan.Gives(OptionId::kCheck);
  const bool fit = plan.Gives(OptionId::kFit);
  const bool optimize = plan.Gives(OptionId::kOptimize);
  if (optimize && (vary || sensitivity || check || fit)) {
    return OptionFlag(OptionId::kOptimize) + " is a run of its own; give it without " +
           OptionFlag(vary          ? OptionId::kVary
                      : sensitivity ? OptionId::kSensitivity
                      : fit         ? OptionId::kFit
                                    : OptionId::kCheck);
  }
  if (fit && (vary || sensitivity)) {
    return OptionFlag(OptionId::kFit) + " and " +
           OptionFlag(vary ? OptionId::kVary : OptionId::kSensitivity) +
           " cannot go together: a fit is no study (it prints what each change a builder "
           "can make is worth in runs itself); give one at a time";
  }
  if (fit && check) return OptionFlag(OptionId::kCheck) + " races nothing, and --fit races";
  if (plan.Gives(OptionId::kServe) && (vary || sensitivity || check || fit || optimize)) {
    return OptionFlag(OptionId::kServe) +
           " runs the designer, whose page makes the studies; give it alone";
  }
  if (plan.Gives(OptionId::kServe)) {
    plan.mode = Mode::kServe;
    return {};
  }
  if (vary && sensitivity) {
    return OptionFlag(OptionId::kVary) + " and " + OptionFlag(OptionId::kSensitivity) +
           " are two studies; give one at a time";
  }
  if ((vary || sensitivity) && check) {
    return OptionFlag(OptionId::kCheck) + " races nothing, and a study races";
  }
  plan.mode = optimize      ? Mode::kOptimize
              : fit         ? Mode::kFit
              : vary        ? Mode::kVary
              : sensitivity ? Mode::kSensitivity
              : check       ? Mode::kCheck
                            : Mode::kRace;
  return {};
}

// True when the option applies to the run; --check loads the race as a
// race does, so that what no race takes is refused in its own words, and
// the files --check does not write are told apart.
bool AppliesTo(const OptionEntry& entry, Mode run) {
  return entry.modes.Has(run) || (run == Mode::kCheck && entry.modes.Has(Mode::kRace));
}

// The option given that does not apply to the run, the one of the lowest
// rank first.
std::string NotForTheRun(const RunPlan& plan) {
  const OptionEntry* first = nullptr;
  for (const OptionEntry& entry : kOptionTable) {
    if (!plan.Gives(entry.id) || AppliesTo(entry, plan.mode)) continue;
    if (first == nullptr || entry.refusalRank < first->refusalRank) first = &entry;
  }
  if (first == nullptr) return {};
  if (plan.mode == Mode::kServe) {
    return OptionFlag(first->id) + " is not for " + OptionFlag(OptionId::kServe) +
           ", whose page races, studies and saves";
  }
  const bool fit = plan.mode == Mode::kFit && !first->fitRefusal.empty();
  return OptionFlag(first->id) + " " + std::string(fit ? first->fitRefusal : first->refusal);
}

// Two --vary options that change the same number of the car.
std::string SameAttributeTwice(const std::vector<StudyAxis>& axes) {
  for (std::size_t i = 0; i < axes.size(); ++i) {
    // Each axis is compared with the ones before it, so a is the later option and b the earlier.
    for (std::size_t j = 0; j < i; ++j) {
      const CarAttribute& a = axes[i].attribute;
      const CarAttribute& b = axes[j].attribute;
      // An axis on both pairs overlaps one on either pair: axle.friction clashes with
      // front.axle.friction, while front.axle.friction and rear.axle.friction may go together.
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

// --check writes no file: the report file, then the outputs in the order
// given.
std::string FileUnderCheck(const RunPlan& plan) {
  if (plan.mode != Mode::kCheck) return {};
  const auto refused = [](OptionId option) {
    return OptionFlag(option) + " writes a file, and " + OptionFlag(OptionId::kCheck) +
           " writes none";
  };
  if (plan.report) return refused(OptionId::kReport);
  for (const RunPlan::NamedOutput& o : plan.outputs) {
    if (!EntryOf(o.option).modes.Has(Mode::kCheck)) return refused(o.option);
  }
  return {};
}

std::string OutputTwice(const RunPlan& plan) {
  for (std::size_t i = 0; i < plan.outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (plan.outputs[i].option == plan.outputs[j].option) {
        return OptionFlag(plan.outputs[i].option) + " is given twice";
      }
    }
  }
  return {};
}

// Options that cannot go together; empty when they can.
std::string Conflicts(RunPlan& plan) {
  std::string conflict = ResolveMode(plan);
  if (conflict.empty()) conflict = NotForTheRun(plan);
  if (conflict.empty()) conflict = SameAttributeTwice(plan.vary);
  if (conflict.empty()) conflict = FileUnderCheck(plan);
  if (conflict.empty()) conflict = OutputTwice(plan);
  return conflict.empty() ? conflict : conflict + "; see race --help";
}

// The race file after the options, and nothing after it.
std::string TakeRaceFile(const std::vector<std::string>& args, RunPlan& plan) {
  const auto first = static_cast<std::size_t>(optind);
  if (first < args.size()) plan.raceFile = args[first];
  if (first + 1 >= args.size()) return {};
  return "one race file only, but \"" + Printable(args[first + 1]) + "\" follows \"" +
         Printable(args[first]) + "\"; see race --help";
}

// --example prints its race file and does nothing else: an option it
// would pass over, or a race file it would not read, is refused rather
// than leave the user waiting for a file it never wrote. --help and
// --version come before it, as before everything.
std::string NotForTheExample(const RunPlan& plan) {
  if (!plan.example || plan.help || plan.version) return {};
  const std::string example = OptionFlag(OptionId::kExample);
  for (const OptionEntry& entry : kOptionTable) {
    if (entry.id == OptionId::kExample || !plan.Gives(entry.id)) continue;
    return OptionFlag(entry.id) + " is not for " + example +
           ", which prints a race file and nothing else; see race --help";
  }
  if (plan.raceFile) {
    return example + " reads no race file, but \"" + Printable(*plan.raceFile) +
           "\" is given; it prints one on standard output (race " + example + " > " +
           Printable(*plan.raceFile) + " writes it there); see race --help";
  }
  return {};
}

// The column of the help's lines, and the least space before it.
constexpr std::size_t kHelpColumn = 21;
// The longest line of an option's help.
constexpr std::size_t kHelpWidth = 77;
constexpr std::size_t kHelpGap = 2;

// Appends `lines` (apart by '\n'), each but the first begun at the help's
// column, and a line end.
void AppendHelpLines(std::string& text, std::string_view lines) {
  for (;;) {
    const std::size_t end = lines.find('\n');
    text += lines.substr(0, end);
    text += '\n';
    if (end == std::string_view::npos) return;
    text.append(kHelpColumn, ' ');
    lines.remove_prefix(end + 1);
  }
}

// An option's lines of the help: the option and its argument, then its
// help from the column on, on a line of its own when the option reaches it.
void AppendOptionHelp(std::string& text, const OptionEntry& entry) {
  const std::size_t start = text.size();
  text += entry.letter != 0 ? std::string("  -") + entry.letter + ", --" : "      --";
  text += entry.name;
  if (!entry.argument.empty()) {
    text += ' ';
    text += entry.argument;
  }
  const std::size_t width = text.size() - start;
  if (width + kHelpGap > kHelpColumn) text += '\n';
  text.append(width + kHelpGap > kHelpColumn ? kHelpColumn : kHelpColumn - width, ' ');
  AppendHelpLines(text, entry.makeHelp ? entry.makeHelp(kHelpWidth - kHelpColumn) : entry.help);
  if (entry.helpNote.empty()) return;
  text.append(kHelpColumn, ' ');
  AppendHelpLines(text, entry.helpNote);
}

void AppendGroupHelp(std::string& text, HelpGroup group) {
  for (const OptionEntry& entry : kOptionTable) {
    if (entry.group == group) AppendOptionHelp(text, entry);
  }
}

}  // namespace

std::span<const OptionEntry> OptionTable() { return kOptionTable; }

const OptionEntry& EntryOf(OptionId option) {
  return kOptionTable[static_cast<std::size_t>(option)];
}

std::string OptionFlag(OptionId option) { return "--" + std::string(EntryOf(option).name); }

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  parsed.error = ReadOptions(args, parsed.plan);
  if (parsed.error.empty()) parsed.error = Conflicts(parsed.plan);
  if (parsed.error.empty()) parsed.error = TakeRaceFile(args, parsed.plan);
  if (parsed.error.empty()) parsed.error = NotForTheExample(parsed.plan);
  if (parsed.error.empty() && parsed.plan.fitTimes == "-" && parsed.plan.raceFile == "-") {
    parsed.error =
        "--fit - and the race file - both read standard input; give one a file name; see race "
        "--help";
  }
  return parsed;
}

std::string UsageText() {
  std::string text =
      "Usage: race [OPTION]... [RACE_FILE]\n"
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
      "\n";
  AppendGroupHelp(text, HelpGroup::kRun);
  text +=
      "\n"
      "A design study prints a table on standard output instead of the race report,\n"
      "and writes no report file:\n";
  AppendGroupHelp(text, HelpGroup::kStudy);
  text +=
      "\n"
      "A fit prints a table on standard output instead of the race report, and\n"
      "writes no report file:\n";
  AppendGroupHelp(text, HelpGroup::kFit);
  AppendGroupHelp(text, HelpGroup::kProgram);
  text +=
      "\n"
      "Exit status: 0 a race report, a study's or a fit's table or an accident\n"
      "report was written, --check found nothing, --help, --version or --example,\n"
      "or the user quit at the prompt; 1 an input/output failure, out of memory, or\n"
      "an output that would overwrite the race file or the times file; 2 a usage\n"
      "error, a race file that does not load, a times file with no usable row, a\n"
      "report file the race file may not name, a race or study beyond the\n"
      "program's limits (--write-race: a number no race file holds), or a set of\n"
      "--fit parameters that the runs cannot determine;\n"
      "3 --check found warnings (also under --no-warnings), a car or the track that\n"
      "cannot race, or a report file that is the race file.\n";
  return text;
}
