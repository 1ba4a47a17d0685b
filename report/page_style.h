#ifndef RACE_REPORT_PAGE_STYLE_H_
#define RACE_REPORT_PAGE_STYLE_H_

#include <array>
#include <cstddef>
#include <string_view>

// The styles the program's pages share: a content width that fits A4 and
// Letter with their margins, the headings, the captions of the figures,
// numbers in columns in the tables, and a table row kept on one page.
inline constexpr std::string_view kPageBaseStyle =
    "@page{margin:12mm}"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "html{font:10pt/1.35 Arial,\"Liberation Sans\",\"DejaVu Sans\",Helvetica,sans-serif;"
    "color:#111;background:#fff}"
    "body{max-width:180mm;margin:0 auto;padding:6mm 4mm}"
    "h1{font-size:20pt;margin:0 0 1mm}"
    "h2{font-size:13pt;margin:6mm 0 2mm;break-after:avoid}"
    ".file{margin:0 0 3mm;color:#333}"
    "figcaption{font-weight:bold;margin:0 0 1mm}"
    "figcaption span{font-weight:normal;color:#444}"
    "table{border-collapse:collapse;width:100%;font-size:8.5pt;"
    "font-variant-numeric:tabular-nums}"
    "thead{display:table-header-group}"
    "tr{break-inside:avoid}"
    "th{text-align:right;font-weight:bold;border-bottom:1.5px solid #444;padding:1mm 1.2mm;"
    "vertical-align:bottom}"
    "td{text-align:right;padding:.6mm 1.2mm;border-bottom:1px solid #e2e2e2}"
    "td.out{text-align:left;color:#8a3b00;font-style:italic}"
    "tbody tr:nth-child(even){background:#f6f6f6}"
    ".note{font-size:8.5pt;color:#444;margin:1.5mm 0 0}";

// The styles every chart shares: its size on the page, its text, the grid,
// the frame and the cars' lines.
inline constexpr std::string_view kChartBaseStyle =
    "svg.chart{display:block;width:100%;height:auto;font-family:inherit}"
    ".chart text{font-size:11px;fill:#222}"
    ".chart .ticks text{font-size:10.5px;fill:#444}"
    ".chart .axis-title{font-size:11.5px}"
    ".grid{stroke:#e4e4e4;stroke-width:.8;fill:none}"
    ".frame{stroke:#444;stroke-width:1;fill:none}"
    ".car{fill:none;stroke-width:1.8;stroke-linejoin:round;stroke-linecap:round}";

// The colour a car is drawn in: its line, and its text where the line's
// colour is too light to read as text on white.
struct CarColour {
  std::string_view line;
  std::string_view text;
};

// The cars' colours, in the order of the cars (the places at the finish on
// the race page): a qualitative set that people with the common forms of
// colour blindness tell apart, ordered so that each car differs most from
// the three before it, whose lines run beside its own.
inline constexpr std::array<CarColour, 10> kCarColours{{
    {"#0072B2", "#0072B2"},  // blue
    {"#E69F00", "#B57D00"},  // orange
    {"#882255", "#882255"},  // wine
    {"#000000", "#000000"},  // black
    {"#CC79A7", "#B8568E"},  // reddish purple
    {"#D55E00", "#C05500"},  // vermillion
    {"#332288", "#332288"},  // indigo
    {"#663333", "#663333"},  // brown
    {"#56B4E9", "#2A8CC4"},  // sky blue
    {"#009E73", "#008060"},  // bluish green
}};
// Where every car has a line of its own (a study's chart), the cars beyond
// the colours take them again with this dash, and the cars beyond twice the
// colours are grey.
inline constexpr std::string_view kRepeatDash = "7 3";
inline constexpr std::size_t kDrawnCars = 2 * kCarColours.size();
inline constexpr std::string_view kOtherCarColour = "#B0B0B0";

// The colour of the car in this position (from 0) and whether it is dashed;
// the grey beyond kDrawnCars.
inline std::string_view LineColourOf(std::size_t car) {
  return car < kDrawnCars ? kCarColours[car % kCarColours.size()].line : kOtherCarColour;
}
inline bool DashedAt(std::size_t car) { return car >= kCarColours.size() && car < kDrawnCars; }

#endif  // RACE_REPORT_PAGE_STYLE_H_
