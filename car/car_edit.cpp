// The changes a design study makes to a copy of a car.

#include <memory>

#include "car/car.h"

double Car::Get(const CarAttribute& attribute) const {
  const bool rear = attribute.pairs == Pairs::kRear;
  switch (attribute.property) {
    case CarProperty::kWeight:
      return weight_;
    case CarProperty::kNose:
      return nose_;
    case CarProperty::kBase:
      return base_;
    case CarProperty::kLength:
      return length_;
    case CarProperty::kCMx:
      return CMx_;
    case CarProperty::kCMh:
      return CMh_;
    case CarProperty::kShapeHeight:
      return shapeHeight_;
    case CarProperty::kAero:
      return aero_;
    case CarProperty::kCross:
      return cross_;
    case CarProperty::kAxleFriction:
      return (rear ? rearAxle_ : frontAxle_).friction;
    case CarProperty::kAxleSeparation:
      return (rear ? rearAxle_ : frontAxle_).separation;
    // The properties left over are the six of a wheel, which Wheel::Get tells apart.
    default:
      return (rear ? *rearWheel_ : *frontWheel_).Get(attribute.property);
  }
}

void Car::ChangeWheels(const CarAttribute& attribute, double value) {
  // Copies of a car share their wheels until one of them changes a wheel:
  // the wheels changed are new ones, and a wheel that served both pairs
  // still does unless only one pair changes.
  const bool shared = frontWheel_ == rearWheel_;
  const bool front = attribute.pairs != Pairs::kRear;
  const bool rear = attribute.pairs != Pairs::kFront;
  if (front) frontWheel_ = std::make_shared<Wheel>(*frontWheel_);
  // Must follow the line above: when both pairs change, a shared wheel is copied once and the rear
  // takes that new copy. With only the rear changing, it gets its own copy and the front keeps the
  // old object.
  if (rear) rearWheel_ = shared && front ? frontWheel_ : std::make_shared<Wheel>(*rearWheel_);
  if (front) frontWheel_->Set(attribute.property, value);
  // A wheel serving both pairs has already been changed through frontWheel_.
  if (rear && rearWheel_ != frontWheel_) rearWheel_->Set(attribute.property, value);
}

// Stores the value without a range check; an impossible one shows up later in WhyNotRaceable. The
// pairs matter only to the axle and wheel properties.
void Car::Set(const CarAttribute& attribute, double value) {
  const bool front = attribute.pairs != Pairs::kRear;
  const bool rear = attribute.pairs != Pairs::kFront;
  switch (attribute.property) {
    case CarProperty::kWeight:
      weight_ = value;
      break;
    case CarProperty::kNose:
      nose_ = value;
      break;
    case CarProperty::kBase:
      base_ = value;
      break;
    case CarProperty::kLength:
      length_ = value;
      break;
    case CarProperty::kCMx:
      CMx_ = value;
      break;
    case CarProperty::kCMh:
      CMh_ = value;
      break;
    case CarProperty::kShapeHeight:
      shapeHeight_ = value;
      break;
    case CarProperty::kAero:
      aero_ = value;
      break;
    case CarProperty::kCross:
      cross_ = value;
      // From here the value counts as a stated one. The flag has to fall before DeriveFromWheels
      // runs below, so that a later change of a wheel or the body does not replace it.
      crossDerived_ = false;
      break;
    case CarProperty::kAxleFriction:
      if (front) frontAxle_.friction = value;
      if (rear) rearAxle_.friction = value;
      break;
    case CarProperty::kAxleSeparation:
      if (front) frontAxle_.separation = value;
      if (rear) rearAxle_.separation = value;
      break;
    default:
      ChangeWheels(attribute, value);
      break;
  }
  // Runs after the switch so that it sees the new value. The tilt, for one, depends on both radii
  // and the wheelbase: radii of 0.6 and 0.59 over 3.8 give about 0.0026 rad.
  DeriveFromWheels();
}
