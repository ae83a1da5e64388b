#pragma once

#include <string>

#include "DataStructure/SciFiEvent.hh"
#include "DataStructure/Spill.hh"
#include "DataStructure/TOFEvent.hh"
#include "event-viewer/EVEvent.hh"

namespace EventViewer {

class EVExportRun;

// Reads the reconstructed events of one spill into display records and exports
// those that pass the export rule, one HepRep file each.
// Export rule: mode 0 exports every event, mode 1 the events no detector
// contributed to, any other mode the events whose detector mask equals it.
class EVExporter {
 public:
  // Neither is owned; with a run, every export writes through it (EVHepRepExporter).
  explicit EVExporter(VANT::Spill* spill, EVExportRun* run = nullptr);
  virtual ~EVExporter() = default;

  void ReadAllEvents(int mode, bool verbose);
  // option "exp" exports, "no_exp" only reads. Returns 0 on failure, else the
  // event's detector mask, or 1 when that is 0.
  int ReadOneEvent(int eventIndex, std::string option, int mode, int display);

  void ProcessTOFEvent();
  void ProcessTOF0();
  void ProcessTOF1();
  void ProcessTOF2();
  void ProcessScifiEvent();
  int IsVectorNaN(VANT::ThreeVector v);

  const EVEvent& GetEvent() const { return event; }
  int GetDetectorMask() const { return detectorMask; }

 private:
  // Zeroes the mask, resets the record and stamps its three numbers.
  void StartEvent(int eventIndex);
  // Runs the TOF and tracker extraction on the event's detector data.
  void FillEvent(VANT::ReconEvent* reconEvent);
  // Writes the progress line when verbose, then one HepRep file of a copy of the record.
  void ExportEvent(int display, bool verbose);

  EVEvent event;
  int detectorMask = 0;                    // 2 TOF0, 4 TOF1, 8 tracker 0, 16 tracker 1, 32 TOF2
  VANT::Spill* spill;                      // not owned
  EVExportRun* run;                        // not owned; may be null
  VANT::TOFEvent* tofEvent = nullptr;      // not owned
  VANT::SciFiEvent* scifiEvent = nullptr;  // not owned
};

}  // namespace EventViewer
