#include "report/page_charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "base/text.h"
#include "output/html_text.h"
#include "output/svg_chart.h"
#include "report/page_style.h"

namespace {

// ---- Sizes (chart units) ----------------------------------------------

// The plot of a chart against the nose position, and the margins around it:
// the y axis's values and title at the left, the places at the curves' ends
// at the right, the probes' values above and the x axis and legend below.
constexpr double kLineLeft = 62;
constexpr double kLineRight = 30;
constexpr double kLineTop = 28;
constexpr double kLinePlotHeight = 210;
// The legend below the x axis's title: rows of this height, in columns.
constexpr double kLegendTop = 50;
constexpr double kLegendRow = 16;
constexpr std::size_t kLegendColumns = 4;
constexpr double kLegendSwatch = 24;
constexpr double kLegendGap = 6;
constexpr double kBottomPad = 6;
// How far a line may reach beyond the plot's edges: its half width.
constexpr double kLineOverhang = 1;
// Most ticks of an axis against the nose position, and of a value axis.
constexpr int kPositionTicks = 8;
constexpr int kValueTicks = 6;
// The least room between two labels of neighbouring curve ends, and between
// a label and the point it names (chart units).
constexpr double kEndLabelSpacing = 10;
constexpr double kEndLabelOffset = 4;
// Baselines above the plot's top: the probes' values; within the plot: the
// names of the track's pieces.
constexpr double kProbeLabelRise = 6;
constexpr double kPieceLabelDrop = 13;
// The average advance of a character of the charts' text, per unit of font
// size (a sans-serif font), to judge whether a text fits.
constexpr double kCharWidth = 0.56;
constexpr double kLabelFont = 10;
constexpr double kLegendFont = 11;
// The lower end of a label of this font size sits this far below its
// centre line.
constexpr double kCentring = 3.5;

// The track's profile: equal units on both axes, the height above the ramp's
// top left for the labels, and at most this tall (its width shrinks then).
constexpr double kTrackLeft = 62;
constexpr double kTrackRight = 24;
constexpr double kTrackTop = 44;
constexpr double kTrackBottom = 44;
constexpr double kTrackMostPlotHeight = 260;
constexpr double kTrackHeadroom = 1.25;  // the axis shows this times the start's height
constexpr int kTrackHeightTicks = 5;
// Samples of the surface, per chart unit along it.
constexpr double kSurfaceSamplesPerUnit = 1;
// The bracket of each piece above the plot, and the dots of the probes.
constexpr double kBracketRise = 22;
constexpr double kBracketTick = 4;
constexpr double kProbeDot = 2.6;
constexpr double kFinishFlagHeight = 26;
constexpr double kStartLabelRise = 12;

// The energy chart: car names at the left, a bar a car, the legend above.
constexpr double kEnergyLeft = 190;
constexpr double kEnergyRight = 22;
constexpr double kEnergyLegendRow = 18;
constexpr double kEnergyTopGap = 10;
constexpr double kEnergyBottom = 44;
constexpr double kEnergyRowHeight = 20;
constexpr double kEnergyMostPlotHeight = 380;
constexpr double kEnergyBarShare = 0.72;  // of a row's height, the rest a gap
constexpr double kEnergyThinnestGap = 2;  // a gap thinner than this is left out
constexpr double kEnergyLeastLabelledRow = 9;
constexpr double kEnergyLeastValueRow = 12;
constexpr double kEnergyLeastValueWidth = 26;
constexpr int kEnergyTicks = 5;
constexpr double kFullShare = 100;  // per cent

// ---- Colours ------------------------------------------------------------

// Where the energy went, in the order of a bar: each kind the parts of the
// car's balance that it adds up, one or two.
struct EnergyKind {
  std::string_view label;
  std::string_view cssClass;
  std::array<double EnergyBalance::*, 2> parts;  // the second none for a kind of one part
};
constexpr std::array<EnergyKind, 8> kEnergyKinds{{
    {"kept as speed", "e1", {&EnergyBalance::kinetic, nullptr}},
    {"in the wheels", "e2", {&EnergyBalance::wheel, nullptr}},
    {"lost to air", "e3", {&EnergyBalance::aero, nullptr}},
    {"to the axles", "e4", {&EnergyBalance::axleFront, &EnergyBalance::axleRear}},
    {"to the treads", "e5", {&EnergyBalance::treadFront, &EnergyBalance::treadRear}},
    {"at the corner", "e6", {&EnergyBalance::corner, nullptr}},
    {"still as height", "e7", {&EnergyBalance::potential, nullptr}},
    {"to rubbing", "e8", {&EnergyBalance::rubFront, &EnergyBalance::rubRear}},
}};
// A share below this (per cent) is not drawn and keeps its kind out of the
// legend when no car has more.
constexpr double kLeastShownShare = 0.05;

// The colours of the shares, none of them a car's, so that no bar reads as
// a car; neighbouring shares differ in lightness as well as in hue, for
// readers who tell few hues apart. A share's value is written dark on the
// lighter ones and white on the darker ones.
constexpr std::string_view kEnergyStyle =
    ".e1{fill:#225555}.e2{fill:#66C2A5}.e3{fill:#CCEEFF}.e4{fill:#999933}"
    ".e5{fill:#EEDD88}.e6{fill:#8DA0CB}.e7{fill:#666633}"
    ".chart .v1,.chart .v7{fill:#fff}"
    // The lightest would hardly show as a swatch on white without an edge.
    ".chart .legend rect{stroke:#888;stroke-width:.5}";
// The rub's colour, pale like no car's, written only on the page of a race
// that has some.
constexpr std::string_view kRubStyle = ".e8{fill:#F2B8C6}";

// ---- Small helpers ------------------------------------------------------

double TextWidth(std::string_view text, double font) {
  std::size_t characters = 0;
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return static_cast<double>(characters) * font * kCharWidth;
}

// A chart of the page's width.
void OpenChart(std::string& out, std::string_view id, double height, std::string_view label) {
  OpenSvg(out, id, kChartWidth, height, label);
}

// A path of the given class through the points.
void AppendPath(std::string& out, std::string_view cssClass, const std::vector<ChartPoint>& points,
                std::string_view extra = {}) {
  out += "<path class=\"";
  out += cssClass;
  out += "\" d=\"";
  AppendLinePath(out, points);
  out += '"';
  out += extra;
  out += "/>";
}

std::string SeriesClass(std::size_t series) { return "car c" + std::to_string(series); }

// The colour of every series (1 to kColouredCars, 0 for the grey cars) and
// of its places' labels.
std::string SeriesStyle() {
  // The grey cars are drawn thin, underneath the others.
  std::string style = ".c0{stroke:" + std::string(kOtherCarColour) + ";stroke-width:.8}";
  for (std::size_t series = 1; series <= kColouredCars; ++series) {
    const std::string number = std::to_string(series);
    const CarColour& colour = kCarColours[series - 1];
    style += ".c" + number + "{stroke:" + std::string(colour.line) + "}.chart .t" + number +
             "{fill:" + std::string(colour.text) + "}";
  }
  return style;
}

// "3. Copper Bullet": the place at the finish and the name.
std::string PlacedName(const PageCar& car) { return std::to_string(car.place) + ". " + car.name; }

// The same in at most `most` characters: the place whole, the name cut in
// its middle, where names of variants of one car differ least.
std::string ShortPlacedName(const PageCar& car, std::size_t most) {
  const std::string place = std::to_string(car.place) + ". ";
  return place + MiddleShortenedText(car.name, most > place.size() ? most - place.size() : 0);
}

// ---- The charts against the nose position ----------------------------

// Fills `values` with a car's values against its nose position (in, and
// the chart's value). Made car by car as the lines are drawn, so that a
// chart of thousands of cars holds one car's points at a time.
using CarValues = std::function<void(const PageCar& car, std::vector<ChartPoint>& values)>;

struct PositionChart {
  std::string_view id;
  std::string_view label;   // what it shows, for a reader of the page
  std::string_view yTitle;  // the value axis, with its unit
  CarValues valuesOf;
  double yTop = 1;  // the value axis's top
  // Labels of curves that end at the same point stand in the order of the
  // finish from the top (speed), or from the bottom (the gap).
  bool slowerAbove = false;
};

// The track's pieces as bands behind the plot, named at their top.
void AppendPieceBands(std::string& out, const PlotArea& area, const LinearScale& x,
                      const TrackPieces& pieces) {
  struct Band {
    double from, to;
    std::string_view name, cssClass;
  };
  const std::array<Band, 3> bands{{
      {0, pieces.rampEnd, "ramp", "band-ramp"},
      {pieces.rampEnd, pieces.flatStart, "transition", "band-transition"},
      {pieces.flatStart, pieces.length, "flat", "band-flat"},
  }};
  out += "<g class=\"pieces\">";
  for (const Band& b : bands) {
    if (!(b.to > b.from)) continue;
    AppendRect(out, x(b.from), area.top, x(b.to) - x(b.from), area.height,
               std::string(" class=\"") + std::string(b.cssClass) + "\"");
  }
  for (const Band& b : bands) {
    const double width = x(b.to) - x(b.from);
    if (!(width > TextWidth(b.name, kLabelFont) + 2 * kEndLabelOffset)) continue;
    AppendText(out, {(x(b.from) + x(b.to)) / 2, area.top + kPieceLabelDrop}, b.name,
               " class=\"piece\" text-anchor=\"middle\"");
  }
  out += "</g>";
}

// The nose positions of the probes that have standings (in), the finish
// last.
std::vector<double> ProbePositions(const PageModel& model) {
  std::vector<double> positions;
  for (const PageStandings& block : model.blocks) {
    const std::optional<Probe> probe = model.race.probes.Item(block.probe);
    if (probe && probe->kind == kPositionProbe) positions.push_back(probe->value);
  }
  return positions;
}

// A probe's value as its label shows it, to a tenth of an inch ("24",
// "32.7"); the tables give it as the report does.
std::string ProbeLabel(double value) {
  std::string label = FixedStr(value, 0, 1);
  if (label.ends_with(".0")) label.resize(label.size() - 2);
  return label;
}

// The probes as lines across the plot, each with its value above it where
// there is room; the finish as a firmer line named "finish".
void AppendProbeLines(std::string& out, const PlotArea& area, const LinearScale& x,
                      const PageModel& model) {
  const std::vector<double> positions = ProbePositions(model);
  if (positions.empty()) return;
  out += "<g class=\"probes\"><path class=\"probe-line\" d=\"";
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    out += 'M';
    AppendCoordinate(out, x(positions[i]));
    out += ' ';
    AppendCoordinate(out, area.top);
    out += 'V';
    AppendCoordinate(out, area.Bottom());
  }
  out += "\"/><path class=\"finish-line\" d=\"M";
  AppendCoordinate(out, x(positions.back()));
  out += ' ';
  AppendCoordinate(out, area.top);
  out += 'V';
  AppendCoordinate(out, area.Bottom());
  out += "\"/>";
  // The finish's name is placed first, at the right, so that a probe's
  // value never covers it.
  const std::string_view finish = "finish";
  const double finishLeft = x(positions.back()) - TextWidth(finish, kLabelFont);
  AppendText(out, {x(positions.back()), area.top - kProbeLabelRise}, finish,
             " class=\"probe-label\" text-anchor=\"end\"");
  double nextFree = area.left - kChartWidth;  // where the next label may begin
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    const std::string label = ProbeLabel(positions[i]);
    const double half = TextWidth(label, kLabelFont) / 2;
    const double at = x(positions[i]);
    if (at - half < nextFree || at + half > finishLeft - kEndLabelOffset) continue;
    AppendText(out, {at, area.top - kProbeLabelRise}, label,
               " class=\"probe-label\" text-anchor=\"middle\"");
    nextFree = at + half + kEndLabelOffset;
  }
  out += "</g>";
}

