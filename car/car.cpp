#include "car/car.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/text.h"
#include "spec/element_reader.h"

namespace {

// Density of air (oz*s^2/in^4), as the run applies it to the drag.
constexpr double kAirDensity = 1.8677e-06;

int ContourOf(std::string_view text) {
  if (text == "Square") return kSquare;
  if (text == "Circle") return kCircle;
  if (text == "Triangle") return kTriangle;
  return kRectangle;
}

std::string_view ContourName(int contour) {
  switch (contour) {
    case kSquare:
      return "Square";
    case kCircle:
      return "Circle";
    case kTriangle:
      return "Triangle";
    default:
      return "Rectangle";
  }
}

// Share of the body's width-times-height box that the contour fills.
double ContourFactor(int contour) {
  switch (contour) {
    case kCircle:
      return 0.8;
    case kTriangle:
      return 0.5;
    default:
      return 1.0;
  }
}

// The larger value, `a` when both are equal.
double Larger(double a, double b) { return b > a ? b : a; }

// A wheel the run can roll on: its radius squared is a positive, finite
// divisor, its moment of inertia cannot make the car's inertia vanish, and
// neither its tread, its bore nor its weight can turn a drag into a push.
bool WheelCanRoll(const WheelData& wheel) {
  const double squared = wheel.radius * wheel.radius;
  return std::isfinite(wheel.weight) && std::isfinite(wheel.moment) &&
         std::isfinite(wheel.tread) && std::isfinite(wheel.bore) &&
         std::isfinite(wheel.width) && wheel.radius > 0 && squared > 0 &&
         std::isfinite(squared) && wheel.moment >= 0 && wheel.tread >= 0 && wheel.bore >= 0 &&
         wheel.weight >= 0;
}

}  // namespace

Car::Car() : frontWheel_(std::make_shared<Wheel>()), rearWheel_(std::make_shared<Wheel>()) {}

bool Car::Load(ElementReader& reader) {
  const std::string tag = reader.OpenElement("car");
  if (!tag.empty()) {
    name_ = StrAttr(tag, "name", "Custom Car");
    hasName_ = true;
    weight_ = RealAttr(tag, "weight", 5);
    // Body, axle and wheel elements come in any order and number; later ones
    // replace earlier ones.
    auto spare = std::make_shared<Wheel>();
    for (;;) {
      const ElementLoad body = LoadBody(reader);
      if (body == ElementLoad::kUnclosed) return false;
      if (body == ElementLoad::kLoaded || LoadAxle(reader)) continue;
      const ElementLoad wheel = spare->Read(reader);
      if (wheel == ElementLoad::kUnclosed) return false;
      if (wheel == ElementLoad::kAbsent) break;
      PlaceWheel(std::move(spare));
      spare = std::make_shared<Wheel>();
    }
  }
  if (!reader.CloseElement("car")) return false;
  DeriveFromWheels();
  return true;
}

ElementLoad Car::LoadBody(ElementReader& reader) {
  const std::string tag = reader.OpenElement("body");
  const bool opened = !tag.empty();
  if (opened) {
    nose_ = RealAttr(tag, "nose", 1.5);
    base_ = RealAttr(tag, "base", 3.8);
    length_ = RealAttr(tag, "length", 7);
    CMx_ = RealAttr(tag, "CMx", 1.5);
    CMh_ = RealAttr(tag, "CMh", 0.5);
    const std::string shape = reader.OpenLeaf("shape");
    if (!shape.empty()) {
      shapeHeight_ = RealAttr(shape, "height", 1.25);
      aero_ = RealAttr(shape, "aero", 0.7);
      contour_ = ContourOf(StrAttr(shape, "contour", "Rectangle"));
      cross_ = RealAttr(shape, "cross", -1);
    }
  }
  if (reader.CloseElement("body")) return ElementLoad::kLoaded;
  return opened ? ElementLoad::kUnclosed : ElementLoad::kAbsent;
}

bool Car::LoadAxle(ElementReader& reader) {
  const std::string tag = reader.OpenLeaf("axle");
  if (tag.empty()) return false;
  const std::string loc = StrAttr(tag, "loc", "Both");
  const Axle axle{RealAttr(tag, "friction", 0.3), RealAttr(tag, "separation", 1.75)};
  if (loc != "Rear") frontAxle_ = axle;
  if (loc != "Front") rearAxle_ = axle;
  return true;
}

