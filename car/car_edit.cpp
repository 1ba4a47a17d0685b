// The changes a design study makes to a copy of a car, by the table of car
// attributes.

#include <memory>

#include "car/car.h"

double Car::Get(const CarAttribute& attribute) const {
  const CarAttributeRow& row = CarAttributeRowOf(attribute.property);
  const bool rear = attribute.pairs == Pairs::kRear;
  if (row.ofCar) return this->*row.ofCar;
  if (row.ofAxle) return (rear ? rearAxle_ : frontAxle_).*row.ofAxle;
  return (rear ? *rearWheel_ : *frontWheel_).*row.ofWheel;
}

void Car::ChangeWheels(double Wheel::*number, Pairs pairs, double value) {
  // Copies of a car share their wheels until one of them changes a wheel:
  // the wheels changed are new ones, and a wheel that served both pairs
  // still does unless only one pair changes.
  const bool shared = frontWheel_ == rearWheel_;
  const bool front = pairs != Pairs::kRear;
  const bool rear = pairs != Pairs::kFront;
  if (front) frontWheel_ = std::make_shared<Wheel>(*frontWheel_);
  if (rear) rearWheel_ = shared && front ? frontWheel_ : std::make_shared<Wheel>(*rearWheel_);
  if (front) frontWheel_->Set(number, value);
  if (rear && rearWheel_ != frontWheel_) rearWheel_->Set(number, value);
}

void Car::Set(const CarAttribute& attribute, double value) {
  const CarAttributeRow& row = CarAttributeRowOf(attribute.property);
  if (row.ofCar) {
    this->*row.ofCar = value;
    // A cross-section given is the car's from then on, not derived again.
    if (row.ofCar == &Car::cross_) crossDerived_ = false;
    // A car given a number of its body has a body from then on, whose CMx
    // is looked at as a race file's would be.
    if (row.element == Element::kBody && !cmxPlace_) cmxPlace_ = FilePlace{};
  } else if (row.ofAxle) {
    if (attribute.pairs != Pairs::kRear) frontAxle_.*row.ofAxle = value;
    if (attribute.pairs != Pairs::kFront) rearAxle_.*row.ofAxle = value;
  } else {
    ChangeWheels(row.ofWheel, attribute.pairs, value);
  }
  DeriveFromWheels();
}
