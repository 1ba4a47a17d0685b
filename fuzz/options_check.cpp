#include "fuzz/options_check.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "app/program.h"
#include "app/race.h"
#include "app/study.h"
#include "app/study_axis.h"
#include "fuzz/race_check.h"
#include "racefile/element_reader.h"

namespace {

namespace fs = std::filesystem;

// The runs that bits 0-1 of the options byte choose.
enum class RunKind { kRace = 0, kVary = 1, kGrid = 2, kSensitivity = 3 };

constexpr std::uint8_t kRunBits = 0x03;
constexpr std::uint8_t kCsvBit = 0x04;
constexpr std::uint8_t kHtmlBit = 0x08;
constexpr std::uint8_t kTraceOrWriteRaceBit = 0x10;
constexpr std::uint8_t kCarBit = 0x20;
constexpr std::uint8_t kCheckBit = 0x40;
constexpr std::uint8_t kNoWarningsBit = 0x80;

// The attributes a --vary study of the target varies, each a different one
// over a small range; the first, the tenth and the last reach values that
// no car can have, which the study lists as not raced.
constexpr std::array<std::string_view, 16> kStudyRanges = {
    "weight=0:2:1",
    "body.nose=0.5:2:0.75",
    "body.CMx=0.5:1.5:0.5",
    "body.CMh=0.2:1:0.4",
    "body.base=3:5:1",
    "body.length=6:8:1",
    "shape.height=0.5:1.5:0.5",
    "shape.aero=0:1:0.5",
    "shape.cross=1:3:1",
    "axle.friction=-0.2:0.2:0.2",
    "front.axle.separation=1.5:2:0.25",
    "wheel.weight=0.05:0.15:0.05",
    "rear.wheel.moment=0.00005:0.00015:0.00005",
    "geo.radius=0.5:0.7:0.1",
    "front.geo.bore=0.03:0.06:0.015",
    "friction.tread=-0.01:0.01:0.01",
};

// The ranges of the axes of a study, by index into kStudyRanges: a grid
// whose two bits name one attribute takes the next one as its second.
std::size_t FirstAxis(std::uint8_t axes) { return axes & 0x0Fu; }
std::size_t SecondAxis(std::uint8_t axes) {
  const std::size_t second = axes >> 4u;
  return second == FirstAxis(axes) ? (second + 1) % kStudyRanges.size() : second;
}

// The files of a run, in its folder.
constexpr std::string_view kRaceFile = "race.xml";
constexpr std::string_view kCsvFile = "records.csv";
constexpr std::string_view kTraceFile = "trace.csv";
constexpr std::string_view kPageFile = "page.html";
constexpr std::string_view kWriteRaceFile = "variants.xml";
// Where the report file that the race names goes, whatever its name: a
// fuzzed name must not reach outside the folder.
constexpr std::string_view kReportFile = "report.txt";

// The thread counts whose outcomes must be the same.
constexpr std::size_t kOneJob = 1;
constexpr std::size_t kManyJobs = 8;

RunKind KindOf(std::uint8_t options) { return static_cast<RunKind>(options & kRunBits); }

bool IsVary(RunKind kind) { return kind == RunKind::kVary || kind == RunKind::kGrid; }

// A folder of its own for the runs of one input, removed with everything in
// it at the end.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "race-options-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one run did: its status, its two streams, and every file of the
// folder but the race file, by name.
struct DiskOutcome {
  int status = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
};

DiskOutcome RunInFolder(const fs::path& folder, const std::vector<std::string>& args) {
  const std::vector<std::string> named = {
      (folder / kCsvFile).string(), (folder / kTraceFile).string(), (folder / kPageFile).string(),
      (folder / kWriteRaceFile).string()};
  const std::string report = (folder / kReportFile).string();
  ProgramSettings settings;
  settings.opener = [&named, &report](const std::string& name, std::string& error) {
    const bool option = std::find(named.begin(), named.end(), name) != named.end();
    return OpenOutputFile(option ? name : report, error);
  };
  // Every race, however small, on the threads --jobs asks for: the runs on
  // one and on many are to give the same files.
  settings.threads.fitToWork = false;
  std::istringstream console;
  std::ostringstream out;
  std::ostringstream err;
  DiskOutcome outcome;
  outcome.status = RunProgram(args, console, out, err, settings);
  outcome.out = std::move(out).str();
  outcome.err = std::move(err).str();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != kRaceFile) outcome.files[name] = ReadFile(entry.path());
  }
  return outcome;
}

