#ifndef RACE_TESTS_SUPPORT_SCRATCH_H_
#define RACE_TESTS_SUPPORT_SCRATCH_H_

// A scratch folder in which the real program runs through bash, for the
// end-to-end tests. The test target defines RACE_BINARY, the program's path.

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace scratch {

namespace fs = std::filesystem;

// What one run of the program did.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A scratch folder of its own for each test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "race_test_XXXXXX").string();
    dir_ = mkdtemp(templ.data());
  }
  ~Scratch() {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& Dir() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }

  // Runs `command` with bash in the folder, with no standard input unless
  // the command says otherwise; $RACE is the program.
  Outcome Run(const std::string& command) const {
    const std::string out = (dir_ / ".out").string();
    const std::string err = (dir_ / ".err").string();
    const std::string script = "cd '" + dir_.string() + "' && RACE='" RACE_BINARY "' && " + command;
    const std::string line = "bash -c " + Quoted(script) + " >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(line.c_str());
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = ReadFile(out);
    o.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return o;
  }

  // The names in the folder, hidden ones included (a temporary file left
  // behind would show here).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  fs::path dir_;
};

}  // namespace scratch

#endif  // RACE_TESTS_SUPPORT_SCRATCH_H_
