#pragma once

#include <json/value.h>

#include "DataStructure/Data.hh"
#include "converters/ConverterBase.hh"

namespace VANT {

// Builds a Data record from one spill's JSON document. Faults throw
// Exceptions::Exception (level 0, location "JsonCppSpillConverter::_convert")
// whose message names the JSON path, e.g. "recon_events[2].sci_fi_event.clusters[0].alpha is missing".
class JsonCppSpillConverter : public ConverterBase<Json::Value, Data> {
 public:
  JsonCppSpillConverter() : ConverterBase<Json::Value, Data>("JsonCppConverter") {}
  ~JsonCppSpillConverter() override = default;

 private:
  Data* _convert(const Json::Value* document) const override;
};

}  // namespace VANT
