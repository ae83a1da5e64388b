// Taking host objects apart (lazy_unwrap, unwrap_pyobject) and wrapping
// records for the host (wrap_root_object_proxy).

#include "tests/framework/python/EmbeddedPython.hh"

#include "python/PyObjectWrapper.hh"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using VANT::Data;
using VANT::PyObjectHandle;
using VANT::PyObjectWrapper;
using VANT::Exceptions::Exception;

// The nine out-parameters of lazy_unwrap, deleted with the holder.
struct Unwrapped {
  // These start as null because lazy_unwrap refuses to run when one already points somewhere. A
  // holder therefore serves for one successful unwrap, and the tests make a new one for each
  // object.
  PyObject* dict = nullptr;
  std::string* text = nullptr;
  Json::Value* json = nullptr;
  Data* data = nullptr;
  VANT::JobHeaderData* job_header = nullptr;
  VANT::JobFooterData* job_footer = nullptr;
  VANT::RunHeaderData* run_header = nullptr;
  VANT::RunFooterData* run_footer = nullptr;
  VANT::ImageData* image_data = nullptr;

  Unwrapped() = default;
  // The destructor deletes what the pointers refer to, so two holders with the same pointers would
  // delete twice.
  Unwrapped(const Unwrapped&) = delete;
  Unwrapped& operator=(const Unwrapped&) = delete;
  ~Unwrapped() {
    // The dictionary is a Python object and gives up a reference, where the others are plain C++
    // objects. Pointers still null need no check, as deleting null does nothing.
    const PyObjectHandle dropped(dict);
    delete text;
    delete json;
    delete data;
    delete job_header;
    delete job_footer;
    delete run_header;
    delete run_footer;
    delete image_data;
  }

  void unwrap(PyObject* py_cpp) {
    PyObjectWrapper::lazy_unwrap(py_cpp, &dict, &text, &json, &data, &job_header, &job_footer, &run_header, &run_footer,
                                 &image_data);
  }

  // Which out-parameters are set, in their order: "" for none.
  std::string set() const {
    // The addresses serve as set or unset marks here, so void is enough to hold the nine different
    // types in one table.
    const std::pair<const char*, const void*> outs[] = {{"dict", dict},
                                                        {"text", text},
                                                        {"json", json},
                                                        {"data", data},
                                                        {"job_header", job_header},
                                                        {"job_footer", job_footer},
                                                        {"run_header", run_header},
                                                        {"run_footer", run_footer},
                                                        {"image_data", image_data}};
    std::string names;
    for (const auto& [name, out] : outs) {
      // Listing every set pointer, not just the first, makes an unwrap that fills two of them
      // visible: dict and data together would give "dict,data", which matches no row.
      if (out != nullptr) names += names.empty() ? name : std::string(",") + name;
    }
    return names;
  }
};

class PyObjectWrapperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The names bound here live in the shared namespace, so the tests below can use them in their
    // expressions. The Proxy subclasses spoil Class_Name in different ways: raising, giving a
    // non-string, or adding a NUL, so that 'VANT::Data\0' would pass as the right name if compared
    // as a C string. FirstCallFails counts on the class and not on the instance, so the count runs
    // on until it is reset.
    ASSERT_TRUE(RunPython(R"(
import ROOT, vant_framework
SPILL = '{"daq_event_type": "physics_event", "run_number": 512, "spill_number": 40, "recon_events": []}'
class Sub(dict): pass
Proxy = type(ROOT.NullProxy('VANT::Data'))
class RaisingName(Proxy):
    __slots__ = ()
    def Class_Name(self): raise KeyError('no name')
class IntName(Proxy):
    __slots__ = ()
    def Class_Name(self): return 7
class NulName(Proxy):
    __slots__ = ()
    def Class_Name(self): return 'VANT::Data\0'
class FirstCallFails(Proxy):
    # Fails when first asked, names its class afterwards.
    __slots__ = ()
    asked = 0
    def Class_Name(self):
        FirstCallFails.asked += 1
        if FirstCallFails.asked == 1: raise KeyError('not yet')
        return Proxy.Class_Name(self)
)"));
  }
  void TearDown() override { EXPECT_EQ(TakeError(), "") << "a Python error was left pending"; }
};

