#pragma once

#include <string>

#include <json/value.h>

#include "DataStructure/Data.hh"
#include "DataStructure/ImageData.hh"
#include "DataStructure/JobFooterData.hh"
#include "DataStructure/JobHeaderData.hh"
#include "DataStructure/RunFooterData.hh"
#include "DataStructure/RunHeaderData.hh"
#include "python/PyObjectFwd.hh"

namespace VANT {

// Picks the converter from the input and output types alone. Each call uses a
// converter of its own, deleted before the call returns or rethrows. The result
// is new and the caller's. Only the instances declared below exist.
class ConverterFactory {
 public:
  template <typename INPUT, typename OUTPUT>
  OUTPUT* convert(INPUT* input) const;
};

// A Python dictionary; needs the interpreter lock.
template <>
Data* ConverterFactory::convert<PyObject, Data>(PyObject* input) const;
template <>
Data* ConverterFactory::convert<std::string, Data>(std::string* input) const;
template <>
Data* ConverterFactory::convert<Json::Value, Data>(Json::Value* input) const;
template <>
Data* ConverterFactory::convert<Data, Data>(Data* input) const;
// Header, footer and image records are refused.
template <>
Data* ConverterFactory::convert<JobHeaderData, Data>(JobHeaderData* input) const;
template <>
Data* ConverterFactory::convert<JobFooterData, Data>(JobFooterData* input) const;
template <>
Data* ConverterFactory::convert<RunHeaderData, Data>(RunHeaderData* input) const;
template <>
Data* ConverterFactory::convert<RunFooterData, Data>(RunFooterData* input) const;
template <>
Data* ConverterFactory::convert<ImageData, Data>(ImageData* input) const;

}  // namespace VANT
