// The road of one host object through process_pyobj and back.

#include "tests/framework/python/EmbeddedPython.hh"
#include "tests/framework/python/TestReducer.hh"

#include "errors/UnhandledException.hh"
#include "module/ReduceBaseProcessPyObj.hh"

#include <gtest/gtest.h>

#include <string>

namespace {

using VANT::PyObjectHandle;

// TestReducer::faults is static and outlives a test, so it is cleared on both sides of each one.
// The reducer is a member, constructed before SetUp runs, so a construct fault left by an earlier
// test has to be gone by then; the clearing in TearDown sees to that.
class ReduceBaseProcessPyObjTest : public ::testing::Test {
 protected:
  // Runs once for the suite. The names ROOT and SPILL stay defined in the interpreter, and the
  // tests use them in the expressions they give to EvalPython.
  static void SetUpTestSuite() {
    ASSERT_TRUE(RunPython(R"(
import ROOT
SPILL = '{"daq_event_type": "physics_event", "run_number": 1, "spill_number": 40, "recon_events": []}'
)"));
  }
  void SetUp() override { TestReducer::faults = {}; }
  // A test that provokes a Python error has to take it itself, otherwise the check here fails that
  // test.
  void TearDown() override {
    TestReducer::faults = {};
    EXPECT_EQ(TakeError(), "") << "a Python error was left pending";
  }

  // The pointer belongs to the proxy and dangles once the proxy is gone. The cast from void*
  // checks no type, so the class name is compared first.
  VANT::ImageData* HeldRecord(const PyObjectHandle& proxy) {
    return static_cast<VANT::ImageData*>(TPython::ObjectProxy_AsVoidPtr(proxy.get()));
  }

  TestReducer reducer;
};

TEST_F(ReduceBaseProcessPyObjTest, EachCallReturnsAnIndependentCopyOfTheOutput) {
  const PyObjectHandle spill = EvalPython("SPILL");
  // Counted before the two calls, so that a reference kept or dropped by either of them shows in
  // the comparison below.
  const Py_ssize_t references = Py_REFCNT(spill.get());
  PyObjectHandle first(reducer.process_pyobj(spill.get()));
  PyObjectHandle second(reducer.process_pyobj(spill.get()));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(Py_REFCNT(spill.get()), references) << "the input is borrowed";
  EXPECT_EQ(reducer.processed, 2);
  EXPECT_EQ(reducer.last_spill_number, 40);

  const PyObjectHandle name(PyObject_CallMethod(first.get(), "Class_Name", nullptr));
  EXPECT_STREQ(PyUnicode_AsUTF8(name.get()), "VANT::ImageData");
  VANT::ImageData* first_record = HeldRecord(first);
  VANT::ImageData* second_record = HeldRecord(second);
  ASSERT_NE(first_record, nullptr);
  ASSERT_NE(second_record, nullptr);
  EXPECT_NE(first_record, second_record);
  EXPECT_NE(first_record, reducer.output());
  EXPECT_NE(first_record->GetImage(), reducer.output()->GetImage()) << "the copy must be deep";

  // Changes the first copy, then drops it; an image shared with the second copy or with the
  // reducer's own record would show up in the checks after either step.
  first_record->SetImage(nullptr);
  EXPECT_NE(second_record->GetImage(), nullptr);
  EXPECT_NE(reducer.output()->GetImage(), nullptr);
  first = PyObjectHandle();  // deletes the first copy only
  EXPECT_NE(second_record->GetImage(), nullptr);
  EXPECT_NE(reducer.output()->GetImage(), nullptr);
}

TEST_F(ReduceBaseProcessPyObjTest, FailuresBecomeARuntimeErrorWithTheirText) {
  struct Case {
    const char* name;
    const char* input;  // a Python expression
    TestReducer::Fault fault;
    // 0 means the input failed in conversion, before the hook; 1 means the hook was reached, as
    // TestReducer counts the call before it raises the fault.
    int processed;  // _process calls made
    std::string error;
  } const cases[] = {
      {"unsupported object", "7", TestReducer::Fault::none, 0,
       "RuntimeError: Could not parse PyObject as a valid data type at PyObjectWrapper::lazy_unwrap"},
      {"refused record", "ROOT.VANT.ImageData()", TestReducer::Fault::none, 0,
       "RuntimeError: Attempt to make disallowed conversion between types at DisallowedConverter::convert"},
      {"pending Python error replaced", "{'a': {1}}", TestReducer::Fault::none, 0,
       "RuntimeError: Failed to extract string from dumps output at PyDictStringConverter::_convert"},
      {"standard exception of the reducer", "SPILL", TestReducer::Fault::standard, 1,
       "RuntimeError: standard fault in _process"},
      {"framework exception of the reducer", "SPILL", TestReducer::Fault::framework, 1,
       "RuntimeError: framework fault at TestReducer::_process"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reducer.processed = 0;
    TestReducer::faults.process = c.fault;
    // Each expression evaluates without error, even the dict holding a set, which JSON cannot
    // represent; the failure has to come from process_pyobj.
    const PyObjectHandle input = EvalPython(c.input);
    ASSERT_TRUE(input);
    const PyObjectHandle result(reducer.process_pyobj(input.get()));
    EXPECT_FALSE(result);
    EXPECT_EQ(TakeError(), c.error);
    EXPECT_EQ(reducer.processed, c.processed);
  }
}

TEST_F(ReduceBaseProcessPyObjTest, ForeignThrowLeavesAsUnhandledException) {
  // This fault throws an int, which no handler for std::exception or the framework's Exception can
  // match. It leaves as a C++ exception, with no Python error set beside it.
  TestReducer::faults.process = TestReducer::Fault::other;
  const PyObjectHandle input = EvalPython("SPILL");
  try {
    const PyObjectHandle result(reducer.process_pyobj(input.get()));
    ADD_FAILURE() << "nothing was thrown";
  } catch (const VANT::UnhandledException& error) {
    EXPECT_STREQ(error.what(),
                 "An unhandled exception was thrown by 'TestReducer' which was not of type 'Exception' or deriving "
                 "from 'std::exception'");
  }
  EXPECT_EQ(TakeError(), "");
}

}  // namespace
