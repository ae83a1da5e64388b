#pragma once

#include <Python.h>

// Holds one reference to a Python object (normally an object proxy) and gives
// the address of the C++ object it stands for. Needs the interpreter lock.
class TPyReturn {
 public:
  // Takes over one reference to object (null allowed: then holds nothing).
  explicit TPyReturn(PyObject* object);
  TPyReturn(const TPyReturn&) = delete;
  TPyReturn& operator=(const TPyReturn&) = delete;
  // Drops the reference taken over at construction.
  ~TPyReturn();

  // The address held by the proxy; null for a null proxy, for an object that
  // is not a proxy and when nothing is held.
  operator void*() const;

  // The held object, borrowed (null when nothing is held).
  PyObject* operator()() const { return _object; }

 private:
  PyObject* _object;  // owned: one strong reference
};
