#include "app/race.h"

#include <ostream>

#include "app/message_log.h"
#include "app/text.h"
#include "spec/element_reader.h"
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
  std::string attrs = reader.OpenElement("race");
  if (attrs.empty()) return false;
  step_ = RealAttr(attrs, "step", 1);
  if (StrAttr(attrs, "track", "Catenary") == "Catenary") {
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
  if (childLeftOpen || !reader.CloseElement("race")) return false;
  for (std::size_t i = 1; i <= lanes_.Count(); ++i) lanes_.SetStep(i, step_);
  return true;
}

void Race::Run() {
  trackReady_ = track_->Prepare();
  if (!trackReady_) {
    Messages().Add("Track not ready.");
    return;
  }
  RunLanes();
  report_.Probes().Add(Probe{track_->TrackLength(), kPositionProbe});
}

void Race::RunLanes() {
  for (std::size_t i = 1; i <= lanes_.Count(); ++i) {
    std::string lane = IntToStr(static_cast<long long>(i));
    if (!lanes_.SetOnTrack(i)) {
      Messages().Add("Car on lane " + lane + " could not be set on the track.");
    } else if (!lanes_.Trace(i)) {
      Messages().Add("Trajectory for Car on lane " + lane + " could not be traced.");
    } else if (!lanes_.RunLane(*track_, i, report_.Probes()) && Messages().HasMessages()) {
      // A run that broke off still reaches the report with its records; this
      // message is only for a lane whose run left no record at all.
      Messages().Add("Car on lane " + lane + " had an \"accident\".");
    }
  }
}

bool Race::Succeeded() { return !Messages().HasMessages(); }

void Race::WriteReport(const std::string& specFileName) const {
  report_.WriteReport(*track_, lanes_, specFileName);
}

void Race::WriteAccidentReport() {
  console_ << "Race Accident Report\n";
  Messages().HasMessages();
  while (auto message = Messages().Next()) console_ << *message << '\n';
  Messages().Release();
}
