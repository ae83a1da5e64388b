/*
 * Checks how Python proxies built around C++ addresses own, delete and describe their objects. The
 * deleters and Counted share file-level counters: the fixture resets them before each test, and
 * the tests compare them after dropping references. The fixture also registers the deleter for
 * "Counted", so a test can ask for an owning proxy at once. A test that expects a refusal takes
 * the pending Python error by type, because TearDown fails a test that leaves one behind.
 */
#include "TPython.h"
#include "tests/stand-ins/ROOT/PythonInterpreter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts its live instances, so that a test sees exactly when one is deleted.
struct Counted {
  static int live;
  Counted() { ++live; }
  ~Counted() { --live; }
};
int Counted::live = 0;

int counted_deletions = 0;
// A deleter gets only an untyped address. The cast back is valid because the tests pair the name
// "Counted" only with addresses of Counted objects.
void delete_counted(void* address) {
  ++counted_deletions;
  delete static_cast<Counted*>(address);
}

int other_deletions = 0;
// Frees the object just as delete_counted does, so only the separate counter tells which of the
// two ran.
void other_deleter(void* address) {
  ++other_deletions;
  delete static_cast<Counted*>(address);
}

// Returns the proxied address as a new Python int, which the caller turns back with
// PyLong_AsVoidPtr to compare it with the real object.
PyObject* counted_address(PyObject* self, PyObject* /*unused*/) {
  return PyLong_FromVoidPtr(TPython::ObjectProxy_AsVoidPtr(self));
}

PyMethodDef counted_methods[] = {
    {"Address", counted_address, METH_NOARGS, nullptr}, {nullptr, nullptr, 0, nullptr} /* sentinel */
};

// The UTF-8 buffer belongs to the Python str, so it is copied into the returned string while name
// still holds that str. A failed call yields "<no str>" and leaves its Python error pending, which
// TearDown then reports.
std::string ClassNameOf(PyObject* proxy) {
  PyRef name(PyObject_CallMethod(proxy, "Class_Name", nullptr));
  if (!name || !PyUnicode_Check(name.get())) return "<no str>";
  return PyUnicode_AsUTF8(name.get());
}

class TPythonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Counted::live = 0;
    counted_deletions = 0;
    other_deletions = 0;
    // Runs before every test. The repeat succeeds because registering the same deleter for the
    // same class returns true; a different deleter left there by a test would make this assertion
    // fail.
    ASSERT_TRUE(TPython::RegisterDeleter("Counted", delete_counted));
  }
  void TearDown() override { EXPECT_EQ(TakeErrorType(), "") << "a Python error was left pending"; }
};

