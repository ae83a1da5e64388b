#pragma once

#include <memory>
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

 protected:
  void _birth(const std::string& datacards) override;
  void _death() override;
  void _process(Data* data) override;

  int _spill_step = 0;  // 0 until birth: no spill is selected
  std::unique_ptr<EventViewer::EVExporter> _exporter;  // released once its spill is read
  EventViewer::EVExportRun* _export_run = nullptr;     // not owned
};

}  // namespace VANT
