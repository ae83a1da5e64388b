// A spill line through both readers, jsoncpp and simdjson: the same record or
// the same fault, or the target stops on the line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ev-export/input/SpillDocument.hh"
#include "ev-export/input/SpillDocumentReader.hh"
#include "tests/tools/ev-export/records/SpillRecordText.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EvExport::SpillDocumentReader reader;  // reused, as ev-export reuses its parser
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string slow = EvExportTest::Outcome([&] { return EvExport::ReadSpillDocument(text); });
  const std::string fast = EvExportTest::Outcome([&] { return reader.Read(text); });
  if (slow != fast) {
    std::fprintf(stderr, "the readers differ\njsoncpp: %.400s\nreader:  %.400s\n", slow.c_str(), fast.c_str());
    std::abort();
  }
  return 0;
}