TEST_F(TPythonTest, OwningProxyDeletesItsObjectOnceWhenCollected) {
  struct Case {
    const char* name;
    bool python_owns;
    int deletions;  // after the last reference is gone
  } const cases[] = {
      {"owned", true, 1},
      {"not owned", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    counted_deletions = 0;
    auto* object = new Counted;
    PyObject* proxy = TPython::ObjectProxy_FromVoidPtr(object, "Counted", c.python_owns);
    ASSERT_NE(proxy, nullptr);
    // The count goes 1, 2, 1, so the first release must not delete anything; only the second one
    // reaches 0.
    Py_INCREF(proxy);  // a second holder
    Py_DECREF(proxy);
    EXPECT_EQ(counted_deletions, 0) << "deleted while still referenced";
    Py_DECREF(proxy);
    EXPECT_EQ(counted_deletions, c.deletions);
    // One object was made, so 1 - 1 = 0 remain in the owned case and 1 - 0 = 1 in the other. The
    // test deletes that remaining object itself, which brings live back to 0.
    EXPECT_EQ(Counted::live, 1 - c.deletions);
    if (!c.python_owns) delete object;
  }
}

TEST_F(TPythonTest, OwningProxyInAReferenceCycleIsDeletedByTheCollector) {
  PyObject* proxy = TPython::ObjectProxy_FromVoidPtr(new Counted, "Counted", true);
  ASSERT_NE(proxy, nullptr);
  PyRef cycle(PyList_New(0));
  ASSERT_TRUE(cycle);
  // The list now refers to itself, so dropping the outside reference cannot bring its count to
  // zero. PyList_Append takes its own reference to the proxy, and after the Py_DECREF below the
  // list is the proxy's only holder.
  ASSERT_EQ(PyList_Append(cycle.get(), cycle.get()), 0);
  ASSERT_EQ(PyList_Append(cycle.get(), proxy), 0);
  Py_DECREF(proxy);
  cycle = PyRef();
  EXPECT_EQ(counted_deletions, 0);
  PyRef globals = NewGlobals();
  // Reference counting alone leaves the cycle alive, so the deletion must come from this explicit
  // collection.
  ASSERT_TRUE(RunPython("import gc\ngc.collect()\n", globals.get()));
  EXPECT_EQ(counted_deletions, 1);
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(TPythonTest, OwningAnObjectOfAClassWithoutDeleterIsRefused) {
  Counted object;
  EXPECT_EQ(TPython::ObjectProxy_FromVoidPtr(&object, "NoDeleterClass", true), nullptr);
  EXPECT_EQ(TakeErrorType(), "TypeError");
  // The object lives on the stack, so a refused call must leave it to its caller; a deletion here
  // would show as live == 0.
  EXPECT_EQ(Counted::live, 1);

  // Without ownership the class needs no deleter.
  PyRef proxy(TPython::ObjectProxy_FromVoidPtr(&object, "NoDeleterClass", false));
  ASSERT_TRUE(proxy);
  EXPECT_EQ(ClassNameOf(proxy.get()), "NoDeleterClass");
}

TEST_F(TPythonTest, NullClassNameIsRefused) {
  Counted object;
  EXPECT_EQ(TPython::ObjectProxy_FromVoidPtr(&object, nullptr, false), nullptr);
  EXPECT_EQ(TakeErrorType(), "ValueError");
}

// The first deleter stays for the life of the registration: the same pair again is accepted, a
// different deleter is refused, and so is a null name or a null function.
TEST_F(TPythonTest, RegistrationKeepsTheFirstDeleter) {
  EXPECT_TRUE(TPython::RegisterDeleter("Counted", delete_counted));
  EXPECT_FALSE(TPython::RegisterDeleter("Counted", other_deleter));
  EXPECT_FALSE(TPython::RegisterDeleter(nullptr, delete_counted));
  EXPECT_FALSE(TPython::RegisterDeleter("NullDeleterClass", nullptr));

  PyObject* proxy = TPython::ObjectProxy_FromVoidPtr(new Counted, "Counted", true);
  ASSERT_NE(proxy, nullptr);
  Py_DECREF(proxy);
  EXPECT_EQ(counted_deletions, 1);
  EXPECT_EQ(other_deletions, 0);

  // The refused null deleter must leave no entry behind, so the class still counts as one without
  // a deleter and ownership fails, even for a null address.
  EXPECT_EQ(TPython::ObjectProxy_FromVoidPtr(nullptr, "NullDeleterClass", true), nullptr);
  EXPECT_EQ(TakeErrorType(), "TypeError");
}

// A null address is a valid thing to wrap: the proxy is still made and hands back the null it was
// given.
TEST_F(TPythonTest, ProxiesReportTheirClassNameAndAddress) {
  Counted object;
  struct Case {
    const char* class_name;
    void* address;
  } const cases[] = {
      {"Counted", &object},
      {"VANT::Data", nullptr},
      {"", &object},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.class_name);
    PyRef proxy(TPython::ObjectProxy_FromVoidPtr(c.address, c.class_name, false));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(ClassNameOf(proxy.get()), c.class_name);
    EXPECT_EQ(TPython::ObjectProxy_AsVoidPtr(proxy.get()), c.address);
  }
}

TEST_F(TPythonTest, CheckAcceptsProxiesAndSubclassInstancesOnly) {
  Counted object;
  PyRef proxy(TPython::ObjectProxy_FromVoidPtr(&object, "Counted", false));
  ASSERT_TRUE(proxy);
  PyRef globals = NewGlobals();
  ASSERT_TRUE(globals);
  ASSERT_EQ(PyDict_SetItemString(globals.get(), "proxy", proxy.get()), 0);
  // Sub('Counted') is built from Python with a class name only, so it passes as a proxy without
  // ever getting a C++ address.
  ASSERT_TRUE(
      RunPython("class Sub(type(proxy)):\n"
                "    pass\n"
                "sub = Sub('Counted')\n"
                "values = {'proxy': proxy, 'subclass instance': sub, 'int': 1, 'None': None,\n"
                "          'proxy type': type(proxy), 'str': 'Counted'}\n",
                globals.get()));

  struct Case {
    const char* name;
    bool is_proxy;
  } const cases[] = {
      {"proxy", true}, {"subclass instance", true}, {"int", false},
      {"None", false}, {"proxy type", false},       {"str", false},
  };
  PyObject* values = PyDict_GetItemString(globals.get(), "values");  // borrowed
  ASSERT_NE(values, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PyObject* value = PyDict_GetItemString(values, c.name);  // borrowed
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(TPython::ObjectProxy_Check(value), c.is_proxy);
    // Only the proxy made from C++ yields an address. The subclass instance passes the check but
    // gives null, just like the int or the str, so a null address alone does not show that a value
    // is no proxy.
    EXPECT_EQ(TPython::ObjectProxy_AsVoidPtr(value), c.is_proxy && value == proxy.get() ? &object : nullptr);
  }
  EXPECT_FALSE(TPython::ObjectProxy_Check(nullptr));

  PyObject* sub = PyDict_GetItemString(globals.get(), "sub");  // borrowed
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(ClassNameOf(sub), "Counted");
}

TEST_F(TPythonTest, RegisteredMethodsBelongToTheirClassOnly) {
  EXPECT_TRUE(TPython::RegisterMethods("Counted", counted_methods));
  EXPECT_TRUE(TPython::RegisterMethods("Counted", counted_methods));
  EXPECT_FALSE(TPython::RegisterMethods(nullptr, counted_methods));

  Counted object;
  PyRef counted(TPython::ObjectProxy_FromVoidPtr(&object, "Counted", false));
  // Both proxies wrap the same address and differ only in class name, so the method lookup below
  // can depend on nothing but that name.
  PyRef other(TPython::ObjectProxy_FromVoidPtr(&object, "OtherClass", false));
  ASSERT_TRUE(counted && other);

  PyRef address(PyObject_CallMethod(counted.get(), "Address", nullptr));
  ASSERT_TRUE(address);
  EXPECT_EQ(PyLong_AsVoidPtr(address.get()), &object);
  // The built-in method must still be found on a class that has registered methods of its own.
  EXPECT_EQ(ClassNameOf(counted.get()), "Counted");

  // A failed lookup returns null, which makes the PyRef false. Its error is taken at once so that
  // the next Python call does not start with one pending.
  EXPECT_FALSE(PyRef(PyObject_GetAttrString(other.get(), "Address")));
  EXPECT_EQ(TakeErrorType(), "AttributeError");
  EXPECT_FALSE(PyRef(PyObject_GetAttrString(counted.get(), "NoSuchMethod")));
  EXPECT_EQ(TakeErrorType(), "AttributeError");
}

}  // namespace
