#include "track/track.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "app/message_log.h"
#include "app/text.h"
#include "spec/element_reader.h"

namespace {

// Defaults of the "track" element and its children, in inches.
constexpr std::string_view kDefaultName = "Grand Prix Race Track";
constexpr double kDefaultLength = 360;
constexpr double kDefaultRampHeight = 39.9;
constexpr double kDefaultRampLength = 72;
constexpr double kDefaultDrop = 14.2;
constexpr double kDefaultFlatLength = 232.5;

// The plot samples the profile every 6 inches, at most 80 times, and each
// row is a band 6 inches high in which one of six characters marks the inch.
constexpr double kSampleStep = 6;
constexpr std::size_t kMaxSamples = 80;
constexpr double kBandHeight = 6;
constexpr std::string_view kPlotChars = "_.,-'`";

// The rule above and below the plot: " -" forty times.
std::string Rule() {
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += " -";
  return rule;
}

// The heights of the profile from the start line on, until the track ends or
// the plot is full.
std::vector<double> SampleHeights(const Track& track) {
  std::vector<double> heights;
  for (double x = 0; heights.size() < kMaxSamples; x += kSampleStep) {
    std::optional<TrackPoint> p = track.PointAtX(x);
    if (!p) break;
    heights.push_back(p->height);
  }
  return heights;
}

// The row (band) a height falls into, as a whole number held in a double so
// that no height, however large, overflows an integer.
double Band(double height) { return std::trunc(height / kBandHeight); }

// The character of a height within row r; a height a little below the floor
// is drawn as the floor.
char PlotChar(double height, int r) {
  double index = std::trunc(height - kBandHeight * r);
  if (!(index >= 0)) index = 0;
  if (index > static_cast<double>(kPlotChars.size() - 1)) index = kPlotChars.size() - 1;
  return kPlotChars[static_cast<std::size_t>(index)];
}

// Rows from the band of the first sample down to the floor, each labelled
// with its upper bound in inches. A sample is drawn in its own row, in column
// j + 4 for sample j; the plot stops at the first sample that lies above the
// row being drawn, which is where the profile rises.
void PrintPlot(std::ostream& out, const std::vector<double>& heights) {
  if (heights.empty()) return;
  const double firstBand = Band(heights.front());
  if (!(firstBand >= 0)) return;
  const int top = firstBand > Track::kMaxPlotRows - 1 ? Track::kMaxPlotRows - 1
                                                      : static_cast<int>(firstBand);
  std::size_t k = 0;  // the first sample not yet drawn, from 0
  // Samples above the highest row stay blank.
  while (k < heights.size() && Band(heights[k]) > top) ++k;
  for (int r = top; r >= 0; --r) {
    std::string line;
    AppendInt(line, (r + 1) * static_cast<long long>(kBandHeight), 3);
    line += StringOfChar(' ', static_cast<int>(k + 1));
    while (k < heights.size() && Band(heights[k]) == r) {
      line += PlotChar(heights[k], r);
      ++k;
    }
    out << line << '\n';
  }
}

}  // namespace

bool Track::Load(ElementReader& reader) {
  const std::string attrs = reader.OpenElement("track");
  if (attrs.empty()) return reader.CloseElement("track");
  name_ = StrAttr(attrs, "name", kDefaultName);
  length_ = RealAttr(attrs, "length", kDefaultLength);
  for (;;) {
    const std::string ramp = reader.OpenLeaf("ramp");
    if (!ramp.empty()) {
      rampHeight_ = RealAttr(ramp, "height", kDefaultRampHeight);
      rampLength_ = RealAttr(ramp, "length", kDefaultRampLength);
      drop_ = RealAttr(ramp, "drop", kDefaultDrop);
      // The arc sine of the fall per length exists only while the ramp falls
      // less than its own length; otherwise keep a harmless angle and let
      // Prepare refuse the ramp.
      const double v = (rampHeight_ - drop_) / rampLength_;
      rampAngleDefined_ = rampLength_ > 0 && std::fabs(v) < 1;
      rampAngle_ = rampAngleDefined_ ? -std::atan(v / std::sqrt(1 - v * v)) : 0;
      continue;
    }
    const std::string flat = reader.OpenLeaf("flat");
    if (flat.empty()) break;
    flatLength_ = RealAttr(flat, "length", kDefaultFlatLength);
  }
  return reader.CloseElement("track");
}

