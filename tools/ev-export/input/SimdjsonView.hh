#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include <simdjson.h>

#include "SpillDocumentRules.hh"

namespace EvExport {

// Thrown where simdjson cannot read on, or where it would read a value other
// than jsoncpp does: the line is then read by jsoncpp, which decides.
struct FastReadRefused {};

// The spill rules over a simdjson On-Demand document. Keys are compared as
// written, so the document must have been checked for escaped and repeated
// keys first (SpillDocumentReader does).
struct SimdjsonView {
  using Value = simdjson::ondemand::value;
  using Type = VANT::SpillDocumentRules::Type;

  template <typename T>
  static T Take(simdjson::simdjson_result<T>&& result) {
    T out{};
    if (std::move(result).get(out) != simdjson::SUCCESS) throw FastReadRefused{};
    return out;
  }

  static Type TypeOf(Value& value) {
    switch (Take(value.type())) {
      case simdjson::ondemand::json_type::null:
        return Type::null;
      case simdjson::ondemand::json_type::boolean:
        return Type::boolean;
      case simdjson::ondemand::json_type::string:
        return Type::string;
      case simdjson::ondemand::json_type::array:
        return Type::array;
      case simdjson::ondemand::json_type::object:
        return Type::object;
      case simdjson::ondemand::json_type::number:
        break;
    }
    // As jsoncpp: a number written as an integer is one (-0 and integers past
    // 64 bits too, which the reading of the value then leaves to jsoncpp).
    return Take(value.get_number_type()) == simdjson::ondemand::number_type::floating_point_number ? Type::real
                                                                                                  : Type::integer;
  }

  static bool Find(Value& object, const char* key, Value& member) {
    auto found = object.find_field_unordered(key);
    if (found.error() == simdjson::NO_SUCH_FIELD) return false;
    member = Take(std::move(found));
    return true;
  }

  static bool IntValue(Value& value, int& out) {
    const std::int64_t wide = Take(value.get_int64());
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(wide);
    return true;
  }

  static double NumberValue(Value& value) {
    simdjson::ondemand::number number = Take(value.get_number());
    switch (number.get_number_type()) {
      case simdjson::ondemand::number_type::signed_integer:
        return static_cast<double>(number.get_int64());
      case simdjson::ondemand::number_type::unsigned_integer:
        return static_cast<double>(number.get_uint64());
      case simdjson::ondemand::number_type::floating_point_number:
        break;
    }
    return number.get_double();
  }

  static std::string StringValue(Value& value) { return std::string(Take(value.get_string())); }

  template <typename Each>
  static void ForEach(Value& array, Each each) {
    simdjson::ondemand::array entries = Take(array.get_array());
    std::size_t i = 0;
    for (auto entry : entries) {
      Value value = Take(std::move(entry));
      each(value, i++);
    }
  }
};

}  // namespace EvExport
