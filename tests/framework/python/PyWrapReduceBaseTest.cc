// The extension type made for a reducer whose every step can fail: the error
// each entry point gives, and the names and docstrings the module shows.

#include "tests/framework/python/EmbeddedPython.hh"
#include "tests/framework/python/TestReducer.hh"

#include "module/PyWrapReduceBase.hh"

#include <gtest/gtest.h>

#include <string>

namespace {

using VANT::PyObjectHandle;
using Wrap = VANT::PyWrapReduceBase<TestReducer>;

// The fault settings are static and shared by every TestReducer, so they are reset both before and
// after each case. Resetting them first in TearDown keeps a fault from outliving a test that
// stopped early.
class PyWrapReduceBaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Empty texts keep the default docstrings.
    PyObjectHandle module(Wrap::PyWrapReduceBaseModInit("TestReducer", "The test type.\n", "", "Ends it.\n", ""));
    ASSERT_TRUE(module);
    // Entering the module in sys.modules lets the import below find it under this name with no
    // file to load. The dictionary takes its own reference, so the handle may go at the end of the
    // function.
    ASSERT_EQ(PyDict_SetItemString(PyImport_GetModuleDict(), "_TestReducer", module.get()), 0);
    ASSERT_TRUE(RunPython("import ROOT, _TestReducer\nfrom _TestReducer import TestReducer\n"));
  }
  void SetUp() override { TestReducer::faults = {}; }
  void TearDown() override {
    TestReducer::faults = {};
    EXPECT_EQ(TakeError(), "") << "a Python error was left pending";
  }

  // "" when the statements run, else the error they raise.
  static std::string ErrorOf(const std::string& code) {
    // Unlike RunPython, this returns the error instead of printing it. Evaluating globals() gives
    // the shared namespace, so the code sees names bound by RunPython, such as broken.
    const PyObjectHandle result(PyRun_String(code.c_str(), Py_file_input, EvalPython("globals()").get(), nullptr));
    return result ? "" : TakeError();
  }
};

// The Python error type depends on the entry point as well as on the fault. A standard or
// framework exception becomes RuntimeError from the constructor and from process, but ValueError
// from birth and death. A foreign one becomes SystemError, except in process, where it stays a
// RuntimeError with the text of the unhandled exception.
TEST_F(PyWrapReduceBaseTest, EachEntryPointReportsItsOwnErrorKind) {
  using Fault = TestReducer::Fault;
  struct Case {
    const char* name;
    // Filled by position in the order construct, birth, death, process.
    TestReducer::Faults faults;
    const char* code;
    std::string error;
  } const cases[] = {
      {"constructor, standard",
       {Fault::standard, Fault::none, Fault::none, Fault::none},
       "TestReducer()",
       "RuntimeError: standard fault in _construct"},
      {"constructor, foreign",
       {Fault::other, Fault::none, Fault::none, Fault::none},
       "TestReducer()",
       "SystemError: Caught an unknown error during __init__"},
      {"birth, framework",
       {Fault::none, Fault::framework, Fault::none, Fault::none},
       "TestReducer().birth('{}')",
       "ValueError: framework fault at TestReducer::_birth"},
      {"birth, foreign",
       {Fault::none, Fault::other, Fault::none, Fault::none},
       "TestReducer().birth('{}')",
       "SystemError: Caught an unknown error during birth"},
      {"death, standard",
       {Fault::none, Fault::none, Fault::standard, Fault::none},
       "TestReducer().death()",
       "ValueError: standard fault in _death"},
      {"death, foreign",
       {Fault::none, Fault::none, Fault::other, Fault::none},
       "TestReducer().death()",
       "SystemError: Caught an unknown error during death"},
      {"process, framework",
       {Fault::none, Fault::none, Fault::none, Fault::framework},
       "TestReducer().process('{}')",
       "RuntimeError: framework fault at TestReducer::_process"},
      {"process, foreign",
       {Fault::none, Fault::none, Fault::none, Fault::other},
       "TestReducer().process('{}')",
       "RuntimeError: An unhandled exception was thrown by 'TestReducer' which was not of type 'Exception' or "
       "deriving from 'std::exception'"},
      {"no fault", {}, "r = TestReducer()\nr.birth('{}')\nr.process('{}')\nr.death()", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestReducer::faults = c.faults;
    EXPECT_EQ(ErrorOf(c.code), c.error);
  }
}

TEST_F(PyWrapReduceBaseTest, FailedInitLeavesTheObjectWithoutAReducer) {
  TestReducer::faults.construct = TestReducer::Fault::standard;
  // Calling __new__ alone gives a object that outlives the failed __init__. With TestReducer() the
  // name would never be bound.
  ASSERT_TRUE(RunPython("broken = TestReducer.__new__(TestReducer)"));
  EXPECT_EQ(ErrorOf("broken.__init__()"), "RuntimeError: standard fault in _construct");
  // With the faults cleared, the errors below can come from nothing but the absent reducer.
  TestReducer::faults = {};
  for (const char* call : {"broken.birth('{}')", "broken.process({})", "broken.death()"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(ErrorOf(call), "ValueError: self was not initialised properly");
  }
  // Searching backwards from position 0 tests just the prefix, so the wording after the type name
  // stays free.
  EXPECT_EQ(ErrorOf("broken.can_convert").rfind("AttributeError: ", 0), 0u);
  EXPECT_EQ(ErrorOf("broken.__init__()\nassert broken.can_convert is True\nbroken.birth('{}')"), "")
      << "a later __init__ that succeeds makes the object whole";
  // Removing the name drops its reference, so the type's clean-up runs on an object that was
  // initialised twice.
  EXPECT_EQ(ErrorOf("del broken"), "");
}

// The texts given at module creation show up for the type and for death, while the empty ones
// leave birth and process with their defaults. The module name is the class name with an
// underscore in front.
TEST_F(PyWrapReduceBaseTest, DocstringArgumentsReplaceOnlyTheirDefault) {
  struct Case {
    const char* expression;
    std::string text;
  } const cases[] = {
      {"TestReducer.__doc__", "The test type.\n"},
      {"TestReducer.birth.__doc__",
       "Initialise the reducer based on datacards\n\n - datacards: string representation of the control variables\n"},
      {"TestReducer.death.__doc__", "Ends it.\n"},
      {"TestReducer.process.__doc__",
       "Process the data\n\n - data: a VANT::Data event, either in json, string or VANT\n native representation.\n"
       "Returns a VANT object, typically of VANT::ImageData type.\n"},
      {"repr(TestReducer)", "<class '_TestReducer.TestReducer'>"},
      {"_TestReducer.__name__", "_TestReducer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const PyObjectHandle text = EvalPython(c.expression);
    ASSERT_TRUE(text);
    // A missing docstring is None, and this stops the test before a null text could reach the
    // comparison.
    ASSERT_TRUE(PyUnicode_Check(text.get()));
    EXPECT_EQ(PyUnicode_AsUTF8(text.get()), c.text);
  }
}

}  // namespace
