#ifndef RACE_OUTPUT_OUTPUT_BUFFER_H_
#define RACE_OUTPUT_OUTPUT_BUFFER_H_

#include <cstddef>
#include <ostream>
#include <string>

// Collects text and hands it to an output in large blocks. The text is
// always appended to the same buffer, so that once it has grown, writing a
// record, a standings line or a table row allocates nothing.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::ostream& out) : out_(out) { text_.reserve(2 * kBlock); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() { Flush(); }

  // The buffer to append to; call Done when a piece of text is complete.
  std::string& Text() { return text_; }
  // Writes out the text once a block has gathered.
  void Done() {
    if (text_.size() >= kBlock) Flush();
  }
  // Adds a finished piece of text: a large one goes straight to the output
  // after what was gathered before it, without a copy.
  void Append(const std::string& text) {
    if (text.size() < kDirect) {
      text_ += text;
      Done();
      return;
    }
    Flush();
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // Writes out everything gathered, before others write to the output.
  void Flush() {
    if (text_.empty()) return;
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  // Bytes gathered before they are written out: few writes, and a buffer
  // that stays in the processor's cache.
  static constexpr std::size_t kBlock = 64 * 1024;
  // A finished text this long is worth a write of its own.
  static constexpr std::size_t kDirect = 16 * 1024;

  std::ostream& out_;
  std::string text_;
};

#endif  // RACE_OUTPUT_OUTPUT_BUFFER_H_
