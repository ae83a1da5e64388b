#pragma once

#include "DataStructure/Data.hh"
#include "converters/ConverterBase.hh"
#include "python/PyObjectFwd.hh"

namespace VANT {

// Builds a Data record from a Python dictionary holding a spill's document,
// through its JSON text. Needs the interpreter lock.
class PyDictDataConverter : public ConverterBase<PyObject, Data> {
 public:
  PyDictDataConverter() : ConverterBase<PyObject, Data>("PyDictDataConverter") {}
  ~PyDictDataConverter() override = default;

 private:
  Data* _convert(const PyObject* dict) const override;
};

}  // namespace VANT
