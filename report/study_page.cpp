#include "report/study_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/text.h"
#include "output/html_text.h"
#include "output/svg_chart.h"
#include "report/page_charts.h"
#include "report/page_style.h"

namespace {

// ---- Sizes (chart units, 96 to the inch) ---------------------------------

// The chart of one attribute: the time axis's values and title at the left,
// the value axis and the legend below.
constexpr double kLineLeft = 66;
constexpr double kLineRight = 20;
constexpr double kLineTop = 14;
constexpr double kLinePlotHeight = 260;
constexpr double kAxisBelow = 44;  // the x axis's values and title
constexpr double kLegendRow = 16;
constexpr std::size_t kLegendColumns = 3;
constexpr double kLegendSwatch = 24;
constexpr double kLegendGap = 6;
constexpr double kMarkRadius = 2.6;  // a variant's point
constexpr double kOwnRadius = 5.5;   // the ring around the car as the file has it
constexpr double kWarnedRadius = 4;  // the dashed ring around a variant with a warning
// The grid's ring: black on a wider white one (kStyle), seen on every
// cell's colour.
constexpr double kGridRingRadius = 6.5;
constexpr int kValueTicks = 8;
constexpr int kTimeTicks = 6;
// The time axis leaves this share of the times' range free above and below.
constexpr double kTimeMargin = 0.06;

// The grid of two attributes: one chart a car, with its colour scale.
constexpr double kGridLeft = 66;
constexpr double kGridRight = 110;  // the colour scale
constexpr double kGridTop = 10;
constexpr double kGridMostPlotHeight = 300;
constexpr double kScaleWidth = 14;
constexpr double kScaleGap = 16;
constexpr int kScaleSteps = 40;
// A cell shows its time when it has this much room.
constexpr double kCellTextWidth = 46;
constexpr double kCellTextHeight = 14;
// The grid's tick values: their font's average advance per character and
// the least room between two (chart units), and the height of one.
constexpr double kTickCharWidth = 10.5 * 0.56;
constexpr double kTickGap = 8;
constexpr double kTickHeight = 13;
// Characters of a car's name in the legend of the chart of one attribute.
constexpr std::size_t kLegendCharacters = 34;
// How far outside its values' range a value may lie and still count as on
// the grid, as a share of the range: what rounding leaves of a value that
// is its end.
constexpr double kOnGridSlack = 1e-9;

// ---- Colours ------------------------------------------------------------

// The grid's scale, fast to slow: dark blue-violet to light yellow, read
// alike by people with the common forms of colour blindness and in grey.
constexpr std::array<std::array<double, 3>, 6> kScaleStops = {
    {{68, 1, 84}, {65, 68, 135}, {42, 120, 142}, {34, 168, 132}, {122, 209, 81}, {253, 231, 37}}};
constexpr std::string_view kNotRacedColour = "#d9d9d9";
// A cell lighter than this share of the scale takes dark text.
constexpr double kLightCells = 0.55;

constexpr std::string_view kStyle =
    "figure{margin:0 0 5mm;break-inside:avoid}"
    ".own{fill:none;stroke-width:1.6}"
    ".warned{fill:#fff;stroke:#000;stroke-width:1.2;stroke-dasharray:2 1.5}"
    ".own-halo{fill:none;stroke-width:4.2}"
    ".cell-time{font-size:9.5px}"
    "th:first-child,td:first-child{text-align:left}"
    "td:first-child{overflow-wrap:anywhere}";

// The cars of the study, each with its rows: the car as the file has it
// and its variants, in the table's order.
struct StudiedCar {
  std::size_t lane = 0;
  std::string name;
  std::optional<StudyRow> own;
  std::vector<const StudyRow*> variants;
};

// True when a race file with one of the car's variants would be warned about.
bool AnyWarned(const StudiedCar& car) {
  return std::any_of(car.variants.begin(), car.variants.end(),
                     [](const StudyRow* row) { return !row->warnings.empty(); });
}

std::vector<StudiedCar> CarsOf(const StudyTable& table) {
  std::vector<StudiedCar> cars;
  for (const StudyRow& row : table.rows) {
    if (cars.empty() || cars.back().lane != row.lane) cars.push_back({row.lane, row.car, {}, {}});
    if (row.own) {
      cars.back().own = row;
    } else {
      cars.back().variants.push_back(&row);
    }
  }
  return cars;
}

std::string_view ColourOf(std::size_t car) { return LineColourOf(car); }

std::string DashOf(std::size_t car) {
  return DashedAt(car) ? " stroke-dasharray=\"" + std::string(kRepeatDash) + "\"" : "";
}

// The dashed ring of a row with a warning, which its title names.
void AppendWarnedMark(std::string& out, ChartPoint at, double radius, const StudyRow& row) {
  if (row.warnings.empty()) return;
  out += "<g class=\"warned-mark\"><title>";
  for (std::size_t w = 0; w < row.warnings.size(); ++w) {
    if (w > 0) out += "; ";
    AppendHtmlText(out, "warning: " + row.warnings[w].message);
  }
  out += "</title>";
  AppendCircle(out, at, radius, " class=\"warned\"");
  out += "</g>";
}

std::string AxisTitle(const StudyTable& table, std::size_t a) {
  return table.attributes[a] + (table.units[a].empty() ? "" : " (" + table.units[a] + ")");
}

// The range of the finish times of every row that finished; none when no
// row did.
std::optional<std::pair<double, double>> TimeRange(const std::vector<const StudyRow*>& rows) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const StudyRow* row : rows) {
    if (!row->time) continue;
    low = std::min(low, *row->time);
    high = std::max(high, *row->time);
  }
  if (!(low <= high)) return std::nullopt;
  return std::pair{low, high};
}

