#ifndef RACE_CAR_CAR_ATTRIBUTE_H_
#define RACE_CAR_CAR_ATTRIBUTE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A number of a car that a design study may change, named as the race file
// names it: "weight", "body.CMx", "shape.aero", "axle.friction",
// "wheel.moment", "geo.radius", "friction.tread". The axle, wheel, geo and
// friction ones apply to both pairs, or to one with a "front." or "rear."
// prefix ("front.axle.friction").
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
  kWheelWeight,
  kWheelMoment,
  kRadius,
  kBore,
  kWidth,
  kTread,
};

// The pairs a change of an axle or wheel property applies to.
enum class Pairs { kBoth, kFront, kRear };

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
// Every name without a prefix, for telling the user what is accepted.
std::vector<std::string> CarAttributeNames();
// The unit of the attribute's value ("oz", "in", "in^2", "oz*in*s^2", or
// empty for a coefficient).
std::string_view CarAttributeUnit(CarProperty property);

#endif  // RACE_CAR_CAR_ATTRIBUTE_H_
