#include "racefile/race_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// The end-of-text marker of text files: the input ends before it.
constexpr char kEndOfText = '\x1A';

// The most bytes taken from the input at once. A file comes in blocks of
// this size; a console or a pipe gives what it has ready, so that a console
// is never waited on for more than what was typed.
constexpr std::size_t kReadBlock = 1 << 20;

// The line feeds of `length` bytes from `text`: how many, and the index of
// the last one.
struct LineFeeds {
  std::size_t count = 0;
  std::size_t last = 0;
};

LineFeeds CountLineFeeds(const char* text, std::size_t length) {
  LineFeeds feeds;
  const char* at = text;
  const char* const end = text + length;
  while (at < end) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (feed == nullptr) break;
    at = static_cast<const char*>(feed);
    ++feeds.count;
    feeds.last = static_cast<std::size_t>(at - text);
    ++at;
  }
  return feeds;
}

}  // namespace

RaceInput::RaceInput(const std::string& fileName) {
  if (fileName.empty()) {
    in_ = &std::cin;
    return;
  }
  // Binary, so that every byte of the race file comes through unchanged.
  errno = 0;
  file_ = std::make_unique<std::ifstream>(fileName, std::ios::in | std::ios::binary);
  if (file_->is_open()) {
    in_ = file_.get();
  } else {
    openErrno_ = errno != 0 ? errno : ENOENT;
  }
}

RaceInput::RaceInput(std::istream& in) {
  if (!in.fail()) in_ = &in;
}

RaceInput::RaceInput(std::string_view bytes, std::uint64_t start, LineColumn place)
    : buffer_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(bytes.size(), 1))),
      capacity_(std::max<std::size_t>(bytes.size(), 1)),
      filled_(bytes.size()),
      bufferStart_(start),
      released_(start),
      releasedLine_(place.line),
      releasedLineStart_(start - (place.column - 1)),
      cut_(true),
      inputDone_(true) {
  if (!bytes.empty()) std::memcpy(buffer_.get(), bytes.data(), bytes.size());
}

std::uint64_t RaceInput::SeenEnd() const {
  return std::min<std::uint64_t>(HeldEnd(), released_ + heldLimit_);
}

std::string_view RaceInput::From(std::uint64_t offset) const {
  offset = std::max(offset, released_);
  const std::uint64_t end = SeenEnd();
  if (offset >= end) return {};
  return {buffer_.get() + (offset - bufferStart_), static_cast<std::size_t>(end - offset)};
}

bool RaceInput::More(std::uint64_t offset) {
  if (offset - released_ >= heldLimit_) {
    // More than the reader may hold since it last released: the rest of
    // the input is not looked at from here.
    heldLimitReached_ = true;
    return false;
  }
  while (offset >= HeldEnd()) {
    if (!Refill()) {
      endSeen_ = true;
      return false;
    }
  }
  return true;
}

int RaceInput::At(std::uint64_t offset) {
  if (offset >= SeenEnd() && !More(offset)) return -1;
  return static_cast<unsigned char>(buffer_[static_cast<std::size_t>(offset - bufferStart_)]);
}

void RaceInput::Release(std::uint64_t offset) {
  offset = std::clamp(offset, released_, HeldEnd());
  const char* from = buffer_.get() + (released_ - bufferStart_);
  const LineFeeds feeds = CountLineFeeds(from, static_cast<std::size_t>(offset - released_));
  if (feeds.count > 0) {
    releasedLine_ += feeds.count;
    releasedLineStart_ = released_ + feeds.last + 1;
  }
  released_ = offset;
  if (released_ == HeldEnd()) {
    // Nothing held: the next block goes to the front of the buffer.
    bufferStart_ = released_;
    filled_ = 0;
  }
}

LineColumn RaceInput::PositionOf(std::uint64_t offset) const {
  offset = std::clamp(offset, released_, HeldEnd());
  const char* from = buffer_.get() + (released_ - bufferStart_);
  const LineFeeds feeds = CountLineFeeds(from, static_cast<std::size_t>(offset - released_));
  const std::uint64_t lineStart = feeds.count > 0 ? released_ + feeds.last + 1 : releasedLineStart_;
  return {releasedLine_ + feeds.count, static_cast<std::size_t>(offset - lineStart) + 1};
}

std::size_t RaceInput::Held() const { return static_cast<std::size_t>(HeldEnd() - released_); }

void RaceInput::MakeRoom(std::size_t want) {
  if (capacity_ - filled_ >= want) return;
  const auto releasedBytes = static_cast<std::size_t>(released_ - bufferStart_);
  const std::size_t kept = filled_ - releasedBytes;
  char* const keptBytes = buffer_.get() + releasedBytes;
  // The bytes held move to the front when what was released pays for the
  // move; otherwise the buffer doubles, so that a long run of held text is
  // copied only a few times.
  if (kept + want <= capacity_ && releasedBytes >= kept) {
    std::memmove(buffer_.get(), keptBytes, kept);
  } else {
    const std::size_t capacity = std::max(2 * capacity_, kept + want);
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    if (kept > 0) std::memcpy(larger.get(), keptBytes, kept);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }
  bufferStart_ = released_;
  filled_ = kept;
}

bool RaceInput::Refill() {
  if (inputDone_ || in_ == nullptr) return false;
  // Take what the input has ready, at least one byte.
  std::streamsize want = 1;
  if (std::streambuf* buffer = in_->rdbuf(); buffer != nullptr) {
    want = std::clamp<std::streamsize>(buffer->in_avail(), 1,
                                       static_cast<std::streamsize>(kReadBlock));
  }
  MakeRoom(static_cast<std::size_t>(want));
  char* const block = buffer_.get() + filled_;
  errno = 0;
  in_->read(block, want);
  auto got = static_cast<std::size_t>(in_->gcount());
  if (const void* end = std::memchr(block, kEndOfText, got); end != nullptr) {
    got = static_cast<std::size_t>(static_cast<const char*>(end) - block);
    inputDone_ = true;
  }
  filled_ += got;
  if (in_->bad()) {
    // A read error ends the input; the caller learns of it from ReadFailed.
    readFailed_ = true;
    readErrno_ = errno != 0 ? errno : EIO;
    inputDone_ = true;
  } else if (in_->eof() || got == 0) {
    inputDone_ = true;
  }
  return got > 0;
}