std::vector<const StudyRow*> AllRows(const StudyTable& table) {
  std::vector<const StudyRow*> rows;
  for (const StudyRow& row : table.rows) rows.push_back(&row);
  return rows;
}

// The values' range, widened by half a step either side for the grid's
// cells; a single value gets a range of 1 around it, and no values the
// range from 0 to 1, where nothing is drawn.
std::pair<double, double> ValueRange(const std::vector<double>& values, bool cells) {
  if (values.empty()) return {0, 1};
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const double step =
      values.size() > 1 ? (*high - *low) / static_cast<double>(values.size() - 1) : 1;
  const double half = cells || values.size() == 1 ? step / 2 : 0;
  return {*low - half, *high + half};
}

// The distinct values of attribute a among the variants, in order.
std::vector<double> AxisValues(const StudiedCar& car, std::size_t a) {
  std::vector<double> values;
  for (const StudyRow* row : car.variants) values.push_back(row->values[a]);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

void AppendLegend(std::string& out, double top, const std::vector<StudiedCar>& cars) {
  const double columnWidth = (kChartWidth - kLineLeft) / static_cast<double>(kLegendColumns);
  for (std::size_t c = 0; c < cars.size(); ++c) {
    const double x = kLineLeft + static_cast<double>(c % kLegendColumns) * columnWidth;
    const double y = top + static_cast<double>(c / kLegendColumns) * kLegendRow;
    out += "<g class=\"legend-entry\"><title>";
    AppendHtmlText(out, cars[c].name);
    out += "</title><path class=\"car\" stroke=\"";
    out += ColourOf(c);
    out += '"';
    out += DashOf(c);
    out += " d=\"M";
    AppendCoordinate(out, x);
    out += ' ';
    AppendCoordinate(out, y - 4);
    out += 'h';
    AppendCoordinate(out, kLegendSwatch);
    out += "\"/>";
    AppendText(out, {x + kLegendSwatch + kLegendGap, y},
               MiddleShortenedText(cars[c].name, kLegendCharacters));
    out += "</g>";
  }
}

// Finish time against the one attribute's value, a line for each car
// through its variants, and a ring where the car as the file has it is.
void AppendLineChart(std::string& out, const StudyTable& table,
                     const std::vector<StudiedCar>& cars) {
  std::vector<double> values;
  for (const StudiedCar& car : cars) {
    for (const StudyRow* row : car.variants) values.push_back(row->values[0]);
    if (car.own && car.own->time) values.push_back(car.own->values[0]);
  }
  const auto [vLow, vHigh] = ValueRange(values, false);
  const auto range = TimeRange(AllRows(table));
  const double spread = range ? range->second - range->first : 0;
  const double margin = spread > 0 ? spread * kTimeMargin : 0.001;
  const double tLow = range ? range->first - margin : 0;
  const double tHigh = range ? range->second + margin : 1;
  const std::size_t legendRows = (cars.size() + kLegendColumns - 1) / kLegendColumns;
  const double height =
      kLineTop + kLinePlotHeight + kAxisBelow + static_cast<double>(legendRows) * kLegendRow + 8;
  const PlotArea area{kLineLeft, kLineTop, kChartWidth - kLineLeft - kLineRight, kLinePlotHeight};
  const LinearScale x(vLow, vHigh, area.left, area.Right());
  const LinearScale y(tLow, tHigh, area.Bottom(), area.top);
  OpenSvg(out, "study-chart", kChartWidth, height, "Finish time against " + table.attributes[0]);
  AppendXAxis(out, area, x, NiceTicks(vLow, vHigh, kValueTicks), {AxisTitle(table, 0)});
  AppendYAxis(out, area, y, NiceTicks(tLow, tHigh, kTimeTicks), {"finish time (s)"});
  // The grey cars first, underneath the coloured ones.
  for (std::size_t pass = 0; pass < 2; ++pass) {
    for (std::size_t c = 0; c < cars.size(); ++c) {
      if ((c < kDrawnCars) != (pass == 1)) continue;
      std::vector<ChartPoint> points;
      for (const StudyRow* row : cars[c].variants) {
        // A variant that did not finish breaks the line.
        points.push_back({x(row->values[0]),
                          row->time ? y(*row->time) : std::numeric_limits<double>::quiet_NaN()});
      }
      out += "<g class=\"study-car\" data-lane=\"" + std::to_string(cars[c].lane) + "\">";
      out += "<path class=\"car\" stroke=\"";
      out += ColourOf(c);
      out += '"';
      out += DashOf(c);
      out += " d=\"";
      AppendLinePath(out, points);
      out += "\"/>";
      for (std::size_t k = 0; k < points.size(); ++k) {
        if (!std::isfinite(points[k].y)) continue;
        AppendWarnedMark(out, points[k], kWarnedRadius, *cars[c].variants[k]);
        AppendCircle(out, points[k], kMarkRadius, " fill=\"" + std::string(ColourOf(c)) + "\"");
      }
      if (cars[c].own && cars[c].own->time) {
        AppendCircle(out, {x(cars[c].own->values[0]), y(*cars[c].own->time)}, kOwnRadius,
                     " class=\"own\" stroke=\"" + std::string(ColourOf(c)) + "\"");
      }
      out += "</g>";
    }
  }
  AppendRect(out, area.left, area.top, area.width, area.height, " class=\"frame\"");
  AppendLegend(out, area.Bottom() + kAxisBelow + 10, cars);
  out += "</svg>";
}

// The colour of a share of the scale from the fastest (0) to the slowest (1).
std::string ScaleColour(double share) {
  const double at = std::clamp(share, 0.0, 1.0) * static_cast<double>(kScaleStops.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(at), kScaleStops.size() - 2);
  const double f = at - static_cast<double>(i);
  std::string colour = "rgb(";
  for (std::size_t k = 0; k < 3; ++k) {
    const double v = kScaleStops[i][k] + (kScaleStops[i + 1][k] - kScaleStops[i][k]) * f;
    if (k > 0) colour += ',';
    colour += std::to_string(static_cast<int>(std::lround(v)));
  }
  return colour + ')';
}

// The colour scale beside a grid: fast at the bottom, slow at the top, with
// the times of its ends.
void AppendColourScale(std::string& out, const PlotArea& area, double fast, double slow) {
  const double left = area.Right() + kScaleGap;
  const double stepHeight = area.height / kScaleSteps;
  for (int s = 0; s < kScaleSteps; ++s) {
    const double share = (static_cast<double>(s) + 0.5) / kScaleSteps;
    AppendRect(out, left, area.Bottom() - stepHeight * (s + 1), kScaleWidth, stepHeight + 0.2,
               " fill=\"" + ScaleColour(share) + "\"");
  }
  AppendText(out, {left + kScaleWidth + 4, area.top + 8}, Fixed(slow, 4) + " s");
  AppendText(out, {left + kScaleWidth + 4, area.top + 22}, "slower");
  AppendText(out, {left + kScaleWidth + 4, area.Bottom() - 14}, "faster");
  AppendText(out, {left + kScaleWidth + 4, area.Bottom()}, Fixed(fast, 4) + " s");
}

// The times the grids' colours run between: the fastest and the slowest
// variant of any car studied, one scale for every car's grid, so that a
// colour means the same time in each.
struct TimeSpan {
  double fast = 0;
  double slow = 1;
};

TimeSpan GridSpan(const std::vector<StudiedCar>& cars) {
  std::vector<const StudyRow*> rows;
  for (const StudiedCar& car : cars) {
    rows.insert(rows.end(), car.variants.begin(), car.variants.end());
  }
  const auto range = TimeRange(rows);
  return range ? TimeSpan{range->first, range->second} : TimeSpan{};
}

// Ticks on the grid's own values, the columns' or the rows': every one
// where their texts have room, else every second, third, ... from the
// first. `across` for the columns, whose texts stand side by side.
Ticks CellTicks(const std::vector<double>& values, double cellSize, bool across) {
  std::size_t widest = 0;
  for (const double v : values) widest = std::max(widest, ReadableStr(v).size());
  const double room =
      across ? static_cast<double>(widest) * kTickCharWidth + kTickGap : kTickHeight;
  const double cells = cellSize > 0 ? std::ceil(room / cellSize) : 1;
  const auto stride =
      static_cast<std::size_t>(std::clamp(cells, 1.0, static_cast<double>(values.size())));
  Ticks ticks;
  ticks.exact = true;  // written as the table writes them
  for (std::size_t i = 0; i < values.size(); i += stride) ticks.values.push_back(values[i]);
  return ticks;
}

// Whether the car as the file has it lies within its grid: each of its two
// values between the first and the last of the variants'.
bool OnGrid(const StudiedCar& car) {
  if (!car.own) return false;
  for (std::size_t a = 0; a < 2; ++a) {
    const std::vector<double> values = AxisValues(car, a);
    if (values.empty()) return false;
    const double slack = (values.back() - values.front()) * kOnGridSlack;
    const double own = car.own->values[a];
    if (!(own >= values.front() - slack && own <= values.back() + slack)) return false;
  }
  return true;
}

// One car's grid of two attributes: a cell for each pair of values, shaded
// by its finish time; grey where it did not race or finish.
void AppendGridChart(std::string& out, const StudyTable& table, const StudiedCar& car,
                     const TimeSpan& span) {
  const std::vector<double> xs = AxisValues(car, 0);
  const std::vector<double> ys = AxisValues(car, 1);
  if (xs.empty() || ys.empty()) return;
  const auto [xLow, xHigh] = ValueRange(xs, true);
  const auto [yLow, yHigh] = ValueRange(ys, true);
  const double plotWidth = kChartWidth - kGridLeft - kGridRight;
  const double cellWidth = plotWidth / static_cast<double>(xs.size());
  const double plotHeight = std::min(
      kGridMostPlotHeight, std::max(cellWidth, kCellTextHeight) * static_cast<double>(ys.size()));
  const double cellHeight = plotHeight / static_cast<double>(ys.size());
  const PlotArea area{kGridLeft, kGridTop, plotWidth, plotHeight};
  const LinearScale x(xLow, xHigh, area.left, area.Right());
  const LinearScale y(yLow, yHigh, area.Bottom(), area.top);
  const double fast = span.fast;
  const double slow = span.slow;
  OpenSvg(out, "study-grid-" + std::to_string(car.lane), kChartWidth,
          area.Bottom() + kAxisBelow + 6,
          "Finish time of " + car.name + " against " + table.attributes[0] + " and " +
              table.attributes[1]);
  out += "<g class=\"cells\">";
  for (const StudyRow* row : car.variants) {
    const double cx = x(row->values[0]) - cellWidth / 2;
    const double cy = y(row->values[1]) - cellHeight / 2;
    const double share = row->time && slow > fast ? (*row->time - fast) / (slow - fast) : 0;
    const std::string fill = row->time ? ScaleColour(share) : std::string(kNotRacedColour);
    std::string title = "<title>";
    AppendHtmlText(title, table.attributes[0] + " " + ReadableStr(row->values[0]) + ", " +
                              table.attributes[1] + " " + ReadableStr(row->values[1]) + ": " +
                              (row->time ? Fixed(*row->time, 4) + " s"
                                         : row->notRaced.value_or("did not finish")));
    title += "</title>";
    out += "<rect class=\"cell\" x=\"";
    AppendCoordinate(out, cx);
    out += "\" y=\"";
    AppendCoordinate(out, cy);
    out += "\" width=\"";
    AppendCoordinate(out, cellWidth);
    out += "\" height=\"";
    AppendCoordinate(out, cellHeight);
    out += "\" fill=\"" + fill + "\">" + title + "</rect>";
    if (row->time && cellWidth >= kCellTextWidth && cellHeight >= kCellTextHeight) {
      const std::string ink = share > kLightCells ? "#111" : "#fff";
      AppendText(out, {cx + cellWidth / 2, cy + cellHeight / 2 + 3.5}, Fixed(*row->time, 4),
                 " class=\"cell-time\" text-anchor=\"middle\" style=\"fill:" + ink + "\"");
    }
    AppendWarnedMark(out, {cx + cellWidth - kWarnedRadius - 2, cy + kWarnedRadius + 2},
                     kWarnedRadius, *row);
  }
  out += "</g>";
  AppendXAxis(out, area, x, CellTicks(xs, cellWidth, true), {AxisTitle(table, 0), false});
  AppendYAxis(out, area, y, CellTicks(ys, cellHeight, false), {AxisTitle(table, 1), false});
  if (OnGrid(car)) {
    const ChartPoint own{x(car.own->values[0]), y(car.own->values[1])};
    AppendCircle(out, own, kGridRingRadius, " class=\"own-halo\" stroke=\"#fff\"");
    AppendCircle(out, own, kGridRingRadius, " class=\"own\" stroke=\"#000\"");
  }
  AppendRect(out, area.left, area.top, area.width, area.height, " class=\"frame\"");
  AppendColourScale(out, area, fast, slow);
  out += "</svg>";
}

std::string Signed(std::optional<double> value, int decimals) {
  if (!value) return "-";
  const std::string text = Fixed(*value, decimals);
  return *value >= 0 ? "+" + text : text;
}

void AppendCell(std::string& out, const std::string& text) {
  out += "<td>";
  AppendHtmlText(out, text);
}

void AppendTable(std::string& out, const StudyTable& table) {
  const std::vector<std::size_t> places = StudyPlaces(table.rows);
  const std::vector<std::size_t> filePlaces = FilePlaces(table);
  out += "<table id=\"study-table\"><thead><tr><th>Car";
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    out += "<th>";
    AppendHtmlText(out, AxisTitle(table, a));
  }
  out +=
      "<th>Time<br>s<th>vs file<br>ms<th>Speed<br>in/s<th>Efficiency<br>%<th>Place<th>Of all"
      "<th>Notes</thead><tbody>";
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const StudyRow& row = table.rows[i];
    out += "<tr><td>";
    AppendHtmlText(out, row.car);
    if (row.own) out += " <i>(as in the file)</i>";
    for (const double value : row.values) AppendCell(out, ReadableStr(value));
    if (!row.time) {
      out += "<td class=\"out\" colspan=\"6\">";
      AppendHtmlText(out, row.notRaced ? "not raced: " + *row.notRaced : "did not finish");
      AppendCell(out, BriefNotes(row));
      continue;
    }
    AppendCell(out, Fixed(*row.time, 4));
    AppendCell(out, Signed(DifferenceMs(row), 1));
    AppendCell(out, row.speed ? Fixed(*row.speed, 2) : "-");
    const std::optional<double> efficiency = EfficiencyPct(row);
    AppendCell(out, efficiency ? Fixed(*efficiency, 2) : "-");
    AppendCell(out, std::to_string(filePlaces[i]));
    AppendCell(out, std::to_string(places[i]));
    AppendCell(out, BriefNotes(row));
  }
  out += "</tbody></table>";
}

