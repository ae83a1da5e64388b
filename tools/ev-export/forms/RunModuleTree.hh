#pragma once

#include <memory>
#include <string>

#include "Geometry/DrovModule.hh"
#include "event-viewer/HelixSampler.hh"

namespace EvExport {

// The module tree the run's exports read, read once more for a form that
// draws the events itself, with the helices it places. What reading it writes
// is dropped: the export says it for each event.
class RunModuleTree {
 public:
  // Reads the tree, once: on the exporting thread, as the tree is found
  // through the environment, which that thread changes.
  void Read();

  const DrovModule* tree() const { return _tree.get(); }                     // null when it cannot be read
  const EventViewer::HelixSampler* helices() const { return _helices.get(); }  // likewise
  const std::string& error() const { return _error; }                        // why not

 private:
  bool _read = false;
  std::unique_ptr<DrovModule> _tree;
  std::unique_ptr<EventViewer::HelixSampler> _helices;
  std::string _error;
};

}  // namespace EvExport
