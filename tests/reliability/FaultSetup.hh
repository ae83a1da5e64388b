#pragma once

#include <string>
#include <vector>

#include "tests/support/ExportSandbox.hh"

namespace reliability {

// The export's sandbox as these tests need it: the framework root set, so
// that the fallback module tree is found, and the folders open to every user,
// for the tests that run the export as an unprivileged user.
class FaultSandbox : public testsupport::ExportSandbox {
 public:
  FaultSandbox();
};

// A spill document of run 7, spill 1, whose events each hold a TOF0 point, a
// tracker-0 track point and a helical track, and spacePoints[i] tracker-0
// space points for event i. number replaces every number of the events when
// not empty.
std::string SpillDocument(const std::vector<int>& spacePoints, const std::string& number = "");

// Exports one spill document through the spill converter and the reducer, as
// the framework does: birth with step 1, then process.
void ExportSpill(const std::string& document);

// The output file name of event i of the documents above.
std::string OutputName(int event);

// A complete output: the geometry file's declaration first, the root end last.
bool IsCompleteOutput(const std::string& content);

// Peak resident memory of this process in kB, and a fresh start for the peak.
long PeakResidentKb();
void ResetPeakResident();

}  // namespace reliability
