#pragma once

#include <Python.h>
#include <structmember.h>

#include "module/ReduceBaseProcessPyObj.hh"
#include "python/PyObjectHandle.hh"
#include "python/PythonError.hh"

#include <cstdio>
#include <new>
#include <string>
#include <utility>

namespace VANT {

// The Python extension type of a reducer T: every Python object owns one T,
// and the methods birth, process and death reach it. C++ exceptions end at
// each entry point and become the Python error of that entry point.
template <typename T>
class PyWrapReduceBase {
 public:
  PyWrapReduceBase() = delete;

  // The Python object.
  struct PyWrappedReduce {
    PyObject_HEAD T* reducer;  // owned; null until __init__
    PyObject* can_convert;     // owned reference; null until __init__
  };

  // Names the type and module after class_name, replaces each default
  // docstring by the matching argument that is not empty, readies the type and
  // returns the new module holding it, or null with the Python error set.
  static PyObject* PyWrapReduceBaseModInit(std::string class_name, std::string class_docstring,
                                           std::string birth_docstring, std::string death_docstring,
                                           std::string process_docstring);

  // An object without a reducer; the arguments are not looked at.
  static PyObject* _new(PyTypeObject* type, PyObject* args, PyObject* kwds);
  // Creates the reducer and sets can_convert to True, each only when missing;
  // the arguments are not looked at.
  static int _init(PyWrappedReduce* self, PyObject* args, PyObject* kwds);
  static void _dealloc(PyWrappedReduce* self);
  // can_convert is writable, so it may close a cycle back to the object: the
  // collector must see it and be able to break it.
  static int _traverse(PyWrappedReduce* self, visitproc visit, void* arg);
  static int _clear(PyWrappedReduce* self);

  // birth(datacards): the datacards as JSON text. Returns None.
  static PyObject* birth(PyObject* self, PyObject* args, PyObject* kwds);
  // death(...): any arguments, ignored. Returns None.
  static PyObject* death(PyObject* self, PyObject* args, PyObject* kwds);
  // process(data): a new "VANT::ImageData" proxy holding a copy of the output.
  static PyObject* process(PyObject* self, PyObject* args, PyObject* kwds);

 private:
  // The object's reducer, or null with ValueError set when __init__ never made one.
  static T* reducer_of(PyObject* self);
  // The one exception boundary of the entry points: runs body and returns what
  // it returns; a C++ exception becomes the Python error `error` with the
  // exception's text, anything else a SystemError naming the operation, and
  // `failed` is returned with the error set. Nothing is thrown through the C API.
  template <typename Result, typename Body>
  static Result guarded(const char* operation, PyObject* error, Result failed, Body&& body) noexcept;
  static void set_type_slots();

  inline static std::string _class_name;
  inline static std::string _module_name;
  inline static std::string _path_name;
  inline static std::string _class_docstring =
      "Class for processing the VANT data.\n\n"
      "  def __init__(self)\n"
      "    Initialise the class\n";
  inline static std::string _birth_docstring =
      "Initialise the reducer based on datacards\n\n"
      " - datacards: string representation of the control variables\n";
  inline static std::string _death_docstring = "Deinitialise the reducer ready for the next run\n";
  inline static std::string _process_docstring =
      "Process the data\n\n"
      " - data: a VANT::Data event, either in json, string or VANT\n"
      " native representation.\n"
      "Returns a VANT object, typically of VANT::ImageData type.\n";

