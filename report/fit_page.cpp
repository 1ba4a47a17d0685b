/*
 * Builds the HTML page of a fit in one string, from the summary in its head through two SVG charts
 * to the tables and flags, and writes it to the stream at the end. A run and its residual share an
 * index, and the charts rely on that pairing to place and colour their points. Both charts work
 * the same way: find the data's range, pad it, make scales from it, then draw from back to front,
 * since later SVG shapes cover earlier ones. The lane list, sorted and without duplicates, gives
 * both the legend's entries and the columns of the residual chart.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "base/text.h"
#include "output/html_text.h"
#include "output/svg_chart.h"
#include "report/fit_report.h"
#include "report/fit_rows.h"
#include "report/page_charts.h"
#include "report/page_style.h"

namespace {

// Times and residuals are held in seconds; residuals and the scatter are shown in milliseconds, so
// 0.0123 s reads as 12.30 ms in the table.
constexpr double kMillisecondsPerSecond = 1000;

// ---- Sizes (chart units, 96 to the inch) ---------------------------------

constexpr double kLeft = 70;
constexpr double kRight = 20;
constexpr double kTop = 12;
// The full height of the lane chart's plot, but only an upper limit for the agreement chart, whose
// plot is a square.
constexpr double kPlotHeight = 300;
constexpr double kAxisBelow = 44;
constexpr double kLegendRow = 18;
constexpr double kPointRadius = 3.2;
constexpr double kMeanHalfWidth = 16;  // the bar of a lane's mean residual
constexpr int kTimeTicks = 7;
constexpr int kResidualTicks = 8;
// The axes leave this share of the data's range free at either end.
constexpr double kMargin = 0.06;

// The lanes' colours: those that people with the common forms of colour
// blindness tell apart; runs without a lane are grey.
constexpr std::array<std::string_view, 7> kLaneColours = {
    "#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#000000"};
// Also used for lane 0, which LaneColour treats like no lane.
constexpr std::string_view kNoLaneColour = "#9a9a9a";

constexpr std::string_view kStyle =
    "figure{margin:0 0 5mm;break-inside:avoid}"
    ".band{fill:#e8eef6;stroke:none}"
    ".ideal{stroke:#444;stroke-width:1;fill:none}"
    ".band-edge{stroke:#9bb0cc;stroke-width:.8;stroke-dasharray:4 3;fill:none}"
    ".mean{stroke:#111;stroke-width:2.2}"
    ".flags li{margin:0 0 1mm}"
    "th:first-child,td:first-child{text-align:left}";

// Lanes count from 1, so lane 1 takes the first colour and lane 7 the last; lane 8 gives 7 % 7 = 0
// and shares the colour of lane 1. Lane 0 has to be caught first, because subtracting 1 from it
// gives no valid place in the sequence.
std::string_view LaneColour(const MeasuredRun& run) {
  if (!run.lane || *run.lane == 0) return kNoLaneColour;
  return kLaneColours[(*run.lane - 1) % kLaneColours.size()];
}

std::pair<double, double> Padded(double low, double high) {
  const double spread = high - low;
  const double margin = spread > 0 ? spread * kMargin : std::max(std::abs(high) * 0.01, 0.001);
  return {low - margin, high + margin};
}

// The corners are in chart units, already through the scales. The attributes are put straight
// after the tag's name, so they must begin with a blank.
void AppendPolygon(std::string& out, const std::vector<ChartPoint>& corners,
                   std::string_view attributes) {
  out += "<path";
  out += attributes;
  out += " d=\"";
  for (std::size_t k = 0; k < corners.size(); ++k) {
    out += k == 0 ? 'M' : 'L';
    AppendCoordinate(out, corners[k].x);
    out += ' ';
    AppendCoordinate(out, corners[k].y);
  }
  out += "Z\"/>";
}

// A polygon of two corners: its closing stroke runs back over the first, so it looks like a single
// line and encloses no area to fill.
void AppendLine(std::string& out, ChartPoint from, ChartPoint to, std::string_view attributes) {
  AppendPolygon(out, {from, to}, attributes);
}

// The lanes that runs name, in order, for the legend.
std::vector<std::size_t> LanesOf(const std::vector<MeasuredRun>& runs) {
  std::vector<std::size_t> lanes;
  for (const MeasuredRun& run : runs) {
    if (run.lane) lanes.push_back(*run.lane);
  }
  // Sorting comes first because std::unique drops only neighbouring duplicates: 3, 1, 3 becomes 1,
  // 3, 3 and then 1, 3. The lane chart's binary search needs the order too.
  std::sort(lanes.begin(), lanes.end());
  lanes.erase(std::unique(lanes.begin(), lanes.end()), lanes.end());
  return lanes;
}

// One row, 70 units to an entry, without wrapping. Runs without a lane get no entry.
void AppendLegend(std::string& out, double top, const std::vector<MeasuredRun>& runs) {
  double left = kLeft;
  for (const std::size_t lane : LanesOf(runs)) {
    // A run that carries nothing but the lane, so that LaneColour picks the same colour here as
    // for the points.
    MeasuredRun run;
    run.lane = lane;
    AppendCircle(out, {left + 5, top - 4}, kPointRadius,
                 " fill=\"" + std::string(LaneColour(run)) + "\"");
    AppendText(out, {left + 13, top}, "lane " + std::to_string(lane));
    left += 70;
  }
}

// Measured against predicted, a point a run, with the line where they agree
// and the band of one scatter either side of it.
void AppendAgreementChart(std::string& out, const FitProblem& problem, const FitResult& result) {
  // The range starts from the first run, so there must be at least one; WriteFitPage checks this
  // before it draws.
  double low = problem.runs.front().timeS, high = low;
  for (std::size_t i = 0; i < problem.runs.size(); ++i) {
    for (const double t : {problem.runs[i].timeS, result.residuals[i].predictedS}) {
      low = std::min(low, t);
      high = std::max(high, t);
    }
  }
  // The scatter is added before padding so that the band still fits around the outermost times.
  // Both axes share this one range.
  const auto [tLow, tHigh] = Padded(low - result.scatterS, high + result.scatterS);
  // Equal sides and equal ranges put the line of agreement on the square's diagonal.
  const double side = std::min(kChartWidth - kLeft - kRight, kPlotHeight);
  const PlotArea area{kLeft, kTop, side, side};
  const double height = kTop + side + kAxisBelow + kLegendRow + 8;
  const LinearScale x(tLow, tHigh, area.left, area.Right());
  // The bottom is given first because SVG's y grows downwards while times should grow upwards.
  const LinearScale y(tLow, tHigh, area.Bottom(), area.top);
  OpenSvg(out, "fit-agreement", kChartWidth, height, "Measured against predicted finish times");
  const Ticks ticks = NiceTicks(tLow, tHigh, kTimeTicks);
  AppendXAxis(out, area, x, ticks, {"predicted finish time (s)"});
  AppendYAxis(out, area, y, ticks, {"measured finish time (s)"});
  const double s = result.scatterS;
  // The band cut off at the plot's edges, which leaves six corners. With a range of 3 to 4 and a
  // scatter of 0.1 they are (3, 3.1), (3.9, 4), (4, 4), (4, 3.9), (3.1, 3) and (3, 3).
  AppendPolygon(out,
                {{x(tLow), y(tLow + s)},
                 {x(tHigh - s), y(tHigh)},
                 {x(tHigh), y(tHigh)},
                 {x(tHigh), y(tHigh - s)},
                 {x(tLow + s), y(tLow)},
                 {x(tLow), y(tLow)}},
                " class=\"band\"");
  // The two edges are drawn on their own, as an outline of the polygon would also run along the
  // frame.
  AppendLine(out, {x(tLow), y(tLow + s)}, {x(tHigh - s), y(tHigh)}, " class=\"band-edge\"");
  AppendLine(out, {x(tLow + s), y(tLow)}, {x(tHigh), y(tHigh - s)}, " class=\"band-edge\"");
  AppendLine(out, {x(tLow), y(tLow)}, {x(tHigh), y(tHigh)}, " class=\"ideal\"");
  for (std::size_t i = 0; i < problem.runs.size(); ++i) {
    AppendCircle(out, {x(result.residuals[i].predictedS), y(problem.runs[i].timeS)}, kPointRadius,
                 " class=\"run\" data-line=\"" + std::to_string(problem.runs[i].line) +
                     "\" fill=\"" + std::string(LaneColour(problem.runs[i])) + "\"");
  }
  AppendRect(out, area.left, area.top, area.width, area.height, " class=\"frame\"");
  AppendLegend(out, area.Bottom() + kAxisBelow + 12, problem.runs);
  out += "</svg>";
}

// The residuals of each lane's runs, with the lane's mean as a bar and the
// band of one scatter either side of 0.
void AppendLaneChart(std::string& out, const FitProblem& problem, const FitResult& result) {
  const std::vector<std::size_t> lanes = LanesOf(problem.runs);
  const double ms = kMillisecondsPerSecond;
  // Starting from the scatter on both sides keeps 0 and the whole band in view even when every
  // residual is smaller.
  double low = -result.scatterS * ms, high = result.scatterS * ms;
  for (const FitResidual& r : result.residuals) {
    low = std::min(low, r.residualS * ms);
    high = std::max(high, r.residualS * ms);
  }
  const auto [rLow, rHigh] = Padded(low, high);
  const PlotArea area{kLeft, kTop, kChartWidth - kLeft - kRight, kPlotHeight};
  const double height = kTop + kPlotHeight + kAxisBelow + 8;
  // A column a lane, and one for runs without a lane.
  const bool unnamed = std::any_of(problem.runs.begin(), problem.runs.end(),
                                   [](const MeasuredRun& run) { return !run.lane; });
  const double columns = static_cast<double>(lanes.size() + (unnamed ? 1 : 0));
  // Columns are centred on whole numbers, with half a column free at either end: three columns
  // span 0.5 to 3.5.
  const LinearScale x(0.5, columns + 0.5, area.left, area.Right());
  const LinearScale y(rLow, rHigh, area.Bottom(), area.top);
  OpenSvg(out, "fit-lanes", kChartWidth, height, "Residuals by lane");
  AppendYAxis(out, area, y, NiceTicks(rLow, rHigh, kResidualTicks),
              {"measured minus predicted (ms)"});
  const double s = result.scatterS * ms;
  // The rectangle starts at its upper edge, y(s); y(-s) lies further down, so the height comes out
  // positive.
  AppendRect(out, area.left, y(s), area.width, y(-s) - y(s), " class=\"band\"");
  AppendLine(out, {area.left, y(0)}, {area.Right(), y(0)}, " class=\"ideal\"");
  // Columns follow the lane's place in the sorted list, not its number: with lanes 1, 3 and 4,
  // lane 3 stands in column 2. Runs without a lane go to the last column. The cast gives both
  // returns the same type, as the lambda's deduced return type requires.
  const auto columnOf = [&](const MeasuredRun& run) {
    if (!run.lane) return columns;
    return static_cast<double>(std::lower_bound(lanes.begin(), lanes.end(), *run.lane) -
                               lanes.begin() + 1);
  };
  for (std::size_t c = 1; c <= static_cast<std::size_t>(columns); ++c) {
    const std::string label =
        c <= lanes.size() ? "lane " + std::to_string(lanes[c - 1]) : std::string("no lane");
    AppendText(out, {x(static_cast<double>(c)), area.Bottom() + 18}, label,
               " text-anchor=\"middle\"");
  }
  for (std::size_t i = 0; i < problem.runs.size(); ++i) {
    // Points of a lane share one x, so they are partly transparent to let overlaps show.
    AppendCircle(
        out, {x(columnOf(problem.runs[i])), y(result.residuals[i].residualS * ms)}, kPointRadius,
        " class=\"run\" data-line=\"" + std::to_string(problem.runs[i].line) + "\" fill=\"" +
            std::string(LaneColour(problem.runs[i])) + "\" fill-opacity=\".75\"");
  }
  // Drawn after the points so that the bars stay visible on top of them.
  for (const FitLaneMean& mean : result.lanes) {
    MeasuredRun run;
    run.lane = mean.lane;
    const double at = x(columnOf(run));
    AppendLine(out, {at - kMeanHalfWidth, y(mean.meanResidualS * ms)},
               {at + kMeanHalfWidth, y(mean.meanResidualS * ms)}, " class=\"mean\"");
  }
  AppendRect(out, area.left, area.top, area.width, area.height, " class=\"frame\"");
  out += "</svg>";
}

// Takes plain text, not markup, since the text goes through AppendHtmlText.
void AppendCell(std::string& out, std::string_view text) {
  out += "<td>";
  AppendHtmlText(out, text);
  out += "</td>";
}

void AppendParameterTable(std::string& out, const FitProblem& problem, const FitResult& result) {
  out +=
      "<table class=\"fit-parameters\"><thead><tr><th>Parameter</th><th>Car</th><th>Lane</th>"
      "<th>File</th><th>Fitted</th><th>Std. error</th></tr></thead><tbody>";
  for (const FittedParameter& parameter : result.parameters) {
    const FitParameterRow row = FitRowOf(problem, parameter);
    out += "<tr>";
    // The order must match the header's six columns.
    for (const std::string* cell :
         {&row.name, &row.car, &row.lane, &row.start, &row.value, &row.standardError}) {
      AppendCell(out, *cell);
    }
    out += "</tr>";
  }
  out += "</tbody></table>";
}

void AppendRunTable(std::string& out, const FitProblem& problem, const FitResult& result) {
  out +=
      "<table class=\"fit-runs\"><thead><tr><th>Line</th><th>Car</th><th>Lane</th><th>Heat</th>"
      "<th>Measured (s)</th><th>Predicted (s)</th><th>Residual (ms)</th></tr></thead><tbody>";
  for (std::size_t i = 0; i < problem.runs.size(); ++i) {
    const MeasuredRun& run = problem.runs[i];
    out += "<tr>";
    AppendCell(out, std::to_string(run.line));
    AppendCell(out, problem.cars[run.car].Name());
    // A missing lane or heat still gets an empty cell, so that the later columns stay under their
    // headings.
    AppendCell(out, run.lane ? std::to_string(*run.lane) : "");
    AppendCell(out, run.heat.value_or(""));
    AppendCell(out, Fixed(run.timeS, 4));
    AppendCell(out, Fixed(result.residuals[i].predictedS, 4));
    AppendCell(out, Fixed(result.residuals[i].residualS * kMillisecondsPerSecond, 2));
    out += "</tr>";
  }
  out += "</tbody></table>";
}

}  // namespace

void WriteFitPage(std::ostream& out, const FitPageInput& input) {
  const FitProblem& problem = input.problem;
  const FitResult& result = input.result;
  std::string page;
  // The head leaves its paragraph open; the summary is added to it, and the paragraph and header
  // are closed after the scatter.
  AppendPageHead(page, input.title, " &middot; fit to measured times", kStyle, input.raceFileName);
  page += " fitted to the times of <b>";
  AppendHtmlText(page, input.timesFileName);
  page += "</b> &middot; " + std::to_string(result.runCount) + " runs";
  if (!input.times.leftOut.empty()) {
    const std::size_t left = input.times.leftOut.size();
    page += " (" + std::to_string(left) + (left == 1 ? " row" : " rows") + " left out)";
  }
  page += ", " + std::to_string(result.freeParameters) + " free parameters &middot; scatter " +
          Fixed(result.scatterS * kMillisecondsPerSecond, 2) + " ms" +
          (result.converged ? "" : " &middot; <b>not converged</b>") + "</p></header>";
  // The charts read the first run and one residual for each run, so both conditions must hold;
  // otherwise the page goes straight on to the fitted values.
  if (!problem.runs.empty() && result.residuals.size() == problem.runs.size()) {
    page +=
        "<figure><figcaption>Measured against predicted. <span>A point a run, coloured by "
        "lane; on the line they agree; the band is one scatter either side.</span>"
        "</figcaption>";
    AppendAgreementChart(page, problem, result);
    page +=
        "</figure><figure><figcaption>Residuals by lane. <span>Measured minus predicted "
        "(with the lane's offset); the bar is the lane's mean, the band one scatter either "
        "side of 0.</span></figcaption>";
    AppendLaneChart(page, problem, result);
    page += "</figure>";
  }
  page += "<h2>The fitted values</h2>";
  AppendParameterTable(page, problem, result);
  page +=
      "<p class=\"note\">Lane offsets in ms, summing to 0. Std. error: from the scatter of "
      "the runs about the fit.</p><h2>Flags</h2>";
  const std::vector<std::string> flags = FitFlagLines(problem, result);
  if (flags.empty()) {
    page += "<p>None.</p>";
  } else {
    page += "<ul class=\"flags\">";
    for (const std::string& flag : flags) {
      page += "<li>";
      AppendHtmlText(page, flag);
      page += "</li>";
    }
    page += "</ul>";
  }
  page += "<h2>The runs</h2>";
  AppendRunTable(page, problem, result);
  page += "</body></html>\n";
  out << page;
}
