/*
 * Builds a Data record from a parsed JSON document and passes its ownership to the caller as a raw
 * pointer.
 */
#include "Converters/JsonCppSpillConverter.hh"

#include "JsonCppView.hh"

namespace VANT {

Data* JsonCppSpillConverter::_convert(const Json::Value* document) const {
  SpillDocumentRules::JsonCppView::Value root = document;
  return SpillDocumentRules::SpillBuilder<SpillDocumentRules::JsonCppView>::Read(root).release();
}

}  // namespace VANT
