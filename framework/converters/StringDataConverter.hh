#pragma once

#include <string>

#include "DataStructure/Data.hh"
#include "converters/ConverterBase.hh"

namespace VANT {

// Builds a Data record from a spill's JSON document given as text.
class StringDataConverter : public ConverterBase<std::string, Data> {
 public:
  StringDataConverter() : ConverterBase<std::string, Data>("StringDataConverter") {}
  ~StringDataConverter() override = default;

 private:
  Data* _convert(const std::string* text) const override;
};

}  // namespace VANT
