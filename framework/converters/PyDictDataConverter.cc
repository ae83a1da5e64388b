#include "converters/PyDictDataConverter.hh"

#include <memory>
#include <string>

#include "converters/PyDictStringConverter.hh"
#include "converters/StringDataConverter.hh"

namespace VANT {

Data* PyDictDataConverter::_convert(const PyObject* dict) const {
  // The intermediate text is gone whether the next step returns or throws.
  const std::unique_ptr<std::string> text(PyDictStringConverter().convert(dict));
  return StringDataConverter().convert(text.get());
}

}  // namespace VANT
