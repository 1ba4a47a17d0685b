/*
 * Builds the page of a search as one string and writes it out in a single step. WriteOptimizePage
 * has AppendPageHead open the page, closes the header that call leaves open, then runs AppendCar
 * for each car in input order. AppendCar turns the search path and each sweep into lists of Mark,
 * hands both kinds to AppendChart, and ends with AppendTable. Everything appends to the same
 * string, so the calls must follow the order of the document. Attributes, best values, ranges and
 * sweeps are parallel lists matched by index, so they must keep the same order.
 */
#include "report/optimize_page.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "base/text.h"
#include "output/html_text.h"
#include "output/svg_chart.h"
#include "report/page_charts.h"
#include "report/page_style.h"

namespace {

constexpr double kLeft = 66;
constexpr double kRight = 20;
constexpr double kTop = 14;
constexpr double kPlotHeight = 220;
constexpr double kAxisBelow = 44;  // the x axis's values and title
constexpr double kBottomGap = 8;
constexpr double kMarkRadius = 2.6;
// With the stroke of 1.6 set in kStyle, the inner edge lies at 5.5 - 0.8 = 4.7, which leaves a
// filled point of radius 2.6 visible inside the ring.
constexpr double kBestRadius = 5.5;  // the ring around the best car
constexpr int kValueTicks = 8;
constexpr int kTimeTicks = 6;
// The time axis reaches this share of the times' spread beyond them.
constexpr double kTimeMargin = 0.06;
// The time axis of times that are all the same spans this much (s).
constexpr double kFlatTimeSpanS = 0.001;
constexpr int kValueDecimals = 4;
constexpr int kTimeDecimals = 4;

constexpr std::string_view kLegalColour = "#0072B2";
constexpr std::string_view kIllegalColour = "#D55E00";

// AppendPageHead puts these rules after the base styles, so they win over base rules of equal
// specificity. The white fill of an open point hides the line that runs beneath it.
constexpr std::string_view kStyle =
    "figure{margin:0 0 5mm;break-inside:avoid}"
    ".best{fill:none;stroke:#000;stroke-width:1.6}"
    ".illegal{fill:#fff;stroke-width:1.2}"
    "th:first-child,td:first-child{text-align:left}";

// A point of a chart: its value across, its time, and whether its car keeps
// the rules.
struct Mark {
  double value = 0;
  // Without a time the mark still widens the value axis but gets no point. The best car's mark
  // must have one, since AppendChart reads it unchecked.
  std::optional<double> timeS;
  bool legal = false;
};

std::string Label(const CarAttribute& attribute) {
  const std::string_view unit = CarAttributeUnit(attribute.property);
  std::string label = CarAttributeName(attribute);
  if (!unit.empty()) label += " (" + std::string(unit) + ")";
  return label;
}

// A chart of the finish time against `marks`, a line through them when
// `joined`, the best car ringed.
void AppendChart(std::string& out, std::string_view id, std::string_view label,
                 std::string_view across, const std::vector<Mark>& marks, bool joined,
                 const Mark& best) {
  // Both ranges start from the best car, so the ring lies within the axes even when the best car
  // is not among the marks.
  double vLow = best.value, vHigh = best.value;
  double tLow = *best.timeS, tHigh = *best.timeS;
  for (const Mark& m : marks) {
    vLow = std::min(vLow, m.value);
    vHigh = std::max(vHigh, m.value);
    if (!m.timeS) continue;
    tLow = std::min(tLow, *m.timeS);
    tHigh = std::max(tHigh, *m.timeS);
  }
  const double spread = tHigh - tLow;
  // Times from 3.00 to 3.05 s have a spread of 0.05, so the axis gains 0.003 at each end and runs
  // from 2.997 to 3.053. Equal times have no spread, and the fixed margin keeps the scale from
  // having zero length.
  const double margin = spread > 0 ? spread * kTimeMargin : kFlatTimeSpanS;
  tLow -= margin;
  tHigh += margin;
  // Adds up to 14 + 220 + 44 + 8 = 286 chart units.
  const double height = kTop + kPlotHeight + kAxisBelow + kBottomGap;
  const PlotArea area{kLeft, kTop, kChartWidth - kLeft - kRight, kPlotHeight};
  const LinearScale x(vLow, vHigh, area.left, area.Right());
  // SVG's y grows downwards, so the lowest time is mapped to the plot's bottom and faster cars
  // stand lower.
  const LinearScale y(tLow, tHigh, area.Bottom(), area.top);
  OpenSvg(out, id, kChartWidth, height, label);
  AppendXAxis(out, area, x, NiceTicks(vLow, vHigh, kValueTicks), {across});
  AppendYAxis(out, area, y, NiceTicks(tLow, tHigh, kTimeTicks), {"finish time (s)"});
  if (joined) {
    std::vector<ChartPoint> points;
    // A car without a time stays in the list as NaN, so the points still match the marks one to
    // one.
    for (const Mark& m : marks)
      points.push_back(
          {x(m.value), m.timeS ? y(*m.timeS) : std::numeric_limits<double>::quiet_NaN()});
    out += "<path class=\"car\" stroke=\"";
    out += kLegalColour;
    out += "\" d=\"";
    AppendLinePath(out, points);
    out += "\"/>";
  }
  // Drawn after the line, because SVG paints later elements on top.
  for (const Mark& m : marks) {
    if (!m.timeS) continue;
    const ChartPoint at{x(m.value), y(*m.timeS)};
    // A filled point carries its colour as fill, an open one as stroke; the open one's white fill
    // comes from kStyle.
    if (m.legal) {
      AppendCircle(out, at, kMarkRadius,
                   " class=\"legal\" fill=\"" + std::string(kLegalColour) + "\"");
    } else {
      AppendCircle(out, at, kMarkRadius,
                   " class=\"illegal\" stroke=\"" + std::string(kIllegalColour) + "\"");
    }
  }
  // Comes after the points so that none of them covers the ring.
  AppendCircle(out, {x(best.value), y(*best.timeS)}, kBestRadius, " class=\"best\"");
  AppendRect(out, area.left, area.top, area.width, area.height, " class=\"frame\"");
  out += "</svg>";
}

// Only the text is escaped; the tag goes in as it stands, so it must be a plain element name.
void AppendCell(std::string& out, std::string_view tag, const std::string& text) {
  out += '<';
  out += tag;
  out += '>';
  AppendHtmlText(out, text);
  out += "</";
  out += tag;
  out += '>';
}

void AppendTable(std::string& out, const OptimizeTableInput& table) {
  const OptimizeProblem& problem = *table.problem;
  const OptimizeResult& result = *table.result;
  out += "<table class=\"search\"><thead><tr>";
  for (const char* head : {"Attribute", "File's car", "Best car", "Range searched"})
    AppendCell(out, "th", head);
  out += "</tr></thead><tbody>";
  // Both `result.values` and `table.ranges` need an entry for each attribute, as they are read at
  // the same index without a check.
  for (std::size_t i = 0; i < problem.attributes.size(); ++i) {
    out += "<tr>";
    AppendCell(out, "td", Label(problem.attributes[i].attribute));
    AppendCell(out, "td", ShortestStr(problem.car.Get(problem.attributes[i].attribute)));
    AppendCell(out, "td", Fixed(result.values[i], kValueDecimals));
    AppendCell(out, "td",
               ShortestStr(table.ranges[i].from) + " to " + ShortestStr(table.ranges[i].to));
    out += "</tr>";
  }
  out += "<tr>";
  AppendCell(out, "td", "Time (s)");
  AppendCell(out, "td", result.fileTime ? Fixed(*result.fileTime, kTimeDecimals) : "no finish");
  AppendCell(out, "td", Fixed(result.bestTime, kTimeDecimals));
  AppendCell(out, "td", "");
  out += "</tr></tbody></table>";
}

void AppendCar(std::string& out, const OptimizePageCar& car, std::size_t index) {
  const OptimizeTableInput& table = *car.table;
  const OptimizeResult& result = *table.result;
  // Starts every chart id of this car, as in "search-1-path" and "search-1-sweep-2" for index 0,
  // so that ids stay distinct between the cars on the page.
  const std::string prefix = "search-" + std::to_string(index + 1);
  out += "<h2>";
  AppendHtmlText(out, table.carName);
  out += "</h2>";

  std::vector<Mark> path;
  std::optional<Mark> best;
  for (std::size_t k = 0; k < result.path.size(); ++k) {
    const SearchStep& step = result.path[k];
    // Cars are numbered from 1, which leaves 0 free for a best car that is not found on the path:
    // its ring then stands one place left of the first car raced.
    path.push_back({static_cast<double>(k + 1), step.timeS, step.legal});
    // The values must match the result's exactly, and `!best` keeps the first match, so the same
    // car raced again later does not move the ring.
    if (step.legal && step.timeS && step.values == result.values && !best) best = path.back();
  }
  // The best car may be the file's own, raced apart from the path.
  const Mark bestMark = best ? *best : Mark{0, result.bestTime, true};
  out += "<figure><figcaption>The path of the search. <span>The finish time of each car ";
  out += "raced, in the order raced: filled, a car that keeps the rules; open, one that breaks ";
  out += "one; the ring is the best car. Lower is faster.</span></figcaption>";
  AppendChart(out, prefix + "-path", "Finish time of each car the search raced", "car raced", path,
              false, bestMark);
  out += "</figure>";

  const OptimizeProblem& problem = *table.problem;
  // The sweep's index also picks the attribute and its best value, so there may be no more sweeps
  // than attributes.
  for (std::size_t a = 0; a < car.sweeps.size(); ++a) {
    const std::string label = Label(problem.attributes[a].attribute);
    std::vector<Mark> marks;
    for (const SweepPoint& p : car.sweeps[a].points) marks.push_back({p.value, p.timeS, p.legal});
    out += "<figure><figcaption>Finish time against ";
    AppendHtmlText(out, label);
    out += " near the best car. <span>The other attributes held at the best car's; the ring ";
    out += "is the best car; open points break a rule.</span></figcaption>";
    AppendChart(out, prefix + "-sweep-" + std::to_string(a + 1), "Finish time against " + label,
                label, marks, true, {result.values[a], result.bestTime, true});
    out += "</figure>";
  }
  AppendTable(out, table);
}

}  // namespace

void WriteOptimizePage(std::ostream& out, const OptimizePageInput& input) {
  std::string page;
  AppendPageHead(page, input.title, " &middot; the fastest car", kStyle, input.raceFileName);
  // AppendPageHead puts its `aboutHtml` in the title element only, so the visible paragraph needs
  // the words again.
  page += " &middot; the fastest car";
  // The first car's rules file is named for the whole page, so the cars are expected to share one.
  if (!input.cars.empty() && input.cars.front().table->rulesFile) {
    page += " that keeps the rules of ";
    AppendHtmlText(page, *input.cars.front().table->rulesFile);
  }
  // Closes the paragraph and the header that AppendPageHead opened.
  page += "</p></header>";
  for (std::size_t c = 0; c < input.cars.size(); ++c) AppendCar(page, input.cars[c], c);
  page += "</body></html>\n";
  out << page;
}
