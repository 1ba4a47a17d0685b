#include "app/race.h"

#include <ostream>

#include "base/limits.h"
#include "base/text.h"
#include "racefile/element_reader.h"
#include "racefile/grammar.h"
#include "report/accident_report.h"
#include "sim/ideal_time.h"
#include "track/catenary_track.h"

namespace {

// A count held in a double, in whole numbers while they read well.
std::string CountStr(double count) {
  constexpr double kLongestPlainCount = 1e15;
  return count < kLongestPlainCount ? RoundedStr(count) : ReadableStr(count);
}

}  // namespace

bool Race::LoadChild(ElementReader& reader, std::unique_ptr<LaneRun>& candidate) {
  if (lanes_.Count() == kMaxLanes) {
    // One car more would be a lane beyond the limit: reading stops here
    // rather than hold cars that will never race.
    tooManyLanes_ = candidate->LoadCar(reader);
    if (tooManyLanes_) return false;
  } else if (candidate->LoadCar(reader)) {
    lanes_.Add(std::move(candidate));
    candidate = std::make_unique<LaneRun>(track_.get());
    return true;
  }
  return track_->Load(reader) || report_.Load(reader);
}

bool Race::Load(ElementReader& reader) {
  const std::string attrs = reader.Open(Element::kRace);
  if (attrs.empty()) return false;
  step_ = RealAttr(attrs, grammar::kRaceStep);
  // Only the exact word makes a catenary; every other kind is a straight ramp.
  trackKind_ = StrAttr(attrs, grammar::kRaceTrack);
  if (trackKind_ == grammar::kRaceTrack.text) {
    track_ = std::make_unique<CatenaryTrack>();
  } else {
    track_ = std::make_unique<Track>();
  }
  auto candidate = std::make_unique<LaneRun>(track_.get());
  while (LoadChild(reader, candidate)) {
  }
  candidate.reset();
  if (tooManyLanes_) return false;
  // An element left open inside the race (its closing tag missing right
  // before the race's own) would otherwise lose what the user wrote.
  bool childLeftOpen = reader.OpenElements().size() > 1;
  if (childLeftOpen || !reader.Close(Element::kRace)) return false;
  for (std::size_t i = 1; i <= lanes_.Count(); ++i) lanes_.SetStep(i, step_);
  return true;
}

bool Race::PrepareTrack() {
  if (trackPrepared_) return trackReady_;
  trackPrepared_ = true;
  MessageLog messages;
  trackReady_ = track_->Prepare(messages);
  // The front contacts every lane's trace meets, found before any lane runs.
  if (trackReady_) track_->PrepareFrontContacts(step_);
  // The log holds its newest message first.
  for (std::size_t n = messages.Count(); n >= 1; --n) trackProblems_.push_back(*messages.Item(n));
  return trackReady_;
}

void Race::Run(const LaneProgress& progress, const LaneTrace& trace) {
  if (!PrepareTrack()) {
    for (const std::string& message : trackProblems_) log_.Add(message);
    log_.Add("Track not ready.");
    return;
  }
  RunLanes(progress, trace);
  report_.Probes().Add(Probe{track_->TrackLength(), kPositionProbe});
}

void Race::Check(const LaneProgress& progress) {
  if (!PrepareTrack()) return;
  for (std::size_t i = 1; i <= lanes_.Count(); ++i) {
    if (progress) progress(i, lanes_.Count());
    // A path is not needed once it is traced: the memory of a check grows
    // with the cars, not with cars times samples.
    if (lanes_.SetOnTrack(i) && lanes_.Trace(i)) lanes_.ReleasePath(i);
  }
}

void Race::RunLanes(const LaneProgress& progress, const LaneTrace& trace) {
  std::vector<TraceRow> rows;
  for (std::size_t i = 1; i <= lanes_.Count(); ++i) {
    if (progress) progress(i, lanes_.Count());
    std::string lane = IntToStr(static_cast<long long>(i));
    if (!lanes_.SetOnTrack(i)) {
      log_.Add("Car on lane " + lane + " could not be set on the track.");
    } else if (!lanes_.Trace(i)) {
      log_.Add("Trajectory for Car on lane " + lane + " could not be traced.");
    } else {
      // A run that broke off (the car could not start or stopped short)
      // reaches the report with the records its run filled in.
      lanes_.RunLane(*track_, i, report_.Probes(), trace ? &rows : nullptr);
      if (trace) trace(i, rows);
    }
  }
}

std::vector<std::optional<double>> Race::IdealTimes() const {
  std::vector<std::optional<double>> times;
  times.reserve(lanes_.Count());
  for (std::size_t i = 1; i <= lanes_.Count(); ++i) {
    times.push_back(IdealFinishTime(*track_, *lanes_.NodeAt(i)->run->GetCar(), step_));
  }
  return times;
}

void Race::WriteReport(std::ostream& out, const std::string& specFileName) const {
  report_.WriteReport(out, *track_, lanes_, specFileName);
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

std::optional<std::string> Race::LimitExceeded(std::size_t lanes) const {
  // The path of every lane is sampled at every step along the track. A step
  // of 0 or less samples nothing: no car can be set on the track then.
  const double samples = track_ && step_ > 0 ? track_->TrackLength() / step_ : 0;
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
