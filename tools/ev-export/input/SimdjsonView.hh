#pragma once

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "SpillDocumentRules.hh"

namespace EvExport {

// Thrown where simdjson cannot read on, or where it would read a value other
// than jsoncpp does: the line is then read by jsoncpp, which decides.
struct FastReadRefused {};

// The spill rules over a simdjson On-Demand document. Keys are compared as
// written, so the document must have been checked for escaped and repeated
// keys first (SpillDocumentReader does), and for numbers within the doubles'
// range.
struct SimdjsonView {
  using Type = VANT::SpillDocumentRules::Type;

  // A value of the document, and what TypeOf found out about it: the rules
  // ask a value's type before they read it, and the read then takes what the
  // typing already converted.
  struct Value {
    Value() = default;
    explicit Value(simdjson::ondemand::value json) : json(json) {}

    simdjson::ondemand::value json;
    bool typed = false;
    Type type = Type::null;
    double number = 0;         // a number's value, as jsoncpp converts it
    std::int64_t integer = 0;  // an integer's value, when it fits 64 bits signed
    bool fitsInt64 = false;
  };

  template <typename T>
  static T Take(simdjson::simdjson_result<T>&& result) {
    T out{};
    if (std::move(result).get(out) != simdjson::SUCCESS) throw FastReadRefused{};
    return out;
  }

  static Type TypeOf(Value& value) {
    if (!value.typed) {
      value.type = Classify(value);
      value.typed = true;
    }
    return value.type;
  }

  static bool Find(Value& object, const char* key, Value& member) {
    auto found = object.json.find_field_unordered(key);
    if (found.error() == simdjson::NO_SUCH_FIELD) return false;
    member = Value(Take(std::move(found)));
    return true;
  }

  static bool IntValue(Value& value, int& out) {
    // Past int64 it is an unsigned 64-bit integer (TypeOf took it for an integer): no int either.
    if (TypeOf(value) != Type::integer || !value.fitsInt64) return false;
    if (value.integer < std::numeric_limits<int>::min() || value.integer > std::numeric_limits<int>::max())
      return false;
    out = static_cast<int>(value.integer);
    return true;
  }

  static double NumberValue(Value& value) {
    TypeOf(value);
    return value.number;
  }

  // An integer past int64 as jsoncpp makes a double of it: halved, converted, doubled and its last bit
  // added, which rounds twice and may land one step from the nearest double.
  static double JsonCppUnsignedToDouble(std::uint64_t value) {
    return static_cast<double>(static_cast<std::int64_t>(value / 2)) * 2.0 +
           static_cast<double>(static_cast<std::int64_t>(value & 1));
  }

  // A value's type, and a number's value: integers as jsoncpp converts them
  // (so -0 is 0); reals as jsoncpp converts them too, to the nearest double:
  // simdjson 3.0.1 answers some reals of more than 19 significant digits
  // wrongly, and without an error (get_number answers 0, get_double may
  // answer another number), so its reading only checks that the text is a
  // number within the doubles' range, which the check of the whole document
  // before the rules has done.
  static Type Classify(Value& value) {
    if (SpecialFloat(value.json, value.number)) return Type::real;
    switch (Take(value.json.type())) {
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
    if (Take(value.json.get_number_type()) != simdjson::ondemand::number_type::floating_point_number) {
      // As jsoncpp: a number written as an integer is one (-0 too) while it
      // fits 64 bits, signed or not; past them jsoncpp reads it as a real.
      if (value.json.get_int64().get(value.integer) == simdjson::SUCCESS) {
        value.fitsInt64 = true;
        value.number = static_cast<double>(value.integer);
        return Type::integer;
      }
      std::uint64_t positive = 0;
      if (value.json.get_uint64().get(positive) == simdjson::SUCCESS) {
        value.number = JsonCppUnsignedToDouble(positive);
        return Type::integer;
      }
    }
    value.number = RealValue(value.json.raw_json_token());
    return Type::real;
  }

  // The text of a real as jsoncpp converts it.
  static double RealValue(std::string_view token) {
    double real = 0;
    if (std::from_chars(token.data(), token.data() + token.size(), real).ec == std::errc()) return real;
    // Past the doubles' range, where from_chars gives up: strtod underflows to 0 or a subnormal
    // as jsoncpp's reading does. The token is followed by a delimiter (simdjson checked), where it stops.
    real = strtod_l(token.data(), nullptr, CLocale());
    if (!std::isfinite(real)) throw FastReadRefused{};
    return real;
  }

  // The C locale, whose decimal point is the JSON one whatever the process's locale.
  static locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
  }

  // NaN, Infinity and -Infinity, which jsoncpp reads (json.dumps writes them)
  // and simdjson does not: told from the value's raw text.
  static bool SpecialFloat(simdjson::ondemand::value& value, double& out) {
    std::string_view token = value.raw_json_token();
    if (token.empty()) return false;
    // A number starts with a digit, or a minus and a digit: only N, I and -I can start these.
    if (token[0] != 'N' && token[0] != 'I' && !(token[0] == '-' && token.size() > 1 && token[1] == 'I')) return false;
    const size_t end = token.find_last_not_of(" \t\r\n");
    token = token.substr(0, end == std::string_view::npos ? 0 : end + 1);
    if (token == "NaN") {
      out = std::numeric_limits<double>::quiet_NaN();
    } else if (token == "Infinity") {
      out = std::numeric_limits<double>::infinity();
    } else if (token == "-Infinity") {
      out = -std::numeric_limits<double>::infinity();
    } else {
      return false;
    }
    return true;
  }

  static std::string StringValue(Value& value) { return std::string(Take(value.json.get_string())); }

  template <typename Each>
  static void ForEach(Value& array, Each each) {
    simdjson::ondemand::array entries = Take(array.json.get_array());
    std::size_t i = 0;
    for (auto entry : entries) {
      Value value(Take(std::move(entry)));
      each(value, i++);
    }
  }
};

}  // namespace EvExport
