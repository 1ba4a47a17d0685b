#include "fit/measured_times.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/text.h"
#include "fit/csv_rows.h"

namespace {

// What a column of either form is read as.
enum class Column { kCar, kTime, kHeat, kRound, kLane, kWeight, kError, kCompleted, kCount };
constexpr std::size_t kColumnCount = static_cast<std::size_t>(Column::kCount);

struct ColumnName {
  std::string_view name;         // lower case: the first row is matched without case
  std::optional<Column> column;  // none: a column of the form that is not read
};

// The columns of a times file, in the order its help lists them.
constexpr std::array kPlainColumns{
    ColumnName{"car", Column::kCar},          ColumnName{"time", Column::kTime},
    ColumnName{"heat", Column::kHeat},        ColumnName{"lane", Column::kLane},
    ColumnName{"weight_oz", Column::kWeight}, ColumnName{"error_s", Column::kError},
};

// The columns of a results export; the car's column depends on the match.
constexpr std::array kExportColumns{
    ColumnName{"class", std::nullopt},
    ColumnName{"round", Column::kRound},
    ColumnName{"heat", Column::kHeat},
    ColumnName{"lane", Column::kLane},
    ColumnName{"firstname", std::nullopt},
    ColumnName{"lastname", std::nullopt},
    ColumnName{"name", std::nullopt},
    ColumnName{"finishtime", Column::kTime},
    ColumnName{"scale mph", std::nullopt},
    ColumnName{"finishplace", std::nullopt},
    ColumnName{"completed", Column::kCompleted},
};
constexpr std::string_view kExportCarName = "carname";
constexpr std::string_view kExportCarNumber = "carnumber";
// The column that tells an export from a times file.
constexpr std::string_view kExportTime = "finishtime";

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Put together by appending: g++ 12 warns of a false overlap in a quote
// plus a text, which the warning-free build takes for an error.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += Printable(text);
  quoted += '"';
  return quoted;
}

std::string PlaceText(std::string_view file, const TextPlace& place) {
  return std::string(file) + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) +
         ": ";
}

// A name without the blanks around it, which a quoted name keeps.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What a first row of one cell with semicolons in it most likely is: a
// spreadsheet's CSV in a locale that parts cells with semicolons.
std::string SemicolonHint(const CsvRow& header) {
  if (header.cells.size() != 1 || header.cells.front().text.find(';') == std::string::npos) {
    return {};
  }
  return " (its cells seem to be parted by semicolons; a times file's are parted by commas)";
}

// Where each column the form reads is in the rows.
struct Layout {
  TimesFormat format = TimesFormat::kPlain;
  std::array<std::optional<std::size_t>, kColumnCount> at{};
  std::size_t width = 0;
  std::optional<std::size_t> Of(Column column) const {
    return at[static_cast<std::size_t>(column)];
  }
};

std::string HeaderNames(const CsvRow& header) {
  std::vector<std::string> names;
  for (const CsvCell& cell : header.cells) names.push_back(Quoted(cell.text));
  std::vector<std::string_view> views(names.begin(), names.end());
  return WordList(views, "and");
}

// What a column of the first row is read as: none for one that is not
// read; `known` for one of the form's columns.
struct ColumnMeaning {
  std::optional<Column> column;
  bool known = false;
};

ColumnMeaning MeaningOf(std::string_view name, bool isExport, std::string_view carColumn) {
  if (name == carColumn) return {Column::kCar, true};
  // The export's other car column, which this match does not read.
  if (isExport && (name == kExportCarName || name == kExportCarNumber)) return {std::nullopt, true};
  for (const ColumnName& c : isExport ? std::span<const ColumnName>(kExportColumns)
                                      : std::span<const ColumnName>(kPlainColumns)) {
    if (c.name == name && c.column != Column::kCar) return {c.column, true};
  }
  return {};
}