// The place of each coloured car at the end of its line, moved apart where
// the ends lie close together.
struct EndLabel {
  ChartPoint at;
  std::size_t series;
  std::size_t place;
};

void AppendEndLabels(std::string& out, const PlotArea& area, std::vector<EndLabel> labels,
                     bool slowerAbove) {
  using Label = EndLabel;
  std::sort(labels.begin(), labels.end(), [slowerAbove](const Label& a, const Label& b) {
    if (a.at.y != b.at.y) return a.at.y < b.at.y;
    return slowerAbove ? a.place > b.place : a.place < b.place;
  });
  // Labels that stand side by side in a column are spread out downwards,
  // then pulled back up from the plot's bottom.
  const auto sameColumn = [](const Label& a, const Label& b) {
    return std::fabs(a.at.x - b.at.x) < kEndLabelSpacing * 2;
  };
  for (std::size_t i = 1; i < labels.size(); ++i) {
    for (std::size_t j = i; j-- > 0;) {
      if (!sameColumn(labels[i], labels[j])) continue;
      labels[i].at.y = std::max(labels[i].at.y, labels[j].at.y + kEndLabelSpacing);
      break;
    }
  }
  double limit = area.Bottom() + kCentring;
  for (std::size_t i = labels.size(); i-- > 0;) {
    if (labels[i].at.x < area.Right()) continue;
    labels[i].at.y = std::min(labels[i].at.y, limit);
    limit = labels[i].at.y - kEndLabelSpacing;
  }
  out += "<g class=\"end-labels\">";
  for (const Label& l : labels) {
    AppendText(out, l.at, std::to_string(l.place),
               " class=\"end-label t" + std::to_string(l.series) + "\"");
  }
  out += "</g>";
}

