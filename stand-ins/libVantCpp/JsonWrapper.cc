#include "Utils/JsonWrapper.hh"

#include <memory>

#include <json/reader.h>

#include "Utils/Exception.hh"

namespace VANT {
namespace JsonWrapper {

namespace {

const char kLocation[] = "JsonWrapper::StringToJson";

Json::CharReaderBuilder MakeBuilder() {
  Json::CharReaderBuilder builder;
  builder["allowSpecialFloats"] = true;  // json.dumps writes NaN, Infinity and -Infinity
  builder["failIfExtra"] = true;
  return builder;
}

}  // namespace

Json::Value StringToJson(const std::string& json_in) {
  Json::Value value;
  std::string errors;
  bool parsed = false;
  try {
    static const Json::CharReaderBuilder builder = MakeBuilder();
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    parsed = reader->parse(json_in.data(), json_in.data() + json_in.size(), &value, &errors);
  } catch (const Json::Exception& error) {
    // jsoncpp throws rather than reporting for some faults (nesting past its stack limit).
    throw Exceptions::Exception(Exceptions::recoverable, error.what(), kLocation);
  }
  if (!parsed) throw Exceptions::Exception(Exceptions::recoverable, errors, kLocation);
  return value;
}

}  // namespace JsonWrapper
}  // namespace VANT