  // The docstrings are filled in by PyWrapReduceBaseModInit.
  inline static PyMethodDef _methods[] = {
      {"birth", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(birth)), METH_VARARGS | METH_KEYWORDS,
       nullptr},
      {"death", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(death)), METH_VARARGS | METH_KEYWORDS,
       nullptr},
      {"process", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(process)), METH_VARARGS | METH_KEYWORDS,
       nullptr},
      {nullptr, nullptr, 0, nullptr} /* sentinel */
  };
  inline static PyMemberDef _members[] = {
      {"can_convert", T_OBJECT_EX, offsetof(PyWrappedReduce, can_convert), 0,
       "Returns true if the module can do conversions, else false (or non-existent)"},
      {nullptr, 0, 0, 0, nullptr} /* sentinel */
  };
  inline static PyMethodDef _module_methods[] = {
      {nullptr, nullptr, 0, nullptr} /* sentinel */
  };
  inline static PyTypeObject _class_type{};  // filled in by PyWrapReduceBaseModInit
  inline static PyModuleDef _module_def{};   // likewise
};

template <typename T>
PyObject* PyWrapReduceBase<T>::PyWrapReduceBaseModInit(std::string class_name, std::string class_docstring,
                                                       std::string birth_docstring, std::string death_docstring,
                                                       std::string process_docstring) {
  // A ready type has instances that read its names and docstrings: keep them.
  if (!(_class_type.tp_flags & Py_TPFLAGS_READY)) {
    try {
      if (!class_docstring.empty()) _class_docstring = std::move(class_docstring);
      if (!birth_docstring.empty()) _birth_docstring = std::move(birth_docstring);
      if (!death_docstring.empty()) _death_docstring = std::move(death_docstring);
      if (!process_docstring.empty()) _process_docstring = std::move(process_docstring);
      _class_name = std::move(class_name);
      _module_name = "_" + _class_name;
      _path_name = _module_name + "." + _class_name;
    } catch (const std::bad_alloc&) {
      PyErr_NoMemory();
      return nullptr;
    }
    _methods[0].ml_doc = _birth_docstring.c_str();
    _methods[1].ml_doc = _death_docstring.c_str();
    _methods[2].ml_doc = _process_docstring.c_str();
    set_type_slots();
    if (PyType_Ready(&_class_type) < 0) return nullptr;

    PyModuleDef_Base head = PyModuleDef_HEAD_INIT;
    _module_def.m_base = head;
    _module_def.m_name = _module_name.c_str();
    _module_def.m_doc = "Please import the class directly from the VANT module.";
    _module_def.m_size = -1;
    _module_def.m_methods = _module_methods;
  }

  PyObjectHandle module(PyModule_Create(&_module_def));
  if (!module) return nullptr;
  PyObjectHandle type = PyObjectHandle::borrow(reinterpret_cast<PyObject*>(&_class_type));
  // PyModule_AddObject takes the reference only when it succeeds.
  if (PyModule_AddObject(module.get(), _class_name.c_str(), type.get()) < 0) return nullptr;
  type.release();
  return module.release();
}

template <typename T>
void PyWrapReduceBase<T>::set_type_slots() {
  PyVarObject head = {PyObject_HEAD_INIT(nullptr) 0};
  _class_type.ob_base = head;
  _class_type.tp_name = _path_name.c_str();
  _class_type.tp_basicsize = sizeof(PyWrappedReduce);
  _class_type.tp_itemsize = 0;
  _class_type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  _class_type.tp_doc = _class_docstring.c_str();
  _class_type.tp_methods = _methods;
  _class_type.tp_members = _members;
  _class_type.tp_new = _new;
  _class_type.tp_init = reinterpret_cast<initproc>(reinterpret_cast<void (*)()>(_init));
  _class_type.tp_dealloc = reinterpret_cast<destructor>(reinterpret_cast<void (*)()>(_dealloc));
  _class_type.tp_traverse = reinterpret_cast<traverseproc>(reinterpret_cast<void (*)()>(_traverse));
  _class_type.tp_clear = reinterpret_cast<inquiry>(reinterpret_cast<void (*)()>(_clear));
}

template <typename T>
PyObject* PyWrapReduceBase<T>::_new(PyTypeObject* type, PyObject* /*args*/, PyObject* /*kwds*/) {
  PyObject* object = type->tp_alloc(type, 0);
  if (object == nullptr) return nullptr;
  // The allocation zeroes the object; both fields stay null until __init__.
  reinterpret_cast<PyWrappedReduce*>(object)->reducer = nullptr;
  return object;
}

