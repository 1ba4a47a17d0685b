#include "app/program.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <variant>

#include "app/designer.h"
#include "app/findings.h"
#include "app/fit_mode.h"
#include "app/load_diagnosis.h"
#include "app/options.h"
#include "app/outputs.h"
#include "app/progress_line.h"
#include "app/race.h"
#include "app/race_source.h"
#include "app/study.h"
#include "base/limits.h"
#include "base/text.h"
#include "base/thread_fit.h"
#include "base/worker_pool.h"
#include "car/design_change.h"
#include "optimize/optimize.h"
#include "optimize/rules.h"
#include "output/output_path.h"
#include "racefile/element_reader.h"
#include "report/example_race.h"
#include "report/lane_curve.h"
#include "report/optimize_page.h"
#include "report/optimize_report.h"
#include "report/race_file.h"
#include "report/race_page.h"
#include "report/records_csv.h"
#include "report/report_writer.h"
#include "report/study_page.h"
#include "report/study_table.h"
#include "report/terminal_text.h"
#include "report/trace_csv.h"

namespace {

constexpr const char* kDefaultRaceFile = "Race.xml";
// The command-line name of standard input, and of standard output for an
// output.
constexpr const char* kStandardInputWord = "-";
constexpr const char* kStandardOutputWord = "-";
// The trace's rows are handed to its file in blocks of about this many
// bytes: few writes, and little held; a lane makes its first block before
// its turn to write comes.
constexpr std::size_t kTraceBlockBytes = std::size_t{1} << 20;
// A row of the trace is far shorter than this (bytes), whatever its car's
// name: a name has at most 255 characters.
constexpr std::size_t kLongestTraceRow = 4096;

enum class OpenResult { kOpened, kQuit, kNoAnswer };

bool BeginsWithQ(const std::string& name) {
  return !name.empty() && std::toupper(static_cast<unsigned char>(name[0])) == 'Q';
}

std::string Reason(int error) { return std::strerror(error); }

// An empty name stands for the standard input, which is always open. When
// the file cannot be opened, `error` is the system's error number (0 when
// it gave none).
bool CanOpen(const std::string& name, int& error) {
  if (name.empty()) return true;
  errno = 0;
  std::ifstream file(name);
  error = errno;
  return file.is_open();
}

// Makes sure the race file can be opened, asking on the console for another
// name after a failure (or at once for an empty name). An empty answer means
// the standard input; an answer that begins with q or Q quits. The prompt
// and what it says of a failure go to `prompt`, the answers come from `in`.
OpenResult OpenWithPrompt(std::string& name, std::istream& in, std::ostream& prompt) {
  bool ask = name.empty();
  for (;;) {
    if (ask) {
      prompt << "Please name the Race Data file or \"Q\" to quit." << std::endl;
      // A console whose input has ended can never answer: asking again
      // would loop for ever.
      if (!std::getline(in, name)) return OpenResult::kNoAnswer;
      if (!name.empty() && name.back() == '\r') name.pop_back();
      if (BeginsWithQ(name)) return OpenResult::kQuit;
    }
    int error = 0;
    if (CanOpen(name, error)) return OpenResult::kOpened;
    prompt << "Race Data " << Printable(name) << " could not be openned." << std::endl;
    // Why, so that a name typed wrong is told from a file that may not be
    // read.
    if (error != 0) prompt << "Reason: " << Reason(error) << "." << std::endl;
    name.clear();
    ask = true;
  }
}

// What a refused report file of the race file's is told with.
constexpr const char* kReportFileRule =
    "a race file may name a report file only within the current folder, and neither a "
    "hidden nor an executable one; --report FILE names any";

// Why the race file's report file may not be written, as a sentence; none
// when it may or there is none.
std::optional<std::string> ReportFileRefused(const Race& race) {
  const std::string& file = race.Report().FileName();
  if (file.empty()) return std::nullopt;
  const std::optional<std::string> reason = ReportFileRefusal(file);
  if (!reason) return std::nullopt;
  return "the report file " + Printable(file) + " " + *reason;
}

// The warning --check gives about a report file that a race would refuse,
// among the others in file order.
void AddReportFileWarning(const Race& race, std::vector<FileWarning>& warnings) {
  const std::optional<std::string> refused = ReportFileRefused(race);
  if (!refused) return;
  FileWarning warning{race.Report().FilePlaceInRace(),
                      *refused + "; a race would write nothing (" + kReportFileRule + ")"};
  const auto at = std::upper_bound(
      warnings.begin(), warnings.end(), warning,
      [](const FileWarning& a, const FileWarning& b) { return a.place.offset < b.place.offset; });
  warnings.insert(at, std::move(warning));
}

// True when the report file `report` (empty for none or standard output)
// is the race file, which is never written over.
bool ReportIsRaceFile(const std::string& report, const RaceSource& raceFile) {
  return !report.empty() && raceFile.Is(report);
}

// The file the race report goes to: the one --report names, else the race
// file's; empty for standard output.
std::string ReportFileName(const Race& race, const RunPlan& plan) {
  if (!plan.report) return race.Report().FileName();
  return *plan.report == kStandardOutputWord ? std::string() : *plan.report;
}

// The option that chooses a study.
OptionId StudyOption(const RunPlan& plan) {
  return plan.mode == Mode::kSensitivity ? OptionId::kSensitivity : OptionId::kVary;
}

// A race file and its reader, loaded.
struct LoadedRace {
  std::unique_ptr<ElementReader> reader;
  std::unique_ptr<Race> race;
};

// The race report's file and the other outputs of a race, open.
struct RaceOutputs {
  // Empty for standard output.
  std::string reportName;
  // None for standard output.
  std::unique_ptr<Output> reportFile;
  RunOutputs files;
};

// One run of the program.
class Program {
 public:
  Program(std::istream& in, std::ostream& out, std::ostream& err, const ProgramSettings& settings)
      : in_(in), out_(out), err_(err), settings_(settings) {}

