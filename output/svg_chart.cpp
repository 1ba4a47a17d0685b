#include "output/svg_chart.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "base/text.h"
#include "output/html_text.h"

namespace {

// The round steps within a power of ten.
constexpr std::array<double, 3> kRoundSteps{1, 2, 5};
// Tenths of a chart unit per unit: the resolution of every coordinate.
constexpr double kTenths = 10;
// A tick this close to the end of its range (in steps) still counts as in it.
constexpr double kTickSlack = 1e-9;
// Decades a round step is looked for in, from the one the span's logarithm
// gives.
constexpr int kDecadesTried = 3;
// Tick values from this size on are written with an exponent ("2e+20"), in
// that many significant digits, rather than in all their digits.
constexpr double kMostPlainTick = 1e15;
constexpr int kLargeTickDigits = 12;
constexpr std::size_t kTickBuffer = 32;
// Most points one piece of a thinned line is tried over; it bounds the work
// of a long straight run to a multiple of its points.
constexpr std::size_t kMostThinnedRun = 32;
// Tick marks stand out of the plot by this much; their values stand off
// the axis by the gap (chart units).
constexpr double kTickLength = 4;
constexpr double kTickValueGap = 3;
// Baselines of the tick values and titles below the x axis, and the x of
// the y axis's title left of the plot, from the plot's edge (chart units).
constexpr double kXValueBaseline = 16;
constexpr double kXTitleBaseline = 32;
constexpr double kYTitleOffset = 44;
// A value's text is lowered by this share of the font size to stand
// centred on its tick.
constexpr double kCentredBaseline = 3.5;

// A whole number of tenths, for a value that is finite.
long long Tenths(double value) { return std::isfinite(value) ? std::llround(value * kTenths) : 0; }

void AppendTenths(std::string& out, long long tenths) {
  if (tenths < 0) out += '-';
  const unsigned long long magnitude = tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths)
                                                  : static_cast<unsigned long long>(tenths);
  const unsigned long long whole = magnitude / 10;
  const unsigned long long tenth = magnitude % 10;
  if (whole != 0 || tenth == 0) out += std::to_string(whole);
  if (tenth != 0) {
    out += '.';
    out += static_cast<char>('0' + tenth);
  }
}

// A point of a line in whole tenths of a unit.
struct GridPoint {
  long long x = 0;
  long long y = 0;
};

// The square of how far `p` lies from the segment a-b (tenths squared).
double SquaredDistanceToSegment(GridPoint p, GridPoint a, GridPoint b) {
  const auto dx = static_cast<double>(b.x - a.x);
  const auto dy = static_cast<double>(b.y - a.y);
  const auto px = static_cast<double>(p.x - a.x);
  const auto py = static_cast<double>(p.y - a.y);
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? (px * dx + py * dy) / length2 : 0;
  t = std::fmin(1.0, std::fmax(0.0, t));
  const double ex = px - t * dx;
  const double ey = py - t * dy;
  return ex * ex + ey * ey;
}

// True when every point strictly between `from` and `to` lies within the
// tolerance of the segment between them.
bool Straight(const std::vector<GridPoint>& points, std::size_t from, std::size_t to) {
  constexpr double kTolerance = kPathTolerance * kTenths;
  for (std::size_t k = from + 1; k < to; ++k) {
    if (SquaredDistanceToSegment(points[k], points[from], points[to]) > kTolerance * kTolerance) {
      return false;
    }
  }
  return true;
}

// The points of one unbroken run that the line needs, in order.
std::vector<GridPoint> Thinned(const std::vector<GridPoint>& points) {
  std::vector<GridPoint> kept;
  if (points.empty()) return kept;
  kept.push_back(points.front());
  std::size_t anchor = 0;
  for (std::size_t next = 2; next < points.size(); ++next) {
    if (next - anchor <= kMostThinnedRun && Straight(points, anchor, next)) continue;
    anchor = next - 1;
    kept.push_back(points[anchor]);
  }
  if (points.size() > 1) kept.push_back(points.back());
  return kept;
}

// "M x y" and then every further point relative to the one before, so that
// a long line costs a few characters a point.
void AppendRun(std::string& out, const std::vector<GridPoint>& run) {
  const std::vector<GridPoint> kept = Thinned(run);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i == 0) {
      out += 'M';
      AppendTenths(out, kept[i].x);
      out += ' ';
      AppendTenths(out, kept[i].y);
      continue;
    }
    if (i == 1) out += 'l';
    const long long dx = kept[i].x - kept[i - 1].x;
    const long long dy = kept[i].y - kept[i - 1].y;
    if (i > 1 && dx >= 0) out += ' ';
    AppendTenths(out, dx);
    if (dy >= 0) out += ' ';
    AppendTenths(out, dy);
  }
}

