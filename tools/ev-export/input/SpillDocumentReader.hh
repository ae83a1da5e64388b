#pragma once

#include <memory>
#include <string>

#include <simdjson.h>

#include "DataStructure/Data.hh"

namespace EvExport {

// Reads spill documents into framework records: through simdjson where it
// reads the line as jsoncpp would, else through jsoncpp (ReadSpillDocument),
// which then gives the record or the fault. Both go through the same
// conversion rules, so the record, and every fault, is the same either way.
class SpillDocumentReader {
 public:
  // Throws the framework exception naming the fault, as ReadSpillDocument does.
  std::unique_ptr<VANT::Data> Read(const std::string& text);

  // The simdjson reading alone: null when it leaves the line to jsoncpp;
  // throws the rules' fault of a document it could read.
  std::unique_ptr<VANT::Data> ReadFast(const std::string& text);

 private:
  simdjson::ondemand::parser parser;  // its buffers reused from line to line
};

}  // namespace EvExport
