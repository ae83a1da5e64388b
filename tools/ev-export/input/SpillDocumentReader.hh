#pragma once

#include <cstddef>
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
  // schema: the file of the spill line's format that a fault of the format
  // points to; none when empty.
  explicit SpillDocumentReader(std::string schema = std::string());

  // A spill line as ev-export reads it: the record, which holds a spill, or
  // the framework exception in words for the user. A line that breaks the
  // spill format (a key missing or of the wrong type, or none of a spill's
  // keys at all) says so and points to the schema.
  std::unique_ptr<VANT::Data> Read(const std::string& text);

  // The record of the document, or the fault, as ReadSpillDocument gives them;
  // but a line left to jsoncpp whose tree would pass the limit below is
  // refused with a fault that names the limit.
  std::unique_ptr<VANT::Data> ReadDocument(const std::string& text);

  // The simdjson reading alone: null when it leaves the line to jsoncpp;
  // throws the rules' fault of a document it could read.
  std::unique_ptr<VANT::Data> ReadFast(const std::string& text);

 private:
  std::string _schema;
  simdjson::ondemand::parser parser;  // its buffers reused from line to line
};

// A line that jsoncpp reads may take 12 MiB + 20 x its size in all; besides
// jsoncpp's tree, the process takes 10 MiB of that and the line and its
// record 2 x the line (measured: 9 MiB for the process with the bundled
// geometry, 1.7 x a spill line for the line and its record).
inline constexpr std::size_t kFallbackLimitBase = 12 << 20;
inline constexpr std::size_t kFallbackLimitPerByte = 20;
inline constexpr std::size_t kFallbackBesidesTreeBase = 10 << 20;
inline constexpr std::size_t kFallbackBesidesTreePerByte = 2;

// Throws the framework exception, naming the limit, when reading a line of
// lineBytes, whose tree takes treeBytes, would take more than that.
void CheckFallbackMemory(std::size_t lineBytes, std::size_t treeBytes);

}  // namespace EvExport
