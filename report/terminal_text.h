#ifndef RACE_REPORT_TERMINAL_TEXT_H_
#define RACE_REPORT_TERMINAL_TEXT_H_

#include <streambuf>
#include <string>

// A stream buffer in front of a terminal: the text written to it reaches
// `target` as Printable shows a name in a message, keeping only the text's
// own line ends, so that a name or a title with ESC, BEL or a lone CR in it
// can neither change the terminal nor overwrite a line already shown. The
// text waits here only for what the next write may complete (a UTF-8
// sequence cut short, a CR before its LF) and for a block to fill; a flush
// passes everything on.
class TerminalTextBuf : public std::streambuf {
 public:
  explicit TerminalTextBuf(std::streambuf& target) : target_(target) {}
  // Passes on what still waits; a failure there can no longer be told.
  ~TerminalTextBuf() override;
  TerminalTextBuf(const TerminalTextBuf&) = delete;
  TerminalTextBuf& operator=(const TerminalTextBuf&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Passes on the waiting text, all of it or all but an unfinished end;
  // false when the target took less.
  bool Pass(bool all);

  std::streambuf& target_;
  std::string waiting_;
  std::string shown_;
};

#endif  // RACE_REPORT_TERMINAL_TEXT_H_
