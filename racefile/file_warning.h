#ifndef RACE_RACEFILE_FILE_WARNING_H_
#define RACE_RACEFILE_FILE_WARNING_H_

#include <cstddef>
#include <cstdint>
#include <string>

// A place in the race file: its byte offset from 0, which puts places into
// file order, and the line and column (from 1, in bytes; a line ends at each
// line feed) that messages show.
struct FilePlace {
  std::uint64_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
};

// Something the program reads otherwise than the race file's writer most
// likely meant, or that will not do what it seems to: where it stands, and a
// sentence that says what it is and what the program does instead. The file
// still races exactly as it did before anything was said about it.
struct FileWarning {
  FilePlace place;
  std::string message;
};

#endif  // RACE_RACEFILE_FILE_WARNING_H_
