#include "car/car.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "base/units.h"
#include "racefile/element_reader.h"

namespace {

// Any word that is not a contour's is a Rectangle.
int ContourOf(std::string_view text) {
  for (std::size_t i = 0; i < grammar::kContours.size(); ++i) {
    if (grammar::kContours[i] == text) return static_cast<int>(i);
  }
  return kRectangle;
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

// A number with its unit, for a reason: "0 oz", "-0.1".
std::string Amount(double value, std::string_view unit) {
  std::string text = ReadableStr(value);
  if (!unit.empty()) {
    text += ' ';
    text += unit;
  }
  return text;
}

// Why the wheel at `position` ("front wheel's", "wheels'") cannot roll: its
// radius squared must be a positive, finite divisor, its moment of inertia
// cannot make the car's inertia vanish, and neither its tread, its bore nor
// its weight can turn a drag into a push.
std::optional<std::string> WhyWheelCannotRoll(const WheelData& wheel, const std::string& position) {
  const std::string its = "its " + position + " ";
  const struct {
    double value;
    const char* what;
  } values[] = {{wheel.weight, "weight"},        {wheel.moment, "moment of inertia"},
                {wheel.tread, "tread friction"}, {wheel.bore, "bore"},
                {wheel.width, "width"},          {wheel.radius, "radius"}};
  for (const auto& v : values) {
    if (!std::isfinite(v.value)) return its + v.what + " is not a finite number";
  }
  if (!(wheel.radius > 0))
    return its + "radius is " + Amount(wheel.radius, grammar::kGeoRadius.unit);
  const double squared = wheel.radius * wheel.radius;
  if (!(squared > 0) || !std::isfinite(squared)) {
    return its + "radius of " + Amount(wheel.radius, grammar::kGeoRadius.unit) +
           " is too large or too small to compute with";
  }
  if (wheel.moment < 0) {
    return its + "moment of inertia is " + Amount(wheel.moment, grammar::kWheelMoment.unit);
  }
  if (wheel.tread < 0) return its + "tread friction is " + Amount(wheel.tread, "");
  if (wheel.bore < 0) return its + "bore is " + Amount(wheel.bore, grammar::kGeoBore.unit);
  if (wheel.weight < 0)
    return its + "weight is " + Amount(wheel.weight, grammar::kWheelWeight.unit);
  return std::nullopt;
}

CarDoubtKind DoubtKindOf(WheelDoubt doubt) {
  return doubt == WheelDoubt::kNoMoment ? CarDoubtKind::kWheelWithoutMoment
                                        : CarDoubtKind::kWheelCylindersWithoutWeight;
}

}  // namespace

std::string_view ContourName(int contour) {
  if (contour < 0 || contour >= static_cast<int>(grammar::kContours.size())) contour = kRectangle;
  return grammar::kContours[static_cast<std::size_t>(contour)];
}

Car::Car() : frontWheel_(std::make_shared<Wheel>()), rearWheel_(std::make_shared<Wheel>()) {}

bool Car::Load(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kCar);
  if (!tag.empty()) {
    name_ = StrAttr(tag, grammar::kCarName);
    hasName_ = true;
    weight_ = RealAttr(tag, grammar::kCarWeight);
    // Only a weight the car can have says where ballast would go.
    unballasted_ = ParseReal(AttrValue(tag, grammar::kCarUnballasted.name));
    if (unballasted_ && !(*unballasted_ > 0)) unballasted_.reset();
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
  if (!reader.Close(Element::kCar)) return false;
  DeriveFromWheels();
  return true;
}

ElementLoad Car::LoadBody(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kBody);
  const bool opened = !tag.empty();
  if (opened) {
    nose_ = RealAttr(tag, grammar::kBodyNose);
    base_ = RealAttr(tag, grammar::kBodyBase);
    length_ = RealAttr(tag, grammar::kBodyLength);
    CMx_ = RealAttr(tag, grammar::kBodyCMx);
    cmxPlace_ = reader.AttributePlace(grammar::kBodyCMx);
    CMh_ = RealAttr(tag, grammar::kBodyCMh);
    const std::string shape = reader.Open(Element::kShape);
    if (!shape.empty()) {
      shapeHeight_ = RealAttr(shape, grammar::kShapeHeight);
      aero_ = RealAttr(shape, grammar::kShapeAero);
      contour_ = ContourOf(StrAttr(shape, grammar::kShapeContour));
      cross_ = RealAttr(shape, grammar::kShapeCross);
    }
  }
  if (reader.Close(Element::kBody)) return ElementLoad::kLoaded;
  return opened ? ElementLoad::kUnclosed : ElementLoad::kAbsent;
}

