/*
 * Runs one Python interpreter for the whole test program and gives the tests one dictionary as
 * their namespace, so names bound by one call are seen by later ones.
 */
#include "tests/framework/python/EmbeddedPython.hh"

#include <gtest/gtest.h>

namespace {

PyObject* shared_globals = nullptr;  // owned by the interpreter's life

class EmbeddedPython : public ::testing::Environment {
 public:
  void SetUp() override {
    // The 0 keeps Python from installing its signal handlers.
    Py_InitializeEx(0);
    shared_globals = PyDict_New();
    PyDict_SetItemString(shared_globals, "__builtins__", PyEval_GetBuiltins());
  }
  void TearDown() override {
    // The handle takes over the dictionary's reference and gives it up before Py_FinalizeEx, since
    // dropping it needs a live interpreter.
    VANT::PyObjectHandle dropped(shared_globals);
    shared_globals = nullptr;
    dropped = VANT::PyObjectHandle();
    Py_FinalizeEx();
  }
};

::testing::Environment* const interpreter = ::testing::AddGlobalTestEnvironment(new EmbeddedPython);

}  // namespace

bool RunPython(const std::string& code) {
  const VANT::PyObjectHandle result(PyRun_String(code.c_str(), Py_file_input, shared_globals, shared_globals));
  if (!result) PyErr_Print();
  return static_cast<bool>(result);
}

VANT::PyObjectHandle EvalPython(const std::string& expression) {
  VANT::PyObjectHandle result(PyRun_String(expression.c_str(), Py_eval_input, shared_globals, shared_globals));
  if (!result) PyErr_Print();
  return result;
}

std::string TakeError() {
  if (PyErr_Occurred() == nullptr) return "";
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // PyErr_Fetch hands over three references, which these handles release.
  const VANT::PyObjectHandle type_ref(type), value_ref(value), traceback_ref(traceback);
  std::string text = reinterpret_cast<PyTypeObject*>(type)->tp_name;
  const VANT::PyObjectHandle message(value != nullptr ? PyObject_Str(value) : nullptr);
  const char* utf8 = message ? PyUnicode_AsUTF8(message.get()) : nullptr;
  if (utf8 != nullptr) text += std::string(": ") + utf8;
  // Making the text can itself raise, so any such error is dropped here.
  PyErr_Clear();
  return text;
}
