#ifndef RACE_REPORT_RACE_REPORT_H_
#define RACE_REPORT_RACE_REPORT_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "racefile/file_warning.h"
#include "racefile/grammar.h"
#include "report/report_writer.h"
#include "sim/lane_list.h"
#include "sim/probe_list.h"
#include "track/track.h"

class ElementReader;

// The report step of a race that has not read a "report" element (in).
inline constexpr double kReportStepUnread = 12;

// Where a probe of the race file stands: its value and its trigger (the
// probe's tag when the attribute is not written).
struct ProbeSource {
  FilePlace value;
  FilePlace trigger;
};

// What the race file says about the report: its title, where it goes and
// its probes.
class WorkerPool;

class RaceReport {
 public:
  // Reads the next "report" element with its "probe" children; true when
  // its closing tag was found. A later "report" element replaces the title
  // and the file of an earlier one and adds its probes to theirs.
  bool Load(ElementReader& reader);

  const std::string& Title() const { return title_; }
  double Step() const { return step_; }
  // The report file's name; empty for standard output.
  const std::string& FileName() const { return fileName_; }
  // Where the race file names the report file (the value of its "file").
  const FilePlace& FilePlaceInRace() const { return filePlace_; }
  ProbeList& Probes() { return probes_; }
  const ProbeList& Probes() const { return probes_; }
  // Where each probe the file gave stands, in the order of Probes() (the
  // finish, added when the race runs, has none).
  const std::vector<ProbeSource>& ProbeSources() const { return sources_; }

  // Writes the race report (standings, track profile, every car with its
  // records) to `out`.
  // The cars' sections are made on the pool's threads, when there is one.
  // The lanes of `notRaced` are reported as not raced (WriteRaceReport).
  void WriteReport(std::ostream& out, const Track& track, const LaneList& lanes,
                   const std::string& specFileName, WorkerPool* pool = nullptr,
                   const std::vector<NotRacedLane>& notRaced = {}) const;

 private:
  std::string title_{grammar::kReportTitle.text};
  // in; read and kept, with no effect on the run or the report. A race
  // without a "report" element keeps this value, one with it the element's
  // default.
  double step_ = kReportStepUnread;
  std::string fileName_;
  FilePlace filePlace_;
  ProbeList probes_;
  std::vector<ProbeSource> sources_;
};

#endif  // RACE_REPORT_RACE_REPORT_H_
