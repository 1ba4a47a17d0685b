#include "report/track_profile.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace {

// The plot samples the profile every 6 inches, at most 80 times, and each
// row is a band 6 inches high in which one of six characters marks the inch.
constexpr double kSampleStep = 6;
constexpr std::size_t kMaxSamples = 80;
constexpr double kBandHeight = 6;
constexpr std::string_view kPlotChars = "_.,-'`";
constexpr int kRulePairs = 40;

// The tension line of a curve that a chain hangs in assumes a chain loaded
// with 1.5 ounces per inch; 16 ounces make a pound.
constexpr double kChainLoad = 1.5;  // oz/in
constexpr double kOuncesPerPound = 16;

// The rule above and below the plot: " -" forty times.
void AppendRule(std::string& out) {
  for (int i = 0; i < kRulePairs; ++i) out += " -";
  out += '\n';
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
  const double last = static_cast<double>(kPlotChars.size() - 1);
  if (index > last) index = last;
  return kPlotChars[static_cast<std::size_t>(index)];
}

// Rows from the band of the first sample down to the floor, each labelled
// with its upper bound in inches. A sample is drawn in its own row, in column
// j + 4 for sample j; the plot stops at the first sample that lies above the
// row being drawn, which is where the profile rises.
void AppendPlot(std::string& out, const std::vector<double>& heights) {
  if (heights.empty()) return;
  const double firstBand = Band(heights.front());
  if (!(firstBand >= 0)) return;
  const int top = firstBand > kMaxPlotRows - 1 ? kMaxPlotRows - 1 : static_cast<int>(firstBand);
  std::size_t k = 0;  // the first sample not yet drawn, from 0
  // Samples above the highest row stay blank.
  while (k < heights.size() && Band(heights[k]) > top) ++k;
  for (int r = top; r >= 0; --r) {
    AppendInt(out, (r + 1) * static_cast<long long>(kBandHeight), 3);
    out += StringOfChar(' ', static_cast<int>(k + 1));
    while (k < heights.size() && Band(heights[k]) == r) {
      out += PlotChar(heights[k], r);
      ++k;
    }
    out += '\n';
  }
}

void AppendRampTable(std::string& out, const Track& track) {
  const RampRecord ramp = track.GetRampRecord();
  out += track.Name();
  out += "  Length: ";
  AppendFixed(out, track.TrackLength(), 7, 3);
  out += "\nRamp   Height   Base     Length    Drop     Angle    Flat Length\n      ";
  AppendFixed(out, ramp.rampHeight, 7, 3);
  out += "  ";
  AppendFixed(out, ramp.rampLength * std::cos(ramp.rampAngle), 7, 3);
  out += "  ";
  AppendFixed(out, ramp.rampLength, 7, 3);
  out += "  ";
  AppendFixed(out, ramp.drop, 7, 3);
  out += "  ";
  AppendFixed(out, ramp.rampAngle, 9, 6);
  out += "       ";
  AppendFixed(out, track.FlatLength(), 7, 3);
  out += '\n';
}

// The word with a capital, as a heading begins.
std::string Capitalised(std::string_view word) {
  std::string text(word);
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

void AppendTransition(std::string& out, const TrackTransition& t) {
  out += Capitalised(t.curve);
  out += " Transition\nLength : ";
  AppendFixed(out, t.length, 7, 3);
  out += "  Base : ";
  AppendFixed(out, t.across, 7, 3);
  out += "  Index : ";
  AppendFixed(out, t.tightestRadius, 7, 3);
  if (t.chain) {
    out += "\nTension (lb) at start : ";
    AppendFixed(out, t.chain->startHeight * kChainLoad / kOuncesPerPound, 7, 3);
    out += "  end : ";
    AppendFixed(out, t.chain->endHeight * kChainLoad / kOuncesPerPound, 7, 3);
    out += "  assuming load of ";
    AppendFixed(out, kChainLoad, 3, 1);
    out += " oz/in";
  }
  out += "\n\n";
}

}  // namespace

void AppendTrackProfile(std::string& out, const Track& track) {
  AppendRampTable(out, track);
  AppendRule(out);
  AppendPlot(out, SampleHeights(track));
  out += "in 0    30   60   90   120  150  180  210  240  270  300  330  360  390  420  450\n";
  out += "ft 0         5         10        15        20        25        30        35\n";
  AppendRule(out);
  if (const std::optional<TrackTransition>& t = track.Transition()) AppendTransition(out, *t);
}
