#pragma once

#include <Python.h>

#include <utility>

// One strong reference to a Python object, dropped when the handle dies.
// Move-only; release() hands the reference back to the caller.
class PyRef {
 public:
  PyRef() = default;
  // Takes over a new reference (null allowed).
  explicit PyRef(PyObject* object) : _object(object) {}
  PyRef(const PyRef&) = delete;
  PyRef& operator=(const PyRef&) = delete;
  PyRef(PyRef&& other) noexcept : _object(other.release()) {}
  PyRef& operator=(PyRef&& other) noexcept {
    PyRef(std::move(other)).swap(*this);
    return *this;
  }
  ~PyRef() { Py_XDECREF(_object); }

  PyObject* get() const { return _object; }
  explicit operator bool() const { return _object != nullptr; }
  PyObject* release() { return std::exchange(_object, nullptr); }
  void swap(PyRef& other) noexcept { std::swap(_object, other._object); }

 private:
  PyObject* _object = nullptr;  // owned: one strong reference
};
