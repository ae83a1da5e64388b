/*
 * Calls vant_framework.json_capsule through the Python C API and reads the Json::Value behind the
 * capsule that comes back. The tests follow a capsule through its life: the name and content it is
 * made with, its independence from a second capsule, and the release of its value. References are
 * held in PyRef, so assigning an empty PyRef is how a test lets a capsule go.
 */
#include "tests/stand-ins/ROOT/PythonInterpreter.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <malloc.h>

#include <string>

namespace {

// vant_framework.json_capsule(text, name), or null with the error printed.
PyRef MakeCapsule(const char* text, const char* name) {
  PyRef module(PyImport_ImportModule("vant_framework"));
  // A failed import skips the call and leaves its error set for PyErr_Print below.
  PyRef capsule(module ? PyObject_CallMethod(module.get(), "json_capsule", "ss", text, name) : nullptr);
  if (!capsule) PyErr_Print();
  return capsule;
}

TEST(JsonCapsuleTest, CapsuleHoldsTheParsedValueUnderItsName) {
  struct Case {
    const char* name;
    const char* capsule_name;
  } const cases[] = {
      {"default name", "JsonCpp"},
      {"other name", "NotJsonCpp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PyRef capsule = MakeCapsule(R"({"run_number": 512, "recon_events": [1.5, null], "label": "x"})", c.capsule_name);
    ASSERT_TRUE(capsule);
    EXPECT_STREQ(PyCapsule_GetName(capsule.get()), c.capsule_name);
    // A capsule is valid only under the exact name it was made with, so the one named NotJsonCpp
    // must be refused as JsonCpp.
    EXPECT_EQ(PyCapsule_IsValid(capsule.get(), "JsonCpp"), std::string(c.capsule_name) == "JsonCpp");
    // The pointer is borrowed: the value belongs to the capsule and must not be used after the
    // capsule is gone.
    const auto* value = static_cast<const Json::Value*>(PyCapsule_GetPointer(capsule.get(), c.capsule_name));
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->isObject());
    EXPECT_EQ((*value)["run_number"].asInt(), 512);
    ASSERT_TRUE((*value)["recon_events"].isArray());
    EXPECT_EQ((*value)["recon_events"][0].asDouble(), 1.5);
    EXPECT_TRUE((*value)["recon_events"][1].isNull());
    EXPECT_EQ((*value)["label"].asString(), "x");
  }
}

TEST(JsonCapsuleTest, EachCapsuleHoldsItsOwnValue) {
  PyRef first = MakeCapsule("[1]", "JsonCpp");
  PyRef second = MakeCapsule("[2]", "JsonCpp");
  ASSERT_TRUE(first && second);
  const auto* first_value = static_cast<const Json::Value*>(PyCapsule_GetPointer(first.get(), "JsonCpp"));
  const auto* second_value = static_cast<const Json::Value*>(PyCapsule_GetPointer(second.get(), "JsonCpp"));
  ASSERT_NE(first_value, second_value);
  first = PyRef();  // must leave the second capsule's value alone
  EXPECT_EQ((*second_value)[0].asInt(), 2);
}

// Bytes the C++ heap has handed out and not taken back.
long long HeapInUse() { return static_cast<long long>(mallinfo2().uordblks); }

TEST(JsonCapsuleTest, CollectingTheCapsuleFreesItsValue) {
  std::string text = "[0";
  // Starts at 1 because the text already holds one zero, which makes 20000 values in all.
  for (int i = 1; i < 20000; ++i) text += ",0";
  text += "]";
  ASSERT_TRUE(MakeCapsule(text.c_str(), "JsonCpp"));  // first use: imports and caches settle
  // With an allocator that reports nothing, every difference below would be 0 and the check on
  // held would fail for no fault of the capsule.
  if (HeapInUse() == 0) GTEST_SKIP() << "the allocator in use does not report its heap";

  const long long before = HeapInUse();
  PyRef capsule = MakeCapsule(text.c_str(), "JsonCpp");
  ASSERT_TRUE(capsule);
  const long long held = HeapInUse() - before;
  // 20000 values take far more than this; what is left after collection must not.
  ASSERT_GT(held, static_cast<long long>(20000 * sizeof(Json::Value) / 2));
  capsule = PyRef();
  // A tenth is left as slack for small blocks that other code keeps: if the capsule held 1000000
  // bytes, fewer than 100000 may remain.
  EXPECT_LT(HeapInUse() - before, held / 10);
}

}  // namespace
