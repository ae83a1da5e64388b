// The geometry merge over two random input files.
#include <cstdint>
#include <string>

#include "event-viewer/EVEvent.hh"
#include "event-viewer/EVHepRepExporter.hh"
#include "fuzz/FuzzSupport.hh"

namespace {
std::string g_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = fuzz::EnterScratchFolder();
  fuzz::SilenceStandardStreams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte says where the geometry file ends and the data file begins.
  const size_t split = size == 0 ? 0 : (size - 1) * data[0] / 255;
  const char* bytes = reinterpret_cast<const char*>(data) + (size == 0 ? 0 : 1);
  const size_t rest = size == 0 ? 0 : size - 1;
  std::string geometry = g_folder + "/geometry.heprep";
  std::string events = g_folder + "/data.heprep";
  std::string output = g_folder + "/output.heprep";
  fuzz::WriteFile(geometry, bytes, split);
  fuzz::WriteFile(events, bytes + split, rest - split);
  EventViewer::EVEvent record;
  record.Reset();
  EventViewer::EVHepRepExporter exporter(record);
  exporter.Concatenate(geometry, events, output);
  return 0;
}