// The legend of the lines below the plot: the coloured cars by place, then
// one entry for the grey ones. Returns its rows.
std::size_t LegendRows(std::size_t cars) {
  const std::size_t entries = std::min(cars, kColouredCars) + (cars > kColouredCars ? 1 : 0);
  return (entries + kLegendColumns - 1) / kLegendColumns;
}

void AppendLineLegend(std::string& out, double top, const PageModel& model) {
  const double columnWidth = (kChartWidth - 2 * kLegendGap) / static_cast<double>(kLegendColumns);
  const auto most = static_cast<std::size_t>((columnWidth - kLegendSwatch - 2 * kLegendGap) /
                                             (kLegendFont * kCharWidth));
  struct Entry {
    std::size_t series;
    std::string text;   // as the legend has room for it
    std::string whole;  // on hover
  };
  std::vector<Entry> entries;
  for (std::size_t index : model.finishOrder) {
    const PageCar& car = model.cars[index];
    if (car.series == 0) break;
    entries.push_back({car.series, ShortPlacedName(car, most), PlacedName(car)});
  }
  if (model.cars.size() > kColouredCars) {
    std::string greys =
        "places " + std::to_string(kColouredCars + 1) + " to " + std::to_string(model.cars.size());
    entries.push_back({0, greys, greys});
  }
  out += "<g class=\"legend\">";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double left = kLegendGap + static_cast<double>(i % kLegendColumns) * columnWidth;
    const double middle = top + static_cast<double>(i / kLegendColumns) * kLegendRow;
    out += "<g><title>";
    AppendHtmlText(out, entries[i].whole);
    out += "</title>";
    AppendPath(out, SeriesClass(entries[i].series),
               {{left, middle}, {left + kLegendSwatch, middle}});
    AppendText(out, {left + kLegendSwatch + kLegendGap, middle + kCentring}, entries[i].text);
    out += "</g>";
  }
  out += "</g>";
}

