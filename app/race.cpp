#include "app/race.h"

#include <ostream>

#include "base/text.h"
#include "racefile/element_reader.h"
#include "racefile/grammar.h"
#include "report/accident_report.h"
#include "track/catenary_track.h"

Race::Race(std::ostream& console, ReportFileOpener opener)
    : console_(console), report_(console, std::move(opener)) {}

bool Race::LoadChild(ElementReader& reader, std::unique_ptr<LaneRun>& candidate) {
  if (candidate->LoadCar(reader)) {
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
  if (StrAttr(attrs, grammar::kRaceTrack) == grammar::kRaceTrack.text) {
    track_ = std::make_unique<CatenaryTrack>();
  } else {
    track_ = std::make_unique<Track>();
  }
  auto candidate = std::make_unique<LaneRun>(track_.get());
  while (LoadChild(reader, candidate)) {
  }
  candidate.reset();
  // An element left open inside the race (its closing tag missing right
  // before the race's own) would otherwise lose what the user wrote.
  bool childLeftOpen = reader.OpenElements().size() > 1;
  if (childLeftOpen || !reader.Close(Element::kRace)) return false;
  for (std::size_t i = 1; i <= lanes_.Count(); ++i) lanes_.SetStep(i, step_);
  return true;
}

void Race::Run() {
  trackReady_ = track_->Prepare(log_);
  if (!trackReady_) {
    log_.Add("Track not ready.");
    return;
  }
  RunLanes();
  report_.Probes().Add(Probe{track_->TrackLength(), kPositionProbe});
}

void Race::RunLanes() {
  for (std::size_t i = 1; i <= lanes_.Count(); ++i) {
    std::string lane = IntToStr(static_cast<long long>(i));
    if (!lanes_.SetOnTrack(i)) {
      log_.Add("Car on lane " + lane + " could not be set on the track.");
    } else if (!lanes_.Trace(i)) {
      log_.Add("Trajectory for Car on lane " + lane + " could not be traced.");
    } else {
      // A run that broke off (the car could not start or stopped short)
      // reaches the report with the records its run filled in.
      lanes_.RunLane(*track_, i, report_.Probes());
    }
  }
}

void Race::WriteReport(const std::string& specFileName) const {
  report_.WriteReport(*track_, lanes_, specFileName);
}

void Race::WriteAccidentReport() const {
  std::string text;
  AppendAccidentReport(text, log_);
  console_ << text;
}
