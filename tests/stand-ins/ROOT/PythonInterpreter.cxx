/*
 * Keeps one Python interpreter alive around all tests through a GoogleTest environment registered
 * during static initialisation, and offers helpers to run code and collect errors. The helpers
 * need that interpreter running.
 */
#include "tests/stand-ins/ROOT/PythonInterpreter.h"

#include <gtest/gtest.h>

namespace {

class PythonInterpreter : public ::testing::Environment {
 public:
  void SetUp() override { Py_InitializeEx(0); }
  void TearDown() override { Py_FinalizeEx(); }
};

::testing::Environment* const interpreter = ::testing::AddGlobalTestEnvironment(new PythonInterpreter);

}  // namespace

bool RunPython(const std::string& code, PyObject* globals) {
  PyRef result(PyRun_String(code.c_str(), Py_file_input, globals, globals));
  if (!result) PyErr_Print();
  return static_cast<bool>(result);
}

PyRef NewGlobals() {
  PyRef globals(PyDict_New());
  if (globals && PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()) < 0) return PyRef();
  return globals;
}

std::string TakeErrorType() {
  PyObject* type = PyErr_Occurred();
  if (type == nullptr) return "";
  // Copied before the error is cleared, because the type is a borrowed reference that clearing may
  // release.
  std::string name = reinterpret_cast<PyTypeObject*>(type)->tp_name;
  PyErr_Clear();
  return name;
}
