#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DataStructure/Data.hh"
#include "DataStructure/ImageData.hh"
#include "event-viewer/EVExporter.hh"
#include "module/ReduceBase.hh"

namespace VANT {

// The event-display export reducer: every physics spill whose number is a
// non-zero multiple of the datacard "EVOnlineSpillStep" has each of its
// reconstructed events written as a HepRep file.
class ReduceCppEVExport : public ReduceBase<Data, ImageData> {
 public:
  ReduceCppEVExport();
  ~ReduceCppEVExport() override = default;

  // Every event from now on is written through run (not owned; null: each
  // export on its own, through the data file, as the framework's module does).
  void SetExportRun(EventViewer::EVExportRun* run) { _export_run = run; }

  // What a caller other than the framework narrows the export to, beyond the
  // step: the default exports every event of every selected spill, as the
  // framework's module does.
  struct Narrowing {
    std::function<bool(int run, int spill)> takes;  // of the selected spills, those exported; empty: all
    int mode = 0;              // the reader's export rule: 0 every event, 1 no detector, else the exact mask
    std::optional<int> event;  // only the event at this index, of a spill that has it
  };
  void Narrow(Narrowing narrowing) { _narrowing = std::move(narrowing); }

 protected:
  void _birth(const std::string& datacards) override;
  void _death() override;
  void _process(Data* data) override;

  int _spill_step = 0;                                 // 0 until birth: no spill is selected
  std::unique_ptr<EventViewer::EVExporter> _exporter;  // released once its spill is read
  EventViewer::EVExportRun* _export_run = nullptr;     // not owned
  Narrowing _narrowing;
};

// Why a spill has no event at index to export: "spill 3 has 5 events (0 to 4), so no event 9 to export".
std::string NoSuchEvent(int spillNumber, const ReconEventPArray& events, int index);

}  // namespace VANT
