#include "racefile/element_reader.h"

#include <algorithm>

#include "racefile/attribute_check.h"

namespace {

// A tag text names `name` when it is the name alone or the name and a blank;
// a tab or line break after the name makes it another name.
bool NamesTag(std::string_view tagText, std::string_view name) {
  return tagText.starts_with(name) &&
         (tagText.size() == name.size() || tagText[name.size()] == ' ');
}

}  // namespace

ElementReader::ElementReader(const std::string& fileName) : scanner_(fileName) {}

ElementReader::ElementReader(std::istream& in) : scanner_(in) {}

ElementReader::ElementReader(const ElementPiece& piece)
    : scanner_(piece.bytes, piece.start, piece.place) {}

ElementReader::Cut ElementReader::CutElement(std::string_view name, ElementPiece& piece,
                                             std::size_t maxBytes) {
  if (!IsOpen()) return Cut::kNone;
  const ScannedTag& tag = scanner_.Next();
  std::string closing = "/";
  closing += name;
  const bool closes = NamesTag(tag.text, closing);
  if (tag.text.empty() || !(closes || NamesTag(tag.text, name))) return Cut::kNone;
  const std::uint64_t start = tag.start;
  // A piece ends with the delimiter its last tag takes with it: a tag that
  // the end of the file cuts short would look beyond it.
  std::optional<std::uint64_t> end;
  if (!closes) {
    end = ClosingTagEnd(start + 1, "<" + closing, maxBytes);
  } else if (tag.closed) {
    end = tag.end + 1;
  }
  if (!end) return Cut::kInPlace;
  RaceInput& input = scanner_.Input();
  // The bytes are held from the tag's "<" on: nothing was released since.
  const std::string_view bytes =
      input.From(start).substr(0, static_cast<std::size_t>(*end - start));
  // Every "<" of the bytes begins a tag unless a comment or a backslash
  // says otherwise; with neither, the first closing tag is the one.
  if (bytes.find("!--") != std::string_view::npos || bytes.find('\\') != std::string_view::npos) {
    return Cut::kInPlace;
  }
  piece.bytes.assign(bytes);
  piece.start = start;
  piece.place = tag.startPosition;
  scanner_.SkipTo(*end);
  return Cut::kCut;
}

std::optional<std::uint64_t> ElementReader::ClosingTagEnd(std::uint64_t from,
                                                          std::string_view closing,
                                                          std::size_t maxBytes) {
  RaceInput& input = scanner_.Input();
  const std::uint64_t limit = from + maxBytes;
  std::uint64_t at = from;
  while (at < limit) {
    const std::string_view view = input.From(at);
    const std::size_t found = view.find(closing);
    if (found != std::string_view::npos && at + found >= limit) return std::nullopt;
    if (found == std::string_view::npos) {
      // The last bytes may begin the closing tag: looked at again with more.
      const std::uint64_t more = at + view.size();
      if (!input.More(more)) return std::nullopt;
      at = more - std::min<std::uint64_t>(view.size(), closing.size() - 1);
      continue;
    }
    // The name must end there, as NamesTag has it, and the tag at the
    // delimiter it takes with it: a ">", or a "<" that cuts it short.
    std::uint64_t after = at + found + closing.size();
    const int next = input.At(after);
    if (next == ' ') {
      for (int c = next; after < limit; c = input.At(++after)) {
        if (c == '>' || c == '<') return after + 1;
        if (c < 0) return std::nullopt;
      }
      return std::nullopt;
    }
    if (next == '>' || next == '<') return after + 1;
    if (next < 0) return std::nullopt;
    at += found + 1;  // another name that begins so
  }
  return std::nullopt;
}

bool ElementReader::ReadWholeInput() const {
  const RaceInput& input = scanner_.Input();
  return !input.EndSeen() && input.From(scanner_.Consumed()).empty();
}

void ElementReader::InsertWarnings(std::vector<PlacedWarnings> placed) {
  if (placed.empty()) return;
  std::vector<FileWarning> all;
  std::size_t own = 0;
  const auto takeOwn = [&](std::size_t until) {
    for (; own < until && own < warnings_.size(); ++own) all.push_back(std::move(warnings_[own]));
  };
  for (PlacedWarnings& piece : placed) {
    takeOwn(piece.before);
    for (FileWarning& warning : piece.warnings) all.push_back(std::move(warning));
  }
  takeOwn(warnings_.size());
  warnings_ = std::move(all);
}

bool ElementReader::IsOpen() const { return scanner_.Input().IsOpen(); }

bool ElementReader::ReadFailed() const { return scanner_.Input().ReadFailed(); }

std::string ElementReader::OpenElement(std::string_view name) {
  std::optional<std::string> text = FindTag(name);
  if (!text) return {};
  openElements_.emplace_back(name);
  return *std::move(text);
}