  int Run(const std::vector<std::string>& args) {
    const ParsedOptions parsed = ParseOptions(args);
    if (!parsed.error.empty()) return Fail(kExitLoadFailed, parsed.error);
    const RunPlan& plan = parsed.plan;
    if (plan.help) return Print(UsageText());
    if (plan.version) return Print(std::string("race ") + RACE_VERSION + "\n");
    if (plan.example) return Print(ExampleRace());
    std::string name = plan.raceFile.value_or(kDefaultRaceFile);
    if (plan.mode == Mode::kServe) return Finish(Serve(name, plan));
    if (name == kStandardInputWord) {
      name.clear();
    } else {
      switch (OpenWithPrompt(name, in_, PromptStream())) {
        case OpenResult::kQuit:
          return Finish(kExitOk);
        case OpenResult::kNoAnswer:
          return Fail(kExitIoFailure, "no race file: the console's input ended at the prompt");
        case OpenResult::kOpened:
          break;
      }
    }
    return Finish(RaceFromFile(
        RaceSource(std::move(name), settings_.inputDescriptor, settings_.inputShown), plan));
  }

 private:
  // The designer reads its race file again at each change, so it takes a
  // named file, not standard input.
  int Serve(const std::string& name, const RunPlan& plan) {
    if (name == kStandardInputWord) {
      return Fail(kExitLoadFailed,
                  OptionFlag(OptionId::kServe) + " takes a named race file, not standard input");
    }
    DesignerSettings designer;
    if (plan.rules) {
      if (const int status = ReadRulesFile(plan, designer.rules.emplace()); status != kExitOk) {
        return status;
      }
    }
    designer.raceFile = name;
    designer.port = plan.port;
    designer.opener = settings_.opener;
    designer.started = settings_.serverStarted;
    designer.onStopSignal = settings_.onStopSignal;
    return RunDesigner(designer, out_, err_);
  }

  int Fail(int status, const std::string& line) {
    err_ << "race: " << line << '\n';
    return status;
  }

  int Print(const std::string& text) {
    out_ << text;
    return Finish(kExitOk);
  }

  // Makes sure that what went to standard output reached it.
  int Finish(int status) {
    errno = 0;
    out_.flush();
    if (status == kExitOk && !out_) {
      return Fail(kExitIoFailure, "cannot write to standard output" +
                                      (errno != 0 ? ": " + Reason(errno) : std::string()));
    }
    return status;
  }

  // Where the prompt for a race file's name goes: standard output, unless
  // the answers are typed at a terminal and standard output is not one;
  // then the terminal, as standard error or else as the controlling
  // terminal, when it can be opened.
  std::ostream& PromptStream() {
    if (!settings_.inputTerminal || settings_.outputTerminal) return out_;
    if (settings_.errorTerminal) return err_;
    if (!terminal_) {
      constexpr const char* kControllingTerminal = "/dev/tty";
      terminal_ = std::make_unique<std::ofstream>(kControllingTerminal);
    }
    return terminal_->is_open() ? static_cast<std::ostream&>(*terminal_) : out_;
  }

  std::unique_ptr<ElementReader> OpenReader(const RaceSource& file) {
    return file.FromStandardInput() ? std::make_unique<ElementReader>(in_)
                                    : std::make_unique<ElementReader>(file.Name());
  }

  int CannotOpen(const RaceSource& file, const ElementReader& reader) {
    return Fail(kExitIoFailure,
                "cannot open the race file " + file.Shown() + ": " + Reason(reader.OpenErrno()));
  }

