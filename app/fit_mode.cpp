#include "app/fit_mode.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/exit_status.h"
#include "app/findings.h"
#include "app/outputs.h"
#include "base/text.h"
#include "fit/fit.h"
#include "fit/measured_times.h"
#include "report/fit_report.h"
#include "report/race_file.h"

namespace {

constexpr const char* kStandardStream = "-";

std::string Reason(int error) { return std::strerror(error); }

// The lanes of two runs or more are what a lane offset can be fitted from.
bool RunsInSeveralLanes(const std::vector<MeasuredRun>& runs) {
  std::set<std::size_t> lanes;
  for (const MeasuredRun& run : runs) {
    if (run.lane) lanes.insert(*run.lane);
  }
  return lanes.size() > 1;
}

// The parameters the command line names, or the default set; the default's
// lane offsets only when the runs were made in more than one lane, so that
// a times file without lanes fits by default too.
std::vector<FitParameterSpec> ParametersFor(const RunPlan& plan,
                                            const std::vector<MeasuredRun>& runs) {
  if (!plan.fitParameters.empty()) return plan.fitParameters;
  std::vector<FitParameterSpec> parameters = DefaultFitParameters();
  if (!RunsInSeveralLanes(runs)) {
    std::erase_if(parameters,
                  [](const FitParameterSpec& spec) { return spec.scope == FitScope::kLane; });
  }
  return parameters;
}

// What a race file of the fitted cars keeps of the race: the track, the
// step, the title and the probes.
RaceFileFrame FrameOf(const Race& race) {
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
void WriteTo(Output* output, const Writer& write) {
  if (output == nullptr) return;
  OutputStreamBuf buffer(*output);
  std::ostream stream(&buffer);
  write(stream);
  stream.flush();
}

// One fit, from the reading of the times to the last output.
class FitRun {
 public:
  FitRun(const Race& race, const RaceSource& raceFile, const RunPlan& plan,
         const FitSurroundings& around)
      : race_(race),
        raceFile_(raceFile),
        plan_(plan),
        around_(around),
        times_(*plan.fitTimes == kStandardStream ? std::string() : *plan.fitTimes,
               around.inputDescriptor) {}

  int Run(WorkerPool* pool) {
    RunOutputs outputs;
    if (const int status = OpenOutputs(outputs); status != kExitOk) return status;
    if (const int status = ReadTimes(); status != kExitOk) return status;
    if (!race_.TrackReady()) {
      for (const RaceReason& reason : RaceReasons(race_)) {
        around_.err << ReasonLine(raceFile_.Shown(), reason) << '\n';
      }
      return kExitFindings;
    }
    const FitProblem problem = ProblemOf();
    if (const std::optional<std::string> error = FitSetError(problem)) {
      return Fail(kExitLoadFailed, times_.Shown() + ": " + *error + "; nothing was fitted");
    }
    const FitResult result = FitTimes(problem, pool);
    if (result.failure) {
      return Fail(kExitFindings, times_.Shown() + ": " + *result.failure + "; nothing was written");
    }
    return WriteAll(problem, result, outputs);
  }

 private:
  // The race's cars on its prepared track, the runs read and the
  // parameters to fit.
  FitProblem ProblemOf() const {
    FitProblem problem;
    problem.track = race_.GetTrack();
    for (std::size_t lane = 1; lane <= race_.Lanes().Count(); ++lane) {
      problem.cars.push_back(*race_.Lanes().NodeAt(lane)->run->GetCar());
    }
    problem.step = race_.Step();
    problem.probes = &race_.Report().Probes();
    problem.runs = measured_.runs;
    problem.parameters = ParametersFor(plan_, measured_.runs);
    return problem;
  }

  // The table, then every file, all complete before the first replaces an
  // old one.
  int WriteAll(const FitProblem& problem, const FitResult& result, RunOutputs& outputs) {
    if (outputs.Has(OptionId::kWriteRace)) {
      if (const auto problemOfFile = RaceFileProblem(FrameOf(race_), FitRaceCars(result))) {
        return Fail(kExitLoadFailed, OptionFlag(OptionId::kWriteRace) + ": " + *problemOfFile +
                                         "; nothing was written");
      }
    }
    WriteFitReport(around_.out, problem, result, measured_);
    WriteTo(outputs.Get(OptionId::kCsv), [&](std::ostream& o) { WriteFitCsv(o, problem, result); });
    WriteTo(outputs.Get(OptionId::kHtml), [&](std::ostream& o) {
      WriteFitPage(o, {race_.Report().Title(), raceFile_.Shown(), times_.Shown(), problem, result,
                       measured_});
    });
    WriteTo(outputs.Get(OptionId::kWriteRace),
            [&](std::ostream& o) { WriteFitRaceFile(o, FrameOf(race_), result); });
    if (const auto problemOfOutput = outputs.PrepareAll()) {
      return Fail(problemOfOutput->status, problemOfOutput->line);
    }
    if (const auto problemOfOutput = outputs.CommitAll()) {
      return Fail(problemOfOutput->status, problemOfOutput->line);
    }
    return kExitOk;
  }

  int Fail(int status, const std::string& line) {
    around_.err << "race: " << line << '\n';
    return status;
  }

  // Reads the times file, telling every row left out and every column not
  // read as a warning.
  int ReadTimes() {
    std::ifstream file;
    if (!times_.FromStandardInput()) {
      file.open(times_.Name(), std::ios::binary);
      if (!file.is_open()) {
        return Fail(kExitIoFailure,
                    "cannot open the times file " + times_.Shown() + ": " + Reason(errno));
      }
    }
    std::istream& in = times_.FromStandardInput() ? around_.in : file;
    std::vector<std::string> names;
    for (std::size_t lane = 1; lane <= race_.Lanes().Count(); ++lane) {
      names.push_back(race_.Lanes().NodeAt(lane)->run->GetCar()->Name());
    }
    errno = 0;
    std::variant<MeasuredTimes, TimesError> read =
        ReadMeasuredTimes(in, times_.Shown(), names, plan_.Reading());
    if (in.bad()) {
      return Fail(kExitIoFailure, "cannot read the times file " + times_.Shown() +
                                      (errno != 0 ? ": " + Reason(errno) : std::string()));
    }
    if (const auto* error = std::get_if<TimesError>(&read)) {
      return Fail(kExitLoadFailed, error->message + "; nothing was fitted");
    }
    measured_ = std::get<MeasuredTimes>(std::move(read));
    if (!plan_.noWarnings) TellWarnings();
    return kExitOk;
  }

  // The columns not read, then the rows left out, each with its place.
  void TellWarnings() {
    for (const TimesWarning& warning : measured_.warnings) {
      around_.err << WarningLine(times_.Shown(),
                                 {{0, warning.line, warning.column}, warning.message})
                  << '\n';
    }
    for (const LeftOutRow& row : measured_.leftOut) {
      around_.err << WarningLine(times_.Shown(),
                                 {{0, row.line, row.column}, "the row is left out: " + row.reason})
                  << '\n';
    }
  }

  // Makes sure of the fit's outputs and opens them before the times are
  // read: none goes to standard output, where the table goes, and none
  // is another, the race file or the times file.
  int OpenOutputs(RunOutputs& outputs) {
    for (const RunPlan::NamedOutput& o : plan_.outputs) {
      if (o.file == kStandardStream) {
        const std::string option = OptionFlag(o.option);
        return Fail(kExitLoadFailed, option +
                                         " - writes to standard output, where the fit's table "
                                         "goes; give " +
                                         option + " a file name");
      }
      outputs.Add(o.option, o.file);
    }
    RunOutputs::Surroundings surroundings;
    surroundings.consoleText = "the fit's table";
    surroundings.raceFile = &raceFile_;
    surroundings.timesFile = &times_;
    surroundings.outputDescriptor = around_.outputDescriptor;
    if (const auto problem = outputs.Check(surroundings)) {
      return Fail(problem->status, problem->line);
    }
    if (const auto problem = outputs.Open(around_.opener, around_.out)) {
      return Fail(problem->status, problem->line);
    }
    return kExitOk;
  }

  const Race& race_;
  const RaceSource& raceFile_;
  const RunPlan& plan_;
  const FitSurroundings& around_;
  // The times file, known as a file so that no output is written over it.
  RaceSource times_;
  MeasuredTimes measured_;
};

}  // namespace

int RunFit(const Race& race, const RaceSource& raceFile, const RunPlan& plan,
           const FitSurroundings& around, WorkerPool* pool) {
  return FitRun(race, raceFile, plan, around).Run(pool);
}