void AppendPositionChart(std::string& out, const PageModel& model, const PositionChart& chart) {
  const PlotArea area{kLineLeft, kLineTop, kChartWidth - kLineLeft - kLineRight, kLinePlotHeight};
  const double legendTop = area.Bottom() + kLegendTop;
  const double height =
      legendTop + static_cast<double>(LegendRows(model.cars.size())) * kLegendRow + kBottomPad;
  const LinearScale x(0, model.pieces.length, area.left, area.Right());
  const LinearScale y(0, chart.yTop, area.Bottom(), area.top);
  OpenChart(out, chart.id, height, chart.label);
  const std::string clip = std::string(chart.id) + "-plot";
  out += "<defs><clipPath id=\"" + clip + "\">";
  // The clip leaves room for a line's width, so that a line along an edge
  // (the leader's gap of 0) is drawn whole.
  AppendRect(out, area.left - kLineOverhang, area.top - kLineOverhang,
             area.width + 2 * kLineOverhang, area.height + 2 * kLineOverhang, {});
  out += "</clipPath></defs>";
  AppendPieceBands(out, area, x, model.pieces);
  AppendXAxis(out, area, x, NiceTicks(0, model.pieces.length, kPositionTicks),
              {"nose position along the track (in)"});
  AppendYAxis(out, area, y, NiceTicks(0, chart.yTop, kValueTicks), {chart.yTitle});
  AppendProbeLines(out, area, x, model);

  // Grey lines first, underneath; then the coloured ones from the slowest,
  // so that the leader's lies on top.
  out += "<g class=\"lines\" clip-path=\"url(#" + clip + ")\">";
  std::vector<ChartPoint> values;
  std::vector<ChartPoint> line;
  std::vector<EndLabel> ends;
  const auto appendLine = [&](const PageCar& car) {
    values.clear();
    chart.valuesOf(car, values);
    line.clear();
    for (const ChartPoint& v : values) line.push_back({x(v.x), y(v.y)});
    out += "<path class=\"" + SeriesClass(car.series) + "\" data-lane=\"" +
           std::to_string(car.lane) + "\" d=\"";
    AppendLinePath(out, line);
    out += "\"><title>";
    AppendHtmlText(out, PlacedName(car));
    out += "</title></path>";
    if (car.series != 0 && !line.empty() && std::isfinite(line.back().x) &&
        std::isfinite(line.back().y)) {
      ends.push_back(
          {{line.back().x + kEndLabelOffset, line.back().y + kCentring}, car.series, car.place});
    }
  };
  for (std::size_t index : model.finishOrder) {
    if (model.cars[index].series == 0) appendLine(model.cars[index]);
  }
  for (std::size_t k = model.finishOrder.size(); k-- > 0;) {
    const PageCar& car = model.cars[model.finishOrder[k]];
    if (car.series != 0) appendLine(car);
  }
  out += "</g>";
  AppendEndLabels(out, area, std::move(ends), chart.slowerAbove);
  AppendLineLegend(out, legendTop, model);
  out += "</svg>";
}

// The largest finite value of the cars' values; 0 for none.
double LargestValue(const CarValues& valuesOf, const std::vector<PageCar>& cars,
                    bool finishersOnly) {
  double largest = 0;
  std::vector<ChartPoint> values;
  for (const PageCar& car : cars) {
    if (finishersOnly && !car.finished) continue;
    values.clear();
    valuesOf(car, values);
    for (const ChartPoint& v : values) {
      if (std::isfinite(v.y)) largest = std::max(largest, v.y);
    }
  }
  return largest;
}

// A key of a nose position that tells the curves' common points apart:
// thousandths of an inch.
long long PositionKey(float position) {
  constexpr double kKeysPerInch = 1000;
  return std::llround(static_cast<double>(position) * kKeysPerInch);
}

// ---- The track ----------------------------------------------------------

// The point of the surface at a distance along it, in chart units.
std::optional<ChartPoint> SurfaceAt(const Track& track, double s, const LinearScale& x,
                                    const LinearScale& y) {
  const std::optional<TrackPoint> p = track.PointAtDistance(s);
  if (!p) return std::nullopt;
  return ChartPoint{x(p->x), y(p->height)};
}

