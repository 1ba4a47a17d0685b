#ifndef RACE_OUTPUT_CSV_H_
#define RACE_OUTPUT_CSV_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// One row of a CSV file as RFC 4180 writes it: fields separated by commas,
// a text with a comma, a double quote or a line break in double quotes with
// its quotes doubled, rows ended by CR LF. Numbers are the shortest text that
// reads back as the same double, with "." as the decimal point and no
// thousands separators, so that every spreadsheet and CSV reader takes the
// file as it is. A text that a spreadsheet would run as a formula (one that
// begins with "=", "+", "-", "@", a tab or a CR) is written quoted after a
// single quote, which makes the cell plain text; numbers never are.
class CsvRow {
 public:
  explicit CsvRow(std::string& out) : out_(out) {}
  CsvRow(const CsvRow&) = delete;
  CsvRow& operator=(const CsvRow&) = delete;
  // Ends the row. It is ended here, not when the row goes: a line end that
  // cannot be had for lack of memory is then an error the writer hands on,
  // which a destructor could not do.
  void End() { out_ += "\r\n"; }

  CsvRow& Text(std::string_view text);
  CsvRow& Number(double value);
  // A number, or an empty field for none.
  CsvRow& Number(std::optional<double> value);
  CsvRow& Count(unsigned long long value);
  CsvRow& Empty();
  // Several texts, for a header.
  CsvRow& Texts(std::initializer_list<std::string_view> texts);

 private:
  void Separate();

  std::string& out_;
  bool first_ = true;
};

#endif  // RACE_OUTPUT_CSV_H_
