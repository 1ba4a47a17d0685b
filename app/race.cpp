#include "app/race.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "base/limits.h"
#include "base/piece_flow.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "lane/lane_run.h"
#include "racefile/element_reader.h"
#include "racefile/grammar.h"
#include "report/accident_report.h"
#include "sim/ideal_time.h"
#include "track/track_kind.h"

namespace {

// Lanes each thread takes in one batch of a race whose progress is shown:
// enough that the threads rarely wait for each other between batches, few
// enough that the progress line moves on.
constexpr std::size_t kLanesPerJob = 16;

// Lanes a thread may run ahead of the one whose rows are being written, with
// --trace: their rows wait for their turn, so this bounds the text waiting,
// while a lane that takes longer than the others, or a thread the system
// sets aside for a moment on a busy machine, does not hold them all up
// (two a thread took a busy machine 1.6 times as long as four).
constexpr std::size_t kTraceLanesAheadPerJob = 4;

// A count held in a double, in whole numbers while they read well.
std::string CountStr(double count) {
  constexpr double kLongestPlainCount = 1e15;
  return count < kLongestPlainCount ? RoundedStr(count) : ReadableStr(count);
}

}  // namespace

bool Race::LoadChild(ElementReader& reader, std::unique_ptr<LaneRun>& candidate, CarLoader* cars) {
  if (cars != nullptr) {
    if (cars->Failed()) return false;
    if (lanes_.Count() + cars->Pending() < kMaxLanes) {
      const ElementReader::Cut cut = cars->Take(reader);
      if (cut == ElementReader::Cut::kCut) return true;
      if (cut == ElementReader::Cut::kNone) return track_->Load(reader) || report_.Load(reader);
    }
    // A car read in place, and the car at the limit, are read as they
    // always were, after those before them.
    if (!cars->Finish()) return false;
  }
  if (lanes_.Count() == kMaxLanes) {
    // One car more would be a lane beyond the limit: reading stops here
    // rather than hold cars that will never race.
    tooManyLanes_ = candidate->LoadCar(reader);
    if (tooManyLanes_) return false;
  } else if (candidate->LoadCar(reader)) {
    lanes_.Add(std::move(candidate));
    candidate = std::make_unique<LaneRun>(track_.get(), step_);
    return true;
  }
  return track_->Load(reader) || report_.Load(reader);
}

bool Race::LoadChildren(ElementReader& reader, const LoadThreads& threads) {
  // Every car is made with the race's step, which is read before them.
  auto candidate = std::make_unique<LaneRun>(track_.get(), step_);
  std::optional<CarLoader> cars;
  if (threads) cars.emplace(lanes_, track_.get(), step_, threads);
  while (LoadChild(reader, candidate, cars ? &*cars : nullptr)) {
  }
  if (!cars) return true;
  if (!cars->Finish()) return false;
  reader.InsertWarnings(cars->TakeWarnings());
  return true;
}

bool Race::Load(ElementReader& reader, const LoadThreads& threads) {
  const bool loaded = LoadRace(reader, threads);
  // A load on threads that went wrong anywhere is made again alone, which
  // tells what went wrong as it always has; one more car than the limit is
  // found after every car before it has loaded, as alone.
  loadAgainAlone_ = !loaded && threads && !tooManyLanes_;
  return loaded;
}

bool Race::LoadRace(ElementReader& reader, const LoadThreads& threads) {
  const std::string attrs = reader.Open(Element::kRace);
  if (attrs.empty()) return false;
  place_ = reader.TagPlace();
  step_ = RealAttr(attrs, grammar::kRaceStep);
  // Only the exact word of a kind makes it; every other word a straight ramp.
  trackKind_ = StrAttr(attrs, grammar::kRaceTrack);
  track_ = MakeTrack(trackKind_);
  if (!LoadChildren(reader, threads) || tooManyLanes_) return false;
  // An element left open inside the race (its closing tag missing right
  // before the race's own) would otherwise lose what the user wrote.
  bool childLeftOpen = reader.OpenElements().size() > 1;
  return !childLeftOpen && reader.Close(Element::kRace);
}

bool Race::PrepareTrack() {
  if (trackPrepared_) return trackReady_;
  trackPrepared_ = true;
  MessageLog messages;
  trackReady_ = track_->Prepare(messages);
  // The front contacts every lane's trace meets, found before any lane runs.
  if (trackReady_) track_->PrepareFrontContacts(step_);
  const auto problems = messages.OldestFirst();
  trackProblems_.assign(problems.begin(), problems.end());
  return trackReady_;
}

