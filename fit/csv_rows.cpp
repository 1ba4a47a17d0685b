#include "fit/csv_rows.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The library's parser, freed when it goes.
class CsvParser {
 public:
  CsvParser() { ready_ = csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) == 0; }
  ~CsvParser() {
    if (ready_) csv_free(&parser_);
  }
  CsvParser(const CsvParser&) = delete;
  CsvParser& operator=(const CsvParser&) = delete;

  bool Ready() const { return ready_; }
  csv_parser* Get() { return &parser_; }

 private:
  csv_parser parser_{};
  bool ready_ = false;
};

// The rows as the parser hands their cells and ends, with the place of each
// cell's first byte. The text is fed to the parser a byte at a time, so that
// the place of the byte that ends a cell or a row is known when the parser
// says so; a times file is small.
class RowBuilder {
 public:
  explicit RowBuilder(const std::function<bool(CsvRow&&)>& take) : take_(take) {}

  // Before `byte` is fed: a cell begins at the first byte that is neither a
  // blank nor a line end, or at the comma that ends an empty one.
  void BeforeByte(char byte) {
    if (!cellStart_ && byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n') {
      cellStart_ = place_;
    }
    ++rowBytes_;
  }

  // After `byte` was fed: the place moves on past it. A line ends at LF, at
  // CR, and at CR LF once.
  void AfterByte(char byte) {
    if (byte == '\r' || (byte == '\n' && !afterCr_)) {
      ++place_.line;
      place_.column = 1;
    } else if (byte != '\n') {
      ++place_.column;
    }
    afterCr_ = byte == '\r';
  }

  static void OnCell(void* text, std::size_t size, void* self) {
    static_cast<RowBuilder*>(self)->AddCell(static_cast<const char*>(text), size);
  }
  static void OnRowEnd(int, void* self) { static_cast<RowBuilder*>(self)->EndRow(); }

  bool Stopped() const { return stopped_; }
  std::size_t RowBytes() const { return rowBytes_; }
  const TextPlace& Place() const { return place_; }
  // Where the row being read began; the current place when none has.
  TextPlace RowPlace() const {
    if (!row_.cells.empty()) return row_.cells.front().place;
    return cellStart_.value_or(place_);
  }
  // Where the cell being read began; the current place when none has.
  TextPlace CellPlace() const { return cellStart_.value_or(place_); }

 private:
  void AddCell(const char* text, std::size_t size) {
    CsvCell cell;
    if (text != nullptr) cell.text.assign(text, size);
    cell.place = cellStart_.value_or(place_);
    cellStart_.reset();
    row_.cells.push_back(std::move(cell));
  }

  void EndRow() {
    cellStart_.reset();
    rowBytes_ = 0;
    const bool blank = std::all_of(row_.cells.begin(), row_.cells.end(),
                                   [](const CsvCell& cell) { return cell.text.empty(); });
    if (!blank && !stopped_) {
      row_.place = row_.cells.front().place;
      stopped_ = !take_(std::move(row_));
    }
    row_ = CsvRow();
  }

  const std::function<bool(CsvRow&&)>& take_;
  CsvRow row_;
  TextPlace place_;
  std::optional<TextPlace> cellStart_;
  bool afterCr_ = false;
  bool stopped_ = false;
  std::size_t rowBytes_ = 0;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kReadBlockBytes = 64 * 1024;

std::string OutOfRoom() { return "the file's row is too long to be held"; }

}  // namespace

std::optional<CsvProblem> ReadCsvRows(std::istream& in,
                                      const std::function<bool(CsvRow&& row)>& take) {
  CsvParser parser;
  if (!parser.Ready()) return CsvProblem{{}, OutOfRoom()};
  RowBuilder rows(take);
  std::array<char, kReadBlockBytes> block{};
  bool first = true;
  while (in && !rows.Stopped()) {
    in.read(block.data(), block.size());
    std::string_view text(block.data(), static_cast<std::size_t>(in.gcount()));
    if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    first = false;
    for (const char byte : text) {
      rows.BeforeByte(byte);
      if (rows.RowBytes() > kMaxCsvRowBytes) {
        return CsvProblem{rows.RowPlace(), "a row is longer than " +
                                               std::to_string(kMaxCsvRowBytes) +
                                               " bytes; a times file's rows are short"};
      }
      const TextPlace at = rows.Place();
      if (csv_parse(parser.Get(), &byte, 1, RowBuilder::OnCell, RowBuilder::OnRowEnd, &rows) != 1) {
        if (csv_error(parser.Get()) != CSV_EPARSE) return CsvProblem{at, OutOfRoom()};
        return CsvProblem{at,
                          "a quote in a cell that is not quoted, or text after a quoted cell's "
                          "closing quote (a cell with a quote in it is quoted whole, its quotes "
                          "doubled)"};
      }
      rows.AfterByte(byte);
      if (rows.Stopped()) return std::nullopt;
    }
  }
  const TextPlace cellPlace = rows.CellPlace();
  if (csv_fini(parser.Get(), RowBuilder::OnCell, RowBuilder::OnRowEnd, &rows) != 0) {
    return CsvProblem{cellPlace, "the quoted cell begun here is not closed by a quote"};
  }
  return std::nullopt;
}
