/*
 * Builds the HTML page of a race and sends it to a stream through an OutputBuffer. WriteRacePage
 * first has ModelOf turn the input into one PageModel, which the header, charts and tables then
 * read without changing it. The helpers append to the end of the text, so the order of calls is
 * the order on the page, and a tag opened in one call may be closed in a later one. Names and
 * titles from the race pass through AppendHtmlText, while captions and headings written in the
 * code go in as markup. Done() is called between finished pieces, such as a table row or a chart.
 */
#include "report/race_page.h"

#include <cmath>
#include <ostream>
#include <string>

#include "base/text.h"
#include "output/html_text.h"
#include "output/output_buffer.h"
#include "report/page_charts.h"
#include "report/page_model.h"
#include "report/page_style.h"

namespace {

// Per cent of a whole.
constexpr double kPercent = 100;
// Degrees in a radian, for the ramp's angle as people read it.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The page's own styles: a content width that fits A4 and Letter with
// their margins, numbers in columns, and breaks that keep a chart or a
// table row on one page.
constexpr std::string_view kPageStyle =
    "h3{font-size:11pt;margin:5mm 0 1.5mm;break-after:avoid}"
    "dl.track{display:grid;grid-template-columns:repeat(5,auto);gap:1mm 4mm;margin:0 0 4mm;"
    "padding:2mm 3mm;border:1px solid #ccc;border-radius:2mm}"
    "dl.track div{margin:0}dl.track dt{font-size:8pt;color:#555}dl.track dd{margin:0;"
    "font-variant-numeric:tabular-nums}"
    "figure{margin:0 0 4mm;break-inside:avoid}"
    "th:nth-child(2),td:nth-child(2){text-align:left}"
    "td:nth-child(2){overflow-wrap:anywhere}"
    ".swatch{display:inline-block;width:1.1em;height:.35em;vertical-align:middle;"
    "margin-right:.3em}"
    "@media print{body{padding:0}.second{break-before:page}}";

// The piece of the track a nose position lies on.
std::string_view PieceAt(const TrackPieces& pieces, double position) {
  // A position exactly at rampEnd still counts as the ramp, and one exactly at flatStart already
  // as the flat. Where the two are equal, no position can pass the second test.
  if (position <= pieces.rampEnd) return "on the ramp";
  if (position < pieces.flatStart) return "on the transition";
  return "on the flat";
}

// The term is appended as markup, so it must be a literal of the page. The value goes in as text,
// which is why callers pass the degree sign itself and not an entity.
void AppendTrackItem(std::string& out, std::string_view term, const std::string& value) {
  out += "<div><dt>";
  out += term;
  out += "</dt><dd>";
  AppendHtmlText(out, value);
  out += "</dd></div>";
}

void AppendHeader(std::string& out, const PageModel& model) {
  const RacePageInput& race = model.race;
  const Track& track = race.track;
  const RampRecord ramp = track.GetRampRecord();
  out += "<header><h1>";
  AppendHtmlText(out, race.title);
  out += "</h1><p class=\"file\">Race file <b>";
  AppendHtmlText(out, race.raceFileName);
  out += "</b> &middot; " + std::to_string(model.cars.size()) +
         (model.cars.size() == 1 ? " car" : " cars") + "</p><dl class=\"track\">";
  AppendTrackItem(out, "Track", track.Name().empty() ? std::string("(unnamed)") : track.Name());
  AppendTrackItem(out, "Length", Fixed(track.TrackLength(), 3) + " in");
  AppendTrackItem(out, "Start height", Fixed(ramp.rampHeight, 3) + " in");
  AppendTrackItem(out, "Ramp length", Fixed(ramp.rampLength, 3) + " in");
  // The horizontal reach of the slope. The cosine is the same for either sign of the angle: 100 in
  // at -0.5 rad gives 87.758 in.
  AppendTrackItem(out, "Ramp across", Fixed(ramp.rampLength * std::cos(ramp.rampAngle), 3) + " in");
  // A falling ramp has a negative angle. The radians keep the sign and the degrees drop it, since
  // "down" already says it: -0.5 rad is followed by 28.6° down.
  AppendTrackItem(out, "Ramp angle",
                  Fixed(ramp.rampAngle, 6) + " rad (" +
                      Fixed(-ramp.rampAngle * kDegreesPerRadian, 1) + "\u00B0 down)");
  // Drop, curve and reach are listed only for a track that has a transition; any other gets one
  // line saying that there is none.
  if (const std::optional<TrackTransition>& t = track.Transition()) {
    AppendTrackItem(out, "Drop", Fixed(ramp.drop, 3) + " in");
    AppendTrackItem(out, "Transition",
                    std::string(t->curve) + ", " + Fixed(t->length, 3) + " in long");
    AppendTrackItem(out, "Transition across", Fixed(t->across, 3) + " in");
  } else {
    AppendTrackItem(out, "Transition", "none: the ramp meets the flat at a corner");
  }
  AppendTrackItem(out, "Flat length", Fixed(track.FlatLength(), 3) + " in");
  out += "</dl></header>";
}

// The chart function draws between the caption and the closing tag, so it must append to the same
// string and leave no element of its own open. The page's style keeps a figure, caption included,
// on one printed page.
void AppendFigure(std::string& out, std::string_view caption, std::string_view explanation,
                  void (*chart)(std::string&, const PageModel&), const PageModel& model) {
  out += "<figure><figcaption>";
  out += caption;
  out += " <span>";
  out += explanation;
  out += "</span></figcaption>";
  chart(out, model);
  out += "</figure>";
}

// The cells every standings table has, up to the split: place, car, lane,
// and for a car that reached the probe its time, how long after the
// leader and how far behind it.
struct StandingsRow {
  std::size_t place = 0;
  const PageCar* car = nullptr;
  const StandingsEntry* entry = nullptr;
  double leaderTime = 0;
};

// Writes the first three cells and leaves the row open for the caller's own. Cells and rows have
// no end tags: in HTML the next cell or row, or the table's end, closes them.
void AppendRowStart(std::string& out, const StandingsRow& row) {
  out += "<tr><td>" + std::to_string(row.place) + "<td>";
  AppendHtmlText(out, row.car->name);
  out += "<td>" + std::to_string(row.car->lane);
}

// Where a car that did not finish came to rest, from its curve.
std::string WhereItStopped(const PageCar& car) {
  // One point alone shows no movement, so a curve needs two before its last point counts as a
  // stop. Only the positions are counted here, yet the times must hold a last element too.
  if (car.curve == nullptr || car.curve->position.size() < 2) return "did not start";
  return "did not finish: stopped at " + Fixed(car.curve->position.back(), 2) + " in after " +
         Fixed(car.curve->time.back(), 3) + " s";
}

constexpr std::string_view kFinishHead =
    "<thead><tr><th>Place<th>Car<th>Lane<th>Time<br>s<th>Behind<br>s<th>Split<br>in"
    "<th>Car<br>lengths<th>Speed<br>in/s<th>Accel<br>in/s\u00B2<th>Ideal<br>s"
    "<th>Efficiency<br>%</thead>";
// The 11 headings above less Place, Car and Lane. A column added to the head must be counted here,
// or the row of a car that did not finish no longer fills the table.
constexpr int kFinishColumnsAfterLane = 8;

void AppendFinishStandings(OutputBuffer& buffer, const PageModel& model) {
  const PageStandings* finish = FinishStandings(model);
  // This reference is used again after each buffer.Done() in the loop, so it has to stay valid
  // across that call.
  std::string& out = buffer.Text();
  out += "<section class=\"finish\"><h2>Standings at the finish</h2>";
  if (finish == nullptr) {
    out += "<p>No car raced.</p></section>";
    return;
  }
  out += "<table class=\"standings\" id=\"finish-standings\">";
  out += kFinishHead;
  out += "<tbody>";
  const double leader = LeaderTime(finish->entries);
  // Places count the entries in the order they come, so cars with equal times still get different
  // places.
  std::size_t place = 0;
  for (const StandingsEntry& e : finish->entries) {
    // Entries come in the order of the standings, but cars are stored by lane, counted from 1:
    // lane 3 is cars[2].
    const PageCar& car = model.cars[e.lane - 1];
    AppendRowStart(out, {++place, &car, &e, leader});
    if (!e.reached) {
      // The message spans 8 - 2 = 6 columns, Time to Accel. Ideal and Efficiency keep their own
      // cells, because an ideal time can exist for a car that never finished, while an efficiency
      // needs a finish time.
      out += "<td class=\"out\" colspan=\"" + std::to_string(kFinishColumnsAfterLane - 2) + "\">";
      out += WhereItStopped(car);
      out += "<td>" + (car.idealTime ? Fixed(*car.idealTime, 3) : std::string("&ndash;"));
      out += "<td>&ndash;";
    } else {
      // The split in inches is also shown in car lengths: 2 in behind with a 5 in body is 0.40. A
      // body length of zero gets a dash instead of a division.
      const double split = SplitDistance(e, leader);
      out += "<td>" + Fixed(e.time, 3) + "<td>" + Fixed(e.time - leader, 3) + "<td>" +
             Fixed(split, 3) + "<td>" +
             (car.bodyLength > 0 ? Fixed(split / car.bodyLength, 2) : std::string("&ndash;")) +
             "<td>" + Fixed(e.speed, 2) + "<td>" + Fixed(e.acceleration, 2);
      // Both cells are filled or dashed together, and a time of zero is never divided by. An ideal
      // 2.9 s against a run of 3.0 s gives 96.7 %.
      if (car.idealTime && e.time > 0) {
        out += "<td>" + Fixed(*car.idealTime, 3) + "<td>" +
               Fixed(*car.idealTime / e.time * kPercent, 1);
      } else {
        out += "<td>&ndash;<td>&ndash;";
      }
    }
    out += '\n';
    buffer.Done();
  }
  buffer.Text() +=
      "</tbody></table><p class=\"note\">Behind: the time after the winner. Split: how far "
      "behind the winner the car is at its own speed, (its time &minus; the winner's) "
      "&times; its speed; car lengths: the split over the car's body length. Ideal: the "
      "finish time of the same car without axle friction, tread friction, air drag and "
      "wheel inertia, on the same track. Efficiency: the ideal time over the car's time."
      "</p></section>";
}

constexpr std::string_view kProbeHead =
    "<thead><tr><th>Place<th>Car<th>Lane<th>Time<br>s<th>Behind<br>s<th>Split<br>in"
    "<th>Speed<br>in/s<th>Accel<br>in/s\u00B2</thead>";
// The 8 headings above less Place, Car and Lane; the message for a car that fell short spans all
// five.
constexpr int kProbeColumnsAfterLane = 5;

void AppendProbeStandings(OutputBuffer& buffer, const PageModel& model) {
  // The last block is the finish, which has its own table, so a single block leaves nothing to
  // show here. With three blocks the loop writes the first two.
  if (model.blocks.size() < 2) return;
  buffer.Text() += "<section class=\"probes\"><h2>Standings at the probes</h2>";
  for (std::size_t b = 0; b + 1 < model.blocks.size(); ++b) {
    const PageStandings& block = model.blocks[b];
    // Probes are looked up by number, counted from 1. If there is none with that number, the
    // heading is the number alone, without position and piece.
    const std::optional<Probe> probe = model.race.probes.Item(block.probe);
    std::string& out = buffer.Text();
    const std::string number = std::to_string(block.probe);
    out += "<h3>Probe " + number;
    if (probe) {
      out += ": " + Fixed(probe->value, 2) + " in, ";
      out += PieceAt(model.pieces, probe->value);
    }
    out += "</h3><table class=\"standings\" id=\"probe-" + number + "\">";
    out += kProbeHead;
    out += "<tbody>";
    // Taken anew for each probe: gaps are measured from whoever led there, who need not be the
    // winner at the finish.
    const double leader = LeaderTime(block.entries);
    std::size_t place = 0;
    for (const StandingsEntry& e : block.entries) {
      AppendRowStart(buffer.Text(), {++place, &model.cars[e.lane - 1], &e, leader});
      std::string& row = buffer.Text();
      if (!e.reached) {
        row += "<td class=\"out\" colspan=\"" + std::to_string(kProbeColumnsAfterLane) +
               "\">did not reach it";
      } else {
        row += "<td>" + Fixed(e.time, 3) + "<td>" + Fixed(e.time - leader, 3) + "<td>" +
               Fixed(SplitDistance(e, leader), 3) + "<td>" + Fixed(e.speed, 2) + "<td>" +
               Fixed(e.acceleration, 2);
      }
      row += '\n';
      buffer.Done();
    }
    buffer.Text() += "</tbody></table>";
  }
  buffer.Text() += "</section>";
}

}  // namespace

