#include "report/terminal_text.h"

#include <exception>
#include <string_view>

#include "base/text.h"

namespace {

// Text waits until about this much has come, so that the terminal gets it in
// few writes.
constexpr std::size_t kTerminalBlockBytes = 16 * 1024;

}  // namespace

TerminalTextBuf::~TerminalTextBuf() {
  // Only a run cut short by running out of memory leaves text here; what it
  // was writing is lost with it rather than ending the program.
  try {
    Pass(true);
  } catch (const std::exception&) {
  }
}

TerminalTextBuf::int_type TerminalTextBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TerminalTextBuf::xsputn(const char* s, std::streamsize n) {
  waiting_.append(s, static_cast<std::size_t>(n));
  if (waiting_.size() >= kTerminalBlockBytes && !Pass(false)) return 0;
  return n;
}

int TerminalTextBuf::sync() {
  if (!Pass(true)) return -1;
  return target_.pubsync();
}

bool TerminalTextBuf::Pass(bool all) {
  const std::size_t ready = waiting_.size() - (all ? 0 : UnfinishedTail(waiting_));
  shown_.clear();
  AppendPrintable(shown_, std::string_view(waiting_).substr(0, ready), LineEnds::kKept);
  waiting_.erase(0, ready);
  const auto size = static_cast<std::streamsize>(shown_.size());
  return target_.sputn(shown_.data(), size) == size;
}
