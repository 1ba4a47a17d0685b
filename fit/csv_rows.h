#ifndef RACE_FIT_CSV_ROWS_H_
#define RACE_FIT_CSV_ROWS_H_

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// A place in a text file: line and column from 1, the column counted in
// bytes, as the race file's places are.
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};

// One cell of a CSV row: its text unquoted (and, unquoted, without the
// blanks around it), and where it begins in the file.
struct CsvCell {
  std::string text;
  TextPlace place;
};

// One row of a CSV file, a record of RFC 4180: a quoted cell may hold
// commas, quotes (doubled) and line ends, so a row may span lines.
struct CsvRow {
  std::vector<CsvCell> cells;
  // Where its first cell begins.
  TextPlace place;
};

// Why a CSV text cannot be read on, and where.
struct CsvProblem {
  TextPlace place;
  std::string message;
};

// The longest row read, in bytes: a times file's rows are short, and a
// longer one is no times file.
inline constexpr std::size_t kMaxCsvRowBytes = 64 * 1024;

// Reads the CSV text of `in` row by row, handing each to `take` as it ends;
// rows with no cell, or only empty ones, are not handed. `take` returns
// false to stop. A byte-order mark at the start is skipped. None when the
// text was read to its end or `take` stopped; the problem otherwise (a
// quote where the format allows none, a quoted cell not closed, a row
// longer than kMaxCsvRowBytes).
std::optional<CsvProblem> ReadCsvRows(std::istream& in,
                                      const std::function<bool(CsvRow&& row)>& take);

#endif  // RACE_FIT_CSV_ROWS_H_
