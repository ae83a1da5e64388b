#pragma once

#include <Python.h>

#include <utility>

namespace VANT {

// One strong reference to a Python object, dropped when the handle dies.
// Move-only, so a reference has exactly one owner on every path; release()
// hands the reference to the caller. Needs the interpreter lock.
class PyObjectHandle {
 public:
  PyObjectHandle() = default;
  // Takes over a new reference (null allowed: then holds nothing).
  explicit PyObjectHandle(PyObject* new_reference) noexcept : _object(new_reference) {}
  // Takes a reference of its own to an object the caller only borrows.
  static PyObjectHandle borrow(PyObject* borrowed) noexcept {
    Py_XINCREF(borrowed);
    return PyObjectHandle(borrowed);
  }

  PyObjectHandle(const PyObjectHandle&) = delete;
  PyObjectHandle& operator=(const PyObjectHandle&) = delete;
  PyObjectHandle(PyObjectHandle&& other) noexcept : _object(other.release()) {}
  PyObjectHandle& operator=(PyObjectHandle&& other) noexcept {
    PyObjectHandle(std::move(other)).swap(*this);
    return *this;
  }
  ~PyObjectHandle() { Py_XDECREF(_object); }

  PyObject* get() const noexcept { return _object; }
  explicit operator bool() const noexcept { return _object != nullptr; }
  // The held reference becomes the caller's; the handle is left empty.
  PyObject* release() noexcept { return std::exchange(_object, nullptr); }
  void swap(PyObjectHandle& other) noexcept { std::swap(_object, other._object); }

 private:
  PyObject* _object = nullptr;  // owned: one strong reference
};

}  // namespace VANT