std::string ElementReader::OpenLeaf(std::string_view name) {
  return FindTag(name).value_or(std::string());
}

bool ElementReader::CloseElement(std::string_view name) {
  std::string closing = "/";
  closing += name;
  if (!FindTag(closing)) return false;
  const auto open = std::find(openElements_.rbegin(), openElements_.rend(), name);
  if (open != openElements_.rend())
    openElements_.erase(std::next(open).base(), openElements_.end());
  return true;
}

std::string ElementReader::Open(Element element) {
  const ElementRule& rule = RuleOf(element);
  return rule.leaf ? OpenLeaf(rule.name) : OpenElement(rule.name);
}

// The checks look at kMaxExaminedTagText characters of a tag and need to
// know whether it goes on.
static_assert(TagScanner::kKeptTagText == kMaxExaminedTagText + 1);

std::optional<std::string> ElementReader::FindTag(std::string_view name) {
  if (!IsOpen()) {
    NoteMismatch({}, true, {});
    return std::nullopt;
  }
  // The scanner keeps the tag it found until it is consumed, so the loaders
  // trying one name after the other cost no reading.
  const ScannedTag& tag = scanner_.Next();
  // A tag whose end lies beyond what the reader holds is not taken, whatever
  // it names: the rest of it would be read as text outside the tags.
  if (tag.text.empty() || tag.overLimit || !NamesTag(tag.text, name)) {
    NoteMismatch(tag.startPosition, tag.text.empty(), tag.text, tag.overLimit);
    return std::nullopt;
  }
  std::string text = tag.text.substr(0, kMaxTagText);
  if (!name.starts_with('/')) TakeTag(name, tag);
  scanner_.Consume();
  return text;
}

void ElementReader::TakeTag(std::string_view name, const ScannedTag& tag) {
  lastOpened_.assign(name);
  // Only the first kMaxTagText characters of a tag text are ever looked at
  // by the lookup, and a few more by the checks; the scanner keeps one more,
  // which tells a longer text from one that ends there.
  const bool goesOn = tag.text.size() > kMaxExaminedTagText;
  lastTag_.start = tag.start;
  lastTag_.startPosition = tag.startPosition;
  lastTag_.textStart = tag.textStart;
  lastTag_.text.assign(tag.text, 0, kMaxExaminedTagText);
  lastTag_.escaped.clear();
  for (const std::size_t index : tag.escaped) {
    if (index < lastTag_.text.size()) lastTag_.escaped.push_back(index);
  }
  const ElementRule* rule = FindRule(name);
  if (rule == nullptr) return;
  for (TagWarning& warning : CheckTag(*rule, lastTag_.text, goesOn)) {
    warnings_.push_back({PlaceInTag(warning.index), std::move(warning.message)});
  }
}

FilePlace ElementReader::PlaceInTag(std::size_t index) const {
  const ScannedTag& tag = lastTag_;
  if (index == kBeforeTagText) {
    return {tag.start, tag.startPosition.line, tag.startPosition.column};
  }
  index = std::min(index, tag.text.size());
  const std::uint64_t offset = tag.OffsetOf(index);
  // Every line feed between the "<" and the character is one of the text's
  // own: only escaping backslashes are left out of it.
  std::size_t line = tag.startPosition.line;
  std::optional<std::uint64_t> lineStart;
  for (std::size_t i = 0; i < index; ++i) {
    if (tag.text[i] != '\n') continue;
    ++line;
    lineStart = tag.OffsetOf(i) + 1;
  }
  const std::size_t column =
      lineStart ? static_cast<std::size_t>(offset - *lineStart) + 1
                : tag.startPosition.column + static_cast<std::size_t>(offset - tag.start);
  return {offset, line, column};
}

FilePlace ElementReader::AttributePlace(const AttributeRule& rule) const {
  const std::string_view window = std::string_view(lastTag_.text).substr(0, kMaxTagText);
  const std::size_t at = window.find(rule.name);
  const std::size_t after = at == std::string_view::npos ? at : at + rule.name.size();
  if (after >= window.size() || window[after] != '=') return TagPlace();
  const std::size_t quote = window.find('"', at);
  if (quote == std::string_view::npos) return TagPlace();
  return PlaceInTag(quote + 1);
}

void ElementReader::Warn(const FilePlace& place, std::string message) {
  warnings_.push_back({place, std::move(message)});
}

void ElementReader::NoteMismatch(const LineColumn& where, bool atEnd, std::string_view tagText,
                                 bool overLimit) {
  lastMismatch_.line = where.line;
  lastMismatch_.column = where.column;
  lastMismatch_.atEnd = atEnd;
  lastMismatch_.overLimit = overLimit;
  lastMismatch_.tagText.assign(tagText.substr(0, kMaxTagText));
}
