#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Geometry/DrovModule.hh"
#include "event-viewer/DrawnEvent.hh"
#include "event-viewer/EVEvent.hh"
#include "event-viewer/TrackerView.hh"

class HepRepXMLWriter;

namespace EventViewer {

class EVExportRun;

// Writes one event record as a HepRep file: the event's data into the
// temporary "data.heprep", merged behind the detector geometry file into
// DROVEvent_<run>_<spill>_<event>.heprep in EV_DEST_DIR. Reports on standard
// error and goes on; never throws for its own failures.
// Given a run, the data stays in memory and the output file is written at
// once, with the run's settings, module tree and geometry: the same file,
// the same messages, no data file and no lock on the working folder; the
// run's observer is told how each event's file came out.
class EVHepRepExporter {
 public:
  explicit EVHepRepExporter(EVEvent event, EVExportRun* run = nullptr);  // run not owned
  virtual ~EVHepRepExporter() = default;

  // display non-zero starts the HepRApp viewer on the result and waits for it.
  // Exporters sharing the working folder take turns with the data file: this
  // one waits while another holds the folder's lock.
  void Export(int display);

  // Geometry file without its closing root tag, then the data file without its
  // three header lines. False when a file fails to open, a read or write fails,
  // or the output is one of the inputs.
  bool Concatenate(std::string& geometryFile, std::string& dataFile, std::string& outputFile);

  // The geometry module tree an export without a run reads: ParentGeometryFile.dat in
  // EV_GEOM_HOME, else the framework's default under VANT_ROOT_DIR, and the
  // event viewer's own file there when that one cannot be read (with a
  // message). Other output forms place their helices by the same tree.
  static std::unique_ptr<DrovModule> ReadModuleTree();

  // The name of an event's file: DROVEvent_<run>_<spill>_<event>.heprep.
  static std::string OutputFileName(int runNumber, int spillNumber, int eventNumber);
  // That name in destDir, the value of EV_DEST_DIR, null when unset (then "./").
  static std::string ComposeOutputPath(const char* destDir, int runNumber, int spillNumber, int eventNumber);

 private:
  // How the output file of a run's event came out, and the message to write.
  struct MergeOutcome {
    bool written = false;
    int error = 0;        // errno of the failed call; 0 when none failed
    std::string message;  // empty when there is nothing to say
  };

  void WriteTOFPoints(HepRepXMLWriter& writer) const;
  void WriteTrackPoints(HepRepXMLWriter& writer, const TrackerView& tracker) const;
  void WriteSpacePoints(HepRepXMLWriter& writer, const TrackerView& tracker) const;
  void WriteStraightTrack(HepRepXMLWriter& writer, const TrackerView& tracker) const;
  void BuildGeometryTree();
  // The output file of the run's in-memory data: the geometry's kept lines,
  // then the data's lines after its header, by the rule of Concatenate.
  MergeOutcome MergeInMemory(const std::string& geometryFile, const std::string& outputFile);
  // Where the writer puts the data: the data file, or the run's memory.
  void OpenData(HepRepXMLWriter& writer);
  void StartViewer(int display, const std::string& outputPath) const;

  // The exporter's own copy of the record, with the helix samples it draws.
  DrawnEvent drawn;
  EVExportRun* run;                                // not owned; null: data file, module tree read per export
  std::shared_ptr<const DrovModule> geometryRoot;  // shared with the run, if any
  std::vector<const DrovModule*> tkuModules;       // not owned: point into geometryRoot
  std::vector<const DrovModule*> tkdModules;       // not owned
};

}  // namespace EventViewer