void AppendPieceBrackets(std::string& out, const PageModel& model, const LinearScale& x,
                         const Track& track, double top) {
  const TrackPieces& pieces = model.pieces;
  struct Piece {
    double from, to;
    std::string_view name;
  };
  const std::array<Piece, 3> all{{{0, pieces.rampEnd, "ramp"},
                                  {pieces.rampEnd, pieces.flatStart, "transition"},
                                  {pieces.flatStart, pieces.length, "flat"}}};
  const auto across = [&track](double s) {
    const std::optional<TrackPoint> p = track.PointAtDistance(s);
    return p ? p->x : 0.0;
  };
  const double line = top - kBracketRise;
  out += "<g class=\"brackets\"><path class=\"bracket\" d=\"";
  for (const Piece& p : all) {
    if (!(p.to > p.from)) continue;
    const double from = x(across(p.from)) + 1;
    const double to = x(across(p.to)) - 1;
    out += 'M';
    AppendCoordinate(out, from);
    out += ' ';
    AppendCoordinate(out, line + kBracketTick);
    out += 'v';
    AppendCoordinate(out, -kBracketTick);
    out += 'H';
    AppendCoordinate(out, to);
    out += 'v';
    AppendCoordinate(out, kBracketTick);
  }
  out += "\"/>";
  for (const Piece& p : all) {
    const double from = x(across(p.from));
    const double to = x(across(p.to));
    if (!(to - from > TextWidth(p.name, kLabelFont) + kEndLabelOffset)) continue;
    AppendText(out, {(from + to) / 2, line - kEndLabelOffset}, p.name,
               " class=\"piece\" text-anchor=\"middle\"");
  }
  out += "</g>";
}

// The plot of the track's profile with equal units on both axes: the width
// decides the scale unless the plot would then be too tall.
struct TrackPlot {
  double across = 1;  // in, horizontally from the start line to the finish
  double top = 1;     // in, the height axis's top
  PlotArea area;
  LinearScale x;
  LinearScale y;
};

TrackPlot TrackPlotOf(const PageModel& model) {
  const Track& track = model.race.track;
  const std::optional<TrackPoint> end = track.PointAtDistance(model.pieces.length);
  const double across = end && end->x > 0 ? end->x : 1;
  const double startHeight = track.GetRampRecord().rampHeight;
  const double top = RoundedTop(startHeight * kTrackHeadroom, kTrackHeightTicks);
  double scale = (kChartWidth - kTrackLeft - kTrackRight) / across;
  if (top * scale > kTrackMostPlotHeight) scale = kTrackMostPlotHeight / top;
  const PlotArea area{kTrackLeft, kTrackTop, across * scale, top * scale};
  return {across, top, area, LinearScale(0, across, area.left, area.Right()),
          LinearScale(0, top, area.Bottom(), area.top)};
}

// The surface, sampled along the track, with the ground under it.
void AppendSurface(std::string& out, const Track& track, const TrackPieces& pieces,
                   const TrackPlot& plot) {
  std::vector<ChartPoint> surface;
  const auto samples =
      static_cast<std::size_t>(std::ceil(std::max(1.0, plot.area.width * kSurfaceSamplesPerUnit)));
  for (std::size_t i = 0; i <= samples; ++i) {
    const double s = pieces.length * static_cast<double>(i) / static_cast<double>(samples);
    if (const std::optional<ChartPoint> p = SurfaceAt(track, s, plot.x, plot.y)) {
      surface.push_back(*p);
    }
  }
  std::vector<ChartPoint> ground = surface;
  ground.push_back({surface.empty() ? plot.area.left : surface.back().x, plot.area.Bottom()});
  ground.push_back({plot.area.left, plot.area.Bottom()});
  out += "<path class=\"ground\" d=\"";
  AppendLinePath(out, ground);
  out += "Z\"/>";
  AppendPath(out, "surface", surface);
}

// Where the pieces meet, across the surface.
void AppendJoints(std::string& out, const Track& track, const TrackPieces& pieces,
                  const TrackPlot& plot) {
  out += "<path class=\"joint\" d=\"";
  for (double s : {pieces.rampEnd, pieces.flatStart}) {
    if (!(s > 0 && s < pieces.length)) continue;
    if (const std::optional<ChartPoint> p = SurfaceAt(track, s, plot.x, plot.y)) {
      out += 'M';
      AppendCoordinate(out, p->x);
      out += ' ';
      AppendCoordinate(out, p->y - kBracketTick);
      out += 'v';
      AppendCoordinate(out, 2 * kBracketTick);
    }
  }
  out += "\"/>";
}

// The finish's flag on the surface and its name above it; returns where the
// name begins (the plot's right edge when the finish is not on the track).
double AppendFinishFlag(std::string& out, const Track& track, const TrackPieces& pieces,
                        const TrackPlot& plot) {
  const std::optional<ChartPoint> finish = SurfaceAt(track, pieces.length, plot.x, plot.y);
  if (!finish) return plot.area.Right();
  out += "<path class=\"finish-flag\" d=\"M";
  AppendCoordinate(out, finish->x);
  out += ' ';
  AppendCoordinate(out, finish->y);
  out += 'v';
  AppendCoordinate(out, -kFinishFlagHeight);
  out += "\"/>";
  AppendText(out, {finish->x, finish->y - kFinishFlagHeight - kEndLabelOffset}, "finish",
             " class=\"mark-label\" text-anchor=\"end\"");
  return finish->x - TextWidth("finish", kLabelFont) - kEndLabelOffset;
}

