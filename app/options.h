#ifndef RACE_APP_OPTIONS_H_
#define RACE_APP_OPTIONS_H_

#include <bitset>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/study_axis.h"
#include "fit/fit.h"
#include "fit/measured_times.h"
#include "optimize/optimize.h"

// What a command line runs once its options are read.
enum class Mode : unsigned {
  kRace = 1u << 0,
  // A design study of the grid of some attributes' values (--vary).
  kVary = 1u << 1,
  // The sensitivity of each car's finish time to the changes a builder can
  // make (--sensitivity).
  kSensitivity = 1u << 2,
  // The race loaded, set on the track and traced, and nothing raced
  // (--check).
  kCheck = 1u << 3,
  // The race's cars and track fitted to measured finish times (--fit).
  kFit = 1u << 4,
  // The search for the fastest car that keeps a club's rules (--optimize).
  kOptimize = 1u << 5,
  // The designer: a web server on the loopback address that races the
  // edited cars of the race file for a page in the browser (--serve).
  kServe = 1u << 6,
};

// The runs an option applies to.
class Modes {
 public:
  // Not explicit: one mode is the set of it alone.
  constexpr Modes(Mode mode) : bits_(static_cast<unsigned>(mode)) {}
  constexpr Modes operator|(Modes other) const { return Modes(bits_ | other.bits_); }
  constexpr bool Has(Mode mode) const { return (bits_ & static_cast<unsigned>(mode)) != 0; }

 private:
  constexpr explicit Modes(unsigned bits) : bits_(bits) {}
  unsigned bits_;
};

inline constexpr Modes kStudyModes = Modes(Mode::kVary) | Mode::kSensitivity;
inline constexpr Modes kEveryMode =
    Modes(Mode::kRace) | kStudyModes | Mode::kCheck | Mode::kFit | Mode::kOptimize | Mode::kServe;

// Every option of the command line, in the order of the option table.
enum class OptionId : unsigned {
  kCheck,
  kNoWarnings,
  kKeepGoing,
  kExample,
  kCsv,
  kTrace,
  kHtml,
  kReport,
  kJobs,
  kVary,
  kSensitivity,
  kCar,
  kWriteRace,
  kFit,
  kFitParam,
  kMatch,
  kNoFinish,
  kOptimize,
  kRules,
  kServe,
  kPort,
  kHelp,
  kVersion,
  kCount,
};

inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(OptionId::kCount);

// The port of the designer when --port is not given.
inline constexpr int kDefaultServePort = 8765;
// The highest port number.
inline constexpr int kMaxPort = 65535;

// What the command line asks for, resolved once: what runs, on which race
// file, and which files it writes.
struct RunPlan {
  bool help = false;
  bool version = false;
  // Print the example race file and exit.
  bool example = false;
  // The run; a race unless a study or --check is asked for.
  Mode mode = Mode::kRace;
  // Print no warnings (the reasons why a car or the track cannot race, and
  // errors, still go to standard error).
  bool noWarnings = false;
  // Race the cars that can race when some cannot (--keep-going), and
  // report the others as not raced, in place of the accident report.
  bool keepGoing = false;
  // The report file named on the command line (--report), in place of the
  // race file's; "-" is standard output.
  std::optional<std::string> report;
  // The outputs the options name, in the order given: the option and its
  // file ("-" for standard output).
  struct NamedOutput {
    OptionId option;
    std::string file;
  };
  std::vector<NamedOutput> outputs;
  // The attributes a --vary study varies, in the order given.
  std::vector<StudyAxis> vary;
  // The attributes --optimize searches, in the order given.
  std::vector<SearchedAttribute> optimize;
  // The rules file of --optimize (--rules).
  std::optional<std::string> rules;
  // Most threads to race on (--jobs); none: one for each of the machine's
  // cores.
  std::optional<std::size_t> jobs;
  // The car a study is about (--car); every car when none.
  std::optional<std::string> car;
  // The file of measured times a fit reads (--fit); "-" is standard input.
  std::optional<std::string> fitTimes;
  // The parameters a fit fits (--fit-param), in the order given; none: the
  // default set.
  std::vector<FitParameterSpec> fitParameters;
  // How the times file's rows name their cars (--match), and the timer's
  // no-finish time (--no-finish); none: the defaults of TimesReading.
  std::optional<CarMatch> match;
  std::optional<double> noFinishS;
  // The port the designer listens on (--port); 0 picks a free one.
  int port = kDefaultServePort;
  // The race file as named on the command line; "-" is standard input.
  // None when no file was named: "Race.xml", with the prompt when it cannot
  // be opened.
  std::optional<std::string> raceFile;
  // The options the command line gives.
  std::bitset<kOptionCount> given;

  bool Study() const { return kStudyModes.Has(mode); }
  // How a fit reads its times file.
  TimesReading Reading() const {
    TimesReading reading;
    if (match) reading.match = *match;
    if (noFinishS) reading.noFinishS = *noFinishS;
    return reading;
  }
  bool Gives(OptionId option) const { return given.test(static_cast<std::size_t>(option)); }
};

// Where an option's line goes in "race --help".
enum class HelpGroup {
  // The race's options, after the description of the program.
  kRun,
  // Under the heading of the design studies.
  kStudy,
  // Under the heading of the fit to measured times.
  kFit,
  // Help and version, last.
  kProgram,
};

struct OptionEntry;

// Takes an option into the plan, with its argument (empty for an option
// that takes none); returns the usage error that stops the command line,
// empty when there is none.
using TakeOption = std::string (*)(const OptionEntry& entry, std::string_view argument,
                                   RunPlan& plan);

// One option of the command line: the parser, the help text, the conflicts
// and what the program does with it are all made from these.
struct OptionEntry {
  OptionId id = OptionId::kCount;
  // The long name, without "--".
  std::string_view name = {};
  // The short letter; 0 for none.
  char letter = 0;
  // The argument as the help shows it ("FILE"); empty for an option that
  // takes none.
  std::string_view argument = {};
  // What the argument is, for the message that it is missing ("a file
  // name").
  std::string_view argumentMeaning = {};
  // True for an output: the argument is a file the run writes, "-" for
  // standard output.
  bool output = false;
  // The runs the option applies to.
  Modes modes = kEveryMode;
  // Why it does not apply to a race or study outside `modes`, after its
  // name; under --check an output is refused for writing a file.
  std::string_view refusal = {};
  // Which refusal is told first when several options do not apply: the
  // lowest.
  int refusalRank = 0;
  // Why it does not go with --fit, after its name, when `refusal` does not
  // say it.
  std::string_view fitRefusal = {};
  HelpGroup group = HelpGroup::kRun;
  // The help's lines, without their indentation.
  std::string_view help = {};
  // Lines of the help after this option's, about it and the ones before.
  std::string_view helpNote = {};
  // Makes the help's lines, for an option whose help is made from another
  // table (the car attributes of --vary); in place of `help`.
  std::string (*makeHelp)(std::size_t width) = nullptr;
  TakeOption take = nullptr;
};

// Every option, in the order of the help.
std::span<const OptionEntry> OptionTable();

// The entry of an option.
const OptionEntry& EntryOf(OptionId option);

// An option as the user writes it ("--csv").
std::string OptionFlag(OptionId option);

// The command line read, or the usage error that stops it.
struct ParsedOptions {
  RunPlan plan;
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
