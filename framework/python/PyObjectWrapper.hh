#pragma once

#include <Python.h>

#include "DataStructure/Data.hh"
#include "DataStructure/ImageData.hh"
#include "DataStructure/JobFooterData.hh"
#include "DataStructure/JobHeaderData.hh"
#include "DataStructure/RunFooterData.hh"
#include "DataStructure/RunHeaderData.hh"
#include "TPyReturn.h"
#include "TPython.h"
#include "Utils/Exception.hh"
#include "python/PyObjectHandle.hh"

#include <string>

#include <json/value.h>

namespace VANT {

// Takes host objects apart into framework objects and wraps framework records
// for the host. Every operation needs the interpreter lock. Errors are thrown
// as Exceptions::Exception of level 0 and leave no Python error set.
class PyObjectWrapper {
 public:
  PyObjectWrapper() = delete;

  // Finds which form py_cpp (borrowed) has and sets the matching out-parameter
  // to a new object of that kind, the caller's: a new reference to a copy of a
  // dict, the text of a str (UTF-8) or bytes up to its first NUL, a copy of the
  // value of a "JsonCpp" capsule, or a copy of the record of a proxy of one of
  // the six record classes. Sets at most one; a proxy of any other class (or
  // one holding no object) sets none. Every out-parameter must point to a null
  // pointer.
  static void lazy_unwrap(PyObject* py_cpp, PyObject** py_dict, std::string** string_cpp, Json::Value** json_cpp,
                          Data** data_cpp, JobHeaderData** job_header_cpp, JobFooterData** job_footer_cpp,
                          RunHeaderData** run_header_cpp, RunFooterData** run_footer_cpp, ImageData** image_data_cpp);

  // Sets *out to a new copy of the object that the proxy py_cpp holds when its
  // Class_Name() is class_name; leaves *out alone for any other class.
  template <typename T>
  static void unwrap_root_object_proxy(PyObject* py_cpp, T** out, std::string class_name);

  // A new OUTPUT, the caller's, from any form lazy_unwrap accepts. Only the
  // instance for Data exists.
  template <typename OUTPUT>
  static OUTPUT* unwrap_pyobject(PyObject* py_cpp);

  // A new reference to a proxy of class_name that owns cpp_data. When this
  // throws, cpp_data stays the caller's.
  template <typename T>
  static PyObject* wrap_root_object_proxy(T* cpp_data, std::string class_name);

 private:
  // The ROOT module, imported at the first call in the process and kept for
  // good; null, also for good, when that import failed. Borrowed.
  static PyObject* root_module();
};

template <>
Data* PyObjectWrapper::unwrap_pyobject<Data>(PyObject* py_cpp);

template <typename T>
void PyObjectWrapper::unwrap_root_object_proxy(PyObject* py_cpp, T** out, std::string class_name) {
  const char* const location = "PyObjectWrapper::lazy_unwrap";
  const PyObjectHandle name(PyObject_CallMethod(py_cpp, "Class_Name", nullptr));
  if (!name) {
    throw Exceptions::Exception(Exceptions::recoverable, "Class_Name method could not be called on ObjectProxy",
                                location);
  }
  const char* text = nullptr;
  if (!PyArg_Parse(name.get(), "s", &text)) {
    throw Exceptions::Exception(Exceptions::recoverable, "Class_Name method did not return a string", location);
  }
  if (class_name != text) return;

  void* address = nullptr;
  {
    // TPyReturn takes over the reference it is given and drops it when it goes.
    const TPyReturn held(PyObjectHandle::borrow(py_cpp).release());
    address = held;
  }
  // A proxy of the right class that holds no object has nothing to copy.
  if (address == nullptr) {
    throw Exceptions::Exception(Exceptions::recoverable, "ObjectProxy of " + class_name + " held a null address",
                                location);
  }
  *out = new T(*static_cast<const T*>(address));
}

template <typename T>
PyObject* PyObjectWrapper::wrap_root_object_proxy(T* cpp_data, std::string class_name) {
  const std::string location = "PyObjectWrapper::wrap_root_object_proxy<" + class_name + ">";
  if (root_module() == nullptr) {
    throw Exceptions::Exception(Exceptions::recoverable, "Failed to import ROOT", location);
  }
  PyObject* proxy = TPython::ObjectProxy_FromVoidPtr(cpp_data, class_name.c_str(), true);
  if (proxy == nullptr) {
    PyErr_Clear();  // reported by the exception instead
    throw Exceptions::Exception(Exceptions::recoverable, "Could not convert " + class_name + " to PyRoot", location);
  }
  return proxy;
}

}  // namespace VANT
