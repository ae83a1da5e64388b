#pragma once

#include <ostream>

namespace EventViewer {

// The lines an export writes for a person as it goes, in one place for the
// writers and for the texts that quote them.

// On standard error, for a spill the reducer selects: "Exporting spill no: K".
inline constexpr const char* kSpillLineStart = "Exporting spill no: ";
// On standard output, for an event handed to an exporter:
// "EVExporter: processing spill K   event: E".
inline constexpr const char* kEventLineStart = "EVExporter: processing spill ";
inline constexpr const char* kEventLineMiddle = "   event: ";

// Writes the line of a selected spill and flushes it.
inline void WriteSpillLine(std::ostream& out, int spillNumber) { out << kSpillLineStart << spillNumber << std::endl; }

// Writes the line of an event handed to an exporter and flushes it.
inline void WriteEventLine(std::ostream& out, int spillNumber, int eventNumber) {
  out << kEventLineStart << spillNumber << kEventLineMiddle << eventNumber << std::endl;
}

}  // namespace EventViewer
