#include "report/race_report.h"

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

// A probe without a usable value is ignored; when the attribute's own
// checks had nothing to say about it, says so here.
void WarnIgnoredProbe(ElementReader& reader, const std::string& probe) {
  const std::string value = AttrValue(probe, grammar::kProbeValue.name);
  if (probe.find(grammar::kProbeValue.name) == std::string::npos) {
    reader.Warn(reader.TagPlace(), "the probe has no \"value\"; it is ignored");
  } else if (ParseReal(value) == grammar::kNoProbeValue) {
    reader.Warn(reader.AttributePlace(grammar::kProbeValue),
                "\"value\" " + value + " marks a probe as unused; the probe is ignored");
  }
}

}  // namespace

bool RaceReport::Load(ElementReader& reader) {
  const std::string attrs = reader.Open(Element::kReport);
  if (!attrs.empty()) {
    title_ = StrAttr(attrs, grammar::kReportTitle);
    step_ = RealAttr(attrs, grammar::kReportStep);
    // The file is written only when the race has run; until then an old
    // file of that name stays as it is.
    fileName_ = StrAttr(attrs, grammar::kReportFile);
    filePlace_ = reader.AttributePlace(grammar::kReportFile);
    for (std::string probe = reader.Open(Element::kProbe); !probe.empty();
         probe = reader.Open(Element::kProbe)) {
      const double value = RealAttr(probe, grammar::kProbeValue);
      if (value == grammar::kNoProbeValue) {
        WarnIgnoredProbe(reader, probe);
        continue;
      }
      probes_.Add(Probe{value, ProbeKindOf(StrAttr(probe, grammar::kProbeTrigger))});
      sources_.push_back({reader.AttributePlace(grammar::kProbeValue),
                          reader.AttributePlace(grammar::kProbeTrigger)});
    }
  }
  return reader.Close(Element::kReport);
}

void RaceReport::WriteReport(std::ostream& out, const Track& track, const LaneList& lanes,
                             const std::string& specFileName, WorkerPool* pool,
                             const std::vector<NotRacedLane>& notRaced) const {
  WriteRaceReport(out, title_, track, lanes, probes_, specFileName, pool, notRaced);
}
