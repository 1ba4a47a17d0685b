/*
 * Turns the results of a design study and of a sensitivity run into text tables for people and
 * into CSV. The study writers first work out both sets of places for the whole table, then build
 * each row with the same small helpers, so text and CSV agree on differences and efficiency. A
 * missing figure travels as an empty optional and a missing place as 0; the writers decide how to
 * show them. Each writer gathers its output in one string and sends it to the stream once, at the
 * end.
 */
#include "report/study_table.h"

#include <algorithm>
#include <ostream>

#include "base/text.h"
#include "output/csv.h"

namespace {

// WriteStudyTable both measures the name column and prints it with this label, so the width allows
// for the suffix.
std::string CarLabel(const StudyRow& row) {
  return row.own ? row.car + " (as in the file)" : row.car;
}

void Pad(std::string& line, const std::string& text, std::size_t width) {
  AppendRightAligned(line, text, width);
}

std::string FixedOrDash(std::optional<double> value, int decimals) {
  return value ? FixedStr(*value, 0, decimals) : std::string("-");
}

// Zero gets a plus too, so no difference reads "+0.0"; a negative value brings its own minus from
// FixedStr.
std::string Signed(std::optional<double> value, int decimals) {
  if (!value) return "-";
  const std::string text = FixedStr(*value, 0, decimals);
  return *value >= 0 ? "+" + text : text;
}

}  // namespace

// Sorts row indices rather than rows, so the result stays in table order: times 3.0, 2.5, 3.0 give
// the order 1, 0, 2 and the places 2, 1, 2.
std::vector<std::size_t> StudyPlaces(const std::vector<StudyRow>& rows) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].time) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return *rows[a].time < *rows[b].time; });
  std::vector<std::size_t> places(rows.size(), 0);
  for (std::size_t p = 0; p < order.size(); ++p) {
    // A tie copies the place before it, so a run of equal times carries its first place along and
    // the next takes its position: 2.5, 2.5, 2.5, 3.0 give 1, 1, 1, 4. Times are compared exactly,
    // not as printed.
    const bool tied = p > 0 && *rows[order[p]].time == *rows[order[p - 1]].time;
    places[order[p]] = tied ? places[order[p - 1]] : p + 1;
  }
  return places;
}

std::vector<std::size_t> FilePlaces(const StudyTable& table) {
  std::vector<std::size_t> places(table.rows.size(), 0);
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const StudyRow& row = table.rows[i];
    if (!row.time) continue;
    std::size_t ahead = 0;
    for (std::size_t lane = 1; lane <= table.fileTimes.size(); ++lane) {
      const std::optional<double>& other = table.fileTimes[lane - 1];
      // The row replaces its own lane's car, so that car's time is passed over. With file times
      // 3.0, 2.4, 3.2 and a lane 1 row of 2.5, only 2.4 is ahead and the place is 2.
      if (lane != row.lane && other && *other < *row.time) ++ahead;
    }
    places[i] = ahead + 1;
  }
  return places;
}

std::string BriefNotes(const StudyRow& row) {
  std::string text;
  const auto add = [&](const std::string& note) {
    if (!text.empty()) text += "; ";
    text += note;
  };
  for (const StudyWarning& warning : row.warnings) add("warning: " + warning.brief);
  for (const std::string& note : row.notes) add(note);
  return text;
}

// None when either time is missing; 2.5 s against the file's 3.0 s gives -500.
std::optional<double> DifferenceMs(const StudyRow& row) {
  if (!row.time || !row.ownTime) return std::nullopt;
  return (*row.time - *row.ownTime) * 1000;
}

std::optional<double> EfficiencyPct(const StudyRow& row) {
  // The time is divided by, so it must be above 0; written as a negated comparison, the test turns
  // away NaN as well.
  if (!row.time || !row.ideal || !(*row.time > 0)) return std::nullopt;
  return *row.ideal / *row.time * 100;
}

