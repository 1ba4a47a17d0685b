#include "tests/race_generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"

namespace {

// Plain words for the names of tracks, cars and reports. None of them holds
// "nan" or "inf", so a test can look for those in a report's numbers.
constexpr std::string_view kWords[] = {"Blue",  "Red",   "Copper", "Silver", "Lightning", "Bullet",
                                       "Baron", "Comet", "Rocket", "Dart",   "Zephyr",    "Brick",
                                       "House", "Comet", "Club",   "Heat",   "Falcon",    "Wedge",
                                       "Arrow", "Flash", "Spring", "Racer",  "Pine",      "Oak"};

// Spreads the race numbers over the engine's seeds.
constexpr std::uint64_t kIndexStride = 0x9E3779B97F4A7C15ull;

// The engine's numbers mapped by this file's own code, so that a seed gives
// the same races whatever the standard library's distributions do.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : engine_(seed) {}

  void SetBeyondShare(double share) { beyondShare_ = share; }

  // Uniform in [0, 1), from the engine's top 53 bits.
  double Unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  // Uniform in lo..hi, both included.
  int Int(int lo, int hi) {
    return lo + static_cast<int>(engine_() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool Chance(double p) { return Unit() < p; }
  // True for the share of values that go beyond physical ranges.
  bool Beyond() { return Chance(beyondShare_); }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[engine_() % N];
  }

  // A dimension in [lo, hi], or now and then one that no car or track has:
  // as often a positive one far out of scale, which passes every check of
  // sign, as a zero or negative one.
  double Dimension(double lo, double hi) {
    if (!Beyond()) return Uniform(lo, hi);
    const double kPositive[] = {lo / 1000, hi * 1000, 1e-30, 1e30, 1e-63, 9e63};
    const double kNotPositive[] = {0, -Uniform(lo, hi), -1e-30, -9e63};
    return Chance(0.5) ? Pick(kPositive) : Pick(kNotPositive);
  }

 private:
  std::mt19937_64 engine_;
  double beyondShare_ = 0;
};

// A number as the race file writes it: fixed point for the usual sizes,
// the scientific form (exponents within the file's limit of 63) otherwise.
std::string NumberText(double v) {
  if (v == 0) return "0";
  const double size = std::fabs(v);
  if (size < 1e-4 || size >= 1e7) {
    std::string text = RealToStr(v);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
  }
  std::string text = FixedStr(v, 0, 6);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// Builds the text of one race.
class RaceWriter {
 public:
  // `title` goes into the file's first comment.
  RaceWriter(std::uint64_t seed, const RaceGeneratorOptions& options, std::string title)
      : draw_(seed), options_(options), title_(std::move(title)) {}

  std::string Write();
  // After Write: whether the race holds values beyond physical ranges.
  bool Odd() const { return odd_; }

 private:
  // Attributes of the tag being built; each may be left out now and then,
  // so that its default applies.
  void Attr(std::string& tag, std::string_view name, std::string_view value) {
    tag += ' ';
    tag += name;
    tag += "=\"";
    tag += value;
    tag += '"';
  }
  void MaybeAttr(std::string& tag, std::string_view name, std::string_view value) {
    if (!draw_.Chance(kOmitted)) Attr(tag, name, value);
  }
  void MaybeNumber(std::string& tag, std::string_view name, double value) {
    MaybeAttr(tag, name, NumberText(value));
  }

  std::string Name(int words);
  std::string Comment(std::size_t chars);
  std::string RaceTag();
  std::string TrackElement();
  std::string RampTag();
  std::string CarElement(int lane);
  std::string BodyElement();
  std::string AxleTag();
  // `loc` empty: the attribute is left out.
  std::string WheelElement(std::string_view loc);
  std::string GeoElement(bool kit);
  std::string ReportElement(int heat);
  std::vector<std::string> ProbeTags();
  template <class T>
  void MaybeShuffle(std::vector<T>& items, double chance);

  static constexpr double kOmitted = 0.08;

  Draw draw_;
  const RaceGeneratorOptions& options_;
  std::string title_;
  // The race may hold values and structures beyond physical ranges.
  bool odd_ = false;
  bool catenary_ = true;
  // What the probes aim at: the track's length and the foot of its ramp.
  double trackLength_ = 360;
  double rampFoot_ = 72;
  // The longest surface down to the flat of the ramps of the track being
  // written.
  double rampSurface_ = 0;
};

std::string RaceWriter::Name(int words) {
  std::string name;
  for (int i = 0; i < words; ++i) {
    if (i > 0) name += ' ';
    name += draw_.Pick(kWords);
  }
  if (draw_.Chance(0.3)) name += ' ' + IntToStr(draw_.Int(1, 99));
  return name;
}

std::string RaceWriter::Comment(std::size_t chars) {
  std::string text = "<!-- ";
  while (text.size() < chars + 5) {
    text += draw_.Pick(kWords);
    text += ' ';
  }
  return text + "-->";
}

template <class T>
void RaceWriter::MaybeShuffle(std::vector<T>& items, double chance) {
  if (items.size() < 2 || !draw_.Chance(chance)) return;
  for (std::size_t i = items.size() - 1; i > 0; --i) {
    std::swap(items[i], items[static_cast<std::size_t>(draw_.Int(0, static_cast<int>(i)))]);
  }
}

std::string RaceWriter::RaceTag() {
  std::string tag = "<race";
  double step = 0;
  if (draw_.Beyond()) {
    constexpr double kOddSteps[] = {0, -1, 0.005, 50, 1e30, -1e-30};
    step = draw_.Pick(kOddSteps);
  } else if (draw_.Chance(0.5)) {
    constexpr double kSteps[] = {0.05, 0.1, 0.25, 0.5, 1, 1, 2, 3, 6};
    step = draw_.Pick(kSteps);
  } else {
    step = draw_.Uniform(0.05, 6);
  }
  MaybeNumber(tag, "step", step);
  if (draw_.Chance(0.6)) {
    Attr(tag, "track", "Catenary");
  } else if (!draw_.Chance(0.25)) {  // left out: a catenary track
    constexpr std::string_view kPlainKinds[] = {"Model", "Circlular", "Spline", "catenary",
                                                "Straight"};
    Attr(tag, "track", draw_.Pick(kPlainKinds));
    catenary_ = false;
  }
  return tag + ">";
}

std::string RaceWriter::RampTag() {
  // A falling ramp: height at the start, the drop where the straight part
  // ends and a length that gives an angle a car can stand on.
  // A corner steeper than about 50 degrees, or a transition curved more
  // tightly than a wheel, leaves no place where a wheel touches the track at
  // one point only: the rear wheel's search may not settle there. Such
  // ramps are for odd races.
  const double height = draw_.Dimension(6, 80);
  double angle = draw_.Uniform(0.08, odd_ ? 1.2 : 0.9);
  if (draw_.Beyond()) {
    constexpr double kOddAngles[] = {1e-7, 1e-3, 1.5707, 1.5707963};
    angle = draw_.Pick(kOddAngles);
  }
  double drop = height * (catenary_ ? draw_.Uniform(0.05, 0.8) : draw_.Uniform(0, 0.9));
  if (catenary_ && !odd_) {
    // The transition's tightest radius is the catenary's parameter,
    // drop / (1 / cos(angle) - 1); keep it to 3 in at least.
    drop = std::min(std::max(drop, 3 * (1 / std::cos(angle) - 1)), 0.8 * height);
  }
  if (draw_.Beyond()) {
    // No foot to hang a transition from, a foot below the floor, a level
    // ramp, a rising one.
    const double kOddDrops[] = {0, -draw_.Uniform(1, 10), height,
                                height * draw_.Uniform(1.01, 1.5)};
    drop = draw_.Pick(kOddDrops);
  }
  const double fall = height - drop;
  double length = fall > 0 ? fall / std::sin(angle) : draw_.Uniform(20, 100);
  if (draw_.Beyond()) {
    // No length, a negative one, or one shorter than the fall: steeper than
    // any ramp can be.
    const double kOddLengths[] = {0, -length, fall * draw_.Uniform(0.3, 0.999)};
    length = draw_.Pick(kOddLengths);
  }

  // The surface from the start line down to the flat, for the track length.
  // A plain track runs its ramp on down to the floor; a catenary track
  // hangs its transition from the ramp's foot.
  double surface = height / std::sin(angle);
  if (catenary_) {
    const double index = drop / (1 / std::cos(angle) - 1);
    surface = fall / std::sin(angle) + std::sqrt(drop * drop + 2 * index * drop);
  }
  if (std::isfinite(surface) && surface > 0 && surface < 5000) {
    rampSurface_ = std::max(rampSurface_, surface);
    rampFoot_ = length;
  }

  // A ramp attribute left out takes a default that need not fit the others,
  // which only an odd race may do.
  std::string tag = "<ramp";
  for (const auto& [name, value] :
       {std::pair{"height", height}, {"length", length}, {"drop", drop}}) {
    if (!odd_ || !draw_.Chance(kOmitted)) Attr(tag, name, NumberText(value));
  }
  return tag + (draw_.Chance(0.7) ? " />" : ">");
}

std::string RaceWriter::TrackElement() {
  std::vector<std::string> children;
  // No ramp at all leaves the track without a slope: only in an odd race.
  const int ramps = draw_.Chance(0.9) ? 1 : draw_.Int(odd_ ? 0 : 1, 2);
  rampSurface_ = 0;
  for (int i = 0; i < ramps; ++i) children.push_back("    " + RampTag() + "\n");
  // Room on the flat for the longest car after whichever ramp counts, except
  // now and then in an odd race: a track that ends on the ramp or in the
  // transition.
  if (rampSurface_ > 0) trackLength_ = rampSurface_ + draw_.Uniform(odd_ ? -20 : 40, 500);
  if (draw_.Chance(0.6)) {
    std::string flat = "<flat";
    MaybeNumber(flat, "length", draw_.Dimension(0, 400));
    children.push_back("    " + flat + " />\n");
  }
  MaybeShuffle(children, 0.3);

  std::string tag = "<track";
  MaybeAttr(tag, "name", Name(draw_.Int(1, 3)));
  double length = trackLength_;
  if (draw_.Beyond()) {
    constexpr double kOddLengths[] = {0, -360, 5, 1e5, 1e30};
    length = draw_.Pick(kOddLengths);
  }
  // The default length need not fit the ramp: left out only in an odd race.
  if (!odd_ || !draw_.Chance(kOmitted)) Attr(tag, "length", NumberText(length));
  std::string text = "  " + tag + ">\n";
  for (const std::string& child : children) text += child;
  return text + "  </track>\n";
}

std::string RaceWriter::BodyElement() {
  std::string tag = "<body";
  MaybeNumber(tag, "nose", draw_.Dimension(0, 3));
  const double base = draw_.Dimension(2, 6);
  MaybeNumber(tag, "base", base);
  MaybeNumber(tag, "length", draw_.Dimension(4, 9));
  double cmx = draw_.Uniform(0, std::fabs(base) < 100 ? std::fabs(base) : 6);
  if (draw_.Beyond()) {
    // Ahead of the front axle or behind the rear one.
    const double kOddCmx[] = {-1, 2 * base, 1e30};
    cmx = draw_.Pick(kOddCmx);
  }
  MaybeNumber(tag, "CMx", cmx);
  MaybeNumber(tag, "CMh", draw_.Dimension(0, 1.5));
  std::string text = "    " + tag + ">\n";
  if (draw_.Chance(0.85)) {
    std::string shape = "<shape";
    MaybeNumber(shape, "height", draw_.Dimension(0.3, 2.5));
    MaybeNumber(shape, "aero", draw_.Dimension(0, 1.5));
    constexpr std::string_view kContours[] = {"Square", "Rectangle", "Circle", "Triangle", "Oval"};
    MaybeAttr(shape, "contour", draw_.Pick(kContours));
    if (draw_.Chance(0.3)) Attr(shape, "cross", NumberText(draw_.Dimension(0.5, 6)));
    text += "      " + shape + " />\n";
  }
  return text + "    </body>\n";
}

std::string RaceWriter::AxleTag() {
  std::string tag = "<axle";
  constexpr std::string_view kLocations[] = {"Both", "Front", "Rear", "Middle"};
  MaybeAttr(tag, "loc", draw_.Pick(kLocations));
  MaybeNumber(tag, "friction", draw_.Dimension(0, 0.5));
  MaybeNumber(tag, "separation", draw_.Dimension(1, 2.5));
  return "    " + tag + " />\n";
}

std::string RaceWriter::GeoElement(bool kit) {
  std::string tag = "<geo";
  // A wheel without a kit takes its size from here; one with a kit is
  // resized only now and then.
  const double omit = kit ? 0.5 : 0.1;
  const double radius = draw_.Dimension(0.3, 1.2);
  const double bore = draw_.Dimension(0.02, 0.1);
  // Without a kit and a radius the wheel has no size, and without a bore it
  // keeps the placeholder of 10000 in, which no axle fits: only in an odd
  // race.
  const double sizeOmitted = kit || odd_ ? omit : 0;
  if (!draw_.Chance(sizeOmitted)) Attr(tag, "radius", NumberText(radius));
  if (!draw_.Chance(sizeOmitted)) Attr(tag, "bore", NumberText(bore));
  if (!draw_.Chance(omit)) Attr(tag, "width", NumberText(draw_.Dimension(0.1, 0.6)));
  std::string text = "      " + tag + ">\n";
  if (draw_.Chance(0.3)) {
    // Rings from the bore outwards, each starting where the last one ended.
    double inner = draw_.Uniform(0.02, 0.1);
    const int cylinders = draw_.Int(1, 3);
    for (int i = 0; i < cylinders; ++i) {
      double outer = inner + draw_.Uniform(0.05, 0.5);
      double width = draw_.Uniform(0.05, 0.5);
      if (draw_.Beyond()) {
        // Turned inside out, without width, or without any volume.
        switch (draw_.Int(0, 2)) {
          case 0:
            std::swap(inner, outer);
            break;
          case 1:
            width = 0;
            break;
          default:
            inner = outer = width = 0;
            break;
        }
      }
      // A dimension left out is 0, which turns the ring inside out: only
      // in an odd race.
      std::string cylinder = "<cylinder";
      for (const auto& [name, value] :
           {std::pair{"inner", inner}, {"outer", outer}, {"width", width}}) {
        if (!odd_ || !draw_.Chance(kOmitted)) Attr(cylinder, name, NumberText(value));
      }
      text += "        " + cylinder + " />\n";
      inner = std::max(inner, outer);
    }
  }
  return text + "      </geo>\n";
}

std::string RaceWriter::WheelElement(std::string_view loc) {
  std::string tag = "<wheel";
  constexpr std::string_view kSides[] = {"", "", "", "Both", "Right", "Left", "Up"};
  constexpr std::string_view kKits[] = {"", "AWANA", "AWANA", "BSA", "BSA", "XYZ", "none"};
  const std::string_view side = draw_.Pick(kSides);
  const std::string_view kit = draw_.Pick(kKits);
  if (!loc.empty()) Attr(tag, "loc", loc);
  if (!side.empty()) Attr(tag, "side", side);
  if (!kit.empty()) Attr(tag, "kit", kit);
  const bool stock = !kit.empty() && kit != "none";
  if (draw_.Chance(stock ? 0.3 : 0.85)) Attr(tag, "weight", NumberText(draw_.Dimension(0.02, 0.3)));
  if (draw_.Chance(0.2)) Attr(tag, "moment", NumberText(draw_.Dimension(1e-6, 1e-3)));

  std::vector<std::string> children;
  if (draw_.Chance(stock ? 0.2 : odd_ ? 0.9 : 1)) children.push_back(GeoElement(stock));
  if (draw_.Chance(0.5)) {
    std::string friction = "<friction";
    MaybeNumber(friction, "tread", draw_.Dimension(0, 0.05));
    children.push_back("      " + friction + " />\n");
  }
  MaybeShuffle(children, 0.3);
  if (children.empty() && draw_.Chance(0.5)) return "    " + tag + "></wheel>\n";
  std::string text = "    " + tag + ">\n";
  for (const std::string& child : children) text += child;
  return text + "    </wheel>\n";
}

std::string RaceWriter::CarElement(int lane) {
  std::vector<std::string> children;
  const int bodies = draw_.Chance(0.9) ? 1 : draw_.Int(0, 2);
  for (int i = 0; i < bodies; ++i) children.push_back(BodyElement());
  const int axles = draw_.Int(0, 3);
  for (int i = 0; i < axles; ++i) children.push_back(AxleTag());
  // Wheels on both axles: one element for both or one for each, now and
  // then with one more that replaces a pair. An odd race may leave an axle,
  // or the whole car, without wheels.
  constexpr std::string_view kLocations[] = {"", "Both", "Front", "Rear"};
  std::vector<std::string_view> wheels;
  if (odd_ && draw_.Chance(0.3)) {
    const int count = draw_.Int(0, 3);
    for (int i = 0; i < count; ++i) wheels.push_back(draw_.Pick(kLocations));
  } else {
    if (draw_.Chance(0.5)) {
      wheels.push_back(draw_.Chance(0.5) ? "" : "Both");
    } else {
      wheels = {"Front", "Rear"};
    }
    if (draw_.Chance(0.2)) wheels.push_back(draw_.Pick(kLocations));
  }
  for (const std::string_view loc : wheels) children.push_back(WheelElement(loc));
  MaybeShuffle(children, 0.2);

  std::string tag = "<car";
  MaybeAttr(tag, "name", Name(draw_.Int(1, 2)) + " " + IntToStr(lane));
  MaybeNumber(tag, "weight", draw_.Dimension(1, 10));
  std::string text;
  if (options_.commentChars > 0) text += "  " + Comment(options_.commentChars) + "\n";
  text += "  " + tag + ">\n";
  for (const std::string& child : children) text += child;
  return text + "  </car>\n";
}

std::vector<std::string> RaceWriter::ProbeTags() {
  struct Drawn {
    double value = 0;
    std::string_view trigger;  // empty: left out
  };
  std::vector<Drawn> probes;
  const int count = draw_.Int(0, options_.maxProbes);
  for (int i = 0; i < count; ++i) {
    Drawn p;
    const double kind = draw_.Unit();
    if (kind < 0.08) {
      p = {draw_.Uniform(0, 5), "Time"};
    } else if (kind < 0.16) {
      p = {draw_.Uniform(0, 250), "Speed"};
    } else if (kind < 0.2) {
      p = {draw_.Uniform(-50, 50), "Acceleration"};
    } else {
      // Position probes: on the track mostly, and at its edges: the start
      // line, the ramp's foot, the finish, behind the start, past the end.
      const double where = draw_.Unit();
      if (where < 0.1) {
        p.value = 0;
      } else if (where < 0.15) {
        p.value = rampFoot_ + draw_.Uniform(0, 3);
      } else if (where < 0.2) {
        p.value = trackLength_;
      } else if (where < 0.25) {
        p.value = -draw_.Uniform(0, 30);
      } else if (where < 0.3) {
        p.value = trackLength_ + draw_.Uniform(0.01, 100);
      } else if (where < 0.32) {
        p.value = -10000;  // the value that marks a probe as unused
      } else {
        p.value = draw_.Uniform(0, trackLength_);
      }
      constexpr std::string_view kTriggers[] = {"",         "",         "Position",
                                                "Position", "position", "Finish"};
      p.trigger = draw_.Pick(kTriggers);
    }
    probes.push_back(p);
  }
  // Mostly in order along the track; now and then backwards or as drawn.
  const double order = draw_.Unit();
  auto byValue = [](const Drawn& a, const Drawn& b) { return a.value < b.value; };
  if (order < 0.7) {
    std::stable_sort(probes.begin(), probes.end(), byValue);
  } else if (order < 0.8) {
    std::stable_sort(probes.rbegin(), probes.rend(), byValue);
  }

  std::vector<std::string> tags;
  for (const Drawn& p : probes) {
    std::string tag = "<probe";
    if (!draw_.Chance(0.03)) Attr(tag, "value", NumberText(p.value));
    if (!p.trigger.empty()) Attr(tag, "trigger", p.trigger);
    tags.push_back("    " + tag + " />\n");
  }
  return tags;
}

std::string RaceWriter::ReportElement(int heat) {
  std::string tag = "<report";
  MaybeAttr(tag, "title", Name(draw_.Int(1, 3)));
  if (options_.reportFiles && draw_.Chance(0.4))
    Attr(tag, "file", "heat" + IntToStr(heat) + ".txt");
  if (draw_.Chance(0.1)) Attr(tag, "step", NumberText(draw_.Dimension(1, 24)));
  std::string text = "  " + tag + ">\n";
  for (const std::string& probe : ProbeTags()) text += probe;
  return text + "  </report>\n";
}

std::string RaceWriter::Write() {
  odd_ = draw_.Chance(options_.beyondRaces);
  draw_.SetBeyondShare(odd_ ? options_.beyondShare : 0);
  // Says where the file came from, for whoever has to look at it.
  std::string text =
      "<!-- " + title_ + (odd_ ? ", with values beyond physical ranges" : "") + " -->\n";
  if (draw_.Chance(0.3)) text += Comment(static_cast<std::size_t>(draw_.Int(5, 60))) + "\n";
  text += RaceTag() + "\n";

  // The track first, so that the probes can aim at it; the elements may
  // still stand in any order in the file.
  std::vector<std::string> parts;
  // Without a track element the track has no ramp: only in an odd race.
  const int tracks = draw_.Chance(0.9) ? 1 : draw_.Int(odd_ ? 0 : 1, 2);
  for (int i = 0; i < tracks; ++i) parts.push_back(TrackElement());
  const int cars = draw_.Chance(0.05) ? 0 : draw_.Int(1, std::max(1, options_.maxCars));
  for (int i = 1; i <= std::min(cars, options_.maxCars); ++i) parts.push_back(CarElement(i));
  const int reports = draw_.Chance(0.9) ? 1 : draw_.Int(0, 2);
  for (int i = 1; i <= reports; ++i) parts.push_back(ReportElement(i));
  MaybeShuffle(parts, 0.15);

  for (const std::string& part : parts) text += part;
  return text + "</race>\n";
}

}  // namespace

RaceGenerator::RaceGenerator(std::uint64_t seed, RaceGeneratorOptions options)
    : seed_(seed), options_(std::move(options)) {}

std::string RaceGenerator::Race(std::uint64_t index) const {
  const std::string title = "generated race " + IntToStr(static_cast<long long>(index)) +
                            " of series " + IntToStr(static_cast<long long>(seed_));
  return RaceWriter(seed_ + kIndexStride * (index + 1), options_, title).Write();
}

bool RaceGenerator::Physical(std::uint64_t index) const {
  RaceWriter writer(seed_ + kIndexStride * (index + 1), options_, "");
  writer.Write();
  return !writer.Odd();
}
