#ifndef RACE_APP_MESSAGE_LOG_H_
#define RACE_APP_MESSAGE_LOG_H_

#include <optional>
#include <string>

#include "app/string_list.h"

// The problems met while preparing and running a race. Nothing is printed
// where a problem happens; the race driver prints the log as the accident
// report at the end. The newest message is always the first entry.
class MessageLog {
 public:
  void Add(std::string message) { messages_.Prepend(std::move(message)); }
  // True when at least one message is logged; puts the cursor on the newest.
  bool HasMessages() { return messages_.Reset(); }
  std::optional<std::string> Next() { return messages_.Next(); }
  std::size_t Count() const { return messages_.Count(); }
  void Release() { messages_.Clear(); }

 private:
  StringList messages_;
};

// The program-wide log.
MessageLog& Messages();

#endif  // RACE_APP_MESSAGE_LOG_H_
