#pragma once

#include <Python.h>

#include "Utils/Exception.hh"

#include <exception>
#include <new>

namespace VANT {

// Which Python error each kind of C++ exception becomes at one entry point.
struct PythonErrorKinds {
  PyObject* framework;                 // VANT::Exceptions::Exception, with its text
  PyObject* standard;                  // any other standard exception, with its text
  bool out_of_memory_as_memory_error;  // std::bad_alloc as MemoryError, else as `standard`
  PyObject* unknown;                   // anything else thrown
};

// The one translation of a C++ exception into the Python error set: call it in
// a catch block, for the exception being handled. Nothing escapes it.
inline void SetPythonError(const PythonErrorKinds& kinds, const char* unknown_text) noexcept {
  try {
    throw;
  } catch (const Exceptions::Exception& error) {
    PyErr_SetString(kinds.framework, error.what());
  } catch (const std::bad_alloc& error) {
    if (kinds.out_of_memory_as_memory_error) {
      PyErr_NoMemory();
    } else {
      PyErr_SetString(kinds.standard, error.what());
    }
  } catch (const std::exception& error) {
    PyErr_SetString(kinds.standard, error.what());
  } catch (...) {
    PyErr_SetString(kinds.unknown, unknown_text);
  }
}

// The stand-in modules' kinds: the framework's faults are bad values, the rest runtime failures.
inline PythonErrorKinds StandInErrorKinds() noexcept {
  return {PyExc_ValueError, PyExc_RuntimeError, true, PyExc_RuntimeError};
}

}  // namespace VANT