// The form and the place of its columns from the first row; the error when
// it names neither form's columns, or one twice.
std::variant<Layout, std::string> ReadLayout(const CsvRow& header, std::string_view file,
                                             const TimesReading& reading,
                                             std::vector<TimesWarning>& warnings) {
  Layout layout;
  layout.width = header.cells.size();
  std::vector<std::string> names;
  for (const CsvCell& cell : header.cells) names.push_back(Lower(Trimmed(cell.text)));
  const bool isExport = std::find(names.begin(), names.end(), kExportTime) != names.end();
  layout.format = isExport ? TimesFormat::kRaceManager : TimesFormat::kPlain;
  const std::string_view carColumn = !isExport                          ? "car"
                                     : reading.match == CarMatch::kName ? kExportCarName
                                                                        : kExportCarNumber;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const CsvCell& cell = header.cells[i];
    const auto before =
        std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]);
    if (!names[i].empty() && before != names.begin() + static_cast<std::ptrdiff_t>(i)) {
      return PlaceText(file, cell.place) + "the column " + Quoted(cell.text) +
             " is named twice, also in column " + std::to_string(before - names.begin() + 1) +
             " of the first row";
    }
    const ColumnMeaning meaning = MeaningOf(names[i], isExport, carColumn);
    if (meaning.column) layout.at[static_cast<std::size_t>(*meaning.column)] = i;
    if (!meaning.known && !isExport) {
      warnings.push_back({cell.place.line, cell.place.column,
                          "the column " + Quoted(cell.text) +
                              " is not read: a times file's columns are car, time, heat, lane, "
                              "weight_oz and error_s"});
    }
  }
  const auto missing = [&](std::string_view what) {
    const std::string form = isExport ? "a race-management program's results export"
                                      : "a times file (car,time with optional heat, lane, "
                                        "weight_oz and error_s)";
    return PlaceText(file, header.place) + "the first row names no column " + std::string(what) +
           ", which " + form + " has; it names " + HeaderNames(header) + SemicolonHint(header);
  };
  if (!layout.Of(Column::kCar)) {
    return missing(!isExport                          ? "car"
                   : reading.match == CarMatch::kName ? "CarName"
                                                      : "CarNumber (read by --match number)");
  }
  if (!layout.Of(Column::kTime)) return missing("time");
  return layout;
}

// A number as the whole text gives it, finite; none otherwise.
std::optional<double> NumberOf(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits without their leading zeros, "0" for zero.
std::string_view NumberKey(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
}

// The number a car's name begins with, as NumberKey gives it; none for a
// name that begins otherwise.
std::optional<std::string_view> LeadingNumber(std::string_view name) {
  const std::size_t start = name.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  name.remove_prefix(start);
  const std::size_t end = name.find_first_not_of("0123456789");
  const std::string_view digits = name.substr(0, end);
  if (digits.empty()) return std::nullopt;
  return NumberKey(digits);
}

// Finds the race's car a row names.
class CarFinder {
 public:
  CarFinder(std::span<const std::string> names, CarMatch match) : names_(names), match_(match) {}

  // The car's index, or why there is none.
  std::variant<std::size_t, std::string> Find(std::string_view text) const {
    return match_ == CarMatch::kName ? ByName(text) : ByNumber(text);
  }

 private:
  std::variant<std::size_t, std::string> ByName(std::string_view text) const {
    if (text.empty()) return std::string("the row names no car");
    std::vector<std::size_t> found = Matching([&](const std::string& n) { return n == text; });
    if (found.empty()) {
      // A name typed with other capitals is still the car, when only one
      // car could be meant.
      const std::string lower = Lower(text);
      found = Matching([&](const std::string& n) { return Lower(n) == lower; });
    }
    if (found.size() == 1) return found.front();
    if (found.size() > 1) {
      return std::to_string(found.size()) + " cars of the race file are named " + Quoted(text);
    }
    return "the car " + Quoted(text) + " is not in the race file" + TheCars(", whose cars are ");
  }

  std::variant<std::size_t, std::string> ByNumber(std::string_view text) const {
    if (text.empty()) return std::string("the row gives no car number");
    if (!AllDigits(text)) return "the car number " + Quoted(text) + " is not a whole number";
    const std::string_view key = NumberKey(text);
    const std::vector<std::size_t> found =
        Matching([&](const std::string& n) { return LeadingNumber(n) == key; });
    if (found.size() == 1) return found.front();
    if (found.size() > 1) {
      return std::to_string(found.size()) + " cars of the race file have names beginning with " +
             std::string(key);
    }
    return "no car of the race file has a name beginning with the number " + std::string(key) +
           TheCars("; its cars are ");
  }

  template <typename Test>
  std::vector<std::size_t> Matching(const Test& test) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (test(names_[i])) found.push_back(i);
    }
    return found;
  }

  // The race's cars in a sentence after `lead`, the first kCarNamesListed
  // of them; that it has none.
  std::string TheCars(std::string_view lead) const {
    if (names_.empty()) return ", which has no cars";
    return std::string(lead) + CarList();
  }

  std::string CarList() const {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names_.size() && i < kCarNamesListed; ++i) {
      shown.push_back(Quoted(names_[i]));
    }
    if (names_.size() > kCarNamesListed) {
      shown.push_back(std::to_string(names_.size() - kCarNamesListed) + " more");
    }
    std::vector<std::string_view> views(shown.begin(), shown.end());
    return WordList(views, "and");
  }

  std::span<const std::string> names_;
  CarMatch match_;
};