bool Track::CheckRampAndLength() const {
  if (!rampAngleDefined_) {
    if (!(rampLength_ > 0)) {
      Messages().Add("Ramp length " + RealToStr(rampLength_) + " is zero or less -> no ramp angle!");
    } else {
      Messages().Add("Ramp height " + RealToStr(rampHeight_) + " and drop " + RealToStr(drop_) +
                     " differ by the ramp length " + RealToStr(rampLength_) +
                     " or more -> no ramp angle!");
    }
    return false;
  }
  if (rampAngle_ >= 0) {
    Messages().Add("Ramp angle " + RealToStr(rampAngle_) + " is zero or greater -> uphill!");
    return false;
  }
  if (!(length_ > 0)) {
    Messages().Add("Track length " + RealToStr(length_) + " is zero or less -> no track!");
    return false;
  }
  return true;
}

bool Track::Prepare() {
  if (!CheckRampAndLength()) return false;
  // "drop" and the ramp's own length only fixed the angle: the slope runs on
  // at that angle down to the floor.
  const double slopeLength = -rampHeight_ / std::sin(rampAngle_);
  const double flatLength = length_ - slopeLength;
  if (!std::isfinite(slopeLength) || !std::isfinite(flatLength)) {
    Messages().Add("Ramp height " + RealToStr(rampHeight_) + " at angle " + RealToStr(rampAngle_) +
                   " gives no finite ramp length -> no track!");
    return false;
  }
  rampLength_ = slopeLength;
  flatLength_ = flatLength;
  drop_ = 0;
  return true;
}

std::optional<TrackPoint> Track::PointAtDistance(double s) const {
  if (s > length_) return std::nullopt;
  const double c = std::cos(rampAngle_);
  if (s <= rampLength_) return TrackPoint{rampHeight_ + s * std::sin(rampAngle_), s * c, rampAngle_};
  return TrackPoint{0, rampLength_ * c + (s - rampLength_), 0};
}

std::optional<TrackPoint> Track::PointAtX(double x) const {
  const double c = std::cos(rampAngle_);
  const double rampRun = rampLength_ * c;
  if (x > rampRun + flatLength_) return std::nullopt;
  if (x <= rampRun) return TrackPoint{rampHeight_ + x * std::sin(rampAngle_) / c, x, rampAngle_};
  return TrackPoint{0, x, 0};
}

void Track::PrintProfile(std::ostream& out) const {
  std::string line = name_ + "  Length: ";
  AppendFixed(line, length_, 7, 3);
  out << line << '\n';
  out << "Ramp   Height   Base     Length    Drop     Angle    Flat Length\n";
  line = "      ";
  AppendFixed(line, rampHeight_, 7, 3);
  line += "  ";
  AppendFixed(line, rampLength_ * std::cos(rampAngle_), 7, 3);
  line += "  ";
  AppendFixed(line, rampLength_, 7, 3);
  line += "  ";
  AppendFixed(line, drop_, 7, 3);
  line += "  ";
  AppendFixed(line, rampAngle_, 9, 6);
  line += "       ";
  AppendFixed(line, flatLength_, 7, 3);
  out << line << '\n';
  out << Rule() << '\n';
  PrintPlot(out, SampleHeights(*this));
  out << "in 0    30   60   90   120  150  180  210  240  270  300  330  360  390  420  450\n";
  out << "ft 0         5         10        15        20        25        30        35\n";
  out << Rule() << '\n';
}
