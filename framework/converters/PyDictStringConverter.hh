#pragma once

#include <string>

#include "converters/ConverterBase.hh"
#include "python/PyObjectFwd.hh"

namespace VANT {

// Serialises a Python dictionary (or an instance of a dict subclass) to JSON
// text with the interpreter's own json.dumps. Needs the interpreter lock.
class PyDictStringConverter : public ConverterBase<PyObject, std::string> {
 public:
  PyDictStringConverter() : ConverterBase<PyObject, std::string>("PyDictStringConverter") {}
  ~PyDictStringConverter() override = default;

 private:
  std::string* _convert(const PyObject* dict) const override;
};

}  // namespace VANT
