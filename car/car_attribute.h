#ifndef RACE_CAR_CAR_ATTRIBUTE_H_
#define RACE_CAR_CAR_ATTRIBUTE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "racefile/grammar.h"

class Car;
class Wheel;
struct Axle;

// A number of a car that a design study may change, named as the race file
// names it: "weight", "body.CMx", "shape.aero", "axle.friction",
// "wheel.moment", "geo.radius", "friction.tread". The axle, wheel, geo and
// friction ones apply to both pairs, or to one with a "front." or "rear."
// prefix ("front.axle.friction"). Each has a row in the table of car
// attributes (CarAttributeRows), which says all else about it.
enum class CarProperty {
  kWeight,
  kNose,
  kBase,
  kLength,
  kCMx,
  kCMh,
  kShapeHeight,
  kAero,
  kCross,
  kAxleFriction,
  kAxleSeparation,
  kAxleRub,
  kWheelWeight,
  kWheelMoment,
  kRadius,
  kBore,
  kWidth,
  kTread,
};

// The pairs a change of an axle or wheel property applies to.
enum class Pairs { kBoth, kFront, kRear };

// One row of the table of car attributes: the race file's element and
// attribute rule that hold the number (its name, unit and meaning are the
// grammar's), and the one member of the car, of each axle or of each
// wheel pair that holds it as the car races. Exactly one member is set.
// The members are for the car's own Get and Set.
struct CarAttributeRow {
  CarProperty property;
  Element element;
  const AttributeRule* rule;
  double Car::*ofCar = nullptr;
  double Axle::*ofAxle = nullptr;
  double Wheel::*ofWheel = nullptr;
  // True for a number of a wheel pair or an axle, which a "front." or
  // "rear." prefix may narrow to one.
  bool PerPair() const { return ofAxle != nullptr || ofWheel != nullptr; }
};

// Every row, in the order the race file writes the numbers of an element.
std::span<const CarAttributeRow> CarAttributeRows();
// The row of a property.
const CarAttributeRow& CarAttributeRowOf(CarProperty property);

struct CarAttribute {
  CarProperty property = CarProperty::kWeight;
  Pairs pairs = Pairs::kBoth;
  // True for the properties of a wheel pair or an axle, which a "front." or
  // "rear." prefix may narrow to one.
  bool PerPair() const;
};

// The attribute of that name; none for a name that is not one.
std::optional<CarAttribute> ParseCarAttribute(std::string_view name);
// Its name as ParseCarAttribute reads it.
std::string CarAttributeName(const CarAttribute& attribute);
// Every name without a prefix, for telling the user what is accepted: the
// car's own numbers by their attribute's name ("weight"), those of its
// parts after the part's element ("body.CMx").
std::vector<std::string> CarAttributeNames();
// The elements whose numbers a "front." or "rear." prefix may narrow to one
// pair ("axle", "wheel", "geo", "friction"), in the order of the table.
std::vector<std::string_view> PerPairElements();
// The unit of the attribute's value ("oz", "in", "in^2", "oz*in*s^2", or
// empty for a coefficient).
std::string_view CarAttributeUnit(CarProperty property);

#endif  // RACE_CAR_CAR_ATTRIBUTE_H_