// A Completed cell of an export that says the run was not completed.
bool NotCompleted(std::string_view text) {
  const std::string lower = Lower(text);
  return lower.empty() || lower == "0" || lower == "no" || lower == "n" || lower == "false" ||
         lower == "f";
}

// A cell that leaves its row out, and why.
struct Refusal {
  const CsvCell* cell;
  std::string reason;
};

// Reads the rows after the first into runs.
class RunReader {
 public:
  RunReader(const Layout& layout, std::span<const std::string> carNames,
            const TimesReading& reading)
      : layout_(layout), cars_(carNames, reading.match), reading_(reading) {}

  std::variant<MeasuredRun, LeftOutRow> Read(const CsvRow& row) const {
    LeftOutRow out{row.place.line, {}, row.place.column};
    const auto leftOut = [&](const CsvCell* cell, std::string reason) {
      if (cell != nullptr) {
        out.line = cell->place.line;
        out.column = cell->place.column;
      }
      out.reason = std::move(reason);
      return out;
    };
    if (row.cells.size() > layout_.width) {
      return leftOut(&row.cells[layout_.width], "the row has " + std::to_string(row.cells.size()) +
                                                    " cells, and the first row names " +
                                                    std::to_string(layout_.width) + " columns");
    }
    MeasuredRun run;
    run.line = row.place.line;
    if (const CsvCell* completed = Cell(row, Column::kCompleted);
        completed != nullptr && NotCompleted(completed->text)) {
      return leftOut(completed,
                     "the run was not completed (Completed is " + Quoted(completed->text) + ")");
    }
    const CsvCell* car = Cell(row, Column::kCar);
    const std::variant<std::size_t, std::string> found = cars_.Find(car ? car->text : "");
    if (const auto* why = std::get_if<std::string>(&found)) return leftOut(car, *why);
    run.car = std::get<std::size_t>(found);
    const CsvCell* time = Cell(row, Column::kTime);
    if (time == nullptr || time->text.empty()) return leftOut(time, "the row gives no time");
    const std::optional<double> seconds = NumberOf(time->text);
    if (!seconds) return leftOut(time, "the time " + Quoted(time->text) + " is not a number");
    if (*seconds <= 0) {
      return leftOut(time, "the time " + Printable(time->text) + " s is not above 0");
    }
    if (*seconds >= reading_.noFinishS) {
      return leftOut(time, "the time " + Printable(time->text) +
                               " s is the timer's no-finish time (at or above " +
                               ShortestStr(reading_.noFinishS) + " s, --no-finish)");
    }
    run.timeS = *seconds;
    if (std::optional<Refusal> refusal = ReadOptional(row, run)) {
      return leftOut(refusal->cell, std::move(refusal->reason));
    }
    return run;
  }

 private:
  // The cell of a column the form reads; none when the file has no such
  // column or the row ends before it.
  const CsvCell* Cell(const CsvRow& row, Column column) const {
    const std::optional<std::size_t> at = layout_.Of(column);
    return at && *at < row.cells.size() ? &row.cells[*at] : nullptr;
  }

  // The same, none also when it is empty: a column given for some rows only.
  const CsvCell* Given(const CsvRow& row, Column column) const {
    const CsvCell* cell = Cell(row, column);
    return cell != nullptr && !cell->text.empty() ? cell : nullptr;
  }

