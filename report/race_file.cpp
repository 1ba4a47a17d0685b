#include "report/race_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string_view>

#include "base/text.h"
#include "racefile/element_reader.h"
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

bool ReadsBackAs(std::string_view text, double value) {
  const std::optional<double> read = ParseReal(text);
  return read && *read == value;
}

// The value's shortest digits and its exponent: value = digits × 10^exponent,
// the digits a whole number.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

std::optional<DecimalDigits> DigitsOf(double value) {
  std::array<char, 64> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::scientific);
  if (error != std::errc()) return std::nullopt;
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::nullopt;
  DecimalDigits d;
  for (const char c : text.substr(0, e)) {
    if (c == '-') d.negative = true;
    if (c >= '0' && c <= '9') d.digits += c;
  }
  int written = 0;
  const std::string_view exponent = text.substr(e + 1);
  const std::size_t skip = exponent.starts_with('+') ? 1 : 0;
  if (std::from_chars(exponent.data() + skip, exponent.data() + exponent.size(), written).ec !=
      std::errc()) {
    return std::nullopt;
  }
  d.exponent = written - static_cast<int>(d.digits.size()) + 1;
  return d;
}

// The digits written with an exponent the reader takes: zeros added behind
// the digits of a large value, before those of a small one.
std::string InReaderRange(const DecimalDigits& d) {
  std::string text = d.negative ? "-" : "";
  if (d.exponent > kMaxNumberExponent) {
    text += d.digits;
    text.append(static_cast<std::size_t>(d.exponent - kMaxNumberExponent), '0');
    return text + "e" + IntToStr(kMaxNumberExponent);
  }
  if (d.exponent < -kMaxNumberExponent) {
    const auto shift = static_cast<std::size_t>(-kMaxNumberExponent - d.exponent);
    if (shift >= d.digits.size()) {
      text += "0.";
      text.append(shift - d.digits.size(), '0');
      text += d.digits;
    } else {
      const std::size_t point = d.digits.size() - shift;
      text += d.digits.substr(0, point) + "." + d.digits.substr(point);
    }
    return text + "e" + IntToStr(-kMaxNumberExponent);
  }
  return text + d.digits + "e" + IntToStr(d.exponent);
}

// Writes the tags of a race file, or only checks them when there is no
// stream; the first problem stops it.
class RaceFileText {
 public:
  explicit RaceFileText(std::ostream* out) : out_(out) {}

  const std::optional<std::string>& Problem() const { return problem_; }
  bool Failed() const { return problem_.has_value(); }

  // What the numbers and tags that follow belong to, for a problem's
  // message ("the car \"Blue\"").
  void About(std::string what) { about_ = std::move(what); }

  void Raw(std::string_view text) { text_ += text; }

  void OpenTag(std::string_view name) {
    text_ += '<';
    text_ += name;
    tagName_ = name;
    tagLength_ = name.size();
  }

  // Ends the tag; `end` is "" or " /".
  void CloseTag(std::string_view end = "") {
    text_ += end;
    text_ += '>';
    tagLength_ += end.size();
    if (tagLength_ > kMaxTagText && !problem_) {
      problem_ = "the \"" + std::string(tagName_) + "\" tag of " + about_ + " would be " +
                 IntToStr(static_cast<long long>(tagLength_)) +
                 " characters long, and a race file's reader reads " +
                 IntToStr(static_cast<long long>(kMaxTagText));
    }
  }

  // ` name="value"` with a number in full precision.
  void Number(std::string_view name, double value) {
    const std::optional<std::string> text = RaceFileNumber(value);
    if (!text) {
      if (!problem_) {
        problem_ = "the \"" + std::string(name) + "\" " + ShortestStr(value) + " of " + about_ +
                   " is a number that no race file holds (the exponent goes from " +
                   IntToStr(-kMaxNumberExponent) + " to " + IntToStr(kMaxNumberExponent) +
                   ", in at most " + IntToStr(static_cast<long long>(kMaxRaceFileNumber)) +
                   " characters)";
      }
      return;
    }
    Attribute(name, *text, *text);
  }