// A dot on the surface at every probe before the finish, each with its value
// above it where the value finds room left of `finishLeft`.
void AppendProbeDots(std::string& out, const PageModel& model, const TrackPlot& plot,
                     double finishLeft) {
  const Track& track = model.race.track;
  const std::vector<double> positions = ProbePositions(model);
  std::string labels;
  double nextFree = plot.area.left;  // where the next probe's value may begin
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    const std::optional<ChartPoint> p = SurfaceAt(track, positions[i], plot.x, plot.y);
    if (!p) continue;
    out += "<circle class=\"probe-dot\" cx=\"";
    AppendCoordinate(out, p->x);
    out += "\" cy=\"";
    AppendCoordinate(out, p->y);
    out += "\" r=\"";
    AppendCoordinate(out, kProbeDot);
    out += "\"/>";
    const std::string label = ProbeLabel(positions[i]);
    const double half = TextWidth(label, kLabelFont) / 2;
    if (p->x - half < nextFree || p->x + half > finishLeft) continue;
    AppendText(labels, {p->x, p->y - kProbeLabelRise}, label,
               " class=\"probe-label\" text-anchor=\"middle\"");
    nextFree = p->x + half + kEndLabelOffset;
  }
  out += labels;
}

// The start and the finish, then the probes between them.
void AppendTrackMarks(std::string& out, const PageModel& model, const TrackPlot& plot) {
  const Track& track = model.race.track;
  out += "<g class=\"marks\">";
  // The start's name stands above the probes' values, clear of them.
  if (const std::optional<ChartPoint> start = SurfaceAt(track, 0, plot.x, plot.y)) {
    AppendText(out, {start->x + kEndLabelOffset, start->y - kStartLabelRise}, "start",
               " class=\"mark-label\"");
  }
  const double finishLeft = AppendFinishFlag(out, track, model.pieces, plot);
  AppendProbeDots(out, model, plot, finishLeft);
  out += "</g>";
}

// ---- Where the energy went --------------------------------------------

using KindShares = std::array<double, kEnergyKinds.size()>;

// Each car's share of each kind at the finish (per cent), by car, and the
// kinds that some car shows.
struct CarShares {
  std::vector<KindShares> ofCar;
  std::array<bool, kEnergyKinds.size()> shown{};
};

CarShares SharesOfCars(const PageModel& model) {
  CarShares result;
  result.ofCar.resize(model.cars.size());
  for (std::size_t i = 0; i < model.cars.size(); ++i) {
    const PageCar& car = model.cars[i];
    if (!car.finished || car.finish == nullptr) continue;
    const EnergyBalance& energy = car.finish->energy;
    const double total = TotalEnergy(energy, model.shares);
    for (std::size_t k = 0; k < kEnergyKinds.size(); ++k) {
      double share = 0;
      for (const auto part : kEnergyKinds[k].parts) {
        if (part != nullptr && Shows(model.shares, part)) share += ShareOf(energy.*part, total);
      }
      result.ofCar[i][k] = share;
      if (share >= kLeastShownShare) result.shown[k] = true;
    }
  }
  return result;
}

// The legend's rows above the plot, as wide as their texts, for the kinds
// shown; returns its rows.
std::size_t AppendEnergyLegend(std::string& out,
                               const std::array<bool, kEnergyKinds.size()>& shown) {
  out += "<g class=\"legend\">";
  double legendX = kLegendGap;
  double legendY = kEnergyLegendRow / 2;
  std::size_t legendRows = 1;
  for (std::size_t k = 0; k < kEnergyKinds.size(); ++k) {
    if (!shown[k]) continue;
    const double width =
        kLegendFont + kLegendGap + TextWidth(kEnergyKinds[k].label, kLegendFont) + 2 * kLegendGap;
    if (legendX + width > kChartWidth) {
      legendX = kLegendGap;
      legendY += kEnergyLegendRow;
      ++legendRows;
    }
    AppendRect(out, legendX, legendY - kLegendFont / 2, kLegendFont, kLegendFont,
               " class=\"" + std::string(kEnergyKinds[k].cssClass) + "\"");
    AppendText(out, {legendX + kLegendFont + kLegendGap, legendY + kCentring},
               kEnergyKinds[k].label);
    legendX += width;
  }
  out += "</g>";
  return legendRows;
}

// The rows of the bars, one a car below the legend, and the share axis.
struct EnergyRows {
  double row = kEnergyRowHeight;  // chart units a car
  double bar = 0;                 // the bar's thickness within its row
  PlotArea area;
  LinearScale x;
  bool named = true;  // the rows are tall enough to name their cars
};

EnergyRows EnergyRowsOf(std::size_t cars, std::size_t legendRows) {
  const double row =
      cars == 0 ? kEnergyRowHeight
                : std::min(kEnergyRowHeight, kEnergyMostPlotHeight / static_cast<double>(cars));
  const double bar = row - row * kEnergyBarShare < kEnergyThinnestGap ? row : row * kEnergyBarShare;
  const double plotTop = static_cast<double>(legendRows) * kEnergyLegendRow + kEnergyTopGap;
  const PlotArea area{kEnergyLeft, plotTop, kChartWidth - kEnergyLeft - kEnergyRight,
                      row * static_cast<double>(std::max<std::size_t>(cars, 1))};
  return {row, bar, area, LinearScale(0, kFullShare, area.left, area.Right()),
          row >= kEnergyLeastLabelledRow};
}