  // Threads for loading the cars of a race file that can be read again
  // (see Race::Load): a named regular file, with more than one job.
  LoadThreads LoadThreadsFor(const RaceSource& file, const RunPlan& plan) {
    struct stat status {};
    if (file.FromStandardInput() || stat(file.Name().c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
      return {};
    }
    const std::size_t most = std::min(JobsFor(plan, kMaxLanes), IdleCoresAtStart(plan));
    if (most == 1) return {};
    const auto fileBytes = static_cast<std::uint64_t>(status.st_size);
    return [this, &plan, most, fileBytes](const LoadSoFar& soFar) {
      if (!pool_) pool_ = MakePool(LoadJobs(plan, most, soFar, fileBytes));
      return pool_.get();
    };
  }

  // Loads the race, then whatever the run, its warnings told first, and
  // what the plan asks for.
  int RaceFromFile(const RaceSource& file, const RunPlan& plan) {
    LoadedRace loaded;
    if (const int status = LoadRace(file, plan, loaded); status != kExitOk) return status;
    Race& race = *loaded.race;
    std::vector<std::size_t> studied;
    if (plan.Study()) {
      if (const int status = PlanStudy(race, file, plan, studied); status != kExitOk) {
        return status;
      }
    }
    StartThreads(plan, Pieces(race, plan, studied), Work(race, plan, studied));
    const bool warned = TellWarnings(race, std::move(loaded.reader), file, plan);
    switch (plan.mode) {
      case Mode::kCheck:
        return CheckRace(race, file, warned);
      case Mode::kVary:
      case Mode::kSensitivity:
        return StudyRace(race, file, plan, studied);
      case Mode::kOptimize:
        return OptimizeRace(race, file, plan);
      case Mode::kFit:
        return RunFit(race, file, plan,
                      {in_, out_, err_, settings_.opener, settings_.inputDescriptor,
                       settings_.outputDescriptor},
                      pool_.get());
      case Mode::kRace:
      case Mode::kServe:
        break;
    }
    return RaceAndReport(std::move(loaded.race), file, plan);
  }

  // Reads the race file, and makes sure that it loaded and keeps within the
  // limits, before anything else is said or done.
  int LoadRace(const RaceSource& file, const RunPlan& plan, LoadedRace& loaded) {
    loaded.reader = OpenReader(file);
    if (!loaded.reader->IsOpen()) return CannotOpen(file, *loaded.reader);
    loaded.race = std::make_unique<Race>();
    bool good = loaded.race->Load(*loaded.reader, LoadThreadsFor(file, plan));
    if (loaded.race->LoadAgainAlone()) {
      // What went wrong is found and told by a load on one thread, from the
      // file's start.
      loaded.reader = OpenReader(file);
      if (!loaded.reader->IsOpen()) return CannotOpen(file, *loaded.reader);
      loaded.race = std::make_unique<Race>();
      good = loaded.race->Load(*loaded.reader);
    }
    const Race& race = *loaded.race;
    const ElementReader& reader = *loaded.reader;
    if (reader.ReadFailed()) {
      return Fail(kExitIoFailure,
                  "cannot read the race file " + file.Shown() + ": " + Reason(reader.ReadErrno()));
    }
    if (const std::optional<std::string> limit = race.LimitExceeded()) {
      return Fail(kExitLoadFailed, file.Shown() + ": " + *limit);
    }
    if (!good) {
      err_ << DescribeLoadFailure(reader, file.Name()) << '\n';
      return kExitLoadFailed;
    }
    if (plan.Gives(OptionId::kTrace)) {
      if (const std::optional<std::string> limit = race.TraceLimitExceeded()) {
        return Fail(kExitLoadFailed, file.Shown() + ": " + *limit);
      }
    }
    return kExitOk;
  }

  // The independent pieces of work of the run: its cars or variants.
  static std::size_t Pieces(const Race& race, const RunPlan& plan,
                            const std::vector<std::size_t>& studied) {
    switch (plan.mode) {
      case Mode::kSensitivity:
        return SensitivityLaneCount(studied.size(), RaceHasRub(race));
      case Mode::kVary:
        return StudyLaneCount(studied.size(), plan.vary);
      case Mode::kOptimize:
        // The starts of the search run side by side.
        return kSearchStarts;
      case Mode::kFit:
        // The variants a fit races at once are known only once the times
        // are read: as many threads as --jobs says or there are cores.
        return kMaxJobs;
      case Mode::kRace:
      case Mode::kCheck:
      case Mode::kServe:
        break;
    }
    return race.Lanes().Count();
  }

  // The work of a lane whose path has `samples`, in samples of the path,
  // which the time of a lane grows with: every row of the trace costs about
  // as much again as tracing its sample ten times.
  static double LaneWork(const RunPlan& plan, double samples) {
    constexpr double kTraceRowInSamples = 10;
    return samples * (plan.Gives(OptionId::kTrace) ? 1 + kTraceRowInSamples : 1);
  }

  // The work of the run's lanes.
  static double Work(const Race& race, const RunPlan& plan,
                     const std::vector<std::size_t>& studied) {
    return static_cast<double>(Pieces(race, plan, studied)) * LaneWork(plan, race.SamplesPerLane());
  }

  // The threads to read the cars of a file of `fileBytes` on, and to run
  // them after: the cars are counted before all are read, as many as the
  // bytes of the first few make in the whole file.
  std::size_t LoadJobs(const RunPlan& plan, std::size_t most, const LoadSoFar& soFar,
                       std::uint64_t fileBytes) const {
    if (!settings_.threads.fitToWork) return most;
    // Reading a car costs about as much as tracing 60 samples of its path.
    constexpr double kCarReadInSamples = 60;
    const double bytesPerCar = static_cast<double>(std::max<std::uint64_t>(soFar.bytes, 1)) /
                               static_cast<double>(std::max<std::size_t>(soFar.cars, 1));
    const double cars =
        std::min(static_cast<double>(fileBytes) / bytesPerCar, static_cast<double>(kMaxLanes));
    const double work = cars * (LaneWork(plan, soFar.samplesPerCar) + kCarReadInSamples);
    return FitJobs(most, static_cast<std::size_t>(cars), work, *idleCores_);
  }

  // The threads that loaded the cars go on with the run, when there are as
  // many as it takes.
  void StartThreads(const RunPlan& plan, std::size_t pieces, double work) {
    std::size_t jobs = JobsFor(plan, pieces);
    const bool fit = settings_.threads.fitToWork;
    if (fit) jobs = FitJobs(jobs, pieces, work, IdleCoresAtStart(plan));
    // Threads started to read the cars, which the guess of the file's cars
    // found worth it, go on with the run rather than start again.
    const bool kept = pool_ && (fit ? pool_->Jobs() >= jobs : pool_->Jobs() == jobs);
    if (!kept) {
      // The old threads end first: where the system starts only so many,
      // the new pool can have them.
      pool_.reset();
      // A run on one thread starts none.
      if (jobs > 1) pool_ = MakePool(jobs);
    }
  }

  std::unique_ptr<WorkerPool> MakePool(std::size_t jobs) const {
    return std::make_unique<WorkerPool>(jobs, settings_.threads.start);
  }

  // The processors nothing else ran on when the program began to choose its
  // threads: asked once, before any thread of its own could count.
  std::size_t IdleCoresAtStart(const RunPlan& plan) {
    if (!idleCores_) {
      const bool alone = plan.jobs == std::size_t{1} || !settings_.threads.fitToWork;
      idleCores_ = alone                         ? kMaxJobs
                   : settings_.threads.idleCores ? settings_.threads.idleCores()
                                                 : IdleCores();
    }
    return *idleCores_;
  }

  // Tells the warnings before the run, so that they are read first; the
  // probes' depend on the prepared track. True when there were any.
  bool TellWarnings(Race& race, std::unique_ptr<ElementReader> reader, const RaceSource& file,
                    const RunPlan& plan) {
    race.PrepareTrack();
    std::vector<FileWarning> warnings = RaceWarnings(race, reader->Warnings(), pool_.get());
    if (plan.mode == Mode::kCheck) AddReportFileWarning(race, warnings);
    reader.reset();
    if (!plan.noWarnings) {
      for (const FileWarning& warning : warnings) {
        err_ << WarningLine(file.Shown(), warning) << '\n';
      }
    }
    return !warnings.empty();
  }

  // A race: the report and the files the options name, made final only
  // when the race ends in a report.
  int RaceAndReport(std::unique_ptr<Race> loadedRace, const RaceSource& file, const RunPlan& plan) {
    Race& race = *loadedRace;
    RaceOutputs outputs;
    if (const int status = OpenRaceOutputs(race, file, plan, outputs); status != kExitOk) {
      return status;
    }
    // The page draws every car's run from a small curve of it, kept as the
    // lane has run, not from all its rows.
    std::vector<LaneCurve> curves;
    const bool page = outputs.files.Has(OptionId::kHtml);
    // The records and the page tell each car's ideal time.
    if (page || outputs.files.Has(OptionId::kCsv)) race.WantIdealTimes();
    RunWithProgress(
        race, false,
        RunWatcher(race, outputs.files.Get(OptionId::kTrace), page ? &curves : nullptr));
    std::vector<NotRacedLane> notRaced;
    if (!race.Succeeded()) {
      notRaced = LanesNotRaced(race);
      if (!plan.keepGoing || !race.TrackReady() || notRaced.empty() ||
          notRaced.size() == race.Lanes().Count()) {
        // The report file and every other output, if named, are left as
        // they were.
        race.WriteAccidentReport(out_);
        PrintReasons(race, file);
        return kExitOk;
      }
      // --keep-going: the others are reported, and these named there.
      PrintReasons(race, file);
    }
    StreamOutput console(out_);
    Output& report = outputs.reportFile ? *outputs.reportFile : console;
    {
      OutputStreamBuf buffer(report);
      std::ostream stream(&buffer);
      race.WriteReport(stream, file.Name(), pool_.get(), notRaced);
      stream.flush();
    }
    WriteDataFiles(race, file.Shown(), outputs.files, curves);
    if (const int status = CommitRaceOutputs(report, outputs); status != kExitOk) return status;
    if (settings_.leftovers != nullptr) settings_.leftovers->race = std::move(loadedRace);
    return kExitOk;
  }

  // Makes sure of the race's outputs and opens them before anything races:
  // the race file's report file as its rule allows, the outputs apart from
  // each other and from the race file.
  int OpenRaceOutputs(const Race& race, const RaceSource& file, const RunPlan& plan,
                      RaceOutputs& outputs) {
    if (!plan.report) {
      if (const std::optional<std::string> refused = ReportFileRefused(race)) {
        const FilePlace& place = race.Report().FilePlaceInRace();
        return Fail(kExitLoadFailed,
                    file.Shown() + ":" + IntToStr(static_cast<long long>(place.line)) + ":" +
                        IntToStr(static_cast<long long>(place.column)) + ": error: " + *refused +
                        "; nothing was written (" + kReportFileRule + ")");
      }
    }
    outputs.reportName = ReportFileName(race, plan);
    for (const RunPlan::NamedOutput& o : plan.outputs) outputs.files.Add(o.option, o.file);
    if (const auto problem =
            outputs.files.Check(Around(outputs.reportName, "the race report", file))) {
      return Fail(problem->status, problem->line);
    }
    if (const int status = OpenReportFile(outputs.reportName, file, outputs.reportFile);
        status != kExitOk) {
      return status;
    }
    if (const auto problem = outputs.files.Open(settings_.opener, out_)) {
      return Fail(problem->status, problem->line);
    }
    return kExitOk;
  }

  // Every output complete, on the disk and closed before the first takes
  // the place of an old file: a failure of any leaves every old file.
  int CommitRaceOutputs(Output& report, RaceOutputs& outputs) {
    const auto reportFailed = [&] {
      return Fail(kExitIoFailure, "cannot write the race report to " +
                                      (outputs.reportName.empty() ? "standard output"
                                                                  : Printable(outputs.reportName)) +
                                      ": " + report.Error());
    };
    if (!report.Prepare()) return reportFailed();
    if (const auto problem = outputs.files.PrepareAll()) {
      return Fail(problem->status, problem->line);
    }
    if (!report.Commit()) return reportFailed();
    if (const auto problem = outputs.files.CommitAll()) return Fail(problem->status, problem->line);
    return kExitOk;
  }

  // The lanes of the cars a study is about, and whether the study keeps
  // within the limits: checked before anything else is said or done.
  int PlanStudy(const Race& race, const RaceSource& file, const RunPlan& plan,
                std::vector<std::size_t>& studied) {
    std::string error;
    const std::optional<std::vector<std::size_t>> lanes = StudyLanes(race, plan.car, error);
    if (!lanes) return Fail(kExitLoadFailed, "--car: " + file.Shown() + ": " + error);
    if (lanes->empty()) {
      // Nothing would be raced, and a page or table of nothing would be
      // written as if a study had been made.
      return Fail(kExitLoadFailed, OptionFlag(StudyOption(plan)) + ": " + file.Shown() +
                                       ": the race has no cars to study");
    }
    studied = *lanes;
    const std::size_t count = Pieces(race, plan, studied);
    if (count > kMaxLanes) {
      return Fail(kExitLoadFailed, file.Shown() + ": the study races more than " +
                                       IntToStr(static_cast<long long>(kMaxLanes)) +
                                       " cars and variants; a race has at most that many lanes");
    }
    if (const std::optional<std::string> limit = race.LimitExceeded(count)) {
      return Fail(kExitLoadFailed,
                  file.Shown() + ": the study's cars and variants as lanes: " + *limit);
    }
    return kExitOk;
  }

  // A design study of the cars at `lanes`: the table instead of the race
  // report, and the files its options name.
  int StudyRace(Race& race, const RaceSource& file, const RunPlan& plan,
                const std::vector<std::size_t>& lanes) {
    Rules rules;
    if (const int status = ReadRulesFile(plan, rules); status != kExitOk) return status;
    RunOutputs outputs;
    if (const int status = OpenStudyOutputs(race, file, plan, lanes, outputs); status != kExitOk) {
      return status;
    }
    if (!race.TrackReady()) {
      // As a race would: the accident report, and the files left as they were.
      race.Run({}, {}, pool_.get());
      race.WriteAccidentReport(out_);
      PrintReasons(race, file);
      return kExitOk;
    }
    RunAndWriteStudy(race, file, plan, lanes, outputs, rules);
    if (const auto problem = outputs.PrepareAll()) return Fail(problem->status, problem->line);
    if (const auto problem = outputs.CommitAll()) return Fail(problem->status, problem->line);
    return kExitOk;
  }

  // Makes sure of a study's outputs and opens them before anything runs:
  // none goes to standard output, where the table goes, and none is
  // another or the race file.
  int OpenStudyOutputs(const Race& race, const RaceSource& file, const RunPlan& plan,
                       const std::vector<std::size_t>& lanes, RunOutputs& outputs) {
    for (const RunPlan::NamedOutput& o : plan.outputs) {
      if (o.file == kStandardOutputWord) {
        const std::string option = OptionFlag(o.option);
        return Fail(kExitLoadFailed, option +
                                         " - writes to standard output, where the study's table "
                                         "goes; give " +
                                         option + " a file name");
      }
      outputs.Add(o.option, o.file);
    }
    if (const auto problem = outputs.Check(Around("", "the study's table", file))) {
      return Fail(problem->status, problem->line);
    }
    // The race file of the variants is made sure of before anything runs:
    // a number no race file holds would race otherwise than the study did.
    // The variants are made again to be written, rather than held while the
    // study runs.
    if (outputs.Has(OptionId::kWriteRace)) {
      if (const auto problem =
              RaceFileProblem(RaceFileFrameOf(race), StudyCars(race, lanes, plan.vary))) {
        return Fail(kExitLoadFailed,
                    OptionFlag(OptionId::kWriteRace) + ": " + *problem + "; nothing was written");
      }
    }
    if (const auto problem = outputs.Open(settings_.opener, out_)) {
      return Fail(problem->status, problem->line);
    }
    return kExitOk;
  }

  // Runs the study, showing the lane it is at on a terminal, and writes its
  // table and the files its options name.
  void RunAndWriteStudy(Race& race, const RaceSource& file, const RunPlan& plan,
                        const std::vector<std::size_t>& lanes, RunOutputs& outputs,
                        const Rules& rules) {
    std::optional<ProgressLine> progress;
    const LaneProgress show = ShowProgress(progress);
    if (plan.mode == Mode::kSensitivity) {
      SensitivityTable table = RunSensitivity(race, lanes, show, pool_.get());
      progress.reset();
      if (plan.rules) MarkChangesNotAllowed(race, rules, table);
      WriteSensitivityTable(out_, table);
      WriteTo(outputs.Get(OptionId::kCsv), [&](std::ostream& o) { WriteSensitivityCsv(o, table); });
    } else {
      StudyTable table = RunStudy(race, lanes, plan.vary, show, pool_.get());
      progress.reset();
      if (plan.rules) MarkBrokenRules(race, plan.vary, rules, table);
      WriteStudyTable(out_, table);
      WriteTo(outputs.Get(OptionId::kCsv), [&](std::ostream& o) { WriteStudyCsv(o, table); });
      WriteTo(outputs.Get(OptionId::kHtml), [&](std::ostream& o) {
        WriteStudyPage(o, {race.Report().Title(), file.Shown(), table});
      });
      WriteTo(outputs.Get(OptionId::kWriteRace), [&](std::ostream& o) {
        WriteRaceFile(o, RaceFileFrameOf(race), StudyCars(race, lanes, plan.vary));
      });
    }
  }

  // Marks each change of the sensitivity that would make the car break a
  // rule it keeps, and puts those after the changes allowed.
  static void MarkChangesNotAllowed(const Race& race, const Rules& rules, SensitivityTable& table) {
    for (SensitivityCar& entry : table.cars) {
      const Car& car = *race.Lanes().NodeAt(entry.lane)->run->GetCar();
      const std::vector<RuleMargin> before = RuleMargins(rules, car);
      for (SensitivityRow& row : entry.rows) {
        for (const DesignChange& change : DesignChanges(true)) {
          if (row.change != change.label) continue;
          const std::vector<RuleMargin> after = RuleMargins(rules, ChangedCar(car, change, 1));
          for (std::size_t r = 0; r < after.size() && !row.notAllowed; ++r) {
            if (after[r].excess > 0 && before[r].excess <= 0) row.notAllowed = after[r].rule;
          }
        }
      }
      std::stable_partition(entry.rows.begin(), entry.rows.end(),
                            [](const SensitivityRow& row) { return !row.notAllowed; });
    }
  }

  // Notes in each row of a study the rules its variant breaks.
  static void MarkBrokenRules(const Race& race, const std::vector<StudyAxis>& axes,
                              const Rules& rules, StudyTable& table) {
    for (StudyRow& row : table.rows) {
      Car car = *race.Lanes().NodeAt(row.lane)->run->GetCar();
      for (std::size_t a = 0; a < axes.size(); ++a) car.Set(axes[a].attribute, row.values[a]);
      for (const RuleMargin& margin : RuleMargins(rules, car)) {
        if (margin.excess > 0) row.notes.push_back("breaks the rule " + margin.rule);
      }
    }
  }

  // Reads the rules file of --optimize or a --vary study; none without
  // --rules. A file that
  // cannot be used stops the run before anything is written.
  int ReadRulesFile(const RunPlan& plan, Rules& rules) {
    if (!plan.rules) return kExitOk;
    std::ifstream in(*plan.rules);
    if (!in)
      return Fail(kExitIoFailure,
                  "cannot open the rules file " + *plan.rules + ": " + Reason(errno));
    std::variant<Rules, RulesError> read = ReadRules(in, *plan.rules);
    if (const RulesError* error = std::get_if<RulesError>(&read)) {
      return Fail(kExitLoadFailed, error->message);
    }
    rules = std::get<Rules>(read);
    return kExitOk;
  }

  // The search for the fastest car that keeps the rules, for each car the
  // run is about, one after the other: its table on standard output, and
  // the best cars as a race file for --write-race. Every car is searched
  // before anything is written, so that a car without a legal variant
  // leaves every file as it was.
  int OptimizeRace(Race& race, const RaceSource& file, const RunPlan& plan) {
    Rules rules;
    if (const int status = ReadRulesFile(plan, rules); status != kExitOk) return status;
    std::string error;
    const std::optional<std::vector<std::size_t>> lanes = StudyLanes(race, plan.car, error);
    if (!lanes) return Fail(kExitLoadFailed, "--car: " + file.Shown() + ": " + error);
    if (lanes->empty()) {
      return Fail(kExitLoadFailed, "--optimize: " + file.Shown() + ": the race has no cars");
    }
    RunOutputs outputs;
    for (const RunPlan::NamedOutput& o : plan.outputs) {
      if (o.file == kStandardOutputWord) {
        const std::string option = OptionFlag(o.option);
        return Fail(kExitLoadFailed, option +
                                         " - writes to standard output, where the search's "
                                         "table goes; give " +
                                         option + " a file name");
      }
      // The rules file is read, never written over.
      std::error_code unknown;
      if (plan.rules && std::filesystem::equivalent(o.file, *plan.rules, unknown)) {
        return Fail(kExitLoadFailed, OptionFlag(o.option) + " " + o.file +
                                         " is the rules file; give another file name");
      }
      outputs.Add(o.option, o.file);
    }
    if (const auto problem = outputs.Check(Around("", "the search's table", file))) {
      return Fail(problem->status, problem->line);
    }
    if (!race.TrackReady()) {
      race.Run({}, {}, pool_.get());
      race.WriteAccidentReport(out_);
      PrintReasons(race, file);
      return kExitOk;
    }
    std::vector<OptimizeProblem> problems;
    for (const std::size_t lane : *lanes) {
      const Car& car = *race.Lanes().NodeAt(lane)->run->GetCar();
      problems.push_back(
          {race.GetTrack(), car, race.Step(), &race.Report().Probes(), plan.optimize, rules});
      if (const SearchRanges ranges = RangesOf(problems.back()); ranges.error) {
        return Fail(kExitLoadFailed, *ranges.error + " (car " + car.Name() + ")");
      }
    }
    std::vector<OptimizeResult> results;
    for (const OptimizeProblem& problem : problems) {
      std::optional<OptimizeResult> result = Optimize(problem, pool_.get());
      if (!result) {
        return Fail(kExitLoadFailed,
                    file.Shown() + ": " + NoLegalCarLine(problem) + "; nothing was written");
      }
      result->best.SetName(problem.car.Name());
      results.push_back(std::move(*result));
    }
    std::vector<Car> best;
    for (const OptimizeResult& result : results) best.push_back(result.best);
    if (outputs.Has(OptionId::kWriteRace)) {
      if (const auto problem = RaceFileProblem(RaceFileFrameOf(race), best)) {
        return Fail(kExitLoadFailed,
                    OptionFlag(OptionId::kWriteRace) + ": " + *problem + "; nothing was written");
      }
    }
    if (const auto problem = outputs.Open(settings_.opener, out_)) {
      return Fail(problem->status, problem->line);
    }
    std::vector<OptimizeTableInput> tables;
    for (std::size_t i = 0; i < problems.size(); ++i) {
      tables.push_back({problems[i].car.Name(), plan.rules, &problems[i],
                        RangesOf(problems[i]).ranges, &results[i],
                        RelaxationGains(problems[i], results[i], pool_.get())});
      if (i > 0) out_ << '\n';
      WriteOptimizeTable(out_, tables.back());
    }
    WriteTo(outputs.Get(OptionId::kCsv), [&](std::ostream& o) { WriteOptimizeCsv(o, tables); });
    if (Output* page = outputs.Get(OptionId::kHtml)) {
      OptimizePageInput input{race.Report().Title(), file.Shown(), {}};
      for (std::size_t i = 0; i < problems.size(); ++i)
        input.cars.push_back({&tables[i], SweepsThroughBest(problems[i], results[i])});
      WriteTo(page, [&](std::ostream& o) { WriteOptimizePage(o, input); });
    }
    WriteTo(outputs.Get(OptionId::kWriteRace),
            [&](std::ostream& o) { WriteRaceFile(o, RaceFileFrameOf(race), best); });
    if (const auto problem = outputs.PrepareAll()) return Fail(problem->status, problem->line);
    if (const auto problem = outputs.CommitAll()) return Fail(problem->status, problem->line);
    return kExitOk;
  }

  // What becomes of the rows of every car's run as the lanes run: they go
  // to `trace` lane after lane, a block at a time. A lane whose rows fit
  // one block makes them all beside the other lanes and leaves them for its
  // turn, taking the next lane at once; a longer one makes its first block
  // so, and waits for its turn to write it and the rest. When `curves` is
  // given each lane's curve is kept there, by lane number - 1. No row is
  // kept. None when neither is wanted.
  static LaneTrace RunWatcher(const Race& race, Output* trace, std::vector<LaneCurve>* curves) {
    if (trace == nullptr && curves == nullptr) return {};
    const EnergyShares shares = SharesOf(*race.GetTrack(), race.Lanes());
    if (trace != nullptr) {
      std::string header;
      AppendTraceHeader(header, shares);
      trace->Write(header);
    }
    const double spacing = CurveSpacing(race.GetTrack()->TrackLength(), race.Lanes().Count());
    if (curves != nullptr) curves->resize(race.Lanes().Count());
    LaneTrace watcher;
    // The trace's rows are written in lane order; curves may be made in any.
    watcher.inLaneOrder = trace != nullptr;
    watcher.bytesAhead = trace != nullptr ? kTraceBlockBytes + kLongestTraceRow : 0;
    watcher.take = [&race, trace, curves, shares, spacing](
                       std::size_t lane, const TraceRowSource& rows, const LaneTurn& turn) {
      std::optional<CurveBuilder> curve;
      if (curves != nullptr) curve.emplace(spacing);
      const std::string car = race.Lanes().NodeAt(lane)->run->GetCar()->Name();
      std::string text;
      bool myTurn = false;  // the lane's turn has come: its text goes out
      bool givenUp = false;
      const auto write = [&] {
        if (!myTurn && !givenUp) {
          myTurn = turn.await();
          givenUp = !myTurn;
        }
        if (myTurn) trace->Write(text);
        text.clear();
      };
      rows([&](const TraceRow& row) {
        if (curve) curve->Add(row);
        if (trace == nullptr || givenUp) return;
        AppendTraceRow(text, lane, car, row, shares);
        if (text.size() >= kTraceBlockBytes) write();
      });
      if (curve) (*curves)[lane - 1] = curve->Finish();
      if (trace == nullptr) return;
      if (myTurn || givenUp) {
        write();
      } else {
        turn.leave([trace, all = std::move(text)] { trace->Write(all); });
      }
    };
    return watcher;
  }

  // The outputs written once the race has run: the records and the page,
  // which share the ideal times.
  void WriteDataFiles(const Race& race, const std::string& raceShown, RunOutputs& outputs,
                      const std::vector<LaneCurve>& curves) {
    Output* csv = outputs.Get(OptionId::kCsv);
    Output* page = outputs.Get(OptionId::kHtml);
    if (csv == nullptr && page == nullptr) return;
    const IdealTimes ideal = race.IdealTimes(pool_.get());
    if (csv != nullptr) {
      OutputStreamBuf buffer(*csv);
      std::ostream stream(&buffer);
      WriteRecordsCsv(stream, *race.GetTrack(), race.Lanes(), race.Report().Probes(), ideal,
                      pool_.get());
      stream.flush();
    }
    if (page != nullptr) {
      OutputStreamBuf buffer(*page);
      std::ostream stream(&buffer);
      WriteRacePage(stream, {race.Report().Title(), raceShown, *race.GetTrack(), race.Lanes(),
                             race.Report().Probes(), ideal, curves});
      stream.flush();
    }
  }

  // Shows the lane a race or study is at on the progress line, which is
  // made here when standard error is a terminal; resetting `line` clears it.
  // None when there is no line to show it on.
  LaneProgress ShowProgress(std::optional<ProgressLine>& line) {
    if (!settings_.progress) return {};
    line.emplace(err_);
    return [&line](std::size_t lane, std::size_t lanes) {
      if (line) line->Show(lane, lanes);
    };
  }

  // Runs the race, or only checks it, showing the lane it is at on a
  // terminal.
  void RunWithProgress(Race& race, bool checkOnly, const LaneTrace& trace = {}) {
    std::optional<ProgressLine> progress;
    const LaneProgress show = ShowProgress(progress);
    if (checkOnly) {
      race.Check(show, pool_.get());
    } else {
      race.Run(show, trace, pool_.get());
    }
  }

  // The lanes that were not set on the track or traced, with their
  // reasons, in lane order.
  static std::vector<NotRacedLane> LanesNotRaced(const Race& race) {
    std::vector<NotRacedLane> lanes;
    for (std::size_t n = 1; n <= race.Lanes().Count(); ++n) {
      if (std::optional<std::string> reason = LaneReason(race, *race.Lanes().NodeAt(n)->run)) {
        lanes.push_back({n, std::move(*reason)});
      }
    }
    return lanes;
  }

  // Says why the track or cars cannot race; true when there was a reason.
  bool PrintReasons(const Race& race, const RaceSource& file) {
    const std::vector<RaceReason> reasons = RaceReasons(race);
    for (const RaceReason& reason : reasons) err_ << ReasonLine(file.Shown(), reason) << '\n';
    return !reasons.empty();
  }

  // --check: everything a race would find before it runs, without running
  // it. No output is opened, so an old report file stays as it is.
  int CheckRace(Race& race, const RaceSource& file, bool warned) {
    RunWithProgress(race, true);
    bool found = PrintReasons(race, file);
    const std::string& report = race.Report().FileName();
    if (ReportIsRaceFile(report, file)) {
      err_ << FileLine(file.Shown(), "the report file " + Printable(report) +
                                         " is the race file; a race would write nothing")
           << '\n';
      found = true;
    }
    return warned || found ? kExitFindings : kExitOk;
  }

  // What the outputs are checked against: the report file (empty for
  // standard output, where `consoleText` goes) and the race file.
  RunOutputs::Surroundings Around(const std::string& report, const char* consoleText,
                                  const RaceSource& file) const {
    RunOutputs::Surroundings around;
    around.report = report;
    around.consoleText = consoleText;
    around.raceFile = &file;
    around.outputDescriptor = settings_.outputDescriptor;
    return around;
  }

  // Makes the report file ready before anything races: one that would
  // overwrite the race file, or that cannot be created, stops the program.
  int OpenReportFile(const std::string& file, const RaceSource& raceFile,
                     std::unique_ptr<Output>& reportFile) {
    if (ReportIsRaceFile(file, raceFile)) {
      return Fail(kExitIoFailure, "the report file " + Printable(file) + " is the race file " +
                                      raceFile.Shown() + "; nothing was written");
    }
    if (file.empty()) return kExitOk;
    std::string error;
    reportFile = settings_.opener(file, error);
    if (!reportFile) {
      return Fail(kExitIoFailure,
                  "cannot create the report file " + Printable(file) + ": " + error);
    }
    return kExitOk;
  }

  // Threads for `pieces` independent pieces of work (lanes, variants): as
  // --jobs says or one for each core, and never more than the pieces.
  static std::size_t JobsFor(const RunPlan& plan, std::size_t pieces) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(std::min(plan.jobs.value_or(cores), pieces), 1, kMaxJobs);
  }

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  const ProgramSettings& settings_;
  // The threads the race runs on, once the race has loaded; none when it
  // runs on this thread alone.
  std::unique_ptr<WorkerPool> pool_;
  // The controlling terminal, once the prompt has needed it.
  std::unique_ptr<std::ofstream> terminal_;
  // The processors no other thread of the machine was ready for, read once
  // before any thread of ours runs.
  std::optional<std::size_t> idleCores_;
};

}  // namespace

ProgramLeftovers::ProgramLeftovers() = default;
ProgramLeftovers::~ProgramLeftovers() = default;

int RunProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, const ProgramSettings& settings) {
  try {
    if (!settings.outputTerminal || out.rdbuf() == nullptr) {
      return Program(in, out, err, settings).Run(args);
    }
    TerminalTextBuf shown(*out.rdbuf());
    std::ostream terminal(&shown);
    return Program(in, terminal, err, settings).Run(args);
  } catch (const std::bad_alloc&) {
    err << "race: out of memory\n";
  } catch (const std::length_error&) {
    err << "race: out of memory\n";
  }
  return kExitIoFailure;
}
