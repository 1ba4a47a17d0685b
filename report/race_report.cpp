#include "report/race_report.h"

#include <fstream>
#include <ostream>

#include "report/report_writer.h"
#include "spec/element_reader.h"

namespace {

// The "value" default that marks a probe without a usable value.
constexpr double kNoProbeValue = -10000;

int ProbeKindOf(const std::string& trigger) {
  if (trigger == "Time") return kTimeProbe;
  if (trigger == "Speed") return kSpeedProbe;
  if (trigger == "Acceleration") return kAccelerationProbe;
  return kPositionProbe;  // "Position" and every unknown word
}

}  // namespace

std::unique_ptr<std::ostream> OpenReportFile(const std::string& fileName) {
  auto file = std::make_unique<std::ofstream>(fileName, std::ios::out | std::ios::trunc);
  if (!file->is_open()) return nullptr;
  return file;
}

RaceReport::RaceReport(std::ostream& console, ReportFileOpener opener)
    : console_(console), opener_(std::move(opener)), output_(&console) {}

RaceReport::~RaceReport() = default;

void RaceReport::OpenOutput(const std::string& fileName) {
  file_.reset();
  fileName_ = fileName;
  output_ = &console_;
  if (!fileName.empty()) {
    file_ = opener_(fileName);
    if (file_) {
      output_ = file_.get();
    } else {
      outputFailed_ = true;
    }
  }
  opened_ = true;
}

bool RaceReport::Load(ElementReader& reader) {
  std::string attrs = reader.OpenElement("report");
  if (!attrs.empty()) {
    title_ = StrAttr(attrs, "title", "Race Report");
    step_ = RealAttr(attrs, "step", 10000);
    OpenOutput(StrAttr(attrs, "file", ""));
    for (std::string probe = reader.OpenLeaf("probe"); !probe.empty();
         probe = reader.OpenLeaf("probe")) {
      double value = RealAttr(probe, "value", kNoProbeValue);
      if (value == kNoProbeValue) continue;
      probes_.Add(Probe{value, ProbeKindOf(StrAttr(probe, "trigger", "Position"))});
    }
  }
  return reader.CloseElement("report");
}

void RaceReport::WriteReport(const Track& track, const LaneList& lanes,
                             const std::string& specFileName) const {
  WriteRaceReport(*output_, title_, track, lanes, probes_, specFileName);
}