bool Car::LoadAxle(ElementReader& reader) {
  const std::string tag = reader.Open(Element::kAxle);
  if (tag.empty()) return false;
  const std::string loc = StrAttr(tag, grammar::kAxleLoc);
  const Axle axle{RealAttr(tag, grammar::kAxleFriction), RealAttr(tag, grammar::kAxleSeparation),
                  RealAttr(tag, grammar::kAxleRub)};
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
  if (cross_ == grammar::kDerivedCross || crossDerived_) {
    crossDerived_ = true;
    // The two visible wheels (diameter times width each) and the body
    // between them.
    cross_ = 4 * Larger(front.radius, rear.radius) * Larger(front.width, rear.width) +
             ContourFactor(contour_) * shapeHeight_ *
                 Larger(frontAxle_.separation, rearAxle_.separation);
  }
}

BodyProfile Car::GetBodyProfile() const { return {nose_, base_, length_, CMx_, CMh_, tilt_}; }

std::string Car::Name() const { return hasName_ ? name_ : "Grand Prix Car"; }

std::optional<std::string> Car::WhyNotRaceable() const {
  const struct {
    double value;
    const char* what;
  } values[] = {{weight_, "weight"},
                {nose_, "nose"},
                {base_, "wheelbase"},
                {length_, "length"},
                {CMx_, "CMx"},
                {CMh_, "CMh"},
                {tilt_, "tilt"},
                {cross_, "cross-section"},
                {aero_, "drag coefficient"},
                {shapeHeight_, "shape height"},
                {frontAxle_.friction, "front axle's friction"},
                {frontAxle_.separation, "front axle's separation"},
                {rearAxle_.friction, "rear axle's friction"},
                {rearAxle_.separation, "rear axle's separation"},
                {frontAxle_.rub, "front axle's rub"},
                {rearAxle_.rub, "rear axle's rub"}};
  for (const auto& v : values) {
    if (!std::isfinite(v.value)) return std::string("its ") + v.what + " is not a finite number";
  }
  // The drag factor must stay finite, or the car's drag length collapses.
  if (!std::isfinite(aero_ * kAirDensity * cross_)) {
    return std::string("its drag coefficient and cross-section are too large to compute with");
  }
  if (!(base_ > 0)) return "its wheelbase is " + Amount(base_, grammar::kBodyBase.unit);
  if (!(weight_ > 0)) return "its weight is " + Amount(weight_, grammar::kCarWeight.unit);
  if (aero_ < 0) return "its drag coefficient is " + Amount(aero_, "");
  if (cross_ < 0) return "its cross-section is " + Amount(cross_, grammar::kShapeCross.unit);
  // A negative axle friction would drive the car instead of braking it.
  if (frontAxle_.friction < 0)
    return "its front axle's friction is " + Amount(frontAxle_.friction, "");
  if (rearAxle_.friction < 0)
    return "its rear axle's friction is " + Amount(rearAxle_.friction, "");
  // So would a negative rub.
  if (frontAxle_.rub < 0)
    return "its front axle's rub is " + Amount(frontAxle_.rub, grammar::kAxleRub.unit);
  if (rearAxle_.rub < 0)
    return "its rear axle's rub is " + Amount(rearAxle_.rub, grammar::kAxleRub.unit);
  const bool shared = frontWheel_ == rearWheel_;
  if (!frontWheel_->Loaded() && !rearWheel_->Loaded()) return std::string("it has no wheels");
  if (!frontWheel_->Loaded()) return std::string("it has no wheel at the front");
  if (!rearWheel_->Loaded()) return std::string("it has no wheel at the rear");
  if (auto why =
          WhyWheelCannotRoll(frontWheel_->GetWheelData(), shared ? "wheels'" : "front wheel's")) {
    return why;
  }
  return WhyWheelCannotRoll(rearWheel_->GetWheelData(), "rear wheel's");
}

std::vector<CarDoubt> Car::Doubts() const {
  std::vector<CarDoubt> doubts;
  // A wheel that serves both axles is one wheel of the file.
  const Wheel* wheels[] = {frontWheel_.get(), rearWheel_.get()};
  const std::size_t distinct = frontWheel_ == rearWheel_ ? 1 : 2;
  for (std::size_t i = 0; i < distinct; ++i) {
    const WheelDoubt doubt = wheels[i]->Doubt();
    if (doubt != WheelDoubt::kNone) doubts.push_back({DoubtKindOf(doubt), wheels[i]->Place()});
  }
  // A car without a wheelbase cannot race at all, which its reason says.
  if (cmxPlace_ && base_ > 0) {
    if (CMx_ > base_) doubts.push_back({CarDoubtKind::kMassAheadOfFrontAxle, *cmxPlace_});
    if (CMx_ < 0) doubts.push_back({CarDoubtKind::kMassBehindRearAxle, *cmxPlace_});
  }
  return doubts;
}

BoxSize Car::Box() const {
  const WheelData front = frontWheel_->GetWheelData();
  const WheelData rear = rearWheel_->GetWheelData();
  return {Larger(2 * front.width + frontAxle_.separation, 2 * rear.width + rearAxle_.separation),
          Larger(front.radius, rear.radius) + shapeHeight_, length_};
}
