// The Python module vant_framework: the part of the framework's Python layer
// that hands JSON values to C++ modules.

#include <Python.h>

#include "Utils/Exception.hh"
#include "Utils/JsonWrapper.hh"
#include "python/PythonError.hh"

#include <json/value.h>

#include <memory>
#include <string>

namespace {

// The capsule owns its value and the copy of its name (kept as the context,
// since the capsule only borrows the name pointer).
void json_capsule_destructor(PyObject* capsule) {
  delete static_cast<Json::Value*>(PyCapsule_GetPointer(capsule, PyCapsule_GetName(capsule)));
  delete static_cast<std::string*>(PyCapsule_GetContext(capsule));
}

PyDoc_STRVAR(json_capsule_doc,
             "json_capsule(text, name=\"JsonCpp\")\n\n"
             "A capsule of that name holding a new JSON value parsed from text.\n"
             "A bad document raises ValueError.");

PyObject* json_capsule(PyObject* /*module*/, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"text", "name", nullptr};
  const char* text = nullptr;
  const char* name = "JsonCpp";
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s|s:json_capsule", const_cast<char**>(keywords), &text, &name)) {
    return nullptr;
  }
  try {
    auto value = std::make_unique<Json::Value>(VANT::JsonWrapper::StringToJson(text));
    auto held_name = std::make_unique<std::string>(name);
    PyObject* capsule = PyCapsule_New(value.get(), held_name->c_str(), json_capsule_destructor);
    if (capsule == nullptr) return nullptr;
    value.release();  // the capsule's destructor deletes it from here on
    if (PyCapsule_SetContext(capsule, held_name.get()) != 0) {
      Py_DECREF(capsule);  // runs the destructor while held_name still lives
      return nullptr;
    }
    held_name.release();
    return capsule;
  } catch (...) {
    VANT::SetPythonError(VANT::StandInErrorKinds(), "unknown C++ exception");
  }
  return nullptr;
}

PyMethodDef vant_framework_functions[] = {
    {"json_capsule", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(json_capsule)),
     METH_VARARGS | METH_KEYWORDS, json_capsule_doc},
    {nullptr, nullptr, 0, nullptr} /* sentinel */
};

PyDoc_STRVAR(vant_framework_doc, "The framework's Python layer, as far as tests and tools need it.");

PyModuleDef vant_framework_module = {
    PyModuleDef_HEAD_INIT,
    "vant_framework",
    vant_framework_doc,
    -1,
    vant_framework_functions,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_vant_framework() { return PyModule_Create(&vant_framework_module); }
