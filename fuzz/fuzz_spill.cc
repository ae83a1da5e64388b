// A spill document through the JSON parser, the spill converter and the
// reducer, exporting every selected event into a scratch folder.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "Converters/JsonCppSpillConverter.hh"
#include "ReduceCppEVExport/ReduceCppEVExport.hh"
#include "Utils/JsonWrapper.hh"
#include "fuzz/FuzzSupport.hh"

namespace {

std::string g_dest;
VANT::ReduceCppEVExport* g_reducer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dest = fuzz::EnterScratchFolder();
  const std::string events = std::string(EV_SOURCE_DIR) + "/src/utilities/event-viewer";
  setenv("EV_DEST_DIR", g_dest.c_str(), 1);
  setenv("EV_DETGEOM_FILE", (events + "/DetectorGeometry.heprep").c_str(), 1);
  setenv("EV_GEOM_HOME", events.c_str(), 1);
  setenv("VANT_ROOT_DIR", EV_SOURCE_DIR, 1);
  fuzz::SilenceStandardStreams();
  g_reducer = new VANT::ReduceCppEVExport();  // lives for the whole run
  g_reducer->birth("{\"EVOnlineSpillStep\": 1}");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const Json::Value document = VANT::JsonWrapper::StringToJson(text);
    std::unique_ptr<VANT::Data> spill(VANT::JsonCppSpillConverter().convert(&document));
    g_reducer->process(spill.get());
  } catch (const std::exception&) {
    // Bad documents are expected; only crashes, leaks and hangs are findings.
  }
  fuzz::EmptyFolder(g_dest);
  return 0;
}