void WriteStudyTable(std::ostream& out, const StudyTable& table) {
  const std::vector<std::size_t> places = StudyPlaces(table.rows);
  const std::vector<std::size_t> filePlaces = FilePlaces(table);
  // Starts at 4 so that the heading's nameWidth - 3 stays positive; as the widest label, it also
  // keeps the unsigned nameWidth - line.size() below from wrapping.
  std::size_t nameWidth = 4;
  for (const StudyRow& row : table.rows) nameWidth = std::max(nameWidth, CarLabel(row).size());
  std::vector<std::string> heads;
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    // `units` is read in step with `attributes` and must have an entry for each, "" where there is
    // no unit.
    heads.push_back(table.attributes[a] +
                    (table.units[a].empty() ? std::string() : " (" + table.units[a] + ")"));
  }
  std::string text =
      "Times in s at the finish; \"vs file\" is the variant's time minus the time of the car\n"
      "as the race file has it, in ms (negative: faster); speeds in in/s; the efficiency is\n"
      "the ideal car's time over the car's, in per cent. \"Place\" is among the race file's\n"
      "cars, the variant raced in its car's stead; \"Of all\" among every row. The notes\n"
      "give the warnings a race file with the variant would get, and how a kit wheel was\n"
      "changed.\n\n";
  std::string line = "Car";
  line.append(nameWidth - 3, ' ');
  for (const std::string& head : heads) Pad(line, head, std::max<std::size_t>(head.size(), 8) + 2);
  // These headings are as wide as the Pad calls for a finished row: 10, 14, 8, 12, 7 and 8. Change
  // both together.
  line += "      Time  vs file (ms)   Speed  Efficiency  Place  Of all  Notes\n";
  text += line;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const StudyRow& row = table.rows[i];
    line = CarLabel(row);
    line.append(nameWidth - line.size(), ' ');
    for (std::size_t a = 0; a < heads.size(); ++a) {
      // A row with too few values gets blank cells, and the width repeats the heading's formula,
      // so the later columns stay in line.
      Pad(line, a < row.values.size() ? ReadableStr(row.values[a]) : "",
          std::max<std::size_t>(heads[a].size(), 8) + 2);
    }
    const std::string notes = BriefNotes(row);
    // Tested before the time, since a variant that never raced has no time either and would read
    // as "did not finish".
    if (row.notRaced) {
      line += "  not raced: " + *row.notRaced;
      if (!notes.empty()) line += "; " + notes;
    } else if (!row.time) {
      line += "  did not finish";
      if (!notes.empty()) line += "; " + notes;
    } else {
      Pad(line, FixedOrDash(row.time, 4), 10);
      Pad(line, Signed(DifferenceMs(row), 1), 14);
      Pad(line, FixedOrDash(row.speed, 2), 8);
      Pad(line, FixedOrDash(EfficiencyPct(row), 2), 12);
      Pad(line, IntToStr(static_cast<long long>(filePlaces[i])), 7);
      Pad(line, IntToStr(static_cast<long long>(places[i])), 8);
      if (!notes.empty()) line += "  " + notes;
    }
    line += '\n';
    text += line;
  }
  out << text;
}

