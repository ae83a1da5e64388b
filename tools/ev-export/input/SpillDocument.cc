/*
 * Parses the text with jsoncpp into a tree, which the converter turns into a record the caller
 * owns.
 */
#include "ev-export/input/SpillDocument.hh"

#include "Converters/JsonCppSpillConverter.hh"
#include "Utils/JsonWrapper.hh"

namespace EvExport {

std::unique_ptr<VANT::Data> ReadSpillDocument(const std::string& text) {
  const Json::Value document = VANT::JsonWrapper::StringToJson(text);
  return std::unique_ptr<VANT::Data>(VANT::JsonCppSpillConverter().convert(&document));
}

}  // namespace EvExport
