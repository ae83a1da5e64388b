/*
 * Puts the parsed value on the heap for the caller; parse exceptions pass through unchanged.
 */
#include "converters/StringJsonConverter.hh"

#include "Utils/JsonWrapper.hh"

namespace VANT {

Json::Value* StringJsonConverter::_convert(const std::string* text) const {
  return new Json::Value(JsonWrapper::StringToJson(*text));
}

}  // namespace VANT