void Race::Run(const LaneProgress& progress, const LaneTrace& trace, WorkerPool* pool) {
  if (!PrepareTrack()) {
    for (const std::string& message : trackProblems_) log_.Add(message);
    log_.Add("Track not ready.");
    return;
  }
  WorkerPool alone(1);
  RunLanes(progress, trace, pool ? *pool : alone);
  report_.Probes().Add(Probe{track_->TrackLength(), kPositionProbe});
}

void Race::Check(const LaneProgress& progress, WorkerPool* pool) {
  if (!PrepareTrack()) return;
  WorkerPool alone(1);
  WorkerPool& workers = pool ? *pool : alone;
  const std::size_t count = lanes_.Count();
  const std::size_t batch = BatchOfLanes(workers, progress);
  for (std::size_t first = 1; first <= count; first += batch) {
    if (progress) progress(first, count);
    const std::size_t n = std::min(batch, count - first + 1);
    PieceFlow flow(n, kMemoryInFlight);
    workers.Run(n, [&](std::size_t k) {
      const PieceGuard guard(flow, k);
      const std::size_t i = first + k;
      const bool placed = lanes_.SetOnTrack(i);
      if (!flow.Begin(k, placed ? lanes_.ExpectedRunBytes(i, false) : 0) || !placed) return;
      // A path is not needed once it is traced: the memory of a check grows
      // with the cars, not with cars times samples.
      if (lanes_.Trace(i)) lanes_.ReleasePath(i);
    });
  }
}

std::size_t Race::BatchOfLanes(const WorkerPool& pool, const LaneProgress& progress) const {
  // The progress line moves on from batch to batch. Without it, the lanes
  // go in one batch: the threads then never wait for each other between
  // batches.
  if (!progress) return std::max<std::size_t>(lanes_.Count(), 1);
  return pool.Jobs() * kLanesPerJob;
}

CarRunEnd Race::RunLane(std::size_t lane, PieceFlow& flow, std::size_t piece,
                        const LaneTrace& trace) {
  const PieceGuard guard(flow, piece);
  // A lane begins once its path fits in what the lanes under way leave of
  // the budget: the threads then hold about as much memory as one would. A
  // run that broke off (the car could not start or stopped short) reaches
  // the report with the records its run filled in.
  const CarRunShare share{&flow, piece, trace.bytesAhead};
  LaneIdealTime* ideal = wantIdealTimes_ ? &idealOnPath_[lane - 1] : nullptr;
  if (!trace) return lanes_.RunLane(*track_, lane, report_.Probes(), share, {}, ideal);
  LaneTurn turn;
  turn.await = [&] { return !trace.inLaneOrder || flow.AwaitTurn(piece); };
  turn.leave = [&](std::function<void()> write) {
    if (trace.inLaneOrder) {
      flow.EndAtTurn(piece, std::move(write));
    } else {
      write();
    }
  };
  return lanes_.RunLane(
      *track_, lane, report_.Probes(), share,
      [&](const TraceRowSource& rows) { trace.take(lane, rows, turn); }, ideal);
}

void Race::RunLanes(const LaneProgress& progress, const LaneTrace& trace, WorkerPool& pool) {
  const std::size_t count = lanes_.Count();
  const std::size_t batch = BatchOfLanes(pool, progress);
  lanes_.ExpectRuns(report_.Probes());
  if (wantIdealTimes_) idealOnPath_.assign(count, {});
  std::vector<CarRunEnd> outcomes(std::min(batch, count));
  for (std::size_t first = 1; first <= count; first += batch) {
    const std::size_t n = std::min(batch, count - first + 1);
    if (progress) progress(first, count);
    PieceFlow flow(n, kMemoryInFlight,
                   trace.inLaneOrder ? PieceFlow::Turns::kTaken : PieceFlow::Turns::kNone,
                   kTraceLanesAheadPerJob * pool.Jobs());
    pool.Run(n, [&](std::size_t k) { outcomes[k] = RunLane(first + k, flow, k, trace); });
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = first + k;
      if (outcomes[k] == CarRunEnd::kNotPlaced) {
        log_.Add("Car on lane " + IntToStr(static_cast<long long>(i)) +
                 " could not be set on the track.");
      } else if (outcomes[k] == CarRunEnd::kNotTraced) {
        log_.Add("Trajectory for Car on lane " + IntToStr(static_cast<long long>(i)) +
                 " could not be traced.");
      }
    }
  }
}

