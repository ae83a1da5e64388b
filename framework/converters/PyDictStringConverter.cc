#include "converters/PyDictStringConverter.hh"

#include "Utils/Exception.hh"
#include "python/PyObjectHandle.hh"

namespace VANT {

namespace {

const char* const kLocation = "PyDictStringConverter::_convert";

[[noreturn]] void fail(const char* message) {
  throw Exceptions::Exception(Exceptions::recoverable, message, kLocation);
}

}  // namespace

// A Python error that a failed step leaves set stays set for the caller to replace.
std::string* PyDictStringConverter::_convert(const PyObject* dict) const {
  // The C API takes non-const pointers; the dictionary is only read.
  PyObject* input = const_cast<PyObject*>(dict);
  if (!PyDict_Check(input)) fail("PyDict was NULL");

  PyObjectHandle dumps;
  {
    const PyObjectHandle json(PyImport_ImportModule("json"));
    if (!json) fail("Failed to import json");
    dumps = PyObjectHandle(PyObject_GetAttrString(json.get(), "dumps"));
  }
  if (!dumps || !PyCallable_Check(dumps.get())) fail("Failed to get dumps function");

  const PyObjectHandle result(PyObject_CallFunction(dumps.get(), "O", input));
  const char* text = result ? PyUnicode_AsUTF8(result.get()) : nullptr;
  if (text == nullptr) fail("Failed to extract string from dumps output");
  return new std::string(text);
}

}  // namespace VANT
