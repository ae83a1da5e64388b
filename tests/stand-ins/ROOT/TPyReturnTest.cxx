/*
 * Checks how TPyReturn handles a Python reference: it takes over the one it is given, releases it
 * on destruction, and yields the proxy's address, or null for other objects.
 */
#include "TPyReturn.h"
#include "TPython.h"
#include "tests/stand-ins/ROOT/PythonInterpreter.h"

#include <gtest/gtest.h>

namespace {

TEST(TPyReturnTest, GivesTheHeldAddressAndDropsTheReferenceItTookOver) {
  int object = 0;
  // Passes false for ownership, since the int lives on the stack and must not be deleted.
  PyRef proxy(TPython::ObjectProxy_FromVoidPtr(&object, "int", false));
  ASSERT_TRUE(proxy);
  const Py_ssize_t references = Py_REFCNT(proxy.get());
  {
    Py_INCREF(proxy.get());  // the reference the TPyReturn takes over
    TPyReturn held(proxy.get());
    EXPECT_EQ(Py_REFCNT(proxy.get()), references + 1);
    EXPECT_EQ(static_cast<void*>(held), &object);
    EXPECT_EQ(held(), proxy.get());
    EXPECT_EQ(Py_REFCNT(proxy.get()), references + 1) << "reading the address must not change the count";
  }
  EXPECT_EQ(Py_REFCNT(proxy.get()), references);
}

TEST(TPyReturnTest, HoldsNoAddressForAnythingButAProxyWithOne) {
  struct Case {
    const char* name;
    PyObject* object;  // new reference, taken over by the TPyReturn
    bool holds_object;
  } const cases[] = {
      {"null proxy", TPython::ObjectProxy_FromVoidPtr(nullptr, "VANT::Data", false), true},
      {"int", PyLong_FromLong(7), true},
      {"nothing", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.object != nullptr, c.holds_object);
    // Uses up the case's reference, so each object serves a single pass; the later comparison
    // looks at the pointer value alone.
    TPyReturn held(c.object);
    EXPECT_EQ(static_cast<void*>(held), nullptr);
    EXPECT_EQ(held(), c.object);
  }
}

}  // namespace