  void Text(std::string_view name, std::string_view value) {
    Attribute(name, Escaped(value), value);
  }

  // Sends the text so far on, unless there was a problem.
  void Flush() {
    if (out_ != nullptr && !problem_) *out_ << text_;
    text_.clear();
  }

 private:
  // The reader sees the value without its escapes: `read` is what counts
  // against the tag's length.
  void Attribute(std::string_view name, std::string_view written, std::string_view read) {
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    text_ += written;
    text_ += '"';
    tagLength_ += name.size() + read.size() + 4;
  }

  std::ostream* out_;
  std::string text_;
  std::string_view tagName_;
  std::size_t tagLength_ = 0;
  std::string about_ = "the race";
  std::optional<std::string> problem_;
};

void AppendTrack(RaceFileText& out, const Track& track) {
  const RampRecord ramp = track.LoadedRamp();
  out.About("the track");
  // Names last: the reader takes an attribute's first mention in the tag,
  // which a name holding the same word must not be.
  out.Raw("  ");
  out.OpenTag("track");
  out.Number("length", track.TrackLength());
  out.Text("name", track.Name());
  out.CloseTag();
  out.Raw("\n    ");
  out.OpenTag("ramp");
  out.Number("height", ramp.rampHeight);
  out.Number("length", ramp.rampLength);
  out.Number("drop", ramp.drop);
  out.CloseTag(" /");
  out.Raw("\n    ");
  out.OpenTag("flat");
  out.Number("length", track.LoadedFlatLength());
  out.CloseTag(" /");
  out.Raw("\n  </track>\n");
}

// The numbers that the table of car attributes has in `element`, in its
// order, as the car holds them for `pairs`; `stop` and those after it are
// left to the caller.
void AppendNumbers(RaceFileText& out, const Car& car, Element element, Pairs pairs,
                   const AttributeRule* stop = nullptr) {
  for (const CarAttributeRow& row : CarAttributeRows()) {
    if (row.element != element) continue;
    if (row.rule == stop) return;
    out.Number(row.rule->name, car.Get({row.property, pairs}));
  }
}

void OpenElement(RaceFileText& out, Element element) { out.OpenTag(RuleOf(element).name); }

void CloseElement(RaceFileText& out, Element element) {
  out.Raw("</");
  out.Raw(RuleOf(element).name);
  out.Raw(">");
}

// A wheel pair and its axle are written as the car holds them for one pair
// (front or rear), with the side of its wheel.
void AppendWheel(RaceFileText& out, const Car& car, Pairs pairs, const Wheel& wheel,
                 std::string_view location) {
  out.Raw("    ");
  OpenElement(out, Element::kWheel);
  out.Text(grammar::kWheelLoc.name, location);
  out.Text(grammar::kWheelSide.name, grammar::kSides[static_cast<std::size_t>(wheel.Side())]);
  out.Text(grammar::kWheelKit.name, grammar::kWheelKit.text);
  AppendNumbers(out, car, Element::kWheel, pairs);
  out.CloseTag();
  OpenElement(out, Element::kGeo);
  AppendNumbers(out, car, Element::kGeo, pairs);
  out.CloseTag();
  CloseElement(out, Element::kGeo);
  OpenElement(out, Element::kFriction);
  AppendNumbers(out, car, Element::kFriction, pairs);
  out.CloseTag(" /");
  CloseElement(out, Element::kWheel);
  out.Raw("\n");
}

void AppendAxle(RaceFileText& out, const Car& car, Pairs pairs, std::string_view location) {
  out.Raw("    ");
  OpenElement(out, Element::kAxle);
  out.Text(grammar::kAxleLoc.name, location);
  AppendNumbers(out, car, Element::kAxle, pairs);
  out.CloseTag(" /");
  out.Raw("\n");
}

