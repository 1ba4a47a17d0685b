#include "report/race_report.h"

#include <fstream>
#include <ostream>

#include "racefile/element_reader.h"
#include "racefile/grammar.h"
#include "report/report_writer.h"

namespace {

// The trigger keywords are in the order of the probe kinds; "Position" and
// every unknown word make a position probe.
int ProbeKindOf(const std::string& trigger) {
  for (std::size_t kind = 0; kind < grammar::kTriggers.size(); ++kind) {
    if (grammar::kTriggers[kind] == trigger) return static_cast<int>(kind);
  }
  return kPositionProbe;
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
  const std::string attrs = reader.Open(Element::kReport);
  if (!attrs.empty()) {
    title_ = StrAttr(attrs, grammar::kReportTitle);
    step_ = RealAttr(attrs, grammar::kReportStep);
    OpenOutput(StrAttr(attrs, grammar::kReportFile));
    for (std::string probe = reader.Open(Element::kProbe); !probe.empty();
         probe = reader.Open(Element::kProbe)) {
      const double value = RealAttr(probe, grammar::kProbeValue);
      if (value == grammar::kNoProbeValue) continue;
      probes_.Add(Probe{value, ProbeKindOf(StrAttr(probe, grammar::kProbeTrigger))});
    }
  }
  return reader.Close(Element::kReport);
}

void RaceReport::WriteReport(const Track& track, const LaneList& lanes,
                             const std::string& specFileName) const {
  WriteRaceReport(*output_, title_, track, lanes, probes_, specFileName);
}
