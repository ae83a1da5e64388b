// A spill line through both readers, jsoncpp and simdjson: the same record or
// the same fault, or the target stops on the line. Each input is read twice:
// as a whole line, and as the text of one number put into the slots the rules
// read as reals and as integers, so that every number simdjson reads unlike
// jsoncpp is found.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ev-export/input/SpillDocument.hh"
#include "ev-export/input/SpillDocumentReader.hh"
#include "tests/tools/ev-export/records/NumberSlots.hh"
#include "tests/tools/ev-export/records/SpillRecordText.hh"

namespace {

// Numbers longer than this are many digits already; the whole-line reading covers them.
constexpr size_t kLongestNumber = 600;

void ExpectAlike(EvExport::SpillDocumentReader& reader, const std::string& text) {
  const std::string slow = EvExportTest::Outcome([&] { return EvExport::ReadSpillDocument(text); });
  const std::string fast = EvExportTest::Outcome([&] { return reader.ReadDocument(text); });
  if (slow != fast) {
    std::fprintf(stderr, "the readers differ on %.300s\njsoncpp: %.400s\nreader:  %.400s\n", text.c_str(), slow.c_str(),
                 fast.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EvExport::SpillDocumentReader reader;  // reused, as ev-export reuses its parser
  const std::string text(reinterpret_cast<const char*>(data), size);
  ExpectAlike(reader, text);
  if (size <= kLongestNumber) {
    ExpectAlike(reader, EvExportTest::NumberInRealSlots(text));
    ExpectAlike(reader, EvExportTest::NumberInIntegerSlots(text));
  }
  return 0;
}
