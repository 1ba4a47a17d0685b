#ifndef RACE_APP_RACE_H_
#define RACE_APP_RACE_H_

#include <iosfwd>
#include <memory>
#include <string>

#include "base/message_log.h"
#include "report/race_report.h"
#include "sim/lane_list.h"
#include "track/track.h"

class ElementReader;

// Everything a race consists of: the track, one lane per car and the report.
// It sequences loading, running and reporting; it holds no physics itself.
// Calling order: Load; if it succeeded, Run, Succeeded, then WriteReport or
// WriteAccidentReport.
class Race {
 public:
  // `console` receives the accident report and a report without a file.
  explicit Race(std::ostream& console, ReportFileOpener opener = OpenReportFile);

  // Reads the whole "race" element; true when its closing tag was found.
  bool Load(ElementReader& reader);
  // Prepares the track and runs every lane; problems go to the message log.
  void Run();
  // True when the message log holds no message.
  bool Succeeded() const { return log_.Count() == 0; }
  void WriteReport(const std::string& specFileName) const;
  // "Race Accident Report", then the logged messages, newest first.
  void WriteAccidentReport() const;

  const Track* GetTrack() const { return track_.get(); }
  const LaneList& Lanes() const { return lanes_; }
  const RaceReport& Report() const { return report_; }
  double Step() const { return step_; }
  const MessageLog& Log() const { return log_; }

 private:
  bool LoadChild(ElementReader& reader, std::unique_ptr<LaneRun>& candidate);
  void RunLanes();

  std::ostream& console_;
  MessageLog log_;
  double step_ = grammar::kRaceStep.number;  // in of CM travel between trajectory samples
  std::unique_ptr<Track> track_;
  LaneList lanes_;
  RaceReport report_;
  bool trackReady_ = true;
};

#endif  // RACE_APP_RACE_H_