// There are three outcomes. A known form sets its own pointer. A ROOT proxy of another class,
// holding no object or with an unusable Class_Name sets nothing and throws nothing, which leaves
// the caller to notice. Any other object throws. A capsule counts as a known form by its name, so
// the one named 'Other' ends in the throw.
TEST_F(PyObjectWrapperTest, EachFormSetsItsOneOutParameter) {
  struct Case {
    const char* name;
    const char* object;  // a Python expression
    std::string set;     // the out-parameters set
    std::string error;   // what() of the framework exception, "" for none
  } const cases[] = {
      {"dict", "{'a': 1}", "dict", ""},
      {"dict subclass", "Sub(a=1)", "dict", ""},
      {"str", "SPILL", "text", ""},
      {"bytes", "SPILL.encode()", "text", ""},
      {"JsonCpp capsule", "vant_framework.json_capsule(SPILL)", "json", ""},
      {"capsule of another name", "vant_framework.json_capsule(SPILL, 'Other')", "",
       "Could not parse PyObject as a valid data type at PyObjectWrapper::lazy_unwrap"},
      {"Data proxy", "ROOT.VANT.Data(SPILL)", "data", ""},
      {"JobHeaderData proxy", "ROOT.VANT.JobHeaderData()", "job_header", ""},
      {"JobFooterData proxy", "ROOT.VANT.JobFooterData()", "job_footer", ""},
      {"RunHeaderData proxy", "ROOT.VANT.RunHeaderData()", "run_header", ""},
      {"RunFooterData proxy", "ROOT.VANT.RunFooterData()", "run_footer", ""},
      {"ImageData proxy", "ROOT.VANT.ImageData()", "image_data", ""},
      {"TVector3 proxy", "ROOT.TVector3(1.0, 2.0, 3.0)", "", ""},
      {"null Data proxy", "ROOT.NullProxy('VANT::Data')", "", ""},
      {"Class_Name raises", "RaisingName('VANT::Data')", "", ""},
      {"Class_Name gives an int", "IntName('VANT::Data')", "", ""},
      {"Class_Name with a NUL", "NulName('VANT::Data')", "", ""},
      {"int", "3", "", "Could not parse PyObject as a valid data type at PyObjectWrapper::lazy_unwrap"},
      {"list", "[{}]", "", "Could not parse PyObject as a valid data type at PyObjectWrapper::lazy_unwrap"},
      {"None", "None", "", "Could not parse PyObject as a valid data type at PyObjectWrapper::lazy_unwrap"},
      {"str UTF-8 cannot hold", "'\\udc80'", "", "Could not read str as UTF-8 text at PyObjectWrapper::lazy_unwrap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PyObjectHandle object = EvalPython(c.object);
    ASSERT_TRUE(object);
    const Py_ssize_t references = Py_REFCNT(object.get());
    // Declared outside the try so that the pointers can be checked after a throw too, and inside
    // the loop so that each row starts from null.
    Unwrapped out;
    try {
      out.unwrap(object.get());
      // Reached when unwrap returns, so a row that expects an error fails here instead of passing
      // unnoticed.
      EXPECT_EQ(c.error, "") << "nothing was thrown";
    } catch (const Exception& error) {
      EXPECT_EQ(error.what(), c.error);
    }
    EXPECT_EQ(out.set(), c.set);
    EXPECT_EQ(Py_REFCNT(object.get()), references) << "the input is borrowed";
    EXPECT_EQ(TakeError(), "");
  }
}

TEST_F(PyObjectWrapperTest, UnwrappedObjectsAreCopiesOfTheInput) {
  {
    SCOPED_TRACE("dict subclass: a plain dict of the same items");
    const PyObjectHandle object = EvalPython("Sub(a=[1])");
    Unwrapped out;
    out.unwrap(object.get());
    ASSERT_NE(out.dict, nullptr);
    EXPECT_NE(out.dict, object.get());
    // PyDict_CheckExact refuses subclasses, so this shows that the copy is no longer a Sub.
    EXPECT_TRUE(PyDict_CheckExact(out.dict));
    // The call gives 1 for equal, 0 for different and -1 for an error, so testing for plain truth
    // would let an error pass.
    EXPECT_EQ(PyObject_RichCompareBool(out.dict, object.get(), Py_EQ), 1);
  }
  {
    SCOPED_TRACE("str and bytes: the text before the first NUL");
    // Python reads \0 as a NUL after the eight characters of {"a": 1}, so the text must end there
    // and lose "tail". The str and the bytes form take the same cut.
    for (const char* expression : {"'{\"a\": 1}\\0tail'", "b'{\"a\": 1}\\0tail'"}) {
      const PyObjectHandle object = EvalPython(expression);
      Unwrapped out;
      out.unwrap(object.get());
      ASSERT_NE(out.text, nullptr);
      EXPECT_EQ(*out.text, "{\"a\": 1}");
    }
  }
  {
    SCOPED_TRACE("str: read as UTF-8");
    const PyObjectHandle object = EvalPython("'\\u00e9'");
    Unwrapped out;
    out.unwrap(object.get());
    ASSERT_NE(out.text, nullptr);
    // One character, U+00E9, becomes the two bytes C3 A9.
    EXPECT_EQ(*out.text, "\xc3\xa9");
  }
  {
    SCOPED_TRACE("capsule: a copy of its value");
    const PyObjectHandle object = EvalPython("vant_framework.json_capsule(SPILL)");
    Unwrapped out;
    out.unwrap(object.get());
    ASSERT_NE(out.json, nullptr);
    // The capsule still owns this value, so it is looked at but not deleted. Different addresses
    // with equal contents prove a copy.
    const auto* held = static_cast<const Json::Value*>(PyCapsule_GetPointer(object.get(), "JsonCpp"));
    EXPECT_NE(out.json, held);
    EXPECT_EQ(*out.json, *held);
  }
  {
    SCOPED_TRACE("Data proxy: a copy that changes apart from the host's record");
    const PyObjectHandle object = EvalPython("ROOT.VANT.Data(SPILL)");
    const auto* held = static_cast<const Data*>(TPython::ObjectProxy_AsVoidPtr(object.get()));
    ASSERT_NE(held, nullptr);
    Unwrapped out;
    out.unwrap(object.get());
    ASSERT_NE(out.data, nullptr);
    EXPECT_NE(out.data, held);
    ASSERT_NE(out.data->GetSpill(), nullptr);
    // The change goes one level down, into the spill. A copy that shared its spill with the host's
    // record would make the host show 7 where it must still show 40.
    out.data->GetSpill()->SetSpillNumber(7);
    EXPECT_EQ(held->GetSpill()->GetSpillNumber(), 40);
  }
}

// The object names itself TVector3, which matches no record class, so the search runs to its end.
// The first attempt fails on the KeyError and the other five get a name that does not match, which
// makes six calls. Had the error ended the search, the count would be 1.
TEST_F(PyObjectWrapperTest, AFailedAttemptGoesOnWithTheNextClass) {
  // The first Class_Name() call raises; every later attempt asks again.
  ASSERT_TRUE(RunPython("FirstCallFails.asked = 0\n"));
  const PyObjectHandle object = EvalPython("FirstCallFails('TVector3')");
  Unwrapped out;
  out.unwrap(object.get());
  EXPECT_EQ(out.set(), "");
  const PyObjectHandle asked = EvalPython("FirstCallFails.asked");
  EXPECT_EQ(PyLong_AsLong(asked.get()), 6) << "one question per record class";
}

// With a null input and a preset pointer both faults are present, and the message must be the one
// about the return values. The last row presets nothing, and the null input is then what gets
// reported.
TEST_F(PyObjectWrapperTest, ChecksOutParametersBeforeTheInput) {
  std::string placeholder;
  Data record;
  struct Case {
    const char* name;
    bool null_input;
    // Counted from 0 in the order of lazy_unwrap's parameters, with -1 for none. A new index in
    // the table also needs its own line among the assignments below.
    int preset;  // index of the out-parameter that already points somewhere
    std::string message;
  } const cases[] = {
      {"dict preset, null input", true, 0, "return values not initialised to NULL"},
      {"text preset, null input", true, 1, "return values not initialised to NULL"},
      {"data preset, null input", true, 3, "return values not initialised to NULL"},
      {"image preset, valid input", false, 8, "return values not initialised to NULL"},
      {"nothing preset, null input", true, -1, "py_cpp was NULL"},
  };
  const PyObjectHandle valid = EvalPython("{}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pointers to objects the test owns; nothing must be written over them.
    void* outs[9] = {};
    if (c.preset == 0) outs[0] = valid.get();
    if (c.preset == 1) outs[1] = &placeholder;
    if (c.preset == 3) outs[3] = &record;
    if (c.preset == 8) outs[8] = &record;
    try {
      PyObjectWrapper::lazy_unwrap(
          c.null_input ? nullptr : valid.get(), reinterpret_cast<PyObject**>(&outs[0]),
          reinterpret_cast<std::string**>(&outs[1]), reinterpret_cast<Json::Value**>(&outs[2]),
          reinterpret_cast<Data**>(&outs[3]), reinterpret_cast<VANT::JobHeaderData**>(&outs[4]),
          reinterpret_cast<VANT::JobFooterData**>(&outs[5]), reinterpret_cast<VANT::RunHeaderData**>(&outs[6]),
          reinterpret_cast<VANT::RunFooterData**>(&outs[7]), reinterpret_cast<VANT::ImageData**>(&outs[8]));
      ADD_FAILURE() << "nothing was thrown";
    } catch (const Exception& error) {
      EXPECT_EQ(error.GetMessage(), c.message);
      EXPECT_EQ(error.GetLocation(), "PyObjectWrapper::lazy_unwrap");
    }
    for (int i = 0; i < 9; ++i) {
      // The preset entry is skipped because it was never null. The others must stay null, so a
      // refused call has written nothing.
      if (i != c.preset) {
        EXPECT_EQ(outs[i], nullptr) << "out-parameter " << i;
      }
    }
  }
}

// Called directly, unwrap_root_object_proxy throws for a proxy of the right class that holds no
// object. Through lazy_unwrap the same proxy gives no error and sets nothing, so the throw is
// absorbed there.
TEST_F(PyObjectWrapperTest, ProxyOfTheRightClassHoldingNoObjectIsNotCopied) {
  const PyObjectHandle null_proxy = EvalPython("ROOT.NullProxy('VANT::Data')");
  Data* out = nullptr;
  try {
    PyObjectWrapper::unwrap_root_object_proxy<Data>(null_proxy.get(), &out, "VANT::Data");
    ADD_FAILURE() << "nothing was thrown";
  } catch (const Exception& error) {
    EXPECT_EQ(error.GetMessage(), "ObjectProxy of VANT::Data held a null address");
  }
  EXPECT_EQ(out, nullptr);

  const PyObjectHandle vector = EvalPython("ROOT.TVector3(1.0, 2.0, 3.0)");
  // A class that does not match is no error: the call returns quietly, which is what lets a caller
  // try one record class after another.
  PyObjectWrapper::unwrap_root_object_proxy<Data>(vector.get(), &out, "VANT::Data");
  EXPECT_EQ(out, nullptr) << "another class leaves the out-parameter alone";
}

// Errors come from three stages. A list is refused by lazy_unwrap, whose error passes through
// unchanged. A proxy that sets no pointer is noticed afterwards and gives the "lazy conversion"
// message. A RunHeaderData or ImageData is unwrapped well but has no permitted conversion to Data.
TEST_F(PyObjectWrapperTest, UnwrapPyobjectConvertsOrNamesTheFault) {
  struct Case {
    const char* name;
    const char* object;
    // Rows that expect an error hold 0 here, which is never compared because the throw comes
    // first.
    int spill_number;   // of the record made, when no error
    std::string error;  // what()
  } const cases[] = {
      {"dict", "{'spill_number': 40}", 40, ""},
      {"str", "SPILL", 40, ""},
      {"bytes", "SPILL.encode()", 40, ""},
      {"capsule", "vant_framework.json_capsule(SPILL)", 40, ""},
      {"Data proxy", "ROOT.VANT.Data(SPILL)", 40, ""},
      {"RunHeaderData proxy", "ROOT.VANT.RunHeaderData()", 0,
       "Attempt to make disallowed conversion between types at DisallowedConverter::convert"},
      {"ImageData proxy", "ROOT.VANT.ImageData()", 0,
       "Attempt to make disallowed conversion between types at DisallowedConverter::convert"},
      {"TVector3 proxy", "ROOT.TVector3(0.0, 0.0, 0.0)", 0,
       "Failed to do the lazy conversion at PyObjectWrapper::unwrap_pyobject"},
      {"null proxy", "ROOT.NullProxy('VANT::Data')", 0,
       "Failed to do the lazy conversion at PyObjectWrapper::unwrap_pyobject"},
      {"list", "[]", 0, "Could not parse PyObject as a valid data type at PyObjectWrapper::lazy_unwrap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PyObjectHandle object = EvalPython(c.object);
    ASSERT_TRUE(object);
    try {
      // The caller owns the new record. For the Data proxy too it is a separate object, so
      // deleting it leaves the host's record alone.
      const std::unique_ptr<Data> data(PyObjectWrapper::unwrap_pyobject<Data>(object.get()));
      ASSERT_NE(data, nullptr);
      ASSERT_NE(data->GetSpill(), nullptr);
      EXPECT_EQ(data->GetSpill()->GetSpillNumber(), c.spill_number);
      // A row that expects an error but converts anyway fails here.
      EXPECT_EQ(c.error, "");
    } catch (const Exception& error) {
      EXPECT_EQ(error.what(), c.error);
    }
  }
  try {
    PyObjectWrapper::unwrap_pyobject<Data>(nullptr);
    ADD_FAILURE() << "nothing was thrown";
  } catch (const Exception& error) {
    EXPECT_EQ(error.GetMessage(), "py_cpp was NULL");
  }
}

TEST_F(PyObjectWrapperTest, WrappedRecordIsOwnedByItsProxy) {
  // Held by a plain pointer because ownership passes to the proxy below. A unique_ptr would delete
  // the record a second time.
  auto* record = new VANT::ImageData();
  record->SetImage(new VANT::Image());
  PyObjectHandle proxy(PyObjectWrapper::wrap_root_object_proxy<VANT::ImageData>(record, "VANT::ImageData"));
  ASSERT_TRUE(proxy);
  EXPECT_TRUE(TPython::ObjectProxy_Check(proxy.get()));
  // The same address shows that the record itself was wrapped and not a copy.
  EXPECT_EQ(TPython::ObjectProxy_AsVoidPtr(proxy.get()), record);
  const PyObjectHandle name(PyObject_CallMethod(proxy.get(), "Class_Name", nullptr));
  ASSERT_TRUE(name);
  EXPECT_STREQ(PyUnicode_AsUTF8(name.get()), "VANT::ImageData");
  const PyObjectHandle has_image(PyObject_CallMethod(proxy.get(), "HasImage", nullptr));
  // True is a single object in Python, so comparing addresses is enough, and a null result from a
  // failed call fails as well.
  EXPECT_EQ(has_image.get(), Py_True);
  // Dropping the proxy deletes the record: a leak or a double delete shows in the sanitizer build.
}

TEST_F(PyObjectWrapperTest, RecordThatCannotBeWrappedStaysTheCallers) {
  // The unique_ptr keeps ownership throughout, so a failing wrap that deleted the record would
  // lead to a second delete at the end of the test.
  const std::unique_ptr<VANT::ImageData> record(new VANT::ImageData());
  try {
    PyObjectHandle proxy(PyObjectWrapper::wrap_root_object_proxy<VANT::ImageData>(record.get(), "NoDeleterClass"));
    ADD_FAILURE() << "a proxy was made";
  } catch (const Exception& error) {
    EXPECT_EQ(error.GetMessage(), "Could not convert NoDeleterClass to PyRoot");
    // The location is built from the class name passed in, not from the C++ type of the record.
    EXPECT_EQ(error.GetLocation(), "PyObjectWrapper::wrap_root_object_proxy<NoDeleterClass>");
  }
}

}  // namespace
