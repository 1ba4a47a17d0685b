#ifndef RACE_TESTS_SUPPORT_TEXT_READER_H_
#define RACE_TESTS_SUPPORT_TEXT_READER_H_

#include <sstream>
#include <string>

#include "racefile/element_reader.h"

// An element reader over an in-memory piece of a race file, for tests: it
// owns the text it reads.
class TextReader {
 public:
  explicit TextReader(std::string text) : in_(std::move(text)), reader_(in_) {}
  ElementReader& operator*() { return reader_; }
  ElementReader* operator->() { return &reader_; }

 private:
  std::istringstream in_;
  ElementReader reader_;
};

#endif  // RACE_TESTS_SUPPORT_TEXT_READER_H_
