/*
 * Adapts jsoncpp values to the handle interface that the spill rules read through. A handle is a
 * plain pointer into the caller's document, so that document must outlive it; nothing here changes
 * it.
 */
#pragma once

#include <cstddef>
#include <string>

#include <json/value.h>

#include "SpillDocumentRules.hh"

namespace VANT {
namespace SpillDocumentRules {

// The spill rules over a parsed jsoncpp document.
struct JsonCppView {
  using Value = const Json::Value*;  // not owned: a node of the caller's document

  static Type TypeOf(Value& value) {
    switch (value->type()) {
      case Json::nullValue:
        return Type::null;
      case Json::intValue:
      case Json::uintValue:
        return Type::integer;
      case Json::realValue:
        return Type::real;
      case Json::stringValue:
        return Type::string;
      case Json::booleanValue:
        return Type::boolean;
      case Json::arrayValue:
        return Type::array;
      case Json::objectValue:
        break;
    }
    return Type::object;
  }

  // A key whose value is JSON null counts as found; member becomes a null pointer only when the
  // key is absent.
  static bool Find(Value& object, const char* key, Value& member) {
    member = object->find(key, key + std::char_traits<char>::length(key));
    return member != nullptr;
  }

  static bool IntValue(Value& value, int& out) {
    // An integer type is not enough: 2147483648 is an integer but does not fit a 32-bit int, so
    // the result is false and out stays untouched.
    if (!value->isInt()) return false;
    out = value->asInt();
    return true;
  }

  static double NumberValue(Value& value) { return value->asDouble(); }
  static std::string StringValue(Value& value) { return value->asString(); }

  template <typename Each>
  static void ForEach(Value& array, Each each) {
    for (Json::ArrayIndex i = 0; i < array->size(); ++i) {
      Value entry = &(*array)[i];
      each(entry, static_cast<std::size_t>(i));
    }
  }
};

}  // namespace SpillDocumentRules
}  // namespace VANT
