/*
 * Reads a pair of wheels from a race file and keeps the moment of inertia in step with later
 * changes. Kit numbers go in first, attributes override them, "geo" and "friction" children follow
 * in file order, and cylinders are worked out last. Flags set along the way record where weight
 * and moment came from; Doubt, MomentFromKit and Set decide by them.
 */
#include "car/wheel.h"

#include <numbers>
#include <string>
#include <string_view>

#include "base/units.h"
#include "racefile/element_reader.h"

namespace {

// One row of the wheel stock table.
struct KitRow {
  std::string_view name;
  WheelData data;
};

// The stock wheels a car may be built with. A kit name outside the table
// gets the first row's wheel, marked as an unknown kit.
constexpr KitRow kKits[] = {
    {"AWANA", {0.08333, 0.000049, 0.01, 0.59, 0.049, 0.315}},
    {"BSA", {0.1111, 0.00006, 0.01, 0.59, 0.059, 0.315}},
};

// The kit text of a custom wheel.
constexpr std::string_view kNoKit = grammar::kWheelKit.text;

// The match is exact: "front" or an empty text means both pairs. SideOf treats its keywords the
// same way.
int LocationOf(std::string_view text) {
  if (text == "Front") return kFrontWheel;
  if (text == "Rear") return kRearWheel;
  return kBothWheels;
}

int SideOf(std::string_view text) {
  if (text == "Right") return kRightSide;
  if (text == "Left") return kLeftSide;
  return kBothSides;
}

}  // namespace

ElementLoad Wheel::Read(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kWheel);
  const bool opened = !tag.empty();
  if (opened) {
    place_ = reader.TagPlace();
    // Text that doesn't parse as a number counts as not given. The flag is kept apart from the
    // value so that a written 0 can be told from a missing one.
    momentGiven_ = ParseReal(AttrValue(tag, grammar::kWheelMoment.name)).has_value();
    weightGiven_ = ParseReal(AttrValue(tag, grammar::kWheelWeight.name)).has_value();
    location_ = LocationOf(StrAttr(tag, grammar::kWheelLoc));
    side_ = SideOf(StrAttr(tag, grammar::kWheelSide));
    kit_ = StrAttr(tag, grammar::kWheelKit);
    if (kit_ != kNoKit) ApplyKit();
    // The current value is the fallback, so a kit's weight stays when the attribute is absent; the
    // kit must therefore be applied before this.
    weight_ = RealAttr(tag, grammar::kWheelWeight, weight_);
    moment_ = RealAttr(tag, grammar::kWheelMoment, moment_);
    // "geo" and "friction" may come in any order and number.
    for (;;) {
      const ElementLoad geo = LoadGeo(reader);
      if (geo == ElementLoad::kUnclosed) return ElementLoad::kUnclosed;
      if (geo == ElementLoad::kAbsent && !LoadFriction(reader)) break;
    }
  }
  if (!reader.Close(Element::kWheel)) {
    return opened ? ElementLoad::kUnclosed : ElementLoad::kAbsent;
  }
  // Waits for the closing tag because several "geo" elements may add cylinders, and the shares of
  // weight depend on their total volume.
  if (!cylinders_.empty()) DeriveFromCylinders();
  return ElementLoad::kLoaded;
}

void Wheel::ApplyKit() {
  const KitRow* row = &kKits[0];
  knownKit_ = false;
  for (const KitRow& kit : kKits) {
    // Case matters: "bsa" matches no row and leaves the first row's numbers with knownKit_ false.
    if (kit.name == kit_) {
      row = &kit;
      knownKit_ = true;
    }
  }
  weight_ = row->data.weight;
  moment_ = row->data.moment;
  tread_ = row->data.tread;
  radius_ = row->data.radius;
  bore_ = row->data.bore;
  width_ = row->data.width;
}

