#pragma once

#include <string>

namespace EvExport {

// Parses the detector-geometry file once and throws std::runtime_error,
// saying what was expected, unless it is a HepRep document the exporter can
// put events into: well-formed XML whose root element is heprep:heprep in the
// HepRep namespace (the events' elements use that prefix), closed by a line
// that begins with </heprep:heprep> (the exporter drops that line and puts the
// events in its place).
void CheckHepRepGeometry(const std::string& path);

}  // namespace EvExport
