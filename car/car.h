#ifndef RACE_CAR_CAR_H_
#define RACE_CAR_CAR_H_

#include <memory>
#include <ostream>
#include <string>

#include "car/wheel.h"

class ElementReader;

struct Axle {
  double friction = 0.3;     // axle friction coefficient
  double separation = 1.75;  // in, free space between the pair's inner faces
};

// The car's side-profile geometry (all in inches except tilt, in radians).
struct BodyProfile {
  double nose = 0;    // nose tip ahead of the front axle
  double base = 0;    // wheelbase
  double length = 0;  // overall body length
  double CMx = 0;     // centre of mass ahead of the rear axle
  double CMh = 0;     // centre of mass above the axle line
  double tilt = 0;    // inclination of the axle line on a level floor
};

enum Contour : int { kSquare = 0, kRectangle = 1, kCircle = 2, kTriangle = 3 };

// Model of one entered car. A car without a "body", "shape" or "axle"
// element has the defaults of that element.
class Car {
 public:
  Car();

  // Reads one "car" element with its "body", "axle" and "wheel" children in
  // any order and number (later ones replace earlier ones); true when its
  // closing tag was found. A child left without its closing tag makes the
  // car fail at once, leaving the rest unread. Tilt and, when "cross" is -1,
  // the cross-section are derived after a successful close.
  bool Load(ElementReader& reader);

  BodyProfile GetBodyProfile() const;
  double Weight() const { return weight_; }
  double DragCoefficient() const { return aero_; }
  double CrossSection() const { return cross_; }
  // The stored name, or "Grand Prix Car" when none is stored.
  std::string Name() const;
  // True when the car can physically race: positive wheelbase, wheel radii
  // and weight, no negative drag coefficient, cross-section or wheel moment
  // of inertia, and every dimension finite (so that nothing in the run
  // divides by zero or takes the root of a negative number).
  bool IsRaceable() const;

  const Wheel& FrontWheel() const { return *frontWheel_; }
  const Wheel& RearWheel() const { return *rearWheel_; }
  const Axle& FrontAxle() const { return frontAxle_; }
  const Axle& RearAxle() const { return rearAxle_; }

  // The car profile section of the race report, with both wheel tables.
  void PrintProfile(std::ostream& out) const;

 private:
  // One "body" element with its "shape".
  ElementLoad LoadBody(ElementReader& reader);
  // One "axle" leaf; true when present.
  bool LoadAxle(ElementReader& reader);
  // Puts a loaded wheel at the position(s) its location names.
  void PlaceWheel(std::shared_ptr<Wheel> wheel);
  // Tilt and, when it is -1, the cross-section from the two wheels.
  void DeriveFromWheels();

  // One wheel object may serve both positions.
  std::shared_ptr<Wheel> frontWheel_;
  std::shared_ptr<Wheel> rearWheel_;
  Axle frontAxle_;
  Axle rearAxle_;
  std::string name_;
  bool hasName_ = false;
  double weight_ = 5;       // oz, wheels included
  double nose_ = 1.5;
  double base_ = 3.8;
  double length_ = 7;
  double CMx_ = 1.5;
  double CMh_ = 0.5;
  double tilt_ = 0;
  double shapeHeight_ = 1.25;  // in
  int contour_ = kRectangle;
  double cross_ = -1;  // in^2; -1 asks Load to derive it
  double aero_ = 0.7;  // drag coefficient
};

#endif  // RACE_CAR_CAR_H_
