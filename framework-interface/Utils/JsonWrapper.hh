#pragma once

#include <string>

#include <json/value.h>

namespace VANT {
namespace JsonWrapper {

// Parses exactly one JSON document. NaN, Infinity and -Infinity are accepted;
// trailing content is not. Throws Exceptions::Exception (level 0,
// location "JsonWrapper::StringToJson") with the parser's description of the fault.
Json::Value StringToJson(const std::string& json_in);

}  // namespace JsonWrapper
}  // namespace VANT
