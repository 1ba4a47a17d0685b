#include "output/csv.h"

#include "base/text.h"

void CsvRow::Separate() {
  if (!first_) out_ += ',';
  first_ = false;
}

namespace {

// A spreadsheet takes a cell that begins with one of these as a formula, or
// as the start of one, and runs it when the file is opened: a car named
// "=HYPERLINK(...)" would be a link, "@SUM(1+1)*cmd|' /C calc'!A0" a
// command.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

bool StartsFormula(std::string_view text) {
  return !text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos;
}

}  // namespace

CsvRow& CsvRow::Text(std::string_view text) {
  Separate();
  const bool formula = StartsFormula(text);
  if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out_ += text;
    return *this;
  }
  out_ += '"';
  // A quote before it makes the cell text, which is what a spreadsheet
  // shows; a CSV reader reads the quote as part of the name.
  if (formula) out_ += '\'';
  for (const char c : text) {
    if (c == '"') out_ += '"';
    out_ += c;
  }
  out_ += '"';
  return *this;
}

CsvRow& CsvRow::Number(double value) {
  Separate();
  AppendShortest(out_, value);
  return *this;
}

CsvRow& CsvRow::Number(std::optional<double> value) {
  if (!value) return Empty();
  return Number(*value);
}

CsvRow& CsvRow::Count(unsigned long long value) {
  Separate();
  AppendInt(out_, static_cast<long long>(value), 0);
  return *this;
}

CsvRow& CsvRow::Empty() {
  Separate();
  return *this;
}

CsvRow& CsvRow::Texts(std::initializer_list<std::string_view> texts) {
  for (const std::string_view t : texts) Text(t);
  return *this;
}
