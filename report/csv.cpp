/*
 * Appends the fields of one CSV row to the caller's string. Each field passes through Separate()
 * exactly once, which puts a comma before all but the first.
 */
#include "report/csv.h"

#include "base/text.h"

void CsvRow::Separate() {
  if (!first_) out_ += ',';
  first_ = false;
}

CsvRow& CsvRow::Text(std::string_view text) {
  Separate();
  // Without these characters the text goes out unquoted, even when empty.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out_ += text;
    return *this;
  }
  out_ += '"';
  for (const char c : text) {
    if (c == '"') out_ += '"';
    out_ += c;
  }
  out_ += '"';
  return *this;
}

CsvRow& CsvRow::Number(double value) {
  Separate();
  out_ += ShortestStr(value);
  return *this;
}

CsvRow& CsvRow::Number(std::optional<double> value) {
  // Empty() and Number(double) each call Separate(), so it must not be called here too.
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