// Too many cars to name: the axis counts the places instead.
void AppendPlacesAxis(std::string& out, const EnergyRows& rows, std::size_t cars) {
  const LinearScale places(0.5, static_cast<double>(cars) + 0.5, rows.area.top, rows.area.Bottom());
  Ticks ticks = NiceTicks(0, static_cast<double>(cars), kPositionTicks);
  if (!ticks.values.empty() && ticks.values.front() == 0) ticks.values.front() = 1;
  AppendYAxis(out, rows.area, places, ticks, {"place at the finish", false});
}

// The pieces of a bar from the left, one a kind that has a share to show,
// in `body`; the shares that have room written on them, in `values`; and
// each named with its share in the bar's `title`.
void AppendBarPieces(std::string& body, std::string& values, std::string& title,
                     const KindShares& shares, const EnergyRows& rows, double barTop) {
  const double bar = rows.bar;
  double left = 0;  // per cent
  for (std::size_t k = 0; k < kEnergyKinds.size(); ++k) {
    const double share = std::max(0.0, shares[k]);
    if (share < kLeastShownShare) continue;
    title += left == 0 ? ": " : ", ";
    title += std::string(kEnergyKinds[k].label) + " " + Fixed(share, 2) + " %";
    const double from = rows.x(left);
    const double to = rows.x(std::min(kFullShare, left + share));
    AppendRect(body, from, barTop, to - from, bar,
               " class=\"" + std::string(kEnergyKinds[k].cssClass) + "\"");
    if (bar >= kEnergyLeastValueRow && to - from >= kEnergyLeastValueWidth) {
      AppendText(values, {(from + to) / 2, barTop + bar / 2 + kCentring}, Fixed(share, 1),
                 " class=\"bar-value v" + std::to_string(k + 1) + "\" text-anchor=\"middle\"");
    }
    left += share;
  }
}

// The bar of the car in its row (`place` from 0), with the shares that
// have room written on it, and its name at the left where it finds room.
void AppendEnergyBar(std::string& out, const PageCar& car, const KindShares& shares,
                     const EnergyRows& rows, std::size_t place) {
  const PlotArea& area = rows.area;
  const double row = rows.row;
  const double bar = rows.bar;
  const double rowTop = area.top + row * static_cast<double>(place);
  const double barTop = rowTop + (row - bar) / 2;
  std::string title = PlacedName(car);
  std::string body;
  if (rows.named) {
    AppendText(body, {area.left - kLegendGap, rowTop + row / 2 + kCentring},
               ShortPlacedName(car, static_cast<std::size_t>((area.left - 2 * kLegendGap) /
                                                             (kLabelFont * kCharWidth))),
               " class=\"bar-label\" text-anchor=\"end\"");
  }
  if (!car.finished || car.finish == nullptr) {
    title += ": did not finish";
    AppendText(body, {area.left + kLegendGap, rowTop + row / 2 + kCentring}, "did not finish",
               " class=\"bar-label\"");
  }
  std::string values;
  if (car.finished) AppendBarPieces(body, values, title, shares, rows, barTop);
  out += "<g data-lane=\"" + std::to_string(car.lane) + "\"><title>";
  AppendHtmlText(out, title);
  out += "</title>";
  out += body;
  out += values;
  out += "</g>";
}

}  // namespace

void AppendSpeedChart(std::string& out, const PageModel& model) {
  PositionChart chart{
      "speed-chart", "Speed of every car against its nose position", "speed (in/s)", {}, 1};
  chart.valuesOf = [](const PageCar& car, std::vector<ChartPoint>& values) {
    const LaneCurve* curve = car.curve;
    if (curve == nullptr) return;
    for (std::size_t k = 0; k < curve->position.size(); ++k) {
      values.push_back({curve->position[k], curve->speed[k]});
    }
  };
  chart.yTop = RoundedTop(LargestValue(chart.valuesOf, model.cars, false), kValueTicks);
  AppendPositionChart(out, model, chart);
}

