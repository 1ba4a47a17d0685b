#ifndef RACE_APP_RACE_H_
#define RACE_APP_RACE_H_

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/car_loader.h"
#include "base/message_log.h"
#include "report/race_report.h"
#include "sim/lane_list.h"
#include "track/track.h"

class ElementReader;
class PieceFlow;
class WorkerPool;

// Called before each lane runs with the lane's number and the lane count.
using LaneProgress = std::function<void(std::size_t lane, std::size_t lanes)>;
// How a lane writes what must come in lane order (see LaneTrace).
struct LaneTurn {
  // Waits until every lane before has been taken; false when the race has
  // been given up (nothing is to be written then).
  std::function<bool()> await;
  // Leaves `write` for the lane's turn instead of waiting for it: it runs
  // once every lane before has been taken, on whichever thread takes the
  // last of them, and never when the race has been given up. The lane is
  // then done, and its thread takes the next; `write` must not throw.
  std::function<void(std::function<void()> write)> leave;
};

// What is done with the rows of a lane's whole run once the lane has run:
// `take` is called on any thread with the lane's number, the source of its
// rows, which lasts until it returns, and the lane's turn. With
// `inLaneOrder`, take writes what must come in lane order only once
// turn.await has returned true, or leaves it to turn.leave. Until then take
// may hold up to `bytesAhead` of what it makes, which the lane's share of
// the memory budget counts (until its turn, when it leaves it).
struct LaneTrace {
  std::function<void(std::size_t lane, const TraceRowSource& rows, const LaneTurn& turn)> take;
  bool inLaneOrder = false;
  std::size_t bytesAhead = 0;
  explicit operator bool() const { return static_cast<bool>(take); }
};

// Everything a race consists of: the track, one lane per car and the report.
// It sequences loading, running and reporting; it holds no physics itself.
// Calling order: Load; if it succeeded, LimitExceeded, then either Run,
// Succeeded and WriteReport or WriteAccidentReport, or Check alone.
// PrepareTrack may come before either.
class Race {
 public:
  // Reads the whole "race" element; true when its closing tag was found.
  // False also when the race has more cars than kMaxLanes (LimitExceeded
  // then says so); loading stops there.
  // With `threads`, the cars are loaded on them while the reader goes on
  // (see CarLoader); a load that fails so must be made again without.
  bool Load(ElementReader& reader, const LoadThreads& threads = {});
  // True when the last Load failed while loading cars on threads: the
  // file is to be loaded again, by a new race, without threads.
  bool LoadAgainAlone() const { return loadAgainAlone_; }
  // A sentence naming the number and the limit when the race would take
  // more work or memory than the bounds allow: too many lanes, too fine a
  // step for the track's length, too many records. None for a race that
  // may run.
  std::optional<std::string> LimitExceeded() const;
  // The same for `lanes` lanes on this track with these probes, as a design
  // study races its cars and their variants; none also for more lanes than
  // the limit, which the caller says.
  std::optional<std::string> LimitExceeded(std::size_t lanes) const;
  // The same for the rows of every car's whole run (--trace), from the
  // track's length and the step, before the race runs.
  std::optional<std::string> TraceLimitExceeded() const;
  // Prepares the track once, remembering the outcome: later calls give the
  // same answer. True when the track can be raced on.
  bool PrepareTrack();
  // Prepares the track and runs every lane; problems go to the message log.
  // The lanes run side by side on the pool's threads (on this one alone
  // without a pool), as many at once as their paths fit in
  // kMemoryInFlight; the log and `progress` are told of them in lane order,
  // as one thread would tell them, and the trace as it asks.
  void Run(const LaneProgress& progress = {}, const LaneTrace& trace = {},
           WorkerPool* pool = nullptr);
  // Prepares the track and sets every lane on it and traces it, as Run
  // does, but runs nothing and logs nothing: each lane then tells how far
  // it came (LaneRun::Placed, LaneRun::LastTraceError).
  void Check(const LaneProgress& progress = {}, WorkerPool* pool = nullptr);
  // True when the message log holds no message.
  bool Succeeded() const { return log_.Count() == 0; }
  // The cars' sections are made side by side on the pool's threads and
  // written in lane order. The lanes of `notRaced` are reported as not
  // raced.
  void WriteReport(std::ostream& out, const std::string& specFileName, WorkerPool* pool = nullptr,
                   const std::vector<NotRacedLane>& notRaced = {}) const;
  // "Race Accident Report", then the logged messages, newest first.
  void WriteAccidentReport(std::ostream& out) const;

  const Track* GetTrack() const { return track_.get(); }
  const LaneList& Lanes() const { return lanes_; }
  const RaceReport& Report() const { return report_; }
  double Step() const { return step_; }
  // Samples of each lane's path on the race's track at its step; 0 when a
  // step of 0 or less samples nothing.
  double SamplesPerLane() const;
  // The race element's "track" keyword, as the file gives it.
  const std::string& TrackKind() const { return trackKind_; }
  const MessageLog& Log() const { return log_; }
  // Before Run: the ideal cars (IdealTimes) will be wanted. Each lane then
  // runs its ideal car on its own path as it runs, where that car takes the
  // same path, rather than trace it again later.
  void WantIdealTimes() { wantIdealTimes_ = true; }
  // After Run: the finish time of each lane's ideal car (IdealFinishTime), by
  // lane number - 1.
  std::vector<std::optional<double>> IdealTimes(WorkerPool* pool = nullptr) const;
  // After PrepareTrack: whether the track can be raced on, and when not the
  // messages its preparation gave, oldest first.
  bool TrackReady() const { return trackReady_; }
  const std::vector<std::string>& TrackProblems() const { return trackProblems_; }
  // Where the "race" element's tag stands.
  const FilePlace& ElementPlace() const { return place_; }

 private:
  bool LoadChild(ElementReader& reader, std::unique_ptr<LaneRun>& candidate, CarLoader* cars);
  bool LoadRace(ElementReader& reader, const LoadThreads& threads);
  // The race's children up to its closing tag; false when the cars loaded
  // on threads went wrong.
  bool LoadChildren(ElementReader& reader, const LoadThreads& threads);
  void RunLanes(const LaneProgress& progress, const LaneTrace& trace, WorkerPool& pool);
  // Lanes run side by side before any is told of.
  std::size_t BatchOfLanes(const WorkerPool& pool, const LaneProgress& progress) const;
  // Runs lane `lane` as piece `piece` of `flow`, handing its rows to
  // `trace` when given; how far its car came.
  CarRunEnd RunLane(std::size_t lane, PieceFlow& flow, std::size_t piece, const LaneTrace& trace);

  MessageLog log_;
  FilePlace place_;
  double step_ = grammar::kRaceStep.number;  // in of CM travel between trajectory samples
  std::string trackKind_{grammar::kRaceTrack.text};
  std::unique_ptr<Track> track_;
  LaneList lanes_;
  RaceReport report_;
  bool trackReady_ = true;
  bool trackPrepared_ = false;
  std::vector<std::string> trackProblems_;
  bool wantIdealTimes_ = false;
  // With wantIdealTimes_, those the lanes found as they ran, by lane number - 1.
  std::vector<LaneIdealTime> idealOnPath_;
  bool tooManyLanes_ = false;
  bool loadAgainAlone_ = false;
};

#endif  // RACE_APP_RACE_H_
