/*
 * Writes a race as nested tags: the track if there is one, then the cars, then the report with its
 * probes. The helpers append to one string, which WriteRaceFile passes to the stream and empties
 * after each car, so the whole file is never held in memory at once. The order of the appends is
 * the order of the file, and each helper closes the tags it opens, except the two that add a
 * single attribute.
 */
#include "report/race_file.h"

#include <ostream>
#include <string_view>

#include "base/text.h"
#include "racefile/grammar.h"

namespace {

// A text as an attribute value: the characters the reader treats as its
// own are escaped with a backslash.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '<' || c == '>' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// ` name="value"` with a number in full precision.
void Number(std::string& out, std::string_view name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += ShortestStr(value);
  out += '"';
}

void Text(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += Escaped(value);
  out += '"';
}

void AppendTrack(std::string& out, const Track& track) {
  // The ramp and the flat are written from the track's loaded values, not from the ramp record
  // that GetRampRecord returns.
  const RampRecord ramp = track.LoadedRamp();
  // Names last: the reader takes an attribute's first mention in the tag,
  // which a name holding the same word must not be.
  out += "  <track";
  Number(out, "length", track.TrackLength());
  Text(out, "name", track.Name());
  out += ">\n    <ramp";
  Number(out, "height", ramp.rampHeight);
  Number(out, "length", ramp.rampLength);
  Number(out, "drop", ramp.drop);
  out += " />\n    <flat";
  Number(out, "length", track.LoadedFlatLength());
  out += " />\n  </track>\n";
}

void AppendWheel(std::string& out, const Wheel& wheel, std::string_view location) {
  const WheelData d = wheel.GetWheelData();
  out += "    <wheel";
  Text(out, "loc", location);
  // The enum's value is the index into kSides, so the two must keep the same order.
  Text(out, "side", grammar::kSides[static_cast<std::size_t>(wheel.Side())]);
  Text(out, "kit", grammar::kWheelKit.text);
  Number(out, "weight", d.weight);
  Number(out, "moment", d.moment);
  out += "><geo";
  Number(out, "radius", d.radius);
  Number(out, "bore", d.bore);
  Number(out, "width", d.width);
  out += "></geo><friction";
  Number(out, "tread", d.tread);
  out += " /></wheel>\n";
}

void AppendAxle(std::string& out, const Axle& axle, std::string_view location) {
  out += "    <axle";
  Text(out, "loc", location);
  Number(out, "friction", axle.friction);
  Number(out, "separation", axle.separation);
  out += " />\n";
}

void AppendCar(std::string& out, const Car& car) {
  const BodyProfile body = car.GetBodyProfile();
  out += "  <car";
  // The weight precedes the name for the same reason as in the track's tag: a name containing the
  // word weight must not be met first.
  Number(out, "weight", car.Weight());
  Text(out, "name", car.Name());
  out += ">\n    <body";
  Number(out, "nose", body.nose);
  Number(out, "base", body.base);
  Number(out, "length", body.length);
  Number(out, "CMx", body.CMx);
  Number(out, "CMh", body.CMh);
  out += ">\n      <shape";
  Number(out, "height", car.ShapeHeight());
  Number(out, "aero", car.DragCoefficient());
  Text(out, "contour", ContourName(car.ContourKind()));
  // A cross-section derived from the wheels and the body is derived again.
  if (!car.CrossDerived()) Number(out, "cross", car.CrossSection());
  out += " />\n    </body>\n";
  AppendAxle(out, car.FrontAxle(), "Front");
  AppendAxle(out, car.RearAxle(), "Rear");
  AppendWheel(out, car.FrontWheel(), "Front");
  AppendWheel(out, car.RearWheel(), "Rear");
  out += "  </car>\n";
}

}  // namespace

void WriteRaceFile(std::ostream& out, const RaceFileFrame& frame, const std::vector<Car>& cars) {
  std::string text = "<race";
  Number(text, "step", frame.step);
  Text(text, "track", frame.trackKind);
  text += ">\n";
  // Without a track only the kind in the race tag tells which track is meant.
  if (frame.track) AppendTrack(text, *frame.track);
  for (const Car& car : cars) {
    AppendCar(text, car);
    // The first pass also writes the race tag and the track. Clearing the string keeps them from
    // being written again with the next car; with no cars they stay in it until the last write.
    out << text;
    text.clear();
  }
  text += "  <report";
  Text(text, "title", frame.title);
  text += ">\n";
  // Without a probe list the report is still written, with its title and no probes. Probes are
  // numbered from 1, and keeping n within Count is what lets Item's result be dereferenced
  // unchecked.
  if (frame.probes) {
    for (std::size_t n = 1; n <= frame.probes->Count(); ++n) {
      const Probe probe = *frame.probes->Item(n);
      text += "    <probe";
      Number(text, "value", probe.value);
      // As with the wheel's side, the probe's kind indexes the grammar's table directly.
      Text(text, "trigger", grammar::kTriggers[static_cast<std::size_t>(probe.kind)]);
      text += " />\n";
    }
  }
  text += "  </report>\n</race>\n";
  out << text;
}
