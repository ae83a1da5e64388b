#pragma once

#include <Python.h>

#include "TPython.h"

// The Python object behind every proxy.
struct ObjectProxy {
  PyObject_HEAD void* address;  // not owned unless deleter is set
  PyObject* class_name;         // owned: a str
  TPython::Deleter deleter;     // set when the proxy owns the object at address
};

// The proxy type, made at the first call and kept for the process (borrowed);
// null with a Python error set when it cannot be made.
PyTypeObject* ObjectProxy_Type();

// The proxy type if it has been made, else null; sets no error.
PyTypeObject* ObjectProxy_TypeIfReady();

// A new proxy, or null with a Python error set. Takes nothing over on failure.
PyObject* ObjectProxy_New(PyTypeObject* type, void* address, const char* class_name, TPython::Deleter deleter);
