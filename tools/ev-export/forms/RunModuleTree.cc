/*
 * Reads the module tree and builds the helix sampler from it, turning an exception into a stored
 * message.
 */
#include "ev-export/forms/RunModuleTree.hh"

#include <exception>

#include "event-viewer/EVHepRepExporter.hh"
#include "ev-export/output/OutputCapture.hh"

namespace EvExport {

void RunModuleTree::Read() {
  if (_read) return;
  // Set before the attempt, so a failed read is not repeated and its error stays.
  _read = true;
  const OutputCapture dropped;
  try {
    _tree = EventViewer::EVHepRepExporter::ReadModuleTree();
    _helices = std::make_unique<EventViewer::HelixSampler>(*_tree);
  } catch (const std::exception& e) {
    _error = e.what();
  }
}

}  // namespace EvExport
