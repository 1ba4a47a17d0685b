#ifndef RACE_CAR_CAR_H_
#define RACE_CAR_CAR_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "car/car_attribute.h"
#include "car/wheel.h"
#include "racefile/grammar.h"

class ElementReader;

struct Axle {
  double friction = grammar::kAxleFriction.number;      // axle friction coefficient
  double separation = grammar::kAxleSeparation.number;  // in, between the pair's inner faces
  double rub = grammar::kAxleRub.number;                // oz, whatever the load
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

// The outline of the body's cross-section, in the order of the grammar's
// contour keywords.
enum Contour : int { kSquare = 0, kRectangle = 1, kCircle = 2, kTriangle = 3 };

// The keyword of a contour ("Square", ...).
std::string_view ContourName(int contour);

// The space a car takes up (in): across, up from the track, and along it.
struct BoxSize {
  double width = 0;
  double height = 0;
  double length = 0;
};

// What is doubtful about a car that may well race: something that races
// without comment but hardly as its builder meant.
enum class CarDoubtKind {
  kWheelWithoutMoment,           // a wheel without a moment of inertia (WheelDoubt::kNoMoment)
  kWheelCylindersWithoutWeight,  // WheelDoubt::kCylindersWithoutWeight
  kMassAheadOfFrontAxle,         // CMx beyond the wheelbase
  kMassBehindRearAxle,           // CMx below 0
};

// One doubt and where in the race file it comes from: the "wheel" tag, or
// the "CMx" of the "body" (its tag when "CMx" is not written).
struct CarDoubt {
  CarDoubtKind kind;
  FilePlace place;
};

// Model of one entered car. A car without a "body", "shape" or "axle"
// element has the defaults of that element.
class Car {
 public:
  Car();
  // A copy shares the wheels until Set changes one: changing a copy leaves
  // the original as it was.
  Car(const Car& other) = default;
  Car& operator=(const Car& other) = default;

  // Reads one "car" element with its "body", "axle" and "wheel" children in
  // any order and number (later ones replace earlier ones); true when its
  // closing tag was found. A child left without its closing tag makes the
  // car fail at once, leaving the rest unread. Tilt and, when "cross" is -1,
  // the cross-section are derived after a successful close.
  bool Load(ElementReader& reader);

  BodyProfile GetBodyProfile() const;
  double Weight() const { return weight_; }
  // oz, the weight before ballast, when the race file gives it.
  std::optional<double> Unballasted() const { return unballasted_; }
  double DragCoefficient() const { return aero_; }
  double CrossSection() const { return cross_; }
  // The stored name, or "Grand Prix Car" when none is stored.
  std::string Name() const;
  // True when a "car" element gave the car its name (or the default name).
  bool HasName() const { return hasName_; }
  double ShapeHeight() const { return shapeHeight_; }
  int ContourKind() const { return contour_; }
  // The widest pair with its axle, the larger wheel with the body on it, and
  // the body's length.
  BoxSize Box() const;
  // True when the car can physically race: positive wheelbase, wheel radii
  // and weight, no negative drag coefficient, cross-section or wheel moment
  // of inertia, and every dimension finite (so that nothing in the run
  // divides by zero or takes the root of a negative number).
  bool IsRaceable() const { return !WhyNotRaceable(); }
  // Why the car cannot physically race, the first reason as a phrase about
  // the car ("its weight is 0 oz", "it has no wheel at the rear"); none
  // when it can.
  std::optional<std::string> WhyNotRaceable() const;
  // What is doubtful about the car, in the order of its wheels (front,
  // then rear) and then its body.
  std::vector<CarDoubt> Doubts() const;

  const Wheel& FrontWheel() const { return *frontWheel_; }
  const Wheel& RearWheel() const { return *rearWheel_; }
  const Axle& FrontAxle() const { return frontAxle_; }
  const Axle& RearAxle() const { return rearAxle_; }

  // The value of a study's attribute (the front pair's when it names both).
  double Get(const CarAttribute& attribute) const;
  // Changes it, and what follows from it: the tilt, and a cross-section that
  // was derived from the wheels and the body. A change of one pair of a
  // wheel serving both gives each pair a wheel of its own.
  void Set(const CarAttribute& attribute, double value);
  void SetName(std::string name) {
    name_ = std::move(name);
    hasName_ = true;
  }
  // True when the cross-section is the one derived from the wheels and the
  // body, not a stated one.
  bool CrossDerived() const { return crossDerived_; }

 private:
  friend struct CarAttributeTable;

  // One "body" element with its "shape".
  ElementLoad LoadBody(ElementReader& reader);
  // One "axle" leaf; true when present.
  bool LoadAxle(ElementReader& reader);
  // Puts a loaded wheel at the position(s) its location names.
  void PlaceWheel(std::shared_ptr<Wheel> wheel);
  // Set for a number of the wheels.
  void ChangeWheels(double Wheel::*number, Pairs pairs, double value);
  // Tilt and, when it is -1, the cross-section from the two wheels.
  void DeriveFromWheels();

  // One wheel object may serve both positions.
  std::shared_ptr<Wheel> frontWheel_;
  std::shared_ptr<Wheel> rearWheel_;
  Axle frontAxle_;
  Axle rearAxle_;
  std::string name_;
  bool hasName_ = false;
  double weight_ = grammar::kCarWeight.number;         // oz, wheels included
  std::optional<double> unballasted_;                  // oz
  double nose_ = grammar::kBodyNose.number;            // in, nose tip ahead of the front axle
  double base_ = grammar::kBodyBase.number;            // in, wheelbase
  double length_ = grammar::kBodyLength.number;        // in
  double CMx_ = grammar::kBodyCMx.number;              // in, ahead of the rear axle
  double CMh_ = grammar::kBodyCMh.number;              // in, above the axle line
  double tilt_ = 0;                                    // rad, of the axle line on a level floor
  double shapeHeight_ = grammar::kShapeHeight.number;  // in
  int contour_ = kRectangle;
  double cross_ = grammar::kDerivedCross;     // in^2; kDerivedCross asks Load to derive it
  double aero_ = grammar::kShapeAero.number;  // drag coefficient
  bool crossDerived_ = false;
  // Where the "CMx" of the last "body" stands; none without a "body".
  std::optional<FilePlace> cmxPlace_;
};

#endif  // RACE_CAR_CAR_H_