void AppendGapChart(std::string& out, const PageModel& model) {
  // The earliest time of any car at each point of the curves.
  std::unordered_map<long long, float> earliest;
  for (const PageCar& car : model.cars) {
    if (car.curve == nullptr) continue;
    for (std::size_t k = 0; k < car.curve->position.size(); ++k) {
      const auto [it, added] =
          earliest.try_emplace(PositionKey(car.curve->position[k]), car.curve->time[k]);
      if (!added) it->second = std::min(it->second, car.curve->time[k]);
    }
  }
  PositionChart chart{"gap-chart",
                      "How far each car is behind the fastest at each point",
                      "behind the fastest car there (s)",
                      {},
                      1,
                      true};
  chart.valuesOf = [&earliest](const PageCar& car, std::vector<ChartPoint>& values) {
    if (car.curve == nullptr) return;
    std::size_t points = car.curve->position.size();
    // Where a car stopped no other car's curve has a point: its last point
    // has nothing to be compared with.
    if (!car.finished && points > 1) --points;
    for (std::size_t k = 0; k < points; ++k) {
      const float time = car.curve->time[k];
      const auto found = earliest.find(PositionKey(car.curve->position[k]));
      const float first = found != earliest.end() ? found->second : time;
      values.push_back(
          {car.curve->position[k], static_cast<double>(time) - static_cast<double>(first)});
    }
  };
  // A car that stopped falls ever further behind: the axis is kept for the
  // cars that finished, and its line leaves the plot at the top.
  const bool anyFinished = std::any_of(model.cars.begin(), model.cars.end(),
                                       [](const PageCar& c) { return c.finished; });
  double largest = LargestValue(chart.valuesOf, model.cars, anyFinished);
  // A winner alone has no gap: then the axis shows the others'.
  if (!(largest > 0)) largest = LargestValue(chart.valuesOf, model.cars, false);
  chart.yTop = RoundedTop(largest, kValueTicks);
  AppendPositionChart(out, model, chart);
}

void AppendTrackChart(std::string& out, const PageModel& model) {
  const Track& track = model.race.track;
  const TrackPlot plot = TrackPlotOf(model);
  OpenChart(out, "track-chart", plot.area.Bottom() + kTrackBottom,
            "The track's profile, drawn to scale");
  AppendXAxis(out, plot.area, plot.x, NiceTicks(0, plot.across, kPositionTicks),
              {"horizontal distance from the start line (in)", false});
  AppendYAxis(out, plot.area, plot.y, NiceTicks(0, plot.top, kTrackHeightTicks),
              {"height (in)", false});
  AppendSurface(out, track, model.pieces, plot);
  AppendJoints(out, track, model.pieces, plot);
  AppendPieceBrackets(out, model, plot.x, track, plot.area.top);
  AppendTrackMarks(out, model, plot);
  out += "</svg>";
}

void AppendEnergyChart(std::string& out, const PageModel& model) {
  const CarShares shares = SharesOfCars(model);
  std::string legend;
  const std::size_t legendRows = AppendEnergyLegend(legend, shares.shown);
  const EnergyRows rows = EnergyRowsOf(model.cars.size(), legendRows);
  OpenChart(out, "energy-chart", rows.area.Bottom() + kEnergyBottom,
            "Where each car's energy went by the finish");
  out += legend;
  AppendXAxis(out, rows.area, rows.x, NiceTicks(0, kFullShare, kEnergyTicks),
              {"share of the energy it started with (%)"});
  if (!rows.named) AppendPlacesAxis(out, rows, model.cars.size());
  // Edges on whole pixels: a thousand thin bars side by side show no seams.
  out += "<g class=\"bars\" shape-rendering=\"crispEdges\">";
  for (std::size_t place = 0; place < model.finishOrder.size(); ++place) {
    const std::size_t i = model.finishOrder[place];
    AppendEnergyBar(out, model.cars[i], shares.ofCar[i], rows, place);
  }
  out += "</g></svg>";
}

std::string ChartStyle(EnergyShares shares) {
  return std::string(kChartBaseStyle) +
         std::string(
             ".band-ramp{fill:#f1f1f1}.band-transition{fill:#e7e7e7}.band-flat{fill:none}"
             ".piece,.probe-label,.mark-label{font-size:10px}"
             ".chart .piece{fill:#666;font-style:italic}"
             ".probe-line{stroke:#888;stroke-width:.8;stroke-dasharray:3 3;fill:none}"
             ".finish-line{stroke:#333;stroke-width:1.2;fill:none}") +
         SeriesStyle() +
         ".end-label{font-size:10px;font-weight:bold}"
         ".ground{fill:#e9e4da;stroke:none}.surface{fill:none;stroke:#333;stroke-width:1.6}"
         ".joint{stroke:#333;stroke-width:1;fill:none}"
         ".bracket{stroke:#777;stroke-width:.8;fill:none}"
         ".finish-flag{stroke:#333;stroke-width:1.4}"
         ".probe-dot{fill:#fff;stroke:#333;stroke-width:1.2}" +
         std::string(kEnergyStyle) + (shares.rub ? std::string(kRubStyle) : std::string()) +
         ".bar-label{font-size:10px}.chart .bar-value{font-size:9.5px}";
}

void AppendPageHead(std::string& page, std::string_view title, std::string_view aboutHtml,
                    std::string_view style, std::string_view raceFileName) {
  page += "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  AppendHtmlText(page, title);
  page += aboutHtml;
  page += "</title><style>";
  page += kPageBaseStyle;
  page += kChartBaseStyle;
  page += style;
  page += "</style></head><body><header><h1>";
  AppendHtmlText(page, title);
  page += "</h1><p class=\"file\">Race file <b>";
  AppendHtmlText(page, raceFileName);
  page += "</b>";
}