void AppendTickValue(std::string& out, double value, const Ticks& ticks) {
  if (ticks.exact) {
    out += ReadableStr(value);
    return;
  }
  if (std::fabs(value) >= kMostPlainTick) {
    // A multiple of a round step, rounded to the digits that show it.
    std::array<char, kTickBuffer> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::general, kLargeTickDigits);
    out.append(buffer.data(), written.ptr);
    return;
  }
  AppendFixed(out, value, 0, ticks.decimals);
}

// The smallest round step (1, 2 or 5 times a power of ten) that cuts
// [low, high] into at most `most` intervals; none when that step is not a
// normal double (a range below about 1e-300 or above about 1e300 wide).
// The power comes from the logarithm of the span, so that no search runs
// over the decades.
std::optional<double> RoundStep(double low, double high, int most) {
  const double span = high - low;
  // Halved, the span of two finite ends is finite.
  const double halfSpan = high / 2 - low / 2;
  const auto intervals = [&](double step) {
    return std::isfinite(span) ? span / step : halfSpan / step * 2;
  };
  const double decade = std::isfinite(span)
                            ? std::floor(std::log10(span / most))
                            : std::floor(std::log10(halfSpan / most) + std::log10(2.0));
  if (!std::isfinite(decade)) return std::nullopt;
  double power = std::pow(10.0, decade);
  // The decade found or one of the two above it, for what the rounding of
  // the logarithm left out.
  for (int above = 0; above < kDecadesTried; ++above, power *= 10) {
    for (const double round : kRoundSteps) {
      const double step = round * power;
      if (!std::isnormal(step)) return std::nullopt;
      if (intervals(step) <= most + kTickSlack) return step;
    }
  }
  return std::nullopt;
}

}  // namespace

double LinearScale::operator()(double value) const {
  const double span = dataHigh_ - dataLow_;
  if (!(span != 0) || !std::isfinite(span)) return chartLow_;
  return chartLow_ + (value - dataLow_) / span * (chartHigh_ - chartLow_);
}

double LinearScale::UnitsPerValue() const {
  const double span = dataHigh_ - dataLow_;
  return span != 0 && std::isfinite(span) ? (chartHigh_ - chartLow_) / span : 0;
}

Ticks NiceTicks(double low, double high, int most) {
  Ticks ticks;
  if (!(low < high) || !std::isfinite(low) || !std::isfinite(high) || most < 1) {
    ticks.values.push_back(std::isfinite(low) ? low : 0);
    return ticks;
  }
  if (const std::optional<double> step = RoundStep(low, high, most)) {
    const double first = std::ceil(low / *step - kTickSlack);
    // Multiples that the values cannot tell apart (a step far below their
    // magnitude) are no ticks; `most` intervals have most + 1 of them.
    if (first + 1 != first) {
      for (int k = 0; k <= most; ++k) {
        const double multiple = first + k;
        const double value = multiple * *step;
        if (!std::isfinite(value) || !(value <= high + kTickSlack * *step)) break;
        // A tick at zero is written "0", not "-0".
        ticks.values.push_back(multiple == 0 ? 0.0 : value);
      }
    }
    if (!ticks.values.empty()) {
      ticks.step = *step;
      ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(*step) + kTickSlack)));
      return ticks;
    }
  }
  // No round step fits a range this narrow or this wide: its two ends,
  // written as they are.
  ticks.step = high - low;
  ticks.values = {low, high};
  ticks.exact = true;
  return ticks;
}

double RoundedTop(double high, int most) {
  if (!(high > 0) || !std::isfinite(high)) return 1;
  const double step = NiceTicks(0, high, most).step;
  const double top = std::ceil(high / step - kTickSlack) * step;
  return std::isfinite(top) ? top : high;
}

void AppendCoordinate(std::string& out, double value) { AppendTenths(out, Tenths(value)); }

void AppendLinePath(std::string& out, const std::vector<ChartPoint>& points) {
  std::vector<GridPoint> run;
  run.reserve(points.size());
  const auto flush = [&out, &run] {
    if (!run.empty()) AppendRun(out, run);
    run.clear();
  };
  for (const ChartPoint& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      flush();
      continue;
    }
    const GridPoint g{Tenths(p.x), Tenths(p.y)};
    // A point that rounds onto the one before adds nothing.
    if (!run.empty() && run.back().x == g.x && run.back().y == g.y) continue;
    run.push_back(g);
  }
  flush();
}

void AppendText(std::string& out, ChartPoint at, std::string_view text,
                std::string_view attributes) {
  out += "<text x=\"";
  AppendCoordinate(out, at.x);
  out += "\" y=\"";
  AppendCoordinate(out, at.y);
  out += '"';
  out += attributes;
  out += '>';
  AppendHtmlText(out, text);
  out += "</text>";
}

