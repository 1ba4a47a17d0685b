#include "car/car.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "base/units.h"
#include "racefile/element_reader.h"

namespace {

// Any word that is not a contour's is a Rectangle.
int ContourOf(std::string_view text) {
  for (std::size_t i = 0; i < grammar::kContours.size(); ++i) {
    if (grammar::kContours[i] == text) return static_cast<int>(i);
  }
  return kRectangle;
}

// Share of the body's width-times-height box that the contour fills.
double ContourFactor(int contour) {
  switch (contour) {
    case kCircle:
      return 0.8;
    case kTriangle:
      return 0.5;
    default:
      return 1.0;
  }
}

// The larger value, `a` when both are equal.
double Larger(double a, double b) { return b > a ? b : a; }

// A wheel the run can roll on: its radius squared is a positive, finite
// divisor, its moment of inertia cannot make the car's inertia vanish, and
// neither its tread, its bore nor its weight can turn a drag into a push.
bool WheelCanRoll(const WheelData& wheel) {
  const double squared = wheel.radius * wheel.radius;
  return std::isfinite(wheel.weight) && std::isfinite(wheel.moment) && std::isfinite(wheel.tread) &&
         std::isfinite(wheel.bore) && std::isfinite(wheel.width) && wheel.radius > 0 &&
         squared > 0 && std::isfinite(squared) && wheel.moment >= 0 && wheel.tread >= 0 &&
         wheel.bore >= 0 && wheel.weight >= 0;
}

}  // namespace

std::string_view ContourName(int contour) {
  if (contour < 0 || contour >= static_cast<int>(grammar::kContours.size())) contour = kRectangle;
  return grammar::kContours[static_cast<std::size_t>(contour)];
}

Car::Car() : frontWheel_(std::make_shared<Wheel>()), rearWheel_(std::make_shared<Wheel>()) {}

bool Car::Load(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kCar);
  if (!tag.empty()) {
    name_ = StrAttr(tag, grammar::kCarName);
    hasName_ = true;
    weight_ = RealAttr(tag, grammar::kCarWeight);
    // Body, axle and wheel elements come in any order and number; later ones
    // replace earlier ones.
    auto spare = std::make_shared<Wheel>();
    for (;;) {
      const ElementLoad body = LoadBody(reader);
      if (body == ElementLoad::kUnclosed) return false;
      if (body == ElementLoad::kLoaded || LoadAxle(reader)) continue;
      const ElementLoad wheel = spare->Read(reader);
      if (wheel == ElementLoad::kUnclosed) return false;
      if (wheel == ElementLoad::kAbsent) break;
      PlaceWheel(std::move(spare));
      spare = std::make_shared<Wheel>();
    }
  }
  if (!reader.Close(Element::kCar)) return false;
  DeriveFromWheels();
  return true;
}

ElementLoad Car::LoadBody(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kBody);
  const bool opened = !tag.empty();
  if (opened) {
    nose_ = RealAttr(tag, grammar::kBodyNose);
    base_ = RealAttr(tag, grammar::kBodyBase);
    length_ = RealAttr(tag, grammar::kBodyLength);
    CMx_ = RealAttr(tag, grammar::kBodyCMx);
    CMh_ = RealAttr(tag, grammar::kBodyCMh);
    const std::string shape = reader.Open(Element::kShape);
    if (!shape.empty()) {
      shapeHeight_ = RealAttr(shape, grammar::kShapeHeight);
      aero_ = RealAttr(shape, grammar::kShapeAero);
      contour_ = ContourOf(StrAttr(shape, grammar::kShapeContour));
      cross_ = RealAttr(shape, grammar::kShapeCross);
    }
  }
  if (reader.Close(Element::kBody)) return ElementLoad::kLoaded;
  return opened ? ElementLoad::kUnclosed : ElementLoad::kAbsent;
}

bool Car::LoadAxle(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kAxle);
  if (tag.empty()) return false;
  const std::string loc = StrAttr(tag, grammar::kAxleLoc);
  const Axle axle{RealAttr(tag, grammar::kAxleFriction), RealAttr(tag, grammar::kAxleSeparation)};
  if (loc != "Rear") frontAxle_ = axle;
  if (loc != "Front") rearAxle_ = axle;
  return true;
}

void Car::PlaceWheel(std::shared_ptr<Wheel> wheel) {
  // A wheel for both axles is shared by the two positions; the one it
  // replaces is released when neither position holds it any more.
  switch (wheel->Location()) {
    case kFrontWheel:
      frontWheel_ = std::move(wheel);
      break;
    case kRearWheel:
      rearWheel_ = std::move(wheel);
      break;
    default:
      frontWheel_ = wheel;
      rearWheel_ = std::move(wheel);
      break;
  }
}

void Car::DeriveFromWheels() {
  const WheelData front = frontWheel_->GetWheelData();
  const WheelData rear = rearWheel_->GetWheelData();
  // A car without a wheelbase cannot race; it keeps a level body rather than
  // an undefined tilt.
  tilt_ = base_ != 0 ? std::atan((front.radius - rear.radius) / base_) : 0;
  if (cross_ == grammar::kDerivedCross || crossDerived_) {
    crossDerived_ = true;
    // The two visible wheels (diameter times width each) and the body
    // between them.
    cross_ = 4 * Larger(front.radius, rear.radius) * Larger(front.width, rear.width) +
             ContourFactor(contour_) * shapeHeight_ *
                 Larger(frontAxle_.separation, rearAxle_.separation);
  }
}

BodyProfile Car::GetBodyProfile() const { return {nose_, base_, length_, CMx_, CMh_, tilt_}; }

std::string Car::Name() const { return hasName_ ? name_ : "Grand Prix Car"; }

bool Car::IsRaceable() const {
  const double values[] = {weight_,
                           nose_,
                           base_,
                           length_,
                           CMx_,
                           CMh_,
                           tilt_,
                           cross_,
                           aero_,
                           shapeHeight_,
                           frontAxle_.friction,
                           frontAxle_.separation,
                           rearAxle_.friction,
                           rearAxle_.separation};
  if (!std::all_of(std::begin(values), std::end(values),
                   [](double v) { return std::isfinite(v); })) {
    return false;
  }
  // The drag factor must stay finite, or the car's drag length collapses.
  if (!std::isfinite(aero_ * kAirDensity * cross_)) return false;
  // A negative axle friction would drive the car instead of braking it.
  return base_ > 0 && weight_ > 0 && aero_ >= 0 && cross_ >= 0 && frontAxle_.friction >= 0 &&
         rearAxle_.friction >= 0 && WheelCanRoll(frontWheel_->GetWheelData()) &&
         WheelCanRoll(rearWheel_->GetWheelData());
}

BoxSize Car::Box() const {
  const WheelData front = frontWheel_->GetWheelData();
  const WheelData rear = rearWheel_->GetWheelData();
  return {Larger(2 * front.width + frontAxle_.separation, 2 * rear.width + rearAxle_.separation),
          Larger(front.radius, rear.radius) + shapeHeight_, length_};
}
