#pragma once

#include "DataStructure/Data.hh"
#include "converters/ConverterBase.hh"

namespace VANT {

// Copies a Data record (deeply, as its copy constructor does).
class DataDataConverter : public ConverterBase<Data, Data> {
 public:
  DataDataConverter() : ConverterBase<Data, Data>("DataDataConverter") {}
  ~DataDataConverter() override = default;

 private:
  Data* _convert(const Data* data) const override;
};

}  // namespace VANT
