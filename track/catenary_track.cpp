#include "track/catenary_track.h"

#include <cmath>

#include "base/message_log.h"
#include "base/text.h"
#include "track/track_math.h"

namespace {

// The transition as the writers name it.
constexpr std::string_view kCurveName = "catenary";

}  // namespace

CatenaryTrack::CatenaryTrack() {
  // A transition without figures until the track is prepared.
  transition_.emplace();
  transition_->curve = kCurveName;
}

bool CatenaryTrack::Prepare(MessageLog& log) {
  if (!CheckRampAndLength(log)) return false;
  // The transition starts at the foot of the straight ramp, so it needs a
  // foot above the floor to hang from.
  if (!(drop_ > 0)) {
    log.Add("Ramp drop " + RealToStr(drop_) + " is zero or less -> no catenary transition!");
    return false;
  }
  // Matching the curve's slope sinh(u/a) to the ramp's tan(angle) and its
  // height above the lowest point to the drop fixes the parameter a.
  const double denominator = Cosh(ArSinh(Tan(rampAngle_))) - 1;
  const double index = drop_ / denominator;
  const double length = std::sqrt(drop_ * drop_ + 2 * index * drop_);
  const double base = index * ArCosh(drop_ / index + 1);
  const double flat = length_ - rampLength_ - length;
  // A ramp so nearly level that the curve's parameter is lost in rounding
  // would put infinities into every later position.
  if (!(denominator > 0) || !(index > 0) || !std::isfinite(index) || !std::isfinite(length) ||
      !std::isfinite(base) || !std::isfinite(flat)) {
    log.Add("Ramp angle " + RealToStr(rampAngle_) + " and drop " + RealToStr(drop_) +
            " give no catenary transition -> no track!");
    return false;
  }
  catIndex_ = index;
  catLength_ = length;
  catBase_ = base;
  flatLength_ = flat;
  // The curve's radius of curvature is least at its lowest point, where it
  // is the parameter a; a chain hung in it is a above the directrix there.
  transition_ = TrackTransition{.curve = kCurveName,
                                .length = length,
                                .across = base,
                                .tightestRadius = index,
                                .chain = HangingChain{drop_ + index, index}};
  KeepRampTrigonometry(SinCosOf(rampAngle_));
  return true;
}

std::optional<TrackPoint> CatenaryTrack::PointAtDistance(double s) const {
  if (s > length_) return std::nullopt;
  const double c = rampSinCos_.cos;
  const double a = catIndex_;
  const double lowestX = rampLength_ * c + catBase_;
  if (s <= rampLength_) return TrackPoint{rampHeight_ + s * rampSinCos_.sin, s * c, rampAngle_};
  if (rampLength_ + catLength_ > s) {
    // Arc length still to go to the lowest point of the curve.
    const double u = catLength_ - (s - rampLength_);
    return TrackPoint{std::sqrt(u * u + a * a) - a, lowestX - a * ArSinh(u / a), -std::atan(u / a)};
  }
  return TrackPoint{0, lowestX + (s - rampLength_ - catLength_), 0};
}

std::optional<TrackPoint> CatenaryTrack::PointAtX(double x) const {
  const double c = rampSinCos_.cos;
  const double a = catIndex_;
  const double rampRun = rampLength_ * c;
  const double lowestX = rampRun + catBase_;
  if (x > lowestX + flatLength_) return std::nullopt;
  if (x <= rampRun) return TrackPoint{rampHeight_ + x * rampSinCos_.sin / c, x, rampAngle_};
  if (x <= lowestX) {
    const double w = (lowestX - x) / a;
    return TrackPoint{(Cosh(w) - 1) * a, x, -std::atan(Sinh(w))};
  }
  return TrackPoint{0, x, 0};
}
