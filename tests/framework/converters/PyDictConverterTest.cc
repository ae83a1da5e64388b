// The dictionary converters, which serialise through the interpreter's json module.

#include "tests/framework/python/EmbeddedPython.hh"

#include "DataStructure/Data.hh"
#include "Utils/Exception.hh"
#include "converters/ConverterFactory.hh"
#include "converters/PyDictDataConverter.hh"
#include "converters/PyDictStringConverter.hh"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using VANT::PyObjectHandle;
using VANT::Exceptions::Exception;

// Cases share one interpreter, so a replaced json module would leak from one to the next. SetUp
// binds the real module to the global name json, and that binding still holds it after a case has
// overwritten sys.modules['json'], which is what lets TearDown put it back.
class PyDictConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        RunPython("import json, sys, types\n"
                  "class Sub(dict): pass\n"));
  }
  void TearDown() override {
    // Whatever a case did to the json module is undone for the next one.
    EXPECT_TRUE(RunPython("sys.modules['json'] = json\n"));
    // TakeError also clears what it finds, so an error left by one case is reported here and not
    // carried into the next.
    EXPECT_EQ(TakeError(), "") << "a Python error was left pending";
  }
};

TEST_F(PyDictConverterTest, DictionariesBecomeTheirJsonDumpsText) {
  struct Case {
    const char* name;
    const char* dict;  // a Python expression
    std::string text;
  } const cases[] = {
      {"empty", "{}", "{}"},
      {"nested", "{'a': [1, 2.5, None], 'b': {'c': 'd'}}", R"({"a": [1, 2.5, null], "b": {"c": "d"}})"},
      {"dict subclass", "Sub(x=1)", R"({"x": 1})"},
      {"non-ASCII as json escapes it", "{'e': '\\u00e9'}", R"({"e": "\u00e9"})"},
      {"NUL inside a value ends nothing: json escapes it", "{'k': 'a\\x00b'}", R"({"k": "a\u0000b"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PyObjectHandle dict = EvalPython(c.dict);
    ASSERT_TRUE(dict);
    // Taken while the handle already owns its reference, so an equal count afterwards means the
    // converter neither kept nor dropped one.
    const Py_ssize_t references = Py_REFCNT(dict.get());
    std::unique_ptr<std::string> text(VANT::PyDictStringConverter().convert(dict.get()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, c.text);
    EXPECT_EQ(Py_REFCNT(dict.get()), references) << "the dictionary is borrowed";
  }
}

// The message tells which step stopped: the type check, the import, the lookup of dumps, or
// reading its result. A raise inside dumps counts as the last of these, so {'a': {1, 2}} gives the
// extraction message with json's own TypeError still pending. A dumps that exists but is 3 shares
// its message with a missing one, yet leaves no Python error.
TEST_F(PyDictConverterTest, FailuresNameTheirStep) {
  struct Case {
    const char* name;
    const char* setup;  // Python statements run first
    const char* input;  // a Python expression
    std::string message;
    std::string pending;  // the Python error left set, "" for none
  } const cases[] = {
      {"list", "", "[1, 2]", "PyDict was NULL", ""},
      {"str", "", "'{}'", "PyDict was NULL", ""},
      {"int", "", "3", "PyDict was NULL", ""},
      {"set inside", "", "{'a': {1, 2}}", "Failed to extract string from dumps output",
       "TypeError: Object of type set is not JSON serializable"},
      {"json not importable", "sys.modules['json'] = None", "{}", "Failed to import json",
       "ModuleNotFoundError: import of json halted; None in sys.modules"},
      {"json without dumps", "sys.modules['json'] = types.ModuleType('json')", "{}", "Failed to get dumps function",
       "AttributeError: module 'json' has no attribute 'dumps'"},
      {"dumps not callable", "m = types.ModuleType('json'); m.dumps = 3; sys.modules['json'] = m", "{}",
       "Failed to get dumps function", ""},
      {"dumps gives no str", "m = types.ModuleType('json'); m.dumps = lambda d: b'{}'; sys.modules['json'] = m", "{}",
       "Failed to extract string from dumps output", "TypeError: bad argument type for built-in operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PyObjectHandle input = EvalPython(c.input);
    ASSERT_TRUE(input);
    ASSERT_TRUE(RunPython(c.setup));
    // Both converters must fail alike. The location names PyDictStringConverter on either route,
    // because the record converter goes through the string converter first.
    for (const bool through_data : {false, true}) {
      try {
        if (through_data) {
          std::unique_ptr<VANT::Data> data(VANT::PyDictDataConverter().convert(input.get()));
        } else {
          std::unique_ptr<std::string> text(VANT::PyDictStringConverter().convert(input.get()));
        }
        ADD_FAILURE() << "the conversion returned";
      } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(), c.message);
        EXPECT_EQ(error.GetLocation(), "PyDictStringConverter::_convert");
      }
      // Reading the error inside the inner loop clears it, so the second route starts with none
      // pending and is judged by its own error.
      EXPECT_EQ(TakeError(), c.pending);
    }
    // Needed between rows as well as in TearDown, since the next row may expect the real module.
    // ASSERT stops the test if it cannot be restored.
    ASSERT_TRUE(RunPython("sys.modules['json'] = json\n"));
  }
}

TEST_F(PyDictConverterTest, DictionaryBecomesASpillRecord) {
  const PyObjectHandle dict = EvalPython(
      "{'daq_event_type': 'physics_event', 'run_number': 512, 'spill_number': 40,"
      " 'recon_events': [None, {}]}");
  ASSERT_TRUE(dict);
  // Two ways to the same conversion: the factory picks a converter from the type pair, and the
  // converter is called directly as a function object.
  std::unique_ptr<VANT::Data> first(VANT::ConverterFactory().convert<PyObject, VANT::Data>(dict.get()));
  std::unique_ptr<VANT::Data> second(VANT::PyDictDataConverter()(dict.get()));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each result has its own unique_ptr, so one record returned twice would be deleted twice.
  EXPECT_NE(first.get(), second.get());
  ASSERT_NE(first->GetSpill(), nullptr);
  EXPECT_EQ(first->GetSpill()->GetRunNumber(), 512);
  EXPECT_EQ(first->GetSpill()->GetSpillNumber(), 40);
  ASSERT_NE(first->GetSpill()->GetReconEvents(), nullptr);
  // The None entry counts as an event too, so [None, {}] gives a size of 2.
  EXPECT_EQ(first->GetSpill()->GetReconEvents()->size(), 2u);
}

// 2.5 survives the dictionary and text steps and is refused when the spill is built. The location
// must still be that of the spill converter, which shows that the outer converter does not rewrap
// the error.
TEST_F(PyDictConverterTest, SpillFaultsOfTheDictionaryPassThrough) {
  const PyObjectHandle dict = EvalPython("{'spill_number': 2.5}");
  ASSERT_TRUE(dict);
  try {
    std::unique_ptr<VANT::Data> data(VANT::PyDictDataConverter().convert(dict.get()));
    ADD_FAILURE() << "the conversion returned";
  } catch (const Exception& error) {
    EXPECT_EQ(error.GetLocation(), "JsonCppSpillConverter::_convert");
  }
}

}  // namespace
