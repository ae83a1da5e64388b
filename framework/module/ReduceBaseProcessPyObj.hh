#pragma once

#include <Python.h>

#include "DataStructure/Data.hh"
#include "DataStructure/ImageData.hh"
#include "errors/UnhandledException.hh"
#include "module/ReduceBase.hh"
#include "python/InterpreterUnlock.hh"
#include "python/PyObjectWrapper.hh"

#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>

namespace VANT {

template <typename INPUT, typename OUTPUT>
template <typename Call>
void ReduceBase<INPUT, OUTPUT>::run_hooks_unlocked(Call&& call) {
  // The interpreter lock is given up before the reducer is waited for, and
  // taken back after the reducer is free: no thread waits for one of the two
  // while it holds the other, so two threads cannot block each other.
  const InterpreterUnlock unlocked;
  const std::lock_guard<std::mutex> alone(_hooks_busy);
  call();
}

// Three failures leave as exceptions, for the Python method to report:
// UnhandledException for a thrown object outside the standard family, and the
// two failures of the wrapping. The input (borrowed) is only read.
template <typename INPUT, typename OUTPUT>
PyObject* ReduceBase<INPUT, OUTPUT>::process_pyobj(PyObject* py_input) {
  // The host receives the copy as a proxy of this one class.
  static_assert(std::is_same_v<INPUT, Data> && std::is_same_v<OUTPUT, ImageData>,
                "process_pyobj serves reducers of Data into ImageData");
  std::unique_ptr<OUTPUT> output;
  try {
    const std::unique_ptr<INPUT> input(PyObjectWrapper::unwrap_pyobject<INPUT>(py_input));
    run_hooks_unlocked([&] {
      _process(input.get());
      output = std::make_unique<OUTPUT>(*_output_data);
    });
  } catch (const std::exception& error) {
    // Replaces any Python error a failed step left pending.
    PyErr_SetString(PyExc_RuntimeError, error.what());
    return nullptr;
  } catch (...) {
    throw UnhandledException(_classname);
  }
  PyObject* proxy = PyObjectWrapper::wrap_root_object_proxy<OUTPUT>(output.get(), "VANT::ImageData");
  output.release();  // the proxy owns the copy now
  return proxy;
}

}  // namespace VANT