std::vector<std::optional<double>> Race::IdealTimes(WorkerPool* pool) const {
  std::vector<std::optional<double>> times(lanes_.Count());
  WorkerPool alone(1);
  // The ideal car's path is its car's: as many at once as fit the budget.
  PieceFlow flow(times.size(), kMemoryInFlight);
  (pool ? *pool : alone).Run(times.size(), [&](std::size_t k) {
    const PieceGuard guard(flow, k);
    // Found as the lane ran: it holds nothing now.
    if (k < idealOnPath_.size() && idealOnPath_[k].known) {
      times[k] = idealOnPath_[k].time;
      return;
    }
    if (!flow.Begin(k, lanes_.ExpectedRunBytes(k + 1, false))) return;
    times[k] = IdealFinishTime(*track_, *lanes_.NodeAt(k + 1)->run->GetCar(), step_);
  });
  return times;
}

void Race::WriteReport(std::ostream& out, const std::string& specFileName, WorkerPool* pool,
                       const std::vector<NotRacedLane>& notRaced) const {
  report_.WriteReport(out, *track_, lanes_, specFileName, pool, notRaced);
}

void Race::WriteAccidentReport(std::ostream& out) const {
  std::string text;
  AppendAccidentReport(text, log_);
  out << text;
}

std::optional<std::string> Race::LimitExceeded() const {
  if (tooManyLanes_) {
    return "more than " + IntToStr(static_cast<long long>(kMaxLanes)) +
           " cars; a race has at most that many lanes";
  }
  return LimitExceeded(lanes_.Count());
}

double Race::SamplesPerLane() const {
  // The path of every lane is sampled at every step along the track. A step
  // of 0 or less samples nothing: no car can be set on the track then.
  return track_ && step_ > 0 ? PathSamples(track_->TrackLength(), step_) : 0;
}

std::optional<std::string> Race::LimitExceeded(std::size_t lanes) const {
  const double samples = SamplesPerLane();
  if (samples > static_cast<double>(kMaxLaneSamples)) {
    return "the step " + ReadableStr(step_) + " in on a track of " +
           ReadableStr(track_->TrackLength()) + " in needs " + CountStr(samples) +
           " samples of each car's path; at most " +
           IntToStr(static_cast<long long>(kMaxLaneSamples)) + " are allowed";
  }
  // A lane writes at most one record per position probe and the finish.
  std::size_t positionProbes = 0;
  const ProbeList& probes = report_.Probes();
  for (std::size_t n = 1; n <= probes.Count(); ++n) {
    if (probes.Item(n)->kind == kPositionProbe) ++positionProbes;
  }
  const double records = static_cast<double>(lanes) * static_cast<double>(positionProbes + 1);
  if (records > static_cast<double>(kMaxRaceRecords)) {
    return IntToStr(static_cast<long long>(lanes)) + " lanes with " +
           IntToStr(static_cast<long long>(positionProbes + 1)) + " records each make " +
           CountStr(records) + " records; at most " +
           IntToStr(static_cast<long long>(kMaxRaceRecords)) + " are allowed";
  }
  return std::nullopt;
}

std::optional<std::string> Race::TraceLimitExceeded() const {
  if (!track_ || !(step_ > 0)) return std::nullopt;
  // A row at every sample of a car's path, which the path's count bounds.
  const double lanes = static_cast<double>(lanes_.Count());
  const double rows = lanes * PathSamples(track_->TrackLength(), step_);
  if (!(rows > static_cast<double>(kMaxTraceRows))) return std::nullopt;
  return "--trace: " + IntToStr(static_cast<long long>(lanes_.Count())) +
         (lanes_.Count() == 1 ? " car" : " cars") + " at the step " + ReadableStr(step_) +
         " in on a track of " + ReadableStr(track_->TrackLength()) +
         (lanes_.Count() == 1 ? " in makes about " : " in make about ") + CountStr(rows) +
         " rows of the trace; at most " + IntToStr(static_cast<long long>(kMaxTraceRows)) +
         " are allowed";
}