// What the grid's ring shows, or why there is none: the car as the file
// has it lies outside the values studied.
void AppendGridRingNote(std::string& out, const StudyTable& table, const StudiedCar& car) {
  if (!car.own || OnGrid(car)) {
    out += "the black and white ring is the car as the race file has it.";
  } else {
    std::string values;
    for (std::size_t a = 0; a < 2; ++a) {
      values += (a == 0 ? "" : ", ") + table.attributes[a] + " " + ReadableStr(car.own->values[a]);
      if (!table.units[a].empty()) values += " " + table.units[a];
    }
    out += "the car as the race file has it (";
    AppendHtmlText(out, values);
    out += ") lies outside the grid, so no ring marks it.";
  }
}

std::string AttributeList(const StudyTable& table) {
  std::string list;
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    if (a > 0) list += a + 1 == table.attributes.size() ? " and " : ", ";
    list += table.attributes[a];
  }
  return list;
}

}  // namespace

void WriteStudyPage(std::ostream& out, const StudyPageInput& study) {
  const StudyTable& table = study.table;
  const std::vector<StudiedCar> cars = CarsOf(table);
  std::string about = " &middot; study of ";
  AppendHtmlText(about, AttributeList(table));
  std::string page;
  AppendPageHead(page, study.title, about, kStyle, study.raceFileName);
  page += " &middot; a study of ";
  AppendHtmlText(page, AttributeList(table));
  page += " &middot; " + std::to_string(cars.size()) + (cars.size() == 1 ? " car" : " cars") +
          ", " + std::to_string(table.rows.size() - cars.size()) + " variants</p></header>";
  if (cars.empty()) {
    page += "<p class=\"note\">The race has no cars: there is nothing to chart.</p>";
  } else if (table.attributes.size() == 1) {
    page += "<figure><figcaption>Finish time against ";
    AppendHtmlText(page, table.attributes[0]);
    page +=
        ". <span>A point for each variant; the ring is the car as the race file has "
        "it; a dashed ring marks a variant a race file would warn about. Lower is "
        "faster.</span></figcaption>";
    AppendLineChart(page, table, cars);
    page += "</figure>";
  } else if (table.attributes.size() == 2) {
    const TimeSpan span = GridSpan(cars);
    for (const StudiedCar& car : cars) {
      page += "<figure><figcaption>";
      AppendHtmlText(page, car.name);
      page += ": finish time for each ";
      AppendHtmlText(page, table.attributes[0] + " and " + table.attributes[1]);
      page += ". <span>The darker, the faster";
      page += cars.size() > 1 ? ", on one colour scale for every car of the study" : "";
      page += "; grey did not race or finish; ";
      AppendGridRingNote(page, table, car);
      if (AnyWarned(car))
        page += " A dashed ring in a corner marks a variant a race file would warn about.";
      page += "</span></figcaption>";
      AppendGridChart(page, table, car, span);
      page += "</figure>";
    }
  } else {
    page +=
        "<p class=\"note\">A chart shows a study of one or two attributes; the table below "
        "has every variant of this one.</p>";
  }
  page += "<h2>The study</h2>";
  AppendTable(page, table);
  page +=
      "<p class=\"note\">Time: at the finish. vs file: the variant's time minus the time of "
      "the car as the race file has it, in ms (negative: faster). Efficiency: the ideal "
      "car's time over the car's. Place: among the race file's cars, the variant raced in its "
      "car's stead; Of all: among all rows; equal times share a place. Notes: the warnings a "
      "race file with the variant would get, and how a kit wheel was changed.</p>"
      "</body></html>\n";
  out << page;
}