// Removes the outputs of a run, so that the next one starts as this one did.
void RemoveOutputs(const fs::path& folder, const DiskOutcome& outcome) {
  std::error_code ignored;
  for (const auto& [name, text] : outcome.files) fs::remove(folder / name, ignored);
}

// The race file of an input loaded as the program loads it, for what the
// target needs to know before it runs it; none when it does not load or is
// beyond a limit, which the program refuses at once.
std::unique_ptr<Race> LoadedRace(std::string_view raceFile) {
  std::istringstream in{std::string(raceFile)};
  ElementReader reader(in);
  auto race = std::make_unique<Race>();
  if (!race->Load(reader) || race->LimitExceeded()) return nullptr;
  return race;
}

std::vector<StudyAxis> AxesOf(RunKind kind, std::uint8_t axes) {
  std::vector<StudyAxis> parsed;
  const std::size_t count = kind == RunKind::kGrid ? 2 : IsVary(kind) ? 1 : 0;
  for (std::size_t n = 0; n < count; ++n) {
    std::string error;
    const std::size_t index = n == 0 ? FirstAxis(axes) : SecondAxis(axes);
    if (std::optional<StudyAxis> axis = ParseStudyAxis(kStudyRanges[index], error)) {
      parsed.push_back(*std::move(axis));
    }
  }
  return parsed;
}

