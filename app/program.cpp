#include "app/program.h"

#include <cctype>
#include <fstream>
#include <istream>
#include <ostream>

#include "app/load_diagnosis.h"
#include "app/race.h"
#include "racefile/element_reader.h"

namespace {

constexpr const char* kDefaultRaceFile = "Race.xml";

enum class OpenResult { kOpened, kQuit, kNoAnswer };

bool BeginsWithQ(const std::string& name) {
  return !name.empty() && std::toupper(static_cast<unsigned char>(name[0])) == 'Q';
}

// An empty name stands for the standard input, which is always open.
bool CanOpen(const std::string& name) {
  if (name.empty()) return true;
  std::ifstream file(name);
  return file.is_open();
}

// Makes sure the race file can be opened, asking on the console for another
// name after a failure. An empty answer means the standard input.
OpenResult OpenWithPrompt(std::string& name, std::istream& in, std::ostream& out) {
  bool ask = name.empty();
  for (;;) {
    if (ask) {
      out << "Please name the Race Data file or \"Q\" to quit." << std::endl;
      // A console whose input has ended can never answer: asking again
      // would loop for ever.
      if (!std::getline(in, name)) return OpenResult::kNoAnswer;
      if (!name.empty() && name.back() == '\r') name.pop_back();
    }
    if (BeginsWithQ(name)) return OpenResult::kQuit;
    if (CanOpen(name)) return OpenResult::kOpened;
    out << "Race Data " << name << " could not be openned." << std::endl;
    name.clear();
    ask = true;
  }
}

void PrintUsage(std::ostream& out) {
  out << "Usage: race [RACE_FILE]\n"
         "Reads the race file (default \"Race.xml\"), runs every car down its lane and\n"
         "writes the race report to the file the report element names, or to standard\n"
         "output. When the file cannot be opened, asks for another name (\"Q\" quits; an\n"
         "empty answer reads the race from standard input).\n"
         "\n"
         "Exit status: 0 a race report, an accident report, or quitting at the prompt;\n"
         "1 a file or the console could not be read or written; 2 the race file did\n"
         "not load.\n";
}

// Flushes a stream and tells whether everything written reached it.
bool Delivered(std::ostream& stream) {
  stream.flush();
  return static_cast<bool>(stream);
}

int RaceFromFile(const std::string& name, std::istream& in, std::ostream& out, std::ostream& err,
                 ReportFileOpener opener) {
  std::unique_ptr<ElementReader> reader =
      name.empty() ? std::make_unique<ElementReader>(in) : std::make_unique<ElementReader>(name);
  if (!reader->IsOpen()) {
    err << "race: cannot open the race file " << name << '\n';
    return kExitIoFailure;
  }
  Race race(out, std::move(opener));
  bool loaded = race.Load(*reader);
  if (reader->ReadFailed()) {
    err << "race: cannot read the race file " << (name.empty() ? "(standard input)" : name) << '\n';
    return kExitIoFailure;
  }
  if (race.Report().OutputFailed()) {
    err << "race: cannot create the report file " << race.Report().FileName() << '\n';
    return kExitIoFailure;
  }
  if (!loaded) {
    err << DescribeLoadFailure(*reader, name) << '\n';
    return kExitLoadFailed;
  }
  reader.reset();
  race.Run();
  if (race.Succeeded()) {
    race.WriteReport(name);
    if (!Delivered(race.Report().Output())) {
      const std::string& file = race.Report().FileName();
      err << "race: cannot write the race report to "
          << (file.empty() ? std::string("standard output") : file) << '\n';
      return kExitIoFailure;
    }
  } else {
    race.WriteAccidentReport();
  }
  return kExitOk;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, ReportFileOpener opener) {
  if (args.size() > 1 && args[1] == "--help") {
    PrintUsage(out);
    return Delivered(out) ? kExitOk : kExitIoFailure;
  }
  if (args.size() > 1 && args[1] == "--version") {
    out << "race " << RACE_VERSION << '\n';
    return Delivered(out) ? kExitOk : kExitIoFailure;
  }
  std::string name = args.size() > 1 ? args[1] : kDefaultRaceFile;
  int status = kExitOk;
  switch (OpenWithPrompt(name, in, out)) {
    case OpenResult::kQuit:
      break;
    case OpenResult::kNoAnswer:
      err << "race: no race file: the console's input ended at the prompt\n";
      status = kExitIoFailure;
      break;
    case OpenResult::kOpened:
      status = RaceFromFile(name, in, out, err, std::move(opener));
      break;
  }
  if (status == kExitOk && !Delivered(out)) {
    err << "race: cannot write to standard output\n";
    return kExitIoFailure;
  }
  return status;
}
