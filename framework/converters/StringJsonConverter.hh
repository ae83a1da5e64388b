#pragma once

#include <string>

#include <json/value.h>

#include "converters/ConverterBase.hh"

namespace VANT {

// Parses JSON text into a JSON value.
class StringJsonConverter : public ConverterBase<std::string, Json::Value> {
 public:
  StringJsonConverter() : ConverterBase<std::string, Json::Value>("StringJsonConverter") {}
  ~StringJsonConverter() override = default;

 private:
  Json::Value* _convert(const std::string* text) const override;
};

}  // namespace VANT
