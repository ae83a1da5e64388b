// The owning handle holds exactly one reference and gives it up exactly once.

#include "tests/framework/python/EmbeddedPython.hh"

#include <gtest/gtest.h>

#include <utility>

namespace {

using VANT::PyObjectHandle;

// An object that only the test and the handles under test refer to.
PyObject* NewObject() { return PyList_New(0); }

TEST(PyObjectHandleTest, DropsItsReferenceWhenItGoes) {
  PyObject* object = NewObject();
  ASSERT_NE(object, nullptr);
  Py_INCREF(object);  // the test's own, so the count stays readable
  { const PyObjectHandle handle(object); }
  EXPECT_EQ(Py_REFCNT(object), 1);
  {
    const PyObjectHandle handle = PyObjectHandle::borrow(object);
    EXPECT_EQ(Py_REFCNT(object), 2);
  }
  EXPECT_EQ(Py_REFCNT(object), 1);
  const PyObjectHandle last(object);
}

TEST(PyObjectHandleTest, ReleaseHandsTheReferenceBack) {
  PyObject* object = NewObject();
  Py_INCREF(object);
  PyObject* released = nullptr;
  {
    PyObjectHandle handle(object);
    released = handle.release();
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.get(), nullptr);
  }
  EXPECT_EQ(released, object);
  EXPECT_EQ(Py_REFCNT(object), 2) << "release must not drop the reference";
  const PyObjectHandle first(released), second(object);
}

TEST(PyObjectHandleTest, MovesTransferTheOneReference) {
  PyObject* object = NewObject();
  PyObject* other = NewObject();
  Py_INCREF(object);
  Py_INCREF(other);
  {
    PyObjectHandle source(object);
    PyObjectHandle moved(std::move(source));
    EXPECT_FALSE(source);
    EXPECT_EQ(moved.get(), object);
    PyObjectHandle target(other);
    target = std::move(moved);  // drops other's reference, takes object's
    EXPECT_EQ(Py_REFCNT(other), 1);
    EXPECT_EQ(target.get(), object);
    EXPECT_EQ(Py_REFCNT(object), 2);
  }
  EXPECT_EQ(Py_REFCNT(object), 1);
  const PyObjectHandle first(object), second(other);
}

}  // namespace
