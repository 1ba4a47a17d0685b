#include "app/program.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "app/findings.h"
#include "app/load_diagnosis.h"
#include "app/options.h"
#include "app/outputs.h"
#include "app/progress_line.h"
#include "app/race.h"
#include "app/study.h"
#include "base/limits.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "output/output_path.h"
#include "racefile/element_reader.h"
#include "report/example_race.h"
#include "report/lane_curve.h"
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
// How the race file read from standard input is named in messages.
constexpr const char* kStandardInputName = "(standard input)";
// The options of the data files.
constexpr const char* kCsvOption = "--csv";
constexpr const char* kTraceOption = "--trace";
constexpr const char* kHtmlOption = "--html";
constexpr const char* kWriteRaceOption = "--write-race";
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

// An empty name stands for the standard input, which is always open.
bool CanOpen(const std::string& name) {
  if (name.empty()) return true;
  std::ifstream file(name);
  return file.is_open();
}

// Makes sure the race file can be opened, asking on the console for another
// name after a failure (or at once for an empty name). An empty answer means
// the standard input; an answer that begins with q or Q quits.
OpenResult OpenWithPrompt(std::string& name, std::istream& in, std::ostream& out) {
  bool ask = name.empty();
  for (;;) {
    if (ask) {
      out << "Please name the Race Data file or \"Q\" to quit." << std::endl;
      // A console whose input has ended can never answer: asking again
      // would loop for ever.
      if (!std::getline(in, name)) return OpenResult::kNoAnswer;
      if (!name.empty() && name.back() == '\r') name.pop_back();
      if (BeginsWithQ(name)) return OpenResult::kQuit;
    }
    if (CanOpen(name)) return OpenResult::kOpened;
    out << "Race Data " << Printable(name) << " could not be openned." << std::endl;
    name.clear();
    ask = true;
  }
}

std::string Reason(int error) { return std::strerror(error); }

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

// The file the race report goes to: the one --report names, else the race
// file's; empty for standard output.
std::string ReportFileName(const Race& race, const Options& options) {
  if (!options.report) return race.Report().FileName();
  return *options.report == "-" ? std::string() : *options.report;
}

// True when the command line names the output `option`.
bool NamesOutput(const Options& options, std::string_view option) {
  return std::any_of(options.outputs.begin(), options.outputs.end(),
                     [option](const Options::NamedOutput& o) { return o.option == option; });
}

// One run of the program.
class Program {
 public:
  Program(std::istream& in, std::ostream& out, std::ostream& err, const ProgramSettings& settings)
      : in_(in), out_(out), err_(err), settings_(settings) {}

  int Run(const std::vector<std::string>& args) {
    const ParsedOptions parsed = ParseOptions(args);
    if (!parsed.error.empty()) return Fail(kExitLoadFailed, parsed.error);
    const Options& options = parsed.options;
    if (options.help) return Print(UsageText());
    if (options.version) return Print(std::string("race ") + RACE_VERSION + "\n");
    if (options.example) return Print(ExampleRace());
    std::string name = options.raceFile.value_or(kDefaultRaceFile);
    if (name == kStandardInputWord) {
      name.clear();
    } else {
      switch (OpenWithPrompt(name, in_, out_)) {
        case OpenResult::kQuit:
          return Finish(kExitOk);
        case OpenResult::kNoAnswer:
          return Fail(kExitIoFailure, "no race file: the console's input ended at the prompt");
        case OpenResult::kOpened:
          break;
      }
    }
    return Finish(RaceFromFile(name, options));
  }

