/*
 * Maps each supported input type to one converter class at compile time, with no lookup at run
 * time. Each specialisation only names its converter; convert_with creates it, runs it and
 * destroys it. Python dictionaries pass through JSON text, and text passes through a parsed JSON
 * value, so both end in the same spill converter that a JSON value reaches directly.
 */
#include "converters/ConverterFactory.hh"

#include <memory>

#include "Converters/JsonCppSpillConverter.hh"
#include "converters/DataDataConverter.hh"
#include "converters/DisallowedConverter.hh"
#include "converters/PyDictDataConverter.hh"
#include "converters/StringDataConverter.hh"

namespace VANT {

namespace {

// A new converter for this one call, deleted whether the conversion returns or throws.
template <typename CONVERTER, typename INPUT>
Data* convert_with(const INPUT* input) {
  const std::unique_ptr<const CONVERTER> converter(new CONVERTER());
  // The input stays the caller's. For converters built on ConverterBase, a null input throws
  // NullInputException here before _convert runs.
  return converter->convert(input);
}

}  // namespace

template <>
Data* ConverterFactory::convert<PyObject, Data>(PyObject* input) const {
  return convert_with<PyDictDataConverter>(input);
}

template <>
Data* ConverterFactory::convert<std::string, Data>(std::string* input) const {
  return convert_with<StringDataConverter>(input);
}

template <>
Data* ConverterFactory::convert<Json::Value, Data>(Json::Value* input) const {
  return convert_with<JsonCppSpillConverter>(input);
}

// The result is a separate record, so the caller still has the input to look after as well.
template <>
Data* ConverterFactory::convert<Data, Data>(Data* input) const {
  return convert_with<DataDataConverter>(input);
}

// This and the specialisations below produce no Data: a non-null record raises the recoverable
// exception, a null one NullInputException.
template <>
Data* ConverterFactory::convert<JobHeaderData, Data>(JobHeaderData* input) const {
  return convert_with<DisallowedConverter<JobHeaderData, Data>>(input);
}

template <>
Data* ConverterFactory::convert<JobFooterData, Data>(JobFooterData* input) const {
  return convert_with<DisallowedConverter<JobFooterData, Data>>(input);
}

template <>
Data* ConverterFactory::convert<RunHeaderData, Data>(RunHeaderData* input) const {
  return convert_with<DisallowedConverter<RunHeaderData, Data>>(input);
}

template <>
Data* ConverterFactory::convert<RunFooterData, Data>(RunFooterData* input) const {
  return convert_with<DisallowedConverter<RunFooterData, Data>>(input);
}

template <>
Data* ConverterFactory::convert<ImageData, Data>(ImageData* input) const {
  return convert_with<DisallowedConverter<ImageData, Data>>(input);
}

}  // namespace VANT
