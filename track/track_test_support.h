#ifndef RACE_TRACK_TRACK_TEST_SUPPORT_H_
#define RACE_TRACK_TRACK_TEST_SUPPORT_H_

// Helpers shared by the tests of both track kinds.

#include <sstream>
#include <string>
#include <vector>

#include "app/message_log.h"
#include "spec/element_reader.h"
#include "track/track.h"

namespace track_test {

// Loads `track` from an in-memory race file fragment.
inline bool LoadTrack(Track& track, const std::string& text) {
  std::istringstream in(text);
  ElementReader reader(in);
  return track.Load(reader);
}

// The logged messages, newest first, and an empty log afterwards.
inline std::vector<std::string> TakeMessages() {
  std::vector<std::string> messages;
  if (Messages().HasMessages()) {
    while (auto m = Messages().Next()) messages.push_back(*m);
  }
  Messages().Release();
  return messages;
}

inline std::string Profile(const Track& track) {
  std::ostringstream out;
  track.PrintProfile(out);
  return out.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The default ramp inside a track element of the given attributes.
inline std::string DefaultTrack(const std::string& trackAttrs = "") {
  return "<track" + trackAttrs + "><ramp /></track>";
}

}  // namespace track_test

#endif  // RACE_TRACK_TRACK_TEST_SUPPORT_H_
