#ifndef RACE_APP_DESIGNER_H_
#define RACE_APP_DESIGNER_H_

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "optimize/rules.h"
#include "output/output_file.h"
#include "serve/loopback_server.h"

// The longest name "Save as" takes, in bytes.
inline constexpr std::size_t kMaxSavedNameBytes = 128;

// What the designer is started with.
struct DesignerSettings {
  // The race file, as named on the command line.
  std::string raceFile;
  int port = 0;
  // The club's rules (--rules), shown live for each car; none without.
  std::optional<Rules> rules;
  // Writes "Save as" files safely.
  OutputOpener opener = OpenOutputFile;
  // Called once the server listens, before it serves; tests stop it
  // from there.
  std::function<void(LoopbackServer&)> started;
  // Takes the function that a stop signal (Ctrl-C) calls, or an empty one
  // to give the signal back; none: the signal acts as it would.
  std::function<void(std::function<void()>)> onStopSignal;
};

// Why `name` may not be the name of a saved race file in the folder of
// `raceFile`: a folder part, a leading dot, an existing link or executable,
// or the race file itself. Empty when it may.
std::string SavedNameProblem(const std::string& name, const std::string& raceFile);

// The designer's routes on the race file's text, named `raceFile`.
// None, with the reason in `error`, when the race does not load.
std::vector<ServeRoute> DesignerRoutes(const std::string& raceFile, const std::string& text,
                                       const OutputOpener& opener, std::string& error,
                                       const std::optional<Rules>& rules = std::nullopt);

// Serves the designer until it is stopped (Ctrl-C); the exit status. The
// address goes to `out`, failures to `err`.
int RunDesigner(const DesignerSettings& settings, std::ostream& out, std::ostream& err);

#endif  // RACE_APP_DESIGNER_H_
