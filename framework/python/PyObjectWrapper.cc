#include "python/PyObjectWrapper.hh"

#include "converters/ConverterFactory.hh"
#include "python/RootModuleImport.hh"

#include <atomic>
#include <memory>
#include <mutex>

namespace VANT {

namespace {

const char* const kLazyUnwrap = "PyObjectWrapper::lazy_unwrap";

[[noreturn]] void fail(const char* message, const char* location) {
  throw Exceptions::Exception(Exceptions::recoverable, message, location);
}

// One attempt at a record class: true once it has set its out-parameter. A
// framework exception ends only the attempt, together with the Python error
// it left, since the next attempt calls into the interpreter again.
template <typename T>
bool try_record(PyObject* py_cpp, T** out, const char* class_name) {
  try {
    PyObjectWrapper::unwrap_root_object_proxy<T>(py_cpp, out, class_name);
  } catch (const Exceptions::Exception&) {
    PyErr_Clear();
  }
  return *out != nullptr;
}

}  // namespace

void PyObjectWrapper::lazy_unwrap(PyObject* py_cpp, PyObject** py_dict, std::string** string_cpp,
                                  Json::Value** json_cpp, Data** data_cpp, JobHeaderData** job_header_cpp,
                                  JobFooterData** job_footer_cpp, RunHeaderData** run_header_cpp,
                                  RunFooterData** run_footer_cpp, ImageData** image_data_cpp) {
  const void* const addresses[] = {py_dict,        string_cpp,     json_cpp,       data_cpp,      job_header_cpp,
                                   job_footer_cpp, run_header_cpp, run_footer_cpp, image_data_cpp};
  for (const void* address : addresses) {
    if (address == nullptr) fail("return value address was NULL", kLazyUnwrap);
  }
  if (*py_dict != nullptr || *string_cpp != nullptr || *json_cpp != nullptr || *data_cpp != nullptr ||
      *job_header_cpp != nullptr || *job_footer_cpp != nullptr || *run_header_cpp != nullptr ||
      *run_footer_cpp != nullptr || *image_data_cpp != nullptr) {
    fail("return values not initialised to NULL", kLazyUnwrap);
  }
  if (py_cpp == nullptr) fail("py_cpp was NULL", kLazyUnwrap);

  if (TPython::ObjectProxy_Check(py_cpp)) {
    // Nothing set after the last class: unwrap_pyobject reports it.
    try_record(py_cpp, data_cpp, "VANT::Data") || try_record(py_cpp, job_header_cpp, "VANT::JobHeaderData") ||
        try_record(py_cpp, job_footer_cpp, "VANT::JobFooterData") ||
        try_record(py_cpp, run_header_cpp, "VANT::RunHeaderData") ||
        try_record(py_cpp, run_footer_cpp, "VANT::RunFooterData") ||
        try_record(py_cpp, image_data_cpp, "VANT::ImageData");
    return;
  }

  if (PyCapsule_IsValid(py_cpp, "JsonCpp")) {
    const auto* value = static_cast<const Json::Value*>(PyCapsule_GetPointer(py_cpp, "JsonCpp"));
    if (value == nullptr) {
      PyErr_Clear();
      fail("Could not parse JsonCpp capsule to Json::Value", kLazyUnwrap);
    }
    *json_cpp = new Json::Value(*value);
    return;
  }

  if (PyUnicode_Check(py_cpp)) {
    const char* text = PyUnicode_AsUTF8(py_cpp);
    if (text == nullptr) {
      PyErr_Clear();  // e.g. a lone surrogate, which UTF-8 cannot hold
      fail("Could not read str as UTF-8 text", kLazyUnwrap);
    }
    *string_cpp = new std::string(text);
    return;
  }
  if (PyBytes_Check(py_cpp)) {
    *string_cpp = new std::string(PyBytes_AS_STRING(py_cpp));
    return;
  }

  if (PyDict_Check(py_cpp)) {
    PyObject* copy = PyDict_Copy(py_cpp);
    if (copy == nullptr) {
      PyErr_Clear();
      fail("Could not copy the dict", kLazyUnwrap);
    }
    *py_dict = copy;
    return;
  }

  fail("Could not parse PyObject as a valid data type", kLazyUnwrap);
}

template <>
Data* PyObjectWrapper::unwrap_pyobject<Data>(PyObject* py_cpp) {
  PyObject* py_dict = nullptr;
  std::string* string_cpp = nullptr;
  Json::Value* json_cpp = nullptr;
  Data* data_cpp = nullptr;
  JobHeaderData* job_header_cpp = nullptr;
  JobFooterData* job_footer_cpp = nullptr;
  RunHeaderData* run_header_cpp = nullptr;
  RunFooterData* run_footer_cpp = nullptr;
  ImageData* image_data_cpp = nullptr;
  lazy_unwrap(py_cpp, &py_dict, &string_cpp, &json_cpp, &data_cpp, &job_header_cpp, &job_footer_cpp, &run_header_cpp,
              &run_footer_cpp, &image_data_cpp);

  // Owned from here on, so that the intermediate goes whether its conversion returns or throws.
  const PyObjectHandle dict(py_dict);
  const std::unique_ptr<std::string> text(string_cpp);
  const std::unique_ptr<Json::Value> json(json_cpp);
  const std::unique_ptr<Data> data(data_cpp);
  const std::unique_ptr<JobHeaderData> job_header(job_header_cpp);
  const std::unique_ptr<JobFooterData> job_footer(job_footer_cpp);
  const std::unique_ptr<RunHeaderData> run_header(run_header_cpp);
  const std::unique_ptr<RunFooterData> run_footer(run_footer_cpp);
  const std::unique_ptr<ImageData> image_data(image_data_cpp);

  const ConverterFactory factory;
  if (dict) return factory.convert<PyObject, Data>(dict.get());
  if (text) return factory.convert<std::string, Data>(text.get());
  if (json) return factory.convert<Json::Value, Data>(json.get());
  if (data) return factory.convert<Data, Data>(data.get());
  if (job_header) return factory.convert<JobHeaderData, Data>(job_header.get());
  if (job_footer) return factory.convert<JobFooterData, Data>(job_footer.get());
  if (run_header) return factory.convert<RunHeaderData, Data>(run_header.get());
  if (run_footer) return factory.convert<RunFooterData, Data>(run_footer.get());
  if (image_data) return factory.convert<ImageData, Data>(image_data.get());
  fail("Failed to do the lazy conversion", "PyObjectWrapper::unwrap_pyobject");
}

PyObject* PyObjectWrapper::root_module() {
  // Imported once per process, also when two threads arrive together, and
  // never retried: a failed import stays failed.
  static std::once_flag once;
  static std::atomic<bool> done{false};
  static PyObject* root = nullptr;  // kept for the life of the process
  if (!done.load(std::memory_order_acquire)) {
    // The import may let another thread run, which may come here too: it
    // waits for the import without the interpreter lock, which the import needs.
    PyThreadState* const thread = PyEval_SaveThread();
    std::call_once(once, [thread] {
      PyEval_RestoreThread(thread);
      root = ImportRootModule();
      if (root == nullptr) PyErr_Clear();  // reported by each wrap instead
      PyEval_SaveThread();
      done.store(true, std::memory_order_release);
    });
    PyEval_RestoreThread(thread);
  }
  return root;
}

}  // namespace VANT
