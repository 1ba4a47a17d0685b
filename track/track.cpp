#include "track/track.h"

#include <cmath>
#include <utility>

#include "base/limits.h"
#include "base/message_log.h"
#include "base/text.h"
#include "racefile/element_reader.h"
#include "racefile/grammar.h"

bool Track::Load(ElementReader& reader) {
  const std::string attrs = reader.Open(Element::kTrack);
  if (attrs.empty()) return reader.Close(Element::kTrack);
  if (!elementPlace_) elementPlace_ = reader.TagPlace();
  name_ = StrAttr(attrs, grammar::kTrackName);
  length_ = RealAttr(attrs, grammar::kTrackLength);
  for (;;) {
    const std::string ramp = reader.Open(Element::kRamp);
    if (!ramp.empty()) {
      SetRamp(RealAttr(ramp, grammar::kRampHeight), RealAttr(ramp, grammar::kRampLength),
              RealAttr(ramp, grammar::kRampDrop));
      continue;
    }
    const std::string flat = reader.Open(Element::kFlat);
    if (flat.empty()) break;
    flatLength_ = RealAttr(flat, grammar::kFlatLength);
  }
  loadedRamp_ = GetRampRecord();
  loadedFlatLength_ = flatLength_;
  return reader.Close(Element::kTrack);
}

void Track::SetRamp(double height, double length, double drop) {
  hasRampElement_ = true;
  rampHeight_ = height;
  rampLength_ = length;
  drop_ = drop;
  // The arc sine of the fall per length exists only while the ramp falls
  // less than its own length; otherwise keep a harmless angle and let
  // Prepare refuse the ramp.
  const double v = (rampHeight_ - drop_) / rampLength_;
  rampAngleDefined_ = rampLength_ > 0 && std::fabs(v) < 1;
  rampAngle_ = rampAngleDefined_ ? -std::atan(v / std::sqrt(1 - v * v)) : 0;
}

void Track::SetLoaded(std::string name, const TrackDimensions& dimensions) {
  name_ = std::move(name);
  length_ = dimensions.length;
  SetRamp(dimensions.rampHeight, dimensions.rampLength, dimensions.drop);
  flatLength_ = dimensions.flatLength;
  loadedRamp_ = GetRampRecord();
  loadedFlatLength_ = flatLength_;
}

TrackDimensions Track::LoadedDimensions() const {
  return {length_, loadedRamp_.rampHeight, loadedRamp_.rampLength, loadedRamp_.drop,
          loadedFlatLength_};
}

bool Track::CheckRampAndLength(MessageLog& log) const {
  if (!rampAngleDefined_) {
    if (!(rampLength_ > 0)) {
      log.Add("Ramp length " + RealToStr(rampLength_) + " is zero or less -> no ramp angle!");
    } else {
      log.Add("Ramp height " + RealToStr(rampHeight_) + " and drop " + RealToStr(drop_) +
              " differ by the ramp length " + RealToStr(rampLength_) +
              " or more -> no ramp angle!");
    }
    return false;
  }
  if (rampAngle_ >= 0) {
    log.Add("Ramp angle " + RealToStr(rampAngle_) + " is zero or greater -> uphill!");
    return false;
  }
  if (!(length_ > 0)) {
    log.Add("Track length " + RealToStr(length_) + " is zero or less -> no track!");
    return false;
  }
  return true;
}

bool Track::Prepare(MessageLog& log) {
  if (!CheckRampAndLength(log)) return false;
  // "drop" and the ramp's own length only fixed the angle: the slope runs on
  // at that angle down to the floor.
  const SlopeSinCos ramp = SinCosOf(rampAngle_);
  const double slopeLength = -rampHeight_ / ramp.sin;
  const double flatLength = length_ - slopeLength;
  if (!std::isfinite(slopeLength) || !std::isfinite(flatLength)) {
    log.Add("Ramp height " + RealToStr(rampHeight_) + " at angle " + RealToStr(rampAngle_) +
            " gives no finite ramp length -> no track!");
    return false;
  }
  rampLength_ = slopeLength;
  flatLength_ = flatLength;
  drop_ = 0;
  KeepRampTrigonometry(ramp);
  return true;
}

void Track::KeepRampTrigonometry(const SlopeSinCos& ramp) {
  rampSinCos_ = ramp;
  cornerHalfTangent_ = std::tan(-rampAngle_ / 2);
  frontContacts_ = FrontContactSteps();
}

void Track::PrepareFrontContacts(double step) {
  frontContacts_ = Transition() ? FrontContactSteps(*this, step) : FrontContactSteps();
}

std::optional<TrackPoint> Track::PointAtDistance(double s) const {
  if (s > length_) return std::nullopt;
  const double c = rampSinCos_.cos;
  if (s <= rampLength_) return TrackPoint{rampHeight_ + s * rampSinCos_.sin, s * c, rampAngle_};
  return TrackPoint{0, rampLength_ * c + (s - rampLength_), 0};
}

std::optional<TrackPoint> Track::PointAtX(double x) const {
  const double c = rampSinCos_.cos;
  const double rampRun = rampLength_ * c;
  if (x > rampRun + flatLength_) return std::nullopt;
  if (x <= rampRun) return TrackPoint{rampHeight_ + x * rampSinCos_.sin / c, x, rampAngle_};
  return TrackPoint{0, x, 0};
}

FrontContactSteps::FrontContactSteps(const Track& track, double step) {
  const std::optional<TrackTransition>& transition = track.Transition();
  const std::optional<TrackPoint> start = track.PointAtDistance(0);
  if (!transition || !start || !(step > 0) || !std::isfinite(step)) return;
  const double foot = track.GetRampRecord().rampLength;
  const std::optional<TrackPoint> pastFoot = track.PointAtDistance(step / 2 + foot);
  if (!pastFoot) return;
  filled_ = true;
  foot_ = foot;
  startSlope_ = start->slope;
  step_ = step;
  slopePastFoot_ = pastFoot->slope;
  // The contacts advance as a trace advances them, a step added to the one
  // before, so that they reach the very same positions. Past the transition
  // the track is level: there every step meets the same slope and bend,
  // whose sines a trace keeps from one step to the next. No trace takes more
  // steps than a lane has samples.
  const double curveEnd = foot + transition->length;
  double position = foot;
  double slopeBefore = startSlope_;
  while (contacts_.size() < kMaxLaneSamples) {
    position += step;
    if (!(position < curveEnd)) break;
    const std::optional<TrackPoint> p = track.PointAtDistance(position);
    if (!p) break;
    contacts_.push_back(
        SteppedContact{position, *p, SinCosOf(p->slope), std::cos(p->slope - slopeBefore)});
    slopeBefore = p->slope;
  }
}

bool FrontContactSteps::Fit(double foot, double startSlope, double step) const {
  return filled_ && foot == foot_ && startSlope == startSlope_ && step == step_;
}

const SteppedContact* FrontContactSteps::At(std::size_t i) const {
  if (i == 0 || i > contacts_.size()) return nullptr;
  return &contacts_[i - 1];
}