void WriteStudyCsv(std::ostream& out, const StudyTable& table) {
  const std::vector<std::size_t> places = StudyPlaces(table.rows);
  const std::vector<std::size_t> filePlaces = FilePlaces(table);
  std::string text;
  {
    CsvRow row(text);
    row.Texts({"lane", "car", "variant"});
    for (std::size_t a = 0; a < table.attributes.size(); ++a) {
      row.Text(table.attributes[a] + (table.units[a].empty() ? "" : "_" + table.units[a]));
    }
    row.Texts({"time_s", "vs_file_ms", "speed_in_per_s", "efficiency_pct", "place", "place_of_all",
               "raced", "reason", "warnings", "notes"});
    row.End();
  }
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const StudyRow& r = table.rows[i];
    CsvRow row(text);
    row.Count(r.lane).Text(r.car).Text(r.own ? "file" : "variant");
    // Writes one field for each value without filling up, so a row needs as many values as there
    // are attributes to stay under the header.
    for (const double v : r.values) row.Number(v);
    row.Number(r.time).Number(DifferenceMs(r)).Number(r.speed).Number(EfficiencyPct(r));
    for (const std::size_t place : {filePlaces[i], places[i]}) {
      // Place 0 means the row has none, which CSV shows as an empty field.
      if (place > 0) {
        row.Count(place);
      } else {
        row.Empty();
      }
    }
    // A car that raced but did not finish still has 1 under "raced"; the reason tells it from one
    // that finished, where it is empty.
    row.Count(r.notRaced ? 0 : 1).Text(r.notRaced.value_or(r.time ? "" : "did not finish"));
    std::string warnings;
    for (const StudyWarning& warning : r.warnings) {
      // CSV carries the full sentence of a warning, where the text table has the brief one.
      warnings += (warnings.empty() ? "" : "; ") + warning.message;
    }
    std::string notes;
    for (const std::string& note : r.notes) notes += (notes.empty() ? "" : "; ") + note;
    row.Text(warnings).Text(notes);
    row.End();
  }
  out << text;
}

// Keeps the order of the rows it is given: the caller must have sorted them, as ranks are only
// counted here.
void WriteSensitivityTable(std::ostream& out, const SensitivityTable& table) {
  std::string text =
      "What to improve first: how much each change alone moves the finish time, in ms\n"
      "(negative: faster), worked out by racing the car with the change made and with it\n"
      "made the other way, and halving the difference (\"one-sided\": only one of those\n"
      "could race, and the car as it is stands for the other). Best first.\n";
  for (const SensitivityCar& car : table.cars) {
    text += "\nLane " + IntToStr(static_cast<long long>(car.lane)) + " \"" + car.car + "\"";
    if (car.notRaced) {
      text += ": not raced: " + *car.notRaced + '\n';
      continue;
    }
    text += car.time ? ", finish " + FixedStr(*car.time, 0, 4) + " s\n" : ": did not finish\n";
    std::size_t width = 6;
    for (const SensitivityRow& row : car.rows) width = std::max(width, row.change.size());
    std::size_t rank = 0;
    for (const SensitivityRow& row : car.rows) {
      std::string line = "  ";
      // Only a change with an effect that the rules allow takes a number, so the ranks run on
      // without gaps past the others.
      const bool ranked = row.effect && !row.notAllowed;
      Pad(line, ranked ? IntToStr(static_cast<long long>(++rank)) + "." : "", 4);
      line += "  " + row.change;
      line.append(width - row.change.size(), ' ');
      // Comes before the effect, so a change that breaks a rule shows the rule even when its
      // effect is known.
      if (row.notAllowed) {
        line += "   not allowed by the rules: ";
        line += *row.notAllowed;
      } else if (row.effect) {
        Pad(line, Signed(row.effect, 2) + " ms", 14);
        if (row.oneSided) line += "  (one-sided)";
      } else {
        line += "   cannot be had";
      }
      text += line + '\n';
    }
  }
  out << text;
}

void WriteSensitivityCsv(std::ostream& out, const SensitivityTable& table) {
  std::string text;
  CsvRow(text).Texts({"lane", "car", "rank", "change", "effect_ms", "one_sided"}).End();
  for (const SensitivityCar& car : table.cars) {
    std::size_t rank = 0;
    for (const SensitivityRow& r : car.rows) {
      CsvRow row(text);
      row.Count(car.lane).Text(car.car);
      // Same condition as in the text table, so both give a change the same rank; the effect is
      // written either way.
      if (r.effect && !r.notAllowed) {
        row.Count(++rank);
      } else {
        row.Empty();
      }
      row.Text(r.change).Number(r.effect).Count(r.oneSided ? 1 : 0).End();
    }
  }
  out << text;
}
