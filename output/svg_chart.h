#ifndef RACE_OUTPUT_SVG_CHART_H_
#define RACE_OUTPUT_SVG_CHART_H_

#include <string>
#include <string_view>
#include <vector>

// The pieces the page's charts are drawn with, as SVG text: a chart's own
// units are those of its viewBox, x to the right and y downwards.

// A point in a chart's units.
struct ChartPoint {
  double x = 0;
  double y = 0;
};

// The rectangle of a chart that the data is drawn in (chart units).
struct PlotArea {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
};

// A linear map of data values onto chart units; a map of an empty data
// range puts every value at `chartLow`.
class LinearScale {
 public:
  LinearScale(double dataLow, double dataHigh, double chartLow, double chartHigh)
      : dataLow_(dataLow), dataHigh_(dataHigh), chartLow_(chartLow), chartHigh_(chartHigh) {}
  double operator()(double value) const;
  // Chart units per data unit (negative for a y axis).
  double UnitsPerValue() const;
  double DataLow() const { return dataLow_; }
  double DataHigh() const { return dataHigh_; }

 private:
  double dataLow_;
  double dataHigh_;
  double chartLow_;
  double chartHigh_;
};

// The ticks of an axis: the multiples of a round step (1, 2 or 5 times a
// power of ten) from low to high, and how many decimals write them exactly;
// or, where no round step fits, the two ends, written as they are; or the
// values a chart's columns or rows stand at, written as they are.
struct Ticks {
  double step = 1;
  std::vector<double> values;
  int decimals = 0;
  bool exact = false;  // the values are written as they are, not to `decimals`
};

// The ticks of [low, high] with the smallest round step that makes at most
// `most` intervals. A range that is empty or not finite has the one tick
// `low` (0 when that is not finite); one too narrow or too wide for a round
// step to be a normal double, or whose multiples its values cannot tell
// apart, has its two ends. The work is bounded for any range.
Ticks NiceTicks(double low, double high, int most);

// The top of an axis from 0 that shows `high` and ends on a tick: the first
// multiple of the step of NiceTicks(0, high, most) at or above `high`; 1 for
// a `high` that is not positive and finite.
double RoundedTop(double high, int most);

// A coordinate in chart units, rounded to a tenth, as short as SVG takes it
// ("12.3", "-4", ".5"); 0 for a value that is not finite.
void AppendCoordinate(std::string& out, double value);

// Most a point may lie off the drawn line before it is kept (chart units):
// a third of the thinnest line drawn, so that a curve looks as it would
// with every point.
inline constexpr double kPathTolerance = 0.3;

// The path data of a line through `points` ("M12 3.4l5 -.6 ..."), rounded
// to tenths of a unit and without the points that lie within
// kPathTolerance of the line drawn without them. A point that is not
// finite breaks the line. Nothing for no points.
void AppendLinePath(std::string& out, const std::vector<ChartPoint>& points);

// How an axis is written.
struct AxisLabels {
  std::string_view title;  // what the axis shows, with its unit
  bool grid = true;        // light lines across the plot at the ticks
};

// The horizontal axis at the bottom of `area`: its ticks and their values,
// the grid lines when asked, and its title below.
void AppendXAxis(std::string& out, const PlotArea& area, const LinearScale& x, const Ticks& ticks,
                 const AxisLabels& labels);
// The vertical axis at the left of `area`, its title turned along it.
void AppendYAxis(std::string& out, const PlotArea& area, const LinearScale& y, const Ticks& ticks,
                 const AxisLabels& labels);

// Appends `<text x=".." y="..">text</text>` with the text escaped;
// `attributes` (" class=\"..\"", with its leading blank) go in the tag.
void AppendText(std::string& out, ChartPoint at, std::string_view text,
                std::string_view attributes = {});

// Opens a chart's <svg> element `width` by `height` chart units, drawn at
// that size, with its id and the label a screen reader says for it.
void OpenSvg(std::string& out, std::string_view id, double width, double height,
             std::string_view label);

// Appends `<rect x=".." y=".." width=".." height=".."/>`; `attributes`
// (with their leading blank) go in the tag.
void AppendRect(std::string& out, double x, double y, double width, double height,
                std::string_view attributes);

// Appends `<circle cx=".." cy=".." r=".."/>`, `attributes` as for AppendRect.
void AppendCircle(std::string& out, ChartPoint at, double radius, std::string_view attributes);

#endif  // RACE_OUTPUT_SVG_CHART_H_
