#include "racefile/tokenizer.h"

#include <algorithm>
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
  file_ = std::make_unique<std::ifstream>(fileName, std::ios::in | std::ios::binary);
  if (file_->is_open()) in_ = file_.get();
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
  std::string token;
  std::size_t length = 0;  // of the whole token, kept or not
  auto take = [&](char ch) {
    if (length++ < limit) token.push_back(ch);
  };
  bool escaped = false;
  char c;
  for (;;) {
    const std::uint64_t at = stack_.Offset();
    if (!NextChar(c)) break;
    if (length == 0 && !escaped) tokenStart_ = at;
    if (escaped) {
      take(c);
      escaped = false;
      continue;
    }
    switch (classes_[static_cast<unsigned char>(c)]) {
      case CharClass::kSeparator:
        if (length > 0) return token;
        break;
      case CharClass::kDelimiter:
        if (length > 0) {
          stack_.Unread();
          return token;
        }
        take(c);
        return token;
      case CharClass::kEscape:
        escaped = true;
        break;
      case CharClass::kOrdinary:
        take(c);
        break;
    }
  }
  return token;
}

bool Tokenizer::NextChar(char& c) {
  if (stack_.HasPending()) {
    c = stack_.ReadPending();
    return true;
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
  in_->read(block_.data(), want);
  blockNext_ = 0;
  blockEnd_ = static_cast<std::size_t>(in_->gcount());
  if (in_->bad()) {
    // A read error ends the input; the caller learns of it from ReadFailed.
    readFailed_ = true;
    inputDone_ = true;
  } else if (in_->eof() || blockEnd_ == 0) {
    inputDone_ = true;
  }
  return blockEnd_ > 0;
}
