// Copies of a car and the changes a design study makes to them.

#include <memory>

#include "car/car.h"

Car::Car(const Car& other) { *this = other; }

Car& Car::operator=(const Car& other) {
  if (this == &other) return *this;
  const bool shared = other.frontWheel_ == other.rearWheel_;
  frontWheel_ = std::make_shared<Wheel>(*other.frontWheel_);
  rearWheel_ = shared ? frontWheel_ : std::make_shared<Wheel>(*other.rearWheel_);
  frontAxle_ = other.frontAxle_;
  rearAxle_ = other.rearAxle_;
  name_ = other.name_;
  hasName_ = other.hasName_;
  weight_ = other.weight_;
  nose_ = other.nose_;
  base_ = other.base_;
  length_ = other.length_;
  CMx_ = other.CMx_;
  CMh_ = other.CMh_;
  tilt_ = other.tilt_;
  shapeHeight_ = other.shapeHeight_;
  contour_ = other.contour_;
  cross_ = other.cross_;
  aero_ = other.aero_;
  crossDerived_ = other.crossDerived_;
  return *this;
}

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
    default:
      return (rear ? *rearWheel_ : *frontWheel_).Get(attribute.property);
  }
}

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
      // One pair of a wheel that serves both gets a wheel of its own first.
      if (front != rear && frontWheel_ == rearWheel_) {
        rearWheel_ = std::make_shared<Wheel>(*frontWheel_);
      }
      if (front) frontWheel_->Set(attribute.property, value);
      if (rear && rearWheel_ != frontWheel_) rearWheel_->Set(attribute.property, value);
      break;
  }
  DeriveFromWheels();
}