void AppendXAxis(std::string& out, const PlotArea& area, const LinearScale& x, const Ticks& ticks,
                 const AxisLabels& labels) {
  out += "<g class=\"axis x-axis\">";
  if (labels.grid) {
    out += "<path class=\"grid\" d=\"";
    for (double v : ticks.values) {
      out += 'M';
      AppendCoordinate(out, x(v));
      out += ' ';
      AppendCoordinate(out, area.top);
      out += 'V';
      AppendCoordinate(out, area.Bottom());
    }
    out += "\"/>";
  }
  out += "<path class=\"frame\" d=\"M";
  AppendCoordinate(out, area.left);
  out += ' ';
  AppendCoordinate(out, area.Bottom());
  out += 'H';
  AppendCoordinate(out, area.Right());
  for (double v : ticks.values) {
    out += 'M';
    AppendCoordinate(out, x(v));
    out += ' ';
    AppendCoordinate(out, area.Bottom());
    out += 'v';
    AppendCoordinate(out, kTickLength);
  }
  out += "\"/><g class=\"ticks\" text-anchor=\"middle\">";
  for (double v : ticks.values) {
    std::string value;
    AppendTickValue(value, v, ticks);
    AppendText(out, {x(v), area.Bottom() + kXValueBaseline}, value);
  }
  out += "</g>";
  AppendText(out, {area.left + area.width / 2, area.Bottom() + kXTitleBaseline}, labels.title,
             " class=\"axis-title\" text-anchor=\"middle\"");
  out += "</g>";
}

void AppendYAxis(std::string& out, const PlotArea& area, const LinearScale& y, const Ticks& ticks,
                 const AxisLabels& labels) {
  out += "<g class=\"axis y-axis\">";
  if (labels.grid) {
    out += "<path class=\"grid\" d=\"";
    for (double v : ticks.values) {
      out += 'M';
      AppendCoordinate(out, area.left);
      out += ' ';
      AppendCoordinate(out, y(v));
      out += 'H';
      AppendCoordinate(out, area.Right());
    }
    out += "\"/>";
  }
  out += "<path class=\"frame\" d=\"M";
  AppendCoordinate(out, area.left);
  out += ' ';
  AppendCoordinate(out, area.top);
  out += 'V';
  AppendCoordinate(out, area.Bottom());
  for (double v : ticks.values) {
    out += 'M';
    AppendCoordinate(out, area.left);
    out += ' ';
    AppendCoordinate(out, y(v));
    out += 'h';
    AppendCoordinate(out, -kTickLength);
  }
  out += "\"/><g class=\"ticks\" text-anchor=\"end\">";
  for (double v : ticks.values) {
    std::string value;
    AppendTickValue(value, v, ticks);
    AppendText(out, {area.left - kTickLength - kTickValueGap, y(v) + kCentredBaseline}, value);
  }
  out += "</g>";
  const ChartPoint title{area.left - kYTitleOffset, area.top + area.height / 2};
  out += "<text class=\"axis-title\" text-anchor=\"middle\" transform=\"rotate(-90 ";
  AppendCoordinate(out, title.x);
  out += ' ';
  AppendCoordinate(out, title.y);
  out += ")\" x=\"";
  AppendCoordinate(out, title.x);
  out += "\" y=\"";
  AppendCoordinate(out, title.y);
  out += "\">";
  AppendHtmlText(out, labels.title);
  out += "</text></g>";
}

void OpenSvg(std::string& out, std::string_view id, double width, double height,
             std::string_view label) {
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" id=\"";
  out += id;
  out += "\" viewBox=\"0 0 ";
  AppendCoordinate(out, width);
  out += ' ';
  AppendCoordinate(out, height);
  out += "\" width=\"";
  AppendCoordinate(out, width);
  out += "\" height=\"";
  AppendCoordinate(out, height);
  out += "\" role=\"img\" aria-label=\"";
  AppendHtmlText(out, label);
  out += "\">";
}

void AppendRect(std::string& out, double x, double y, double width, double height,
                std::string_view attributes) {
  out += "<rect x=\"";
  AppendCoordinate(out, x);
  out += "\" y=\"";
  AppendCoordinate(out, y);
  out += "\" width=\"";
  AppendCoordinate(out, width);
  out += "\" height=\"";
  AppendCoordinate(out, height);
  out += '"';
  out += attributes;
  out += "/>";
}

void AppendCircle(std::string& out, ChartPoint at, double radius, std::string_view attributes) {
  out += "<circle cx=\"";
  AppendCoordinate(out, at.x);
  out += "\" cy=\"";
  AppendCoordinate(out, at.y);
  out += "\" r=\"";
  AppendCoordinate(out, radius);
  out += '"';
  out += attributes;
  out += "/>";
}
