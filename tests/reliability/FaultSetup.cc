/*
 * Prepares the shared export sandbox for fault tests and supplies the spill documents, the export
 * run and the checks around it. SpillDocument joins the events into one JSON text, ExportSpill
 * converts it and drives a reducer from birth to death, and OutputName and IsCompleteOutput let a
 * test find and judge the files. The memory helpers work as a pair: reset the peak, do the work,
 * then read it.
 */
#include "tests/reliability/FaultSetup.hh"

#include <fstream>
#include <memory>
#include <string>

#include "Converters/JsonCppSpillConverter.hh"
#include "DataStructure/Data.hh"
#include "ReduceCppEVExport/ReduceCppEVExport.hh"
#include "Utils/JsonWrapper.hh"

namespace reliability {

namespace {

const char kRootEnd[] = "</heprep:heprep>\n";

// One event as the spill document writes it; n is the number text to use everywhere, or empty.
std::string Event(int spacePoints, const std::string& n) {
  // An empty n keeps the normal value; otherwise n is pasted as raw JSON, so "1e400" stays a
  // number rather than a string. The tracker, station and plane indices are fixed.
  const auto num = [&](const char* normal) { return n.empty() ? std::string(normal) : n; };
  const auto vector = [&](const char* x, const char* y, const char* z) {
    return "{\"x\":" + num(x) + ",\"y\":" + num(y) + ",\"z\":" + num(z) + "}";
  };
  std::string points;
  for (int i = 0; i < spacePoints; ++i) {
    if (i > 0) points += ",";
    points += "{\"tracker\":0,\"station\":1,\"position\":" + vector("1.0", "2.0", "13908.0") + "}";
  }
  return "{\"tof_event\":{\"tof_space_points\":{\"tof0\":[{\"global_pos_x\":" + num("1.5") +
         ",\"global_pos_y\":" + num("-2.0") + ",\"global_pos_z\":" + num("5000.0") +
         "}]}},\"sci_fi_event\":{\"spacepoints\":[" + points +
         "],\"tracks\":[{\"tracker\":0,\"track_points\":[{\"tracker\":0,\"station\":1,\"plane\":0,"
         "\"position\":" +
         vector("30.0", "0.0", "13908.0") + ",\"momentum\":" + vector("0.0", "20.0", "200.0") +
         "}]}],\"helical_pr_tracks\":[{\"tracker\":0,\"circle_x0\":" + num("0.0") + ",\"circle_y0\":" + num("0.0") +
         ",\"radius\":" + num("30.0") + ",\"dsdz\":" + num("-0.1") + ",\"line_sz_c\":" + num("0.0") +
         ",\"reference_position\":" + vector("30.0", "0.0", "0.0") + "}]}}";
}

}  // namespace

// The base class is fully constructed by now, so its folder can be used here.
FaultSandbox::FaultSandbox() {
  SetVariable("VANT_ROOT_DIR", testsupport::SourceDir());
  folder().OpenToEveryone();
  folder().OpenToEveryone("out");
}

std::string SpillDocument(const std::vector<int>& spacePoints, const std::string& number) {
  std::string events;
  for (size_t i = 0; i < spacePoints.size(); ++i) {
    // The comma goes before each event but the first, since JSON allows no trailing one.
    if (i > 0) events += ",";
    events += Event(spacePoints[i], number);
  }
  return "{\"daq_event_type\":\"physics_event\",\"run_number\":7,\"spill_number\":1,\"recon_events\":[" + events + "]}";
}

void ExportSpill(const std::string& document) {
  const Json::Value json = VANT::JsonWrapper::StringToJson(document);
  // Takes ownership of the converted spill, which must stay alive while the reducer processes it.
  std::unique_ptr<VANT::Data> data(VANT::JsonCppSpillConverter().convert(&json));
  VANT::ReduceCppEVExport reducer;
  reducer.birth("{\"EVOnlineSpillStep\": 1}");
  reducer.process(data.get());
  reducer.death();
}

std::string OutputName(int event) { return "DROVEvent_7_1_" + std::to_string(event) + ".heprep"; }

bool IsCompleteOutput(const std::string& content) {
  const std::string end = kRootEnd;
  // Searching backwards from position 0 tests the prefix alone. The ending includes its newline,
  // so a file cut one byte short counts as incomplete.
  return content.rfind("<?xml", 0) == 0 && content.size() >= end.size() &&
         content.compare(content.size() - end.size(), end.size(), end) == 0 &&
         content.find("name=\"TOFPoints\"") != std::string::npos;
}

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  // No peak line was found, as on systems without /proc.
  return -1;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace reliability