// The samples of the cars' paths that the run of `race` takes, each
// weighed by what is done with it.
double EstimatedSamples(const Race& race, std::uint8_t options, std::uint8_t axes) {
  const Track* track = race.GetTrack();
  if (track == nullptr || !(race.Step() > 0)) return 0;
  const std::size_t cars = race.Lanes().Count();
  const RunKind kind = KindOf(options);
  const std::size_t lanes = kind == RunKind::kSensitivity ? SensitivityLaneCount(cars)
                            : IsVary(kind)                ? StudyLaneCount(cars, AxesOf(kind, axes))
                                                          : cars;
  // The records, the page and the studies race each lane's ideal car too; a
  // row of the trace is written, read back and checked, which takes some
  // four times as long as the sample it shows.
  constexpr double kRunAndIdealCar = 2;
  constexpr double kTracedRow = 4;
  const bool trace =
      (options & kCheckBit) == 0 && kind == RunKind::kRace && (options & kTraceOrWriteRaceBit) != 0;
  const double weight = kRunAndIdealCar + (trace ? kTracedRow : 0);
  return static_cast<double>(lanes) * (track->TrackLength() / race.Step()) * weight;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// The race file as its names may show in a page: in lower case, without
// its escaping backslashes.
std::string NameLetters(std::string_view raceFile) {
  std::string letters;
  for (char c : raceFile) {
    if (c != '\\') letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return letters;
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The first event handler attribute of a lowered page ("onload="), with its
// name; empty when there is none or every one is excused by `names`.
std::string FirstHandler(std::string_view page, std::string_view names) {
  for (std::size_t at = page.find("on"); at != std::string_view::npos;
       at = page.find("on", at + 1)) {
    if (at == 0) continue;
    const char before = page[at - 1];
    if (before != ' ' && before != '\t' && before != '\n' && before != '"' && before != '\'' &&
        before != '/')
      continue;
    std::size_t end = at + 2;
    while (end < page.size() && IsLetter(page[end])) ++end;
    if (end == at + 2) continue;
    const std::string_view word = page.substr(at, end - at);
    while (end < page.size() && (page[end] == ' ' || page[end] == '\t' || page[end] == '\n')) ++end;
    if (end < page.size() && page[end] == '=' && names.find(word) == std::string_view::npos) {
      return std::string(word) + "=";
    }
  }
  return {};
}

// "url(" that does not refer within the page (url(#id)).
bool FetchesUrl(std::string_view page) {
  for (std::size_t at = page.find("url("); at != std::string_view::npos;
       at = page.find("url(", at + 1)) {
    std::size_t value = at + 4;
    while (value < page.size() && (page[value] == ' ' || page[value] == '"' || page[value] == '\''))
      ++value;
    if (value >= page.size() || page[value] != '#') return true;
  }
  return false;
}

std::string Join(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

// The checks of one run by itself.
std::string RunFault(const DiskOutcome& outcome, std::uint8_t options,
                     const std::vector<std::string>& args, std::string_view raceFile) {
  const bool check = (options & kCheckBit) != 0;
  const std::string where = " (" + Join(args) + ")";
  switch (outcome.status) {
    case kExitOk:
    case kExitLoadFailed:
      break;
    case kExitFindings:
      if (!check) return "exit status 3 without --check" + where;
      break;
    default:
      return "exit status " + std::to_string(outcome.status) + where + ": " + outcome.err;
  }
  for (const auto& [name, text] : outcome.files) {
    const bool output = name == kCsvFile || name == kTraceFile || name == kPageFile ||
                        name == kWriteRaceFile || name == kReportFile;
    if (!output) return "the file " + name + " was left behind" + where;
    if (outcome.status != kExitOk || check) {
      return "the file " + name + " was written by a run that ended with exit status " +
             std::to_string(outcome.status) + where;
    }
  }
  if (!MayNameNonFinite(raceFile)) {
    if (HasNonFiniteNumber(outcome.out)) return "standard output shows nan or inf" + where;
    for (const auto& [name, text] : outcome.files) {
      if (HasNonFiniteNumber(text)) return name + " shows nan or inf" + where;
    }
  }
  if (const auto page = outcome.files.find(std::string(kPageFile)); page != outcome.files.end()) {
    if (std::string fault = PageFault(page->second, raceFile); !fault.empty()) {
      return fault + where;
    }
  }
  return {};
}

// The line of `text` that holds the character at `offset`.
std::string_view LineAt(std::string_view text, std::size_t offset) {
  const std::size_t before = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t end = std::min(text.find('\n', start), text.size());
  return text.substr(start, end - start);
}

// The first line where two texts part, for a fault that is read by a person.
std::string FirstDifference(const std::string& a, const std::string& b) {
  const auto offset = static_cast<std::size_t>(
      std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  std::string shown = "\"";
  shown.append(LineAt(a, offset)).append("\" against \"").append(LineAt(b, offset)).append("\"");
  return shown;
}

std::string DifferenceFault(const DiskOutcome& one, const DiskOutcome& many) {
  const std::string jobs =
      " on " + std::to_string(kOneJob) + " and " + std::to_string(kManyJobs) + " threads";
  if (one.status != many.status) {
    return "exit statuses " + std::to_string(one.status) + " and " + std::to_string(many.status) +
           jobs;
  }
  if (one.out != many.out)
    return "standard output differs" + jobs + ": " + FirstDifference(one.out, many.out);
  if (one.err != many.err)
    return "standard error differs" + jobs + ": " + FirstDifference(one.err, many.err);
  for (const auto& [name, text] : one.files) {
    const auto other = many.files.find(name);
    if (other == many.files.end()) return name + " is written only on one thread";
    if (text != other->second)
      return name + " differs" + jobs + ": " + FirstDifference(text, other->second);
  }
  for (const auto& [name, text] : many.files) {
    if (!one.files.contains(name))
      return name + " is written only on " + std::to_string(kManyJobs) + " threads";
  }
  return {};
}

}  // namespace

std::vector<std::string> ChosenArguments(std::uint8_t options, std::uint8_t axes,
                                         const std::string& folder, const std::string& firstCar,
                                         std::size_t jobs) {
  const fs::path dir(folder);
  std::vector<std::string> args = {"race", "--jobs", std::to_string(jobs)};
  if ((options & kNoWarningsBit) != 0) args.push_back("--no-warnings");
  const RunKind kind = KindOf(options);
  const auto add = [&args](std::string_view option, std::string value) {
    args.emplace_back(option);
    args.push_back(std::move(value));
  };
  if ((options & kCheckBit) != 0) {
    args.push_back("--check");
  } else {
    if (IsVary(kind)) {
      add("--vary", std::string(kStudyRanges[FirstAxis(axes)]));
      if (kind == RunKind::kGrid) add("--vary", std::string(kStudyRanges[SecondAxis(axes)]));
    }
    if (kind == RunKind::kSensitivity) args.push_back("--sensitivity");
    if (kind != RunKind::kRace && (options & kCarBit) != 0) add("--car", firstCar);
    if ((options & kCsvBit) != 0) add("--csv", (dir / kCsvFile).string());
    if ((options & kHtmlBit) != 0 && kind != RunKind::kSensitivity) {
      add("--html", (dir / kPageFile).string());
    }
    if ((options & kTraceOrWriteRaceBit) != 0) {
      if (kind == RunKind::kRace) add("--trace", (dir / kTraceFile).string());
      if (IsVary(kind)) add("--write-race", (dir / kWriteRaceFile).string());
    }
  }
  args.push_back((dir / kRaceFile).string());
  return args;
}

std::string PageFault(std::string_view page, std::string_view raceFile) {
  const std::string lowered = Lowered(page);
  const std::string names = NameLetters(raceFile);
  for (std::string_view tag : {"<script", "<link", "<img", "<iframe", "<object", "<embed", "<base",
                               "<form", "<meta http-equiv"}) {
    if (lowered.find(tag) != std::string::npos) return "the page holds " + std::string(tag);
  }
  for (std::string_view word : {"src=", "href=", "@import", "@font-face", "javascript:"}) {
    if (lowered.find(word) != std::string::npos && names.find(word) == std::string::npos) {
      return "the page holds " + std::string(word);
    }
  }
  if (FetchesUrl(lowered) && names.find("url(") == std::string::npos) {
    return "the page fetches a url()";
  }
  if (std::string handler = FirstHandler(lowered, names); !handler.empty()) {
    return "the page holds the event handler " + handler;
  }
  return {};
}

OptionsVerdict OptionsFault(std::string_view input) {
  OptionsVerdict verdict;
  if (input.size() < kOptionsHeaderBytes) {
    verdict.skipped = true;
    return verdict;
  }
  const auto options = static_cast<std::uint8_t>(input[0]);
  const auto axes = static_cast<std::uint8_t>(input[1]);
  const std::string_view raceFile = input.substr(kOptionsHeaderBytes);

  std::string firstCar;
  if (const std::unique_ptr<Race> race = LoadedRace(raceFile)) {
    if (EstimatedSamples(*race, options, axes) > kMaxFuzzSamples) {
      verdict.skipped = true;
      return verdict;
    }
    if (const LaneNode* lane = race->Lanes().NodeAt(1); lane != nullptr && lane->run) {
      firstCar = lane->run->GetCar()->Name();
    }
  }

  const TemporaryFolder folder;
  if (!folder.Made()) {
    verdict.fault = "no temporary folder could be made";
    return verdict;
  }
  {
    std::ofstream file(folder.Path() / kRaceFile, std::ios::binary);
    file.write(raceFile.data(), static_cast<std::streamsize>(raceFile.size()));
    if (!file.flush()) {
      verdict.fault = "the race file could not be written";
      return verdict;
    }
  }

  DiskOutcome outcomes[2];
  const std::size_t jobs[2] = {kOneJob, kManyJobs};
  for (std::size_t n = 0; n < 2; ++n) {
    const std::vector<std::string> args =
        ChosenArguments(options, axes, folder.Path().string(), firstCar, jobs[n]);
    outcomes[n] = RunInFolder(folder.Path(), args);
    verdict.fault = RunFault(outcomes[n], options, args, raceFile);
    if (!verdict.fault.empty()) return verdict;
    RemoveOutputs(folder.Path(), outcomes[n]);
  }
  verdict.fault = DifferenceFault(outcomes[0], outcomes[1]);
  return verdict;
}