void Car::PlaceWheel(std::shared_ptr<Wheel> wheel) {
  // A wheel for both axles is shared by the two positions; the one it
  // replaces is released when neither position holds it any more.
  switch (wheel->Location()) {
    case kFrontWheel:
      frontWheel_ = std::move(wheel);
      break;
    case kRearWheel:
      rearWheel_ = std::move(wheel);
      break;
    default:
      frontWheel_ = wheel;
      rearWheel_ = std::move(wheel);
      break;
  }
}

void Car::DeriveFromWheels() {
  const WheelData front = frontWheel_->GetWheelData();
  const WheelData rear = rearWheel_->GetWheelData();
  // A car without a wheelbase cannot race; it keeps a level body rather than
  // an undefined tilt.
  tilt_ = base_ != 0 ? std::atan((front.radius - rear.radius) / base_) : 0;
  if (cross_ == -1) {
    // The two visible wheels (diameter times width each) and the body
    // between them.
    cross_ = 4 * Larger(front.radius, rear.radius) * Larger(front.width, rear.width) +
             ContourFactor(contour_) * shapeHeight_ *
                 Larger(frontAxle_.separation, rearAxle_.separation);
  }
}

BodyProfile Car::GetBodyProfile() const { return {nose_, base_, length_, CMx_, CMh_, tilt_}; }

std::string Car::Name() const { return hasName_ ? name_ : "Grand Prix Car"; }

bool Car::IsRaceable() const {
  const double values[] = {weight_,      nose_, base_,  length_, CMx_,
                           CMh_,         tilt_, cross_, aero_,   shapeHeight_,
                           frontAxle_.friction, frontAxle_.separation,
                           rearAxle_.friction,  rearAxle_.separation};
  if (!std::all_of(std::begin(values), std::end(values),
                   [](double v) { return std::isfinite(v); })) {
    return false;
  }
  // The drag factor must stay finite, or the car's drag length collapses.
  if (!std::isfinite(aero_ * kAirDensity * cross_)) return false;
  // A negative axle friction would drive the car instead of braking it.
  return base_ > 0 && weight_ > 0 && aero_ >= 0 && cross_ >= 0 && frontAxle_.friction >= 0 &&
         rearAxle_.friction >= 0 &&
         WheelCanRoll(frontWheel_->GetWheelData()) && WheelCanRoll(rearWheel_->GetWheelData());
}

void Car::PrintProfile(std::ostream& out) const {
  const WheelData front = frontWheel_->GetWheelData();
  const WheelData rear = rearWheel_->GetWheelData();
  const double boxWidth = Larger(2 * front.width + frontAxle_.separation,
                                 2 * rear.width + rearAxle_.separation);
  const double boxHeight = Larger(front.radius, rear.radius) + shapeHeight_;

  std::string line;
  if (hasName_) line = name_ + "  ";
  line += "Total Weight : ";
  AppendFixed(line, weight_, 7, 2);
  line += "  Box Size (WHL) : ";
  AppendFixed(line, boxWidth, 6, 3);
  line += 'x';
  AppendFixed(line, boxHeight, 6, 3);
  line += 'x';
  AppendFixed(line, length_, 6, 3);
  out << line << '\n';

  out << "Profile :  Nose   Base   CMx    CMh    Tilt    Contour\n";
  line = StringOfChar(' ', 9);
  for (const double value : {nose_, base_, CMx_, CMh_, tilt_}) {
    AppendFixed(line, value, 6, 3);
    line += ' ';
  }
  line += ContourName(contour_);
  out << line << '\n';

  line = "Aero Parameters   Drag coefficient :";
  AppendFixed(line, aero_, 5, 3);
  line += "  Crosssection :";
  AppendFixed(line, cross_, 5, 2);
  out << line << '\n';

  line = "Front Wheels  Axle friction coef :";
  AppendFixed(line, frontAxle_.friction, 6, 3);
  out << line << '\n';
  frontWheel_->PrintTable(out);

  line = "Rear Wheels   Axle friction coef :";
  AppendFixed(line, rearAxle_.friction, 6, 3);
  out << line << '\n';
  rearWheel_->PrintTable(out);
}
