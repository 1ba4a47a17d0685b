#ifndef RACE_APP_RACE_SOURCE_H_
#define RACE_APP_RACE_SOURCE_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "output/output_file.h"

// The race file a run reads, made once when it is known: its name, how
// messages show it, and the file it is, so that no output is written over
// it.
class RaceSource {
 public:
  // `name` empty is standard input, known as a file through
  // `inputDescriptor` when that is a regular one (-1 for none), and shown
  // as `inputShown`, or as "(standard input)" when that is empty.
  RaceSource(std::string name, int inputDescriptor, std::string_view inputShown = {})
      : name_(std::move(name)),
        shown_(!name_.empty()       ? Printable(name_)
               : inputShown.empty() ? "(standard input)"
                                    : Printable(inputShown)),
        identity_(name_.empty() ? IdentityOfRegularDescriptor(inputDescriptor)
                                : IdentityOf(name_)) {}

  // The name on the command line or at the prompt; empty for standard
  // input.
  const std::string& Name() const { return name_; }
  bool FromStandardInput() const { return name_.empty(); }
  // The race file as messages show it.
  const std::string& Shown() const { return shown_; }
  // True when `file` is the race file itself, under any of its names.
  bool Is(const std::string& file) const { return identity_ && IdentityOf(file) == identity_; }
  bool IsIdentity(const std::optional<FileIdentity>& identity) const {
    return identity_ && identity == identity_;
  }

 private:
  std::string name_;
  std::string shown_;
  std::optional<FileIdentity> identity_;
};

#endif  // RACE_APP_RACE_SOURCE_H_
