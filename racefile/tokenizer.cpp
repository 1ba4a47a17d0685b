#include "racefile/tokenizer.h"

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace {

// The end-of-text marker of text files: the input ends before it.
constexpr char kEndOfText = '\x1A';

}  // namespace

Tokenizer::Tokenizer(const std::string& fileName, std::string_view separators,
                     std::string_view delimiters) {
  BuildClasses(separators, delimiters);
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

Tokenizer::Tokenizer(std::istream& in, std::string_view separators, std::string_view delimiters) {
  BuildClasses(separators, delimiters);
  if (!in.fail()) in_ = &in;
}

void Tokenizer::BuildClasses(std::string_view separators, std::string_view delimiters) {
  classes_.fill(CharClass::kOrdinary);
  for (char c : separators) classes_[static_cast<unsigned char>(c)] = CharClass::kSeparator;
  for (char c : delimiters) classes_[static_cast<unsigned char>(c)] = CharClass::kDelimiter;
  auto& backslash = classes_[static_cast<unsigned char>('\\')];
  if (backslash == CharClass::kOrdinary) backslash = CharClass::kEscape;
}

std::string Tokenizer::NextToken(std::size_t limit) {
  state_ = TokenState{0, false, false};
  std::string token;
  ReadToken(token, limit, std::string::npos, false);
  return token;
}

std::string Tokenizer::BeginToken(std::size_t n, std::vector<std::uint64_t>* offsets) {
  state_ = TokenState{0, false, false};
  std::string token;
  ReadToken(token, n, n, false, offsets);
  return token;
}

void Tokenizer::RestOfToken(std::string& token, std::size_t limit,
                            std::vector<std::uint64_t>* offsets) {
  ReadToken(token, limit, std::string::npos, false, offsets);
}

void Tokenizer::SkipRestOfToken() {
  std::string nothing;
  ReadToken(nothing, 0, std::string::npos, true);
}

void Tokenizer::ReadToken(std::string& token, std::size_t keep, std::size_t stopAt, bool releasing,
                          std::vector<std::uint64_t>* offsets) {
  // A long comment is released in pieces of this size, so that it costs no
  // memory however long it is.
  constexpr std::size_t kReleaseEvery = 64 * 1024;
  std::uint64_t at = 0;
  auto take = [&](char ch) {
    if (state_.length++ >= keep) return;
    token.push_back(ch);
    if (offsets != nullptr) offsets->push_back(at);
  };
  char c;
  while (!state_.ended && (state_.length < stopAt || state_.escaped)) {
    if (releasing && state_.length % kReleaseEvery == kReleaseEvery - 1) {
      stack_.DropMark();
      stack_.PushMark();
    }
    at = stack_.Offset();
    if (!NextChar(c)) {
      state_.ended = true;
      break;
    }
    if (state_.length == 0 && !state_.escaped) tokenStart_ = at;
    if (state_.escaped) {
      take(c);
      state_.escaped = false;
      continue;
    }
    switch (classes_[static_cast<unsigned char>(c)]) {
      case CharClass::kSeparator:
        if (state_.length > 0) state_.ended = true;
        break;
      case CharClass::kDelimiter:
        if (state_.length > 0) {
          stack_.Unread();
        } else {
          take(c);
        }
        state_.ended = true;
        break;
      case CharClass::kEscape:
        state_.escaped = true;
        break;
      case CharClass::kOrdinary:
        take(c);
        break;
    }
  }
}

bool Tokenizer::NextChar(char& c) {
  if (stack_.HasPending()) {
    c = stack_.ReadPending();
    return true;
  }
  if (stack_.Held() >= heldLimit_) {
    // More than the reader may hold since the last thing it took: the rest
    // of the input is not looked at.
    heldLimitReached_ = true;
    return false;
  }
  if (blockNext_ == blockEnd_ && !Refill()) return false;
  c = block_[blockNext_++];
  if (c == kEndOfText) {
    inputDone_ = true;
    blockNext_ = blockEnd_ = 0;
    return false;
  }
  stack_.Record(c);
  return true;
}

bool Tokenizer::Refill() {
  if (inputDone_ || in_ == nullptr) return false;
  // Take what the input has ready, at least one character: a file comes in
  // blocks, a console one character at a time as typed.
  std::streamsize want = 1;
  if (std::streambuf* buffer = in_->rdbuf(); buffer != nullptr) {
    want = std::clamp<std::streamsize>(buffer->in_avail(), 1,
                                       static_cast<std::streamsize>(block_.size()));
  }
  errno = 0;
  in_->read(block_.data(), want);
  blockNext_ = 0;
  blockEnd_ = static_cast<std::size_t>(in_->gcount());
  if (in_->bad()) {
    // A read error ends the input; the caller learns of it from ReadFailed.
    readFailed_ = true;
    readErrno_ = errno != 0 ? errno : EIO;
    inputDone_ = true;
  } else if (in_->eof() || blockEnd_ == 0) {
    inputDone_ = true;
  }
  return blockEnd_ > 0;
}