 private:
  // The name of the race file as messages show it.
  static std::string Shown(const std::string& name) {
    return name.empty() ? kStandardInputName : Printable(name);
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

  std::optional<FileIdentity> RaceFileIdentity(const std::string& name) const {
    if (!name.empty()) return IdentityOf(name);
    if (settings_.inputDescriptor < 0) return std::nullopt;
    return IdentityOfRegularDescriptor(settings_.inputDescriptor);
  }

  std::unique_ptr<ElementReader> OpenReader(const std::string& name) {
    return name.empty() ? std::make_unique<ElementReader>(in_)
                        : std::make_unique<ElementReader>(name);
  }

  int CannotOpen(const std::string& name, const ElementReader& reader) {
    return Fail(kExitIoFailure,
                "cannot open the race file " + Shown(name) + ": " + Reason(reader.OpenErrno()));
  }

  // Threads for loading the cars of a race file that can be read again
  // (see Race::Load): a named regular file, with more than one job.
  LoadThreads LoadThreadsFor(const std::string& name, const Options& options) {
    struct stat status {};
    if (name.empty() || stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    const std::size_t jobs = JobsFor(options, kMaxLanes);
    if (jobs == 1) return {};
    return [this, jobs]() {
      if (!pool_) pool_ = std::make_unique<WorkerPool>(jobs);
      return pool_.get();
    };
  }

  int RaceFromFile(const std::string& name, const Options& options) {
    std::unique_ptr<ElementReader> reader = OpenReader(name);
    if (!reader->IsOpen()) return CannotOpen(name, *reader);
    auto loadedRace = std::make_unique<Race>();
    bool loaded = loadedRace->Load(*reader, LoadThreadsFor(name, options));
    if (loadedRace->LoadAgainAlone()) {
      // What went wrong is found and told by a load on one thread, from the
      // file's start.
      reader = OpenReader(name);
      if (!reader->IsOpen()) return CannotOpen(name, *reader);
      loadedRace = std::make_unique<Race>();
      loaded = loadedRace->Load(*reader);
    }
    Race& race = *loadedRace;
    if (reader->ReadFailed()) {
      return Fail(kExitIoFailure,
                  "cannot read the race file " + Shown(name) + ": " + Reason(reader->ReadErrno()));
    }
    if (const std::optional<std::string> limit = race.LimitExceeded()) {
      return Fail(kExitLoadFailed, Shown(name) + ": " + *limit);
    }
    if (!loaded) {
      err_ << DescribeLoadFailure(*reader, name) << '\n';
      return kExitLoadFailed;
    }
    if (NamesOutput(options, kTraceOption)) {
      if (const std::optional<std::string> limit = race.TraceLimitExceeded()) {
        return Fail(kExitLoadFailed, Shown(name) + ": " + *limit);
      }
    }
    std::vector<std::size_t> studied;
    if (options.Study()) {
      if (const int status = PlanStudy(race, name, options, studied); status != kExitOk) {
        return status;
      }
    }
    const std::size_t pieces = options.sensitivity ? SensitivityLaneCount(studied.size())
                               : options.Study()   ? StudyLaneCount(studied.size(), options.vary)
                                                   : race.Lanes().Count();
    // The threads that loaded the cars go on with the race.
    if (const std::size_t jobs = JobsFor(options, pieces); !pool_ || pool_->Jobs() != jobs) {
      // The old threads end first: where the system starts only so many,
      // the new pool can have them.
      pool_.reset();
      pool_ = std::make_unique<WorkerPool>(jobs);
    }
    // The warnings come before the race runs, so that they are read first;
    // the probes' depend on the prepared track.
    race.PrepareTrack();
    std::vector<FileWarning> warnings = RaceWarnings(race, reader->Warnings(), pool_.get());
    if (options.check) AddReportFileWarning(race, warnings);
    reader.reset();
    if (!options.noWarnings) {
      for (const FileWarning& warning : warnings) err_ << WarningLine(Shown(name), warning) << '\n';
    }
    if (options.check) return CheckRace(race, name, !warnings.empty());
    if (options.Study()) return StudyRace(race, name, options, studied);

    if (!options.report) {
      if (const std::optional<std::string> refused = ReportFileRefused(race)) {
        const FilePlace& place = race.Report().FilePlaceInRace();
        return Fail(kExitLoadFailed,
                    Shown(name) + ":" + IntToStr(static_cast<long long>(place.line)) + ":" +
                        IntToStr(static_cast<long long>(place.column)) + ": error: " + *refused +
                        "; nothing was written (" + kReportFileRule + ")");
      }
    }
    const std::string reportName = ReportFileName(race, options);
    RunOutputs outputs;
    for (const Options::NamedOutput& o : options.outputs) outputs.Add(o.option, o.file);
    if (const auto problem = outputs.Check(Around(reportName, "the race report", name))) {
      return Fail(problem->status, problem->line);
    }
    std::unique_ptr<Output> reportFile;
    if (const int status = OpenReportFile(reportName, name, reportFile); status != kExitOk) {
      return status;
    }
    if (const auto problem = outputs.Open(settings_.opener, out_)) {
      return Fail(problem->status, problem->line);
    }

    // The page draws every car's run from a small curve of it, kept as the
    // lane has run, not from all its rows.
    std::vector<LaneCurve> curves;
    const bool page = outputs.Has(kHtmlOption);
    RunWithProgress(race, false,
                    RunWatcher(race, outputs.Get(kTraceOption), page ? &curves : nullptr));
    if (!race.Succeeded()) {
      // The report file and every other output, if named, are left as they
      // were.
      race.WriteAccidentReport(out_);
      PrintReasons(race, name);
      return kExitOk;
    }
    StreamOutput console(out_);
    Output& target = reportFile ? *reportFile : console;
    {
      OutputStreamBuf buffer(target);
      std::ostream stream(&buffer);
      race.WriteReport(stream, name, pool_.get());
      stream.flush();
    }
    WriteDataFiles(race, Shown(name), outputs, curves);
    // Every output complete, on the disk and closed before the first takes
    // the place of an old file: a failure of any leaves every old file.
    const auto reportFailed = [&] {
      return Fail(kExitIoFailure,
                  "cannot write the race report to " +
                      (reportName.empty() ? "standard output" : Printable(reportName)) + ": " +
                      target.Error());
    };
    if (!target.Prepare()) return reportFailed();
    if (const auto problem = outputs.PrepareAll()) return Fail(problem->status, problem->line);
    if (!target.Commit()) return reportFailed();
    if (const auto problem = outputs.CommitAll()) return Fail(problem->status, problem->line);
    if (settings_.leftovers != nullptr) settings_.leftovers->race = std::move(loadedRace);
    return kExitOk;
  }

  // The lanes of the cars a study is about, and whether the study keeps
  // within the limits: checked before anything else is said or done.
  int PlanStudy(const Race& race, const std::string& name, const Options& options,
                std::vector<std::size_t>& studied) {
    std::string error;
    const std::optional<std::vector<std::size_t>> lanes = StudyLanes(race, options.car, error);
    if (!lanes) return Fail(kExitLoadFailed, "--car: " + Shown(name) + ": " + error);
    if (lanes->empty()) {
      // Nothing would be raced, and a page or table of nothing would be
      // written as if a study had been made.
      return Fail(kExitLoadFailed, std::string(options.sensitivity ? "--sensitivity" : "--vary") +
                                       ": " + Shown(name) + ": the race has no cars to study");
    }
    studied = *lanes;
    const std::size_t count = options.sensitivity ? SensitivityLaneCount(lanes->size())
                                                  : StudyLaneCount(lanes->size(), options.vary);
    if (count > kMaxLanes) {
      return Fail(kExitLoadFailed, Shown(name) + ": the study races more than " +
                                       IntToStr(static_cast<long long>(kMaxLanes)) +
                                       " cars and variants; a race has at most that many lanes");
    }
    if (const std::optional<std::string> limit = race.LimitExceeded(count)) {
      return Fail(kExitLoadFailed,
                  Shown(name) + ": the study's cars and variants as lanes: " + *limit);
    }
    return kExitOk;
  }

  // A design study of the cars at `lanes`: the table instead of the race
  // report, and the files its options name.
  int StudyRace(Race& race, const std::string& name, const Options& options,
                const std::vector<std::size_t>& lanes) {
    RunOutputs outputs;
    for (const Options::NamedOutput& o : options.outputs) {
      if (o.file == kStandardOutputWord) {
        return Fail(kExitLoadFailed, o.option +
                                         " - writes to standard output, where the study's table "
                                         "goes; give " +
                                         o.option + " a file name");
      }
      outputs.Add(o.option, o.file);
    }
    if (const auto problem = outputs.Check(Around("", "the study's table", name))) {
      return Fail(problem->status, problem->line);
    }
    // The race file of the variants is made sure of before anything runs:
    // a number no race file holds would race otherwise than the study did.
    // The variants are made again to be written, rather than held while the
    // study runs.
    if (outputs.Has(kWriteRaceOption)) {
      if (const auto problem =
              RaceFileProblem(StudyRaceFrame(race), StudyCars(race, lanes, options.vary))) {
        return Fail(kExitLoadFailed, "--write-race: " + *problem + "; nothing was written");
      }
    }
    if (const auto problem = outputs.Open(settings_.opener, out_)) {
      return Fail(problem->status, problem->line);
    }
    if (!race.TrackReady()) {
      // As a race would: the accident report, and the files left as they were.
      race.Run({}, {}, pool_.get());
      race.WriteAccidentReport(out_);
      PrintReasons(race, name);
      return kExitOk;
    }
    std::optional<ProgressLine> progress;
    const LaneProgress show = ShowProgress(progress);
    if (options.sensitivity) {
      const SensitivityTable table = RunSensitivity(race, lanes, show, pool_.get());
      progress.reset();
      WriteSensitivityTable(out_, table);
      WriteTo(outputs.Get(kCsvOption), [&](std::ostream& o) { WriteSensitivityCsv(o, table); });
    } else {
      const StudyTable table = RunStudy(race, lanes, options.vary, show, pool_.get());
      progress.reset();
      WriteStudyTable(out_, table);
      WriteTo(outputs.Get(kCsvOption), [&](std::ostream& o) { WriteStudyCsv(o, table); });
      WriteTo(outputs.Get(kHtmlOption), [&](std::ostream& o) {
        WriteStudyPage(o, {race.Report().Title(), Shown(name), table});
      });
      WriteTo(outputs.Get(kWriteRaceOption), [&](std::ostream& o) {
        WriteRaceFile(o, StudyRaceFrame(race), StudyCars(race, lanes, options.vary));
      });
    }
    if (const auto problem = outputs.PrepareAll()) return Fail(problem->status, problem->line);
    if (const auto problem = outputs.CommitAll()) return Fail(problem->status, problem->line);
    return kExitOk;
  }

  // What a race file of the study's variants keeps of the race: the track,
  // the step, the title and the probes; the report goes to standard output.
  static RaceFileFrame StudyRaceFrame(const Race& race) {
    RaceFileFrame frame;
    frame.step = race.Step();
    frame.trackKind = race.TrackKind();
    frame.track = race.GetTrack();
    frame.title = race.Report().Title();
    frame.probes = &race.Report().Probes();
    return frame;
  }

  // Writes to an output through a stream, when the output is named.
  template <typename Writer>
  static void WriteTo(Output* output, const Writer& write) {
    if (output == nullptr) return;
    OutputStreamBuf buffer(*output);
    std::ostream stream(&buffer);
    write(stream);
    stream.flush();
  }

  // What becomes of the rows of every car's run as the lanes run: they go
  // to `trace` lane after lane, a block at a time (the first block of a lane
  // made before its turn, beside the other lanes), and when `curves` is
  // given each lane's curve is kept there, by lane number - 1. No row is
  // kept. None when neither is wanted.
  static LaneTrace RunWatcher(const Race& race, Output* trace, std::vector<LaneCurve>* curves) {
    if (trace == nullptr && curves == nullptr) return {};
    const EnergyShares shares = SharesOf(*race.GetTrack());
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
    watcher.take = [&race, trace, curves, shares, spacing](std::size_t lane,
                                                           const TraceRowSource& rows,
                                                           const std::function<bool()>& awaitTurn) {
      std::optional<CurveBuilder> curve;
      if (curves != nullptr) curve.emplace(spacing);
      const std::string car = race.Lanes().NodeAt(lane)->run->GetCar()->Name();
      std::string text;
      bool turn = false;  // the lane's turn has come: its text goes out
      bool givenUp = false;
      const auto write = [&] {
        if (!turn && !givenUp) {
          turn = awaitTurn();
          givenUp = !turn;
        }
        if (turn) trace->Write(text);
        text.clear();
      };
      rows([&](const TraceRow& row) {
        if (curve) curve->Add(row);
        if (trace == nullptr || givenUp) return;
        AppendTraceRow(text, lane, car, row, shares);
        if (text.size() >= kTraceBlockBytes) write();
      });
      if (trace != nullptr) write();
      if (curve) (*curves)[lane - 1] = curve->Finish();
    };
    return watcher;
  }

  // The outputs written once the race has run: the records and the page,
  // which share the ideal times.
  void WriteDataFiles(const Race& race, const std::string& raceShown, RunOutputs& outputs,
                      const std::vector<LaneCurve>& curves) {
    Output* csv = outputs.Get(kCsvOption);
    Output* page = outputs.Get(kHtmlOption);
    if (csv == nullptr && page == nullptr) return;
    const IdealTimes ideal = race.IdealTimes(pool_.get());
    if (csv != nullptr) {
      OutputStreamBuf buffer(*csv);
      std::ostream stream(&buffer);
      WriteRecordsCsv(stream, *race.GetTrack(), race.Lanes(), race.Report().Probes(), ideal);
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

  // Says why the track or cars cannot race; true when there was a reason.
  bool PrintReasons(const Race& race, const std::string& name) {
    const std::vector<std::string> reasons = RaceReasons(race);
    for (const std::string& reason : reasons) err_ << FileLine(Shown(name), reason) << '\n';
    return !reasons.empty();
  }

  // --check: everything a race would find before it runs, without running
  // it. No output is opened, so an old report file stays as it is.
  int CheckRace(Race& race, const std::string& name, bool warned) {
    RunWithProgress(race, true);
    bool found = PrintReasons(race, name);
    const std::string& file = race.Report().FileName();
    const std::optional<FileIdentity> raceFile = RaceFileIdentity(name);
    if (!file.empty() && raceFile && IdentityOf(file) == raceFile) {
      err_ << FileLine(Shown(name), "the report file " + Printable(file) +
                                        " is the race file; a race would write nothing")
           << '\n';
      found = true;
    }
    return warned || found ? kExitFindings : kExitOk;
  }

  // What the outputs are checked against: the report file (empty for
  // standard output, where `consoleText` goes) and the race file.
  RunOutputs::Surroundings Around(const std::string& report, const char* consoleText,
                                  const std::string& name) const {
    RunOutputs::Surroundings around;
    around.report = report;
    around.consoleText = consoleText;
    around.raceFile = name;
    around.raceShown = Shown(name);
    around.inputDescriptor = settings_.inputDescriptor;
    around.outputDescriptor = settings_.outputDescriptor;
    return around;
  }

  // Makes the report file ready before anything races: one that would
  // overwrite the race file, or that cannot be created, stops the program.
  int OpenReportFile(const std::string& file, const std::string& raceName,
                     std::unique_ptr<Output>& reportFile) {
    if (file.empty()) return kExitOk;
    const std::optional<FileIdentity> raceFile = RaceFileIdentity(raceName);
    if (raceFile && IdentityOf(file) == raceFile) {
      return Fail(kExitIoFailure, "the report file " + Printable(file) + " is the race file " +
                                      Shown(raceName) + "; nothing was written");
    }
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
  static std::size_t JobsFor(const Options& options, std::size_t pieces) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(std::min(options.jobs.value_or(cores), pieces), 1, kMaxJobs);
  }

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  const ProgramSettings& settings_;
  // The threads the race runs on, once the race has loaded.
  std::unique_ptr<WorkerPool> pool_;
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
