#ifndef RACE_OUTPUT_OUTPUT_PATH_H_
#define RACE_OUTPUT_OUTPUT_PATH_H_

#include <optional>
#include <string>

// Where a named output lands, and which names a race file may give its
// report file.

// The path a name finally stands for: symbolic links followed, also a link
// to a file that is not there yet, so that the file written is the link's
// target and the link stays a link. Relative as the name was.
std::string FinalPath(std::string path);

// The same made absolute and unique: the folder with every link and "."
// or ".." resolved, and the last name after its links are followed. Two
// names of one file, whether it is there yet or not, give the same path
// (hard links aside, which only the file's identity tells). Empty when the
// current folder cannot be known.
std::string ResolvedPath(const std::string& name);

// Why a report file that a race file names may not be written, as a phrase
// ("is an absolute path"); none when it may. A race file from someone else
// must not reach the user's other files: its report file stays within the
// current folder (no absolute path, no "..", no symbolic link that leads
// out of it), and is neither hidden (a name beginning with ".", nor in a
// hidden folder) nor a file that is there and executable.
std::optional<std::string> ReportFileRefusal(const std::string& name);

// The folder part of a path with its last "/" ("" for a bare name), and
// the name after it.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);

#endif  // RACE_OUTPUT_OUTPUT_PATH_H_
