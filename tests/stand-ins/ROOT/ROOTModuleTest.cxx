/*
 * Checks the Python ROOT module against the C++ proxy functions, in both directions. Two tests
 * build VANT.Data in Python and inspect the object behind the proxy from C++; the third makes an
 * owning proxy in C++, calls it from Python's side and watches the record's deletion through a
 * counter in its image.
 */
#include "TPython.h"
#include "tests/stand-ins/ROOT/PythonInterpreter.h"

#include "DataStructure/Data.hh"
#include "DataStructure/Image.hh"
#include "DataStructure/ImageData.hh"

#include <gtest/gtest.h>

#include <string>

namespace {

int images_destroyed = 0;

// An image that reports its destruction, so that a test sees its record deleted.
class CountedImage : public VANT::Image {
 public:
  ~CountedImage() override { ++images_destroyed; }
};

// Imports ROOT and evaluates one expression with it.
PyRef EvaluateWithRoot(const std::string& expression) {
  PyRef globals = NewGlobals();
  // A failed import or expression prints its Python error and gives a null reference, which
  // callers catch with ASSERT_TRUE.
  if (!globals || !RunPython("import ROOT\nresult = " + expression + "\n", globals.get())) return PyRef();
  PyObject* result = PyDict_GetItemString(globals.get(), "result");  // borrowed
  // The dictionary owns the result and is released on return, so the returned PyRef needs a
  // reference of its own.
  Py_XINCREF(result);
  return PyRef(result);
}

TEST(ROOTModuleTest, DataOfASpillDocumentHoldsTheConvertedSpill) {
  PyRef proxy = EvaluateWithRoot(
      "ROOT.VANT.Data('{\"daq_event_type\": \"physics_event\", \"run_number\": 512, "
      "\"spill_number\": 40, \"recon_events\": [{}, null]}')");
  ASSERT_TRUE(proxy);
  ASSERT_TRUE(TPython::ObjectProxy_Check(proxy.get()));
  const auto* data = static_cast<const VANT::Data*>(TPython::ObjectProxy_AsVoidPtr(proxy.get()));
  ASSERT_NE(data, nullptr);
  const VANT::Spill* spill = data->GetSpill();
  ASSERT_NE(spill, nullptr);
  EXPECT_EQ(spill->GetDaqEventType(), "physics_event");
  EXPECT_EQ(spill->GetRunNumber(), 512);
  EXPECT_EQ(spill->GetSpillNumber(), 40);
  ASSERT_NE(spill->GetReconEvents(), nullptr);
  // The null entry counts as an event too, hence 2.
  EXPECT_EQ(spill->GetReconEvents()->size(), 2u);
}

TEST(ROOTModuleTest, DataWithoutDocumentHoldsNoSpill) {
  PyRef proxy = EvaluateWithRoot("ROOT.VANT.Data()");
  ASSERT_TRUE(proxy);
  const auto* data = static_cast<const VANT::Data*>(TPython::ObjectProxy_AsVoidPtr(proxy.get()));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetSpill(), nullptr);
}

// The reducer hands its output back this way: an owning proxy made in C++.
TEST(ROOTModuleTest, ImageDataProxyMadeInCppAnswersHasImageAndIsDeletedByRootsDeleter) {
  PyRef root(PyImport_ImportModule("ROOT"));
  ASSERT_TRUE(root);
  struct Case {
    const char* name;
    bool with_image;
  } const cases[] = {
      {"with image", true},
      {"without image", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter is shared by the cases, so each one starts again from zero.
    images_destroyed = 0;
    auto* record = new VANT::ImageData;
    if (c.with_image) record->SetImage(new CountedImage);
    PyRef proxy(TPython::ObjectProxy_FromVoidPtr(record, "VANT::ImageData", true));
    ASSERT_TRUE(proxy);
    PyRef has_image(PyObject_CallMethod(proxy.get(), "HasImage", nullptr));
    ASSERT_TRUE(has_image);
    EXPECT_EQ(has_image.get(), c.with_image ? Py_True : Py_False);
    // Drops the last reference held here, so the owning proxy deletes the record, and the image
    // with it, before the counter is read.
    proxy = PyRef();
    EXPECT_EQ(images_destroyed, c.with_image ? 1 : 0);
  }
}

}  // namespace
