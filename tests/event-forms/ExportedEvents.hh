#pragma once

#include <string>
#include <vector>

#include "event-viewer/EVEvent.hh"
#include "tests/support/ExportSandbox.hh"

namespace formstest {

// One event as the spill reader exports it: its record and its HepRep file.
struct ExportedEvent {
  EventViewer::EVEvent record;
  std::string name;  // DROVEvent_<run>_<spill>_<event>.heprep
  std::string path;  // in the sandbox's output folder
};

// The spill documents of the bundled sample, one a line.
std::vector<std::string> BundledSample();
// A physics spill whose events hold long helical tracks (up to the sample cap)
// in both trackers, with the sample's other detectors.
std::string HelixRichSpill();

// Every event of the physics spills among documents, exported with the
// bundled geometry into the sandbox's output folder.
std::vector<ExportedEvent> ExportEvents(const std::vector<std::string>& documents,
                                        const testsupport::ExportSandbox& sandbox);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// Runs a command found on PATH with its standard output and error in output;
// returns the exit status, or -1 when it could not start or did not exit.
int Run(const std::vector<std::string>& arguments, std::string* output = nullptr);

}  // namespace formstest