template <typename T>
template <typename Result, typename Body>
Result PyWrapReduceBase<T>::guarded(const char* operation, PyObject* error, Result failed, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    char unknown[96];
    std::snprintf(unknown, sizeof unknown, "Caught an unknown error during %s", operation);
    SetPythonError({error, error, false, PyExc_SystemError}, unknown);
  }
  return failed;
}

template <typename T>
int PyWrapReduceBase<T>::_init(PyWrappedReduce* self, PyObject* /*args*/, PyObject* /*kwds*/) {
  if (self->reducer == nullptr) {
    self->reducer = guarded("__init__", PyExc_RuntimeError, static_cast<T*>(nullptr), [] { return new T(); });
    if (self->reducer == nullptr) return -1;
  }
  if (self->can_convert == nullptr) {
    Py_INCREF(Py_True);
    self->can_convert = Py_True;
  }
  return 0;
}

template <typename T>
void PyWrapReduceBase<T>::_dealloc(PyWrappedReduce* self) {
  // Untracked first, so that a collection the teardown sets off never visits a half-freed object.
  PyObject_GC_UnTrack(self);
  delete self->reducer;
  _clear(self);
  Py_TYPE(self)->tp_free(reinterpret_cast<PyObject*>(self));
}

template <typename T>
int PyWrapReduceBase<T>::_traverse(PyWrappedReduce* self, visitproc visit, void* arg) {
  Py_VISIT(self->can_convert);
  return 0;
}

template <typename T>
int PyWrapReduceBase<T>::_clear(PyWrappedReduce* self) {
  const PyObjectHandle can_convert(std::exchange(self->can_convert, nullptr));
  return 0;
}

template <typename T>
T* PyWrapReduceBase<T>::reducer_of(PyObject* self) {
  T* reducer = reinterpret_cast<PyWrappedReduce*>(self)->reducer;
  if (reducer == nullptr) PyErr_SetString(PyExc_ValueError, "self was not initialised properly");
  return reducer;
}

template <typename T>
PyObject* PyWrapReduceBase<T>::birth(PyObject* self, PyObject* args, PyObject* kwds) {
  T* reducer = reducer_of(self);
  if (reducer == nullptr) return nullptr;
  static const char* keywords[] = {"datacards", nullptr};
  const char* datacards = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "s|", const_cast<char**>(keywords), &datacards)) return nullptr;
  return guarded("birth", PyExc_ValueError, static_cast<PyObject*>(nullptr), [&] {
    const std::string text(datacards);
    reducer->run_hooks_unlocked([&] { reducer->birth(text); });
    Py_RETURN_NONE;
  });
}

template <typename T>
PyObject* PyWrapReduceBase<T>::death(PyObject* self, PyObject* /*args*/, PyObject* /*kwds*/) {
  T* reducer = reducer_of(self);
  if (reducer == nullptr) return nullptr;
  return guarded("death", PyExc_ValueError, static_cast<PyObject*>(nullptr), [&] {
    reducer->run_hooks_unlocked([&] { reducer->death(); });
    Py_RETURN_NONE;
  });
}

template <typename T>
PyObject* PyWrapReduceBase<T>::process(PyObject* self, PyObject* args, PyObject* kwds) {
  T* reducer = reducer_of(self);
  if (reducer == nullptr) return nullptr;
  static const char* keywords[] = {"data", nullptr};
  PyObject* data = nullptr;  // borrowed
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "O|", const_cast<char**>(keywords), &data)) return nullptr;
  // process_pyobj reports most failures itself; what it throws ends here.
  return guarded("process", PyExc_RuntimeError, static_cast<PyObject*>(nullptr),
                 [&] { return reducer->process_pyobj(data); });
}

}  // namespace VANT