ElementLoad Wheel::LoadGeo(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kGeo);
  const bool opened = !tag.empty();
  if (opened) {
    bore_ = RealAttr(tag, grammar::kGeoBore, bore_);
    radius_ = RealAttr(tag, grammar::kGeoRadius, radius_);
    width_ = RealAttr(tag, grammar::kGeoWidth, width_);
    // Cylinders are leaves, so no closing tag is looked for; the first tag that isn't a cylinder
    // ends the list.
    for (std::string cylinder = reader.Open(Element::kCylinder); !cylinder.empty();
         cylinder = reader.Open(Element::kCylinder)) {
      CylinderNode node;
      node.inner = RealAttr(cylinder, grammar::kCylinderInner);
      node.outer = RealAttr(cylinder, grammar::kCylinderOuter);
      node.width = RealAttr(cylinder, grammar::kCylinderWidth);
      cylinders_.push_back(node);
    }
  }
  if (reader.Close(Element::kGeo)) return ElementLoad::kLoaded;
  return opened ? ElementLoad::kUnclosed : ElementLoad::kAbsent;
}

bool Wheel::LoadFriction(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kFriction);
  if (tag.empty()) return false;
  tread_ = RealAttr(tag, grammar::kFrictionTread, tread_);
  return true;
}

void Wheel::DeriveFromCylinders() {
  double total = 0;
  for (CylinderNode& node : cylinders_) {
    node.volume =
        (node.outer * node.outer - node.inner * node.inner) * (node.width * std::numbers::pi);
    total += node.volume;
    // These limits move even when the volumes turn out to be zero and the moment is left alone.
    if (radius_ < node.outer) radius_ = node.outer;
    if (bore_ > node.inner) bore_ = node.inner;
    if (width_ < node.width) width_ = node.width;
  }
  // Without volume there is nothing to spread the weight over: the wheel
  // keeps the moment of its "moment" attribute or its kit.
  if (total == 0) return;
  double sum = 0;
  for (const CylinderNode& node : cylinders_) {
    // Each cylinder takes weight by its share of the volume, as if all were of one material. One
    // cylinder of radii 0.1 and 0.5 gives 0.13, which at 0.08333 oz is a moment of about 0.000028.
    sum += (node.volume / total) * (node.inner * node.inner + node.outer * node.outer) / 2;
  }
  // Kept per ounce so that Set can find the moment for a new weight even if the old weight was 0.
  momentPerWeight_ = sum / kGravity;
  moment_ = sum * weight_ / kGravity;
  momentFromCylinders_ = true;
}

WheelDoubt Wheel::Doubt() const {
  // A moment or weight of 0 that the file says is meant.
  if (!Loaded() || !(radius_ > 0) || moment_ != 0) return WheelDoubt::kNone;
  // A cylinder moment is in proportion to the weight, so a zero is meant only if the weight was
  // given.
  if (momentFromCylinders_) {
    return weightGiven_ ? WheelDoubt::kNone : WheelDoubt::kCylindersWithoutWeight;
  }
  return momentGiven_ ? WheelDoubt::kNone : WheelDoubt::kNoMoment;
}

bool Wheel::MomentFromKit() const {
  return Loaded() && kit_ != kNoKit && !momentGiven_ && !momentFromCylinders_;
}

void Wheel::Set(double Wheel::*number, double value) {
  // Must run before the new radius is stored, as the ratio needs the old one. Halving 0.59 to
  // 0.295 quarters a moment of 0.000049 to 0.00001225.
  if (number == &Wheel::radius_ && MomentFromKit() && radius_ > 0) {
    const double ratio = value / radius_;
    moment_ *= ratio * ratio;
  }
  this->*number = value;
  if (number == &Wheel::weight_) {
    if (momentPerWeight_) moment_ = *momentPerWeight_ * value;
    weightGiven_ = true;
  }
  if (number == &Wheel::moment_) {
    // Cuts the tie to the cylinders, so a later change of weight leaves this moment alone;
    // momentGiven_ does the same for a later change of radius.
    momentPerWeight_.reset();
    momentGiven_ = true;
  }
}

double Wheel::RollingMoment() const { return side_ == kBothSides ? 2 * moment_ : moment_; }

double Wheel::RaisedWeight() const { return side_ == kBothSides ? 0 : weight_; }
