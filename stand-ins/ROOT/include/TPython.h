#pragma once

#include <Python.h>

// Object proxies: Python objects that stand for a C++ object by its address and
// class name. The proxy type is one object per process, kept in the RootStandIn
// library, so that every extension making or checking proxies agrees on it.
// Every call needs the interpreter lock; registrations may also run before the
// interpreter starts.
class TPython {
 public:
  // A deleter destroys an object of one class given its address.
  using Deleter = void (*)(void* address);

  // True for proxies and for instances of subclasses of the proxy type.
  static bool ObjectProxy_Check(PyObject* object);

  // The address a proxy holds (null for a null proxy); null for anything else.
  static void* ObjectProxy_AsVoidPtr(PyObject* object);

  // A new reference to a proxy of class_name around address. When python_owns
  // is true the proxy deletes the object through the class's deleter when it is
  // collected; with no deleter registered for class_name that is refused: null
  // is returned with a Python TypeError set. Null with a Python error set also
  // when class_name is null or the proxy cannot be made.
  static PyObject* ObjectProxy_FromVoidPtr(void* address, const char* class_name, bool python_owns = false);

  // Registers how objects of class_name are deleted. Registering the same
  // deleter again changes nothing; returns false (and keeps the first) when a
  // different deleter is already registered, or when an argument is null.
  static bool RegisterDeleter(const char* class_name, Deleter deleter);

  // Registers Python methods offered by proxies of class_name, in addition to
  // Class_Name(). The table ends with a sentinel entry and must live as long as
  // the process; each method receives the proxy as self. Same rules as
  // RegisterDeleter for repeated registrations.
  static bool RegisterMethods(const char* class_name, PyMethodDef* methods);
};
