#ifndef RACE_REPORT_RACE_REPORT_H_
#define RACE_REPORT_RACE_REPORT_H_

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "racefile/grammar.h"
#include "sim/lane_list.h"
#include "sim/probe_list.h"
#include "track/track.h"

class ElementReader;

// Creates (or overwrites) the report file of the given name; none when it
// cannot be created.
using ReportFileOpener = std::function<std::unique_ptr<std::ostream>(const std::string& fileName)>;

// Opens real files on disk.
std::unique_ptr<std::ostream> OpenReportFile(const std::string& fileName);

// The report step of a race that has not read a "report" element (in).
inline constexpr double kReportStepUnread = 12;

// What the race file says about the report: its title, its output and its
// probes.
class RaceReport {
 public:
  // `console` takes a report whose "file" is absent or empty.
  explicit RaceReport(std::ostream& console, ReportFileOpener opener = OpenReportFile);
  ~RaceReport();

  // Reads the next "report" element with its "probe" children; true when
  // its closing tag was found. The output is created here, at load time.
  bool Load(ElementReader& reader);

  const std::string& Title() const { return title_; }
  double Step() const { return step_; }
  const std::string& FileName() const { return fileName_; }
  ProbeList& Probes() { return probes_; }
  const ProbeList& Probes() const { return probes_; }
  // The report's output: the named file, or the console when none is named.
  std::ostream& Output() const { return *output_; }
  // True when a named report file could not be created.
  bool OutputFailed() const { return outputFailed_; }

  // Writes the race report (standings, track profile, every car with its
  // records) to the output.
  void WriteReport(const Track& track, const LaneList& lanes,
                   const std::string& specFileName) const;

 private:
  void OpenOutput(const std::string& fileName);

  std::ostream& console_;
  ReportFileOpener opener_;
  std::string title_{grammar::kReportTitle.text};
  // in; read and kept, with no effect on the run or the report. A race
  // without a "report" element keeps this value, one with it the element's
  // default.
  double step_ = kReportStepUnread;
  std::string fileName_;
  std::unique_ptr<std::ostream> file_;
  std::ostream* output_;
  ProbeList probes_;
  bool opened_ = false;
  bool outputFailed_ = false;
};

#endif  // RACE_REPORT_RACE_REPORT_H_