  // Lane, heat, weight and error into the run; the cell that cannot be
  // read and why, when one cannot.
  std::optional<Refusal> ReadOptional(const CsvRow& row, MeasuredRun& run) const {
    if (const CsvCell* lane = Given(row, Column::kLane)) {
      std::size_t number = 0;
      const auto [end, ec] =
          std::from_chars(lane->text.data(), lane->text.data() + lane->text.size(), number);
      if (!AllDigits(lane->text) || ec != std::errc() || number < 1 || number > kMaxMeasuredLane) {
        return Refusal{lane, "the lane " + Quoted(lane->text) +
                                 " is not a whole number from 1 to " +
                                 std::to_string(kMaxMeasuredLane)};
      }
      run.lane = number;
    }
    run.heat = HeatOf(row);
    if (const CsvCell* weight = Given(row, Column::kWeight)) {
      const std::optional<double> oz = NumberOf(weight->text);
      if (!oz || *oz <= 0) {
        return Refusal{weight, "the weight " + Quoted(weight->text) + " is not a number above 0"};
      }
      run.weightOz = *oz;
    }
    if (const CsvCell* error = Given(row, Column::kError)) {
      const std::optional<double> s = NumberOf(error->text);
      if (!s || *s <= 0) {
        return Refusal{error, "the error " + Quoted(error->text) + " is not a number above 0"};
      }
      run.errorS = *s;
    }
    return std::nullopt;
  }

  // The heat as the file gives it; an export's round first, as "2/5".
  std::optional<std::string> HeatOf(const CsvRow& row) const {
    const CsvCell* heat = Given(row, Column::kHeat);
    const CsvCell* round = Given(row, Column::kRound);
    if (heat == nullptr) return std::nullopt;
    if (round == nullptr) return heat->text;
    return round->text + "/" + heat->text;
  }

  const Layout& layout_;
  CarFinder cars_;
  const TimesReading& reading_;
};

std::string NoUsableRow(std::string_view file, const MeasuredTimes& times, std::size_t rows) {
  if (rows == 0) return std::string(file) + ": no row of runs follows the first row";
  const LeftOutRow& first = times.leftOut.front();
  return std::string(file) + ": no row can be used: all " + std::to_string(rows) +
         " are left out, the first (line " + std::to_string(first.line) + ") as " + first.reason;
}

}  // namespace

std::variant<MeasuredTimes, TimesError> ReadMeasuredTimes(std::istream& in,
                                                          std::string_view fileName,
                                                          std::span<const std::string> carNames,
                                                          const TimesReading& reading) {
  MeasuredTimes times;
  std::optional<Layout> layout;
  std::optional<RunReader> runs;
  std::string error;
  std::size_t rows = 0;
  const std::optional<CsvProblem> problem = ReadCsvRows(in, [&](CsvRow&& row) {
    if (!layout) {
      std::variant<Layout, std::string> read = ReadLayout(row, fileName, reading, times.warnings);
      if (auto* why = std::get_if<std::string>(&read)) {
        error = std::move(*why);
        return false;
      }
      layout = std::get<Layout>(read);
      times.format = layout->format;
      runs.emplace(*layout, carNames, reading);
      return true;
    }
    if (++rows > kMaxMeasuredRows) {
      error = PlaceText(fileName, row.place) + "more than " + std::to_string(kMaxMeasuredRows) +
              " rows of runs; a times file holds at most that many";
      return false;
    }
    std::variant<MeasuredRun, LeftOutRow> run = runs->Read(row);
    if (auto* good = std::get_if<MeasuredRun>(&run)) {
      times.runs.push_back(std::move(*good));
    } else {
      times.leftOut.push_back(std::get<LeftOutRow>(std::move(run)));
    }
    return true;
  });
  if (problem) return TimesError{PlaceText(fileName, problem->place) + problem->message};
  if (!error.empty()) return TimesError{std::move(error)};
  if (!layout) {
    return TimesError{std::string(fileName) +
                      ": the file is empty; its first row names the columns (car,time for a "
                      "times file)"};
  }
  if (times.runs.empty()) return TimesError{NoUsableRow(fileName, times, rows)};
  return times;
}
