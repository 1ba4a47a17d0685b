#include "racefile/tag_scanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr char kLess = '<';
constexpr char kGreater = '>';
constexpr char kEscape = '\\';
// What a comment's tag text begins with.
constexpr std::string_view kCommentStart = "!--";

bool IsDelimiter(int c) { return c == kLess || c == kGreater; }

// The index of the first `c` in `text`, or its size.
std::size_t Find(std::string_view text, char c) {
  const void* at = std::memchr(text.data(), c, text.size());
  return at == nullptr ? text.size()
                       : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}

// The index of the first delimiter or backslash in `text`, or its size.
std::size_t FindSpecial(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kLess || c == kGreater || c == kEscape) return i;
  }
  return text.size();
}

// The index after the last ">" of `text`, or 0 when it has none.
std::size_t AfterLastGreater(std::string_view text) {
  const std::size_t at = text.rfind(kGreater);
  return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

std::uint64_t ScannedTag::OffsetOf(std::size_t index) const {
  if (index >= text.size()) return text.empty() ? textStart : OffsetOf(text.size() - 1) + 1;
  // Each escaped character up to this one has a backslash before it.
  const auto backslashes = static_cast<std::uint64_t>(
      std::upper_bound(escaped.begin(), escaped.end(), index) - escaped.begin());
  return textStart + index + backslashes;
}

void TagScanner::SetHeldLimit(std::size_t limit) {
  input_.SetHeldLimit(limit);
  scanned_ = false;
}

const ScannedTag& TagScanner::Next() {
  if (scanned_) return tag_;
  for (;;) {
    tag_.text.clear();
    tag_.escaped.clear();
    tag_.closed = false;
    tag_.overLimit = false;
    const TagStart found = FindTagStart(next_);
    tag_.start = found.start;
    tag_.textStart = found.text;
    tag_.end = found.text;
    if (!found.found) break;
    const int first = input_.At(found.text);
    if (first < 0) break;
    if (IsDelimiter(first)) {
      // A delimiter right after the "<" is a tag text of its own.
      tag_.text.push_back(static_cast<char>(first));
      tag_.end = found.text + 1;
      break;
    }
    const TextRead begun = ReadText(found.text, kCommentStart.size());
    if (tag_.text != kCommentStart) {
      if (!begun.ended) ReadText(begun.at, kWholeText);
      break;
    }
    // A comment is consumed wherever it stands and never looked at again.
    input_.Release(begun.at);
    bool closed = false;
    const std::uint64_t end = SkipComment(begun.at, closed);
    input_.Release(end);
    next_ = closed ? end + 1 : end;
  }
  tag_.startPosition = input_.PositionOf(tag_.start);
  scanned_ = true;
  return tag_;
}

void TagScanner::Consume() {
  next_ = tag_.closed ? tag_.end + 1 : tag_.end;
  input_.Release(next_);
  scanned_ = false;
}

void TagScanner::SkipTo(std::uint64_t offset) {
  next_ = offset;
  input_.Release(next_);
  scanned_ = false;
}

TagScanner::TagStart TagScanner::FindTagStart(std::uint64_t from) {
  std::uint64_t at = from;
  // Where the current piece of text outside the tags began: at the start,
  // or after a ">".
  std::uint64_t pieceStart = from;
  for (;;) {
    const std::string_view view = input_.From(at);
    if (view.empty()) {
      if (!input_.More(at)) return {false, at, at};
      continue;
    }
    const std::size_t less = Find(view, kLess);
    const std::size_t special = std::min(less, Find(view.substr(0, less), kEscape));
    if (const std::size_t after = AfterLastGreater(view.substr(0, special)); after > 0) {
      pieceStart = at + after;
    }
    if (special == view.size()) {
      at += view.size();
      continue;
    }
    const std::uint64_t where = at + special;
    if (special == less) return {true, where, where + 1};
    // A backslash: an escaped "<" alone in its piece of text begins a tag.
    if (where == pieceStart) {
      bool alone = false;
      const std::uint64_t text = LoneEscapedLess(where, alone);
      if (alone) return {true, where, text};
    }
    if (input_.At(where + 1) < 0) return {false, where + 1, where + 1};
    at = where + 2;
  }
}

std::uint64_t TagScanner::LoneEscapedLess(std::uint64_t at, bool& alone) {
  alone = false;
  if (input_.At(at + 1) != kLess) return at;
  const int next = input_.At(at + 2);
  if (next < 0 || IsDelimiter(next)) {
    alone = true;
    return at + 2;
  }
  // A backslash at the very end escapes nothing.
  if (next == kEscape && input_.At(at + 3) < 0) {
    alone = true;
    return at + 3;
  }
  return at;
}

TagScanner::TextRead TagScanner::ReadText(std::uint64_t at, std::size_t stopAt) {
  std::string& text = tag_.text;
  while (text.size() < stopAt) {
    const std::string_view view = input_.From(at);
    if (view.empty()) {
      if (input_.More(at)) continue;
      tag_.end = at;
      tag_.overLimit = input_.BeyondHeldLimit(at);
      return {at, true};
    }
    const std::size_t special = FindSpecial(view);
    // The plain characters before it: taken up to `stopAt`, kept up to
    // kKeptTagText.
    const std::size_t taken = std::min(special, stopAt - std::min(stopAt, text.size()));
    const std::size_t kept = std::min(taken, kKeptTagText - std::min(kKeptTagText, text.size()));
    text.append(view.substr(0, kept));
    at += taken;
    if (text.size() >= stopAt) break;
    if (special == view.size()) continue;
    if (view[special] != kEscape) {
      tag_.end = at;
      tag_.closed = true;
      return {at, true};
    }
    const int escaped = input_.At(at + 1);
    if (escaped < 0) {
      tag_.end = at + 1;
      tag_.overLimit = input_.BeyondHeldLimit(at + 1);
      return {at + 1, true};
    }
    if (text.size() < kKeptTagText) {
      tag_.escaped.push_back(text.size());
      text.push_back(static_cast<char>(escaped));
    }
    at += 2;
  }
  return {at, false};
}

std::uint64_t TagScanner::SkipComment(std::uint64_t at, bool& closed) {
  closed = false;
  for (;;) {
    input_.Release(at);
    const std::string_view view = input_.From(at);
    if (view.empty()) {
      if (!input_.More(at)) return at;
      continue;
    }
    const std::size_t special = FindSpecial(view);
    at += special;
    if (special == view.size()) continue;
    if (view[special] != kEscape) {
      closed = true;
      return at;
    }
    if (input_.At(at + 1) < 0) return at + 1;
    at += 2;
  }
}