void WriteRacePage(std::ostream& out, const RacePageInput& race) {
  const PageModel model = ModelOf(race);
  OutputBuffer buffer(out);
  std::string& head = buffer.Text();
  head +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      "<meta name=\"generator\" content=\"race\"><title>";
  AppendHtmlText(head, race.title);
  head += "</title><style>";
  head += kPageBaseStyle;
  // Comes after the base style, so that at equal specificity the page's own rules win.
  head += kPageStyle;
  head += ChartStyle(model.shares);
  head += "</style></head><body>";
  AppendHeader(head, model);
  buffer.Done();

  std::string& charts = buffer.Text();
  charts += "<section class=\"charts first\">";
  AppendFigure(charts, "Speed.",
               "Every car's speed where its nose passes each point of the track; dashed "
               "lines: the probes.",
               AppendSpeedChart, model);
  buffer.Done();
  AppendFigure(buffer.Text(), "Gap.",
               "How long after the fastest car each car passes each point: where a line "
               "rises, the car loses time.",
               AppendGapChart, model);
  // The "second" class starts a new page in print, so the track and energy charts are printed
  // apart from the first two.
  buffer.Text() += "</section><section class=\"charts second\">";
  buffer.Done();
  AppendFigure(buffer.Text(), "The track.", "Its profile drawn to scale, with the probes as dots.",
               AppendTrackChart, model);
  AppendFigure(buffer.Text(), "Where the energy went.",
               "Each car's energy at the finish as shares of the energy it had at the start, "
               "in the order of the finish.",
               AppendEnergyChart, model);
  buffer.Text() += "</section>";
  buffer.Done();
  AppendFinishStandings(buffer, model);
  AppendProbeStandings(buffer, model);
  // No Done() follows, so sending the closing tags on is left to the buffer's destructor.
  buffer.Text() += "</body></html>\n";
}
