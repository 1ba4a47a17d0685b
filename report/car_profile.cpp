#include "report/car_profile.h"

#include "base/text.h"
#include "racefile/grammar.h"

namespace {

void AppendTitleLine(std::string& out, const Car& car) {
  // A car without a name starts directly with the weight, with no leading blanks.
  if (car.HasName()) {
    out += car.Name();
    out += "  ";
  }
  const BoxSize box = car.Box();
  out += "Total Weight : ";
  AppendFixed(out, car.Weight(), 7, 2);
  out += "  Box Size (WHL) : ";
  AppendFixed(out, box.width, 6, 3);
  out += 'x';
  AppendFixed(out, box.height, 6, 3);
  out += 'x';
  AppendFixed(out, box.length, 6, 3);
  out += '\n';
}

void AppendBodyLines(std::string& out, const Car& car) {
  const BodyProfile body = car.GetBodyProfile();
  // The nine blanks that start the next line match the width of "Profile : ", so that the values
  // stand under their headings.
  out += "Profile :  Nose   Base   CMx    CMh    Tilt    Contour\n         ";
  for (const double value : {body.nose, body.base, body.CMx, body.CMh, body.tilt}) {
    AppendFixed(out, value, 6, 3);
    out += ' ';
  }
  out += ContourName(car.ContourKind());
  out += "\nAero Parameters   Drag coefficient :";
  AppendFixed(out, car.DragCoefficient(), 5, 3);
  out += "  Crosssection :";
  AppendFixed(out, car.CrossSection(), 5, 2);
  out += '\n';
}

// The wheel's source: a custom wheel, a stock kit, or a kit name outside
// the stock table; and the wheel of the pair that does not touch.
void AppendWheelSource(std::string& out, const Wheel& wheel) {
  const std::string& kit = wheel.Kit();
  // A missing kit and the grammar's default word both mean a custom wheel.
  if (kit.empty() || kit == grammar::kWheelKit.text) {
    out += "Custom made wheel.";
  } else {
    // The two prefixes complete the word "kit".
    out += wheel.KnownKit() ? "K" : "Unknown k";
    out += "it wheel stock : ";
    out += kit;
    out += '.';
  }
  // Side() names the wheel that touches, so the opposite one is reported as raised; any other
  // value adds nothing.
  if (wheel.Side() == kRightSide) out += " Left side wheel is raised off track.";
  if (wheel.Side() == kLeftSide) out += " Right side wheel is raised off track.";
  out += '\n';
}

}  // namespace

void AppendWheelTable(std::string& out, const Wheel& wheel) {
  AppendWheelSource(out, wheel);
  if (!wheel.Cylinders().empty()) out += "**Cylinders were specified**\n";
  out += "Weight  Moment of Inertia  Tread   Radius   Bore   Width\n";
  // The widths are minimums: a bore of 10000 prints as 10000.000, nine characters in a
  // six-character column, and pushes the width to the right.
  const WheelData data = wheel.GetWheelData();
  AppendFixed(out, data.weight, 7, 4);
  out += "   ";
  AppendFixed(out, data.moment, 12, 9);
  out += "    ";
  AppendFixed(out, data.tread, 7, 4);
  out += "  ";
  AppendFixed(out, data.radius, 6, 3);
  out += "  ";
  AppendFixed(out, data.bore, 6, 3);
  out += "  ";
  AppendFixed(out, data.width, 6, 3);
  out += '\n';
}

// The axle's rub, on a line of its own under its friction only where it
// has one: a car without keeps its profile as it always was.
void AppendRubLine(std::string& out, const Axle& axle) {
  if (axle.rub == 0) return;
  out += "              Axle rub (oz)      :";
  AppendFixed(out, axle.rub, 6, 3);
  out += '\n';
}

void AppendCarProfile(std::string& out, const Car& car) {
  AppendTitleLine(out, car);
  AppendBodyLines(out, car);
  out += "Front Wheels  Axle friction coef :";
  AppendFixed(out, car.FrontAxle().friction, 6, 3);
  out += '\n';
  AppendRubLine(out, car.FrontAxle());
  AppendWheelTable(out, car.FrontWheel());
  out += "Rear Wheels   Axle friction coef :";
  AppendFixed(out, car.RearAxle().friction, 6, 3);
  out += '\n';
  AppendRubLine(out, car.RearAxle());
  AppendWheelTable(out, car.RearWheel());
}
