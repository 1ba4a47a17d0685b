/*
 * Ties the text names of a car's adjustable numbers to the members that hold them, by means of one
 * constant table. ParseCarAttribute turns a name into a property and a choice of pairs, and
 * CarAttributeName turns these back into text. Car's Get and Set look up the property's row and
 * reach the number through its member pointer, so parsing, naming, units and changes all draw on
 * the same rows.
 */
#include "car/car_attribute.h"

#include <algorithm>
#include <array>

#include "car/car.h"

// The table of car attributes. A friend of the car and its wheels, so that
// it names the very members that hold each number.
struct CarAttributeTable {
  // The position of the member pointer tells whose number it is: the car's, then an axle's, then a
  // wheel's, with nullptr for the kinds skipped. A new property needs a row and a larger array
  // size; a size beyond the rows written would add zeroed rows with a null rule. The element
  // matters beyond naming, since Car::Set takes a change in a kBody row as giving the car a body.
  static constexpr std::array<CarAttributeRow, 18> kRows{{
      {CarProperty::kWeight, Element::kCar, &grammar::kCarWeight, &Car::weight_},
      {CarProperty::kNose, Element::kBody, &grammar::kBodyNose, &Car::nose_},
      {CarProperty::kBase, Element::kBody, &grammar::kBodyBase, &Car::base_},
      {CarProperty::kLength, Element::kBody, &grammar::kBodyLength, &Car::length_},
      {CarProperty::kCMx, Element::kBody, &grammar::kBodyCMx, &Car::CMx_},
      {CarProperty::kCMh, Element::kBody, &grammar::kBodyCMh, &Car::CMh_},
      {CarProperty::kShapeHeight, Element::kShape, &grammar::kShapeHeight, &Car::shapeHeight_},
      {CarProperty::kAero, Element::kShape, &grammar::kShapeAero, &Car::aero_},
      {CarProperty::kCross, Element::kShape, &grammar::kShapeCross, &Car::cross_},
      {CarProperty::kAxleFriction, Element::kAxle, &grammar::kAxleFriction, nullptr,
       &Axle::friction},
      {CarProperty::kAxleSeparation, Element::kAxle, &grammar::kAxleSeparation, nullptr,
       &Axle::separation},
      {CarProperty::kAxleRub, Element::kAxle, &grammar::kAxleRub, nullptr, &Axle::rub},
      {CarProperty::kWheelWeight, Element::kWheel, &grammar::kWheelWeight, nullptr, nullptr,
       &Wheel::weight_},
      {CarProperty::kWheelMoment, Element::kWheel, &grammar::kWheelMoment, nullptr, nullptr,
       &Wheel::moment_},
      {CarProperty::kRadius, Element::kGeo, &grammar::kGeoRadius, nullptr, nullptr,
       &Wheel::radius_},
      {CarProperty::kBore, Element::kGeo, &grammar::kGeoBore, nullptr, nullptr, &Wheel::bore_},
      {CarProperty::kWidth, Element::kGeo, &grammar::kGeoWidth, nullptr, nullptr, &Wheel::width_},
      {CarProperty::kTread, Element::kFriction, &grammar::kFrictionTread, nullptr, nullptr,
       &Wheel::tread_},
  }};
};

namespace {

constexpr std::string_view kFront = "front.";
constexpr std::string_view kRear = "rear.";
constexpr char kPartSeparator = '.';

// True when `name` is the row's name without a prefix.
bool IsNameOf(std::string_view name, const CarAttributeRow& row) {
  // The car's own numbers have no element in front. For "body.CMx" the part has 4 characters, the
  // separator is at index 4, and dropping 5 characters leaves "CMx". The size is tested before the
  // index, so a bare "body" is not read past its end.
  if (row.element != Element::kCar) {
    const std::string_view part = RuleOf(row.element).name;
    if (!name.starts_with(part) || name.size() <= part.size() ||
        name[part.size()] != kPartSeparator) {
      return false;
    }
    name.remove_prefix(part.size() + 1);
  }
  return name == row.rule->name;
}

void AppendName(std::string& name, const CarAttributeRow& row) {
  if (row.element != Element::kCar) {
    name += RuleOf(row.element).name;
    name += kPartSeparator;
  }
  name += row.rule->name;
}

}  // namespace

std::span<const CarAttributeRow> CarAttributeRows() { return CarAttributeTable::kRows; }

const CarAttributeRow& CarAttributeRowOf(CarProperty property) {
  // The rows are static, so the reference returned stays valid for the whole run.
  for (const CarAttributeRow& row : CarAttributeTable::kRows) {
    if (row.property == property) return row;
  }
  // Every property has its row; the first stands for a value beyond them.
  return CarAttributeTable::kRows.front();
}

bool CarAttribute::PerPair() const { return CarAttributeRowOf(property).PerPair(); }

std::optional<CarAttribute> ParseCarAttribute(std::string_view name) {
  CarAttribute attribute;
  // The prefix comes off first because the rows know nothing of pairs; without one, pairs keeps
  // its default of kBoth.
  if (name.starts_with(kFront)) {
    attribute.pairs = Pairs::kFront;
    name.remove_prefix(kFront.size());
  } else if (name.starts_with(kRear)) {
    attribute.pairs = Pairs::kRear;
    name.remove_prefix(kRear.size());
  }
  for (const CarAttributeRow& row : CarAttributeTable::kRows) {
    if (!IsNameOf(name, row)) continue;
    // "front.body.CMx" does find its row, but a car has one such number, so the name is refused
    // rather than its prefix ignored.
    if (attribute.pairs != Pairs::kBoth && !row.PerPair()) return std::nullopt;
    attribute.property = row.property;
    return attribute;
  }
  return std::nullopt;
}

std::string CarAttributeName(const CarAttribute& attribute) {
  std::string name;
  if (attribute.pairs == Pairs::kFront) name = kFront;
  if (attribute.pairs == Pairs::kRear) name = kRear;
  AppendName(name, CarAttributeRowOf(attribute.property));
  return name;
}

std::vector<std::string> CarAttributeNames() {
  std::vector<std::string> names;
  // emplace_back returns the new empty string, which AppendName then fills in place.
  for (const CarAttributeRow& row : CarAttributeTable::kRows) AppendName(names.emplace_back(), row);
  return names;
}

std::vector<std::string_view> PerPairElements() {
  std::vector<std::string_view> elements;
  for (const CarAttributeRow& row : CarAttributeTable::kRows) {
    const std::string_view element = RuleOf(row.element).name;
    // Several rows share an element: the three axle rows add "axle" once, at the place of the
    // first.
    if (row.PerPair() && std::find(elements.begin(), elements.end(), element) == elements.end()) {
      elements.push_back(element);
    }
  }
  return elements;
}

std::string_view CarAttributeUnit(CarProperty property) {
  return CarAttributeRowOf(property).rule->unit;
}
