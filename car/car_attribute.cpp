/*
 * Translates between the text names of a design study's attributes and CarAttribute values, with
 * one constant table behind all the lookups. Parsing strips an optional pair prefix and then
 * matches the whole remaining text, and naming puts the two back together, so a parsed name comes
 * back unchanged.
 */
#include "car/car_attribute.h"

#include <array>

namespace {

struct Named {
  std::string_view name;
  CarProperty property;
  std::string_view unit;
};

// Each CarProperty has one row here. A property without a row could not be parsed, would be named
// by its prefix alone and would report an empty unit.
constexpr std::array<Named, 17> kProperties{{
    {"weight", CarProperty::kWeight, "oz"},
    {"body.nose", CarProperty::kNose, "in"},
    {"body.base", CarProperty::kBase, "in"},
    {"body.length", CarProperty::kLength, "in"},
    {"body.CMx", CarProperty::kCMx, "in"},
    {"body.CMh", CarProperty::kCMh, "in"},
    {"shape.height", CarProperty::kShapeHeight, "in"},
    {"shape.aero", CarProperty::kAero, ""},
    {"shape.cross", CarProperty::kCross, "in^2"},
    {"axle.friction", CarProperty::kAxleFriction, ""},
    {"axle.separation", CarProperty::kAxleSeparation, "in"},
    {"wheel.weight", CarProperty::kWheelWeight, "oz"},
    {"wheel.moment", CarProperty::kWheelMoment, "oz*in*s^2"},
    {"geo.radius", CarProperty::kRadius, "in"},
    {"geo.bore", CarProperty::kBore, "in"},
    {"geo.width", CarProperty::kWidth, "in"},
    {"friction.tread", CarProperty::kTread, ""},
}};

constexpr std::string_view kFront = "front.";
constexpr std::string_view kRear = "rear.";

}  // namespace

// Rests on the order of the enum: kAxleFriction and what is declared after it belong to a pair, so
// a new car-wide property must be declared before it.
bool CarAttribute::PerPair() const { return property >= CarProperty::kAxleFriction; }

std::optional<CarAttribute> ParseCarAttribute(std::string_view name) {
  CarAttribute attribute;
  if (name.starts_with(kFront)) {
    attribute.pairs = Pairs::kFront;
    name.remove_prefix(kFront.size());
  } else if (name.starts_with(kRear)) {
    attribute.pairs = Pairs::kRear;
    name.remove_prefix(kRear.size());
  }
  for (const Named& p : kProperties) {
    if (p.name != name) continue;
    attribute.property = p.property;
    // A prefix on a car-wide property makes the name invalid: "front.weight" finds the "weight"
    // row and is refused here, while "front.geo.radius" passes.
    if (attribute.pairs != Pairs::kBoth && !attribute.PerPair()) return std::nullopt;
    return attribute;
  }
  return std::nullopt;
}

std::string CarAttributeName(const CarAttribute& attribute) {
  std::string name;
  if (attribute.pairs == Pairs::kFront) name = kFront;
  if (attribute.pairs == Pairs::kRear) name = kRear;
  for (const Named& p : kProperties) {
    if (p.property == attribute.property) name += p.name;
  }
  return name;
}

std::vector<std::string> CarAttributeNames() {
  std::vector<std::string> names;
  for (const Named& p : kProperties) names.emplace_back(p.name);
  return names;
}

std::string_view CarAttributeUnit(CarProperty property) {
  for (const Named& p : kProperties) {
    if (p.property == property) return p.unit;
  }
  return {};
}
