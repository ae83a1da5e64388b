#include "converters/StringDataConverter.hh"

#include <memory>

#include <json/value.h>

#include "Converters/JsonCppSpillConverter.hh"
#include "converters/StringJsonConverter.hh"

namespace VANT {

Data* StringDataConverter::_convert(const std::string* text) const {
  // The intermediate value is gone whether the spill converter returns or throws.
  const std::unique_ptr<Json::Value> document(StringJsonConverter().convert(text));
  return JsonCppSpillConverter().convert(document.get());
}

}  // namespace VANT