void AppendCar(RaceFileText& out, const Car& car) {
  out.About("the car \"" + Printable(car.Name()) + "\"");
  out.Raw("  ");
  OpenElement(out, Element::kCar);
  AppendNumbers(out, car, Element::kCar, Pairs::kBoth);
  if (car.Unballasted()) out.Number(grammar::kCarUnballasted.name, *car.Unballasted());
  out.Text(grammar::kCarName.name, car.Name());
  out.CloseTag();
  out.Raw("\n    ");
  OpenElement(out, Element::kBody);
  AppendNumbers(out, car, Element::kBody, Pairs::kBoth);
  out.CloseTag();
  out.Raw("\n      ");
  OpenElement(out, Element::kShape);
  AppendNumbers(out, car, Element::kShape, Pairs::kBoth, &grammar::kShapeCross);
  out.Text(grammar::kShapeContour.name, ContourName(car.ContourKind()));
  // A cross-section derived from the wheels and the body is derived again.
  if (!car.CrossDerived()) out.Number(grammar::kShapeCross.name, car.CrossSection());
  out.CloseTag(" /");
  out.Raw("\n    ");
  CloseElement(out, Element::kBody);
  out.Raw("\n");
  const std::string_view front = grammar::kLocations[0];
  const std::string_view rear = grammar::kLocations[1];
  AppendAxle(out, car, Pairs::kFront, front);
  AppendAxle(out, car, Pairs::kRear, rear);
  AppendWheel(out, car, Pairs::kFront, car.FrontWheel(), front);
  AppendWheel(out, car, Pairs::kRear, car.RearWheel(), rear);
  out.Raw("  ");
  CloseElement(out, Element::kCar);
  out.Raw("\n");
}

std::optional<std::string> ComposeRaceFile(std::ostream* sink, const RaceFileFrame& frame,
                                           const std::vector<Car>& cars) {
  RaceFileText out(sink);
  out.OpenTag("race");
  out.Number("step", frame.step);
  out.Text("track", frame.trackKind);
  out.CloseTag();
  out.Raw("\n");
  if (frame.track) AppendTrack(out, *frame.track);
  for (const Car& car : cars) {
    AppendCar(out, car);
    // Car by car, so that a study of many variants is never held whole.
    out.Flush();
    if (out.Failed()) return out.Problem();
  }
  out.About("the report");
  out.Raw("  ");
  out.OpenTag("report");
  out.Text("title", frame.title);
  out.CloseTag();
  out.Raw("\n");
  if (frame.probes) {
    for (std::size_t n = 1; n <= frame.probes->Count(); ++n) {
      const Probe probe = *frame.probes->Item(n);
      out.About("probe " + IntToStr(static_cast<long long>(n)));
      out.Raw("    ");
      out.OpenTag("probe");
      out.Number("value", probe.value);
      out.Text("trigger", grammar::kTriggers[static_cast<std::size_t>(probe.kind)]);
      out.CloseTag(" /");
      out.Raw("\n");
    }
  }
  out.Raw("  </report>\n</race>\n");
  out.Flush();
  return out.Problem();
}

}  // namespace

std::optional<std::string> RaceFileNumber(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // The reader has no negative zero.
  if (value == 0) return "0";
  std::string text = ShortestStr(value);
  if (ReadsBackAs(text, value)) return text;
  const std::optional<DecimalDigits> digits = DigitsOf(value);
  if (!digits) return std::nullopt;
  text = InReaderRange(*digits);
  if (text.size() > kMaxRaceFileNumber || !ReadsBackAs(text, value)) return std::nullopt;
  return text;
}

std::optional<std::string> RaceFileProblem(const RaceFileFrame& frame,
                                           const std::vector<Car>& cars) {
  return ComposeRaceFile(nullptr, frame, cars);
}

std::optional<std::string> WriteRaceFile(std::ostream& out, const RaceFileFrame& frame,
                                         const std::vector<Car>& cars) {
  return ComposeRaceFile(&out, frame, cars);
}
