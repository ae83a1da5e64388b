// The Python module ROOT: proxies of the framework's records for Python code.

#include "PyRef.h"
#include "TPython.h"
#include "TVector3.h"

#include "Converters/JsonCppSpillConverter.hh"
#include "DataStructure/Data.hh"
#include "DataStructure/ImageData.hh"
#include "DataStructure/JobFooterData.hh"
#include "DataStructure/JobHeaderData.hh"
#include "DataStructure/RunFooterData.hh"
#include "DataStructure/RunHeaderData.hh"
#include "Utils/Exception.hh"
#include "Utils/JsonWrapper.hh"
#include "python/PythonError.hh"

#include <memory>

namespace {

// Instantiated per class to fit TPython::Deleter, which passes only a void pointer. The address
// must have started as a T*, since the cast restores the type unchecked.
template <typename T>
void delete_object(void* address) {
  delete static_cast<T*>(address);
}

// A new proxy owning object; on failure the object is deleted and the Python
// error is set.
template <typename T>
PyObject* owning_proxy(std::unique_ptr<T> object, const char* class_name) {
  // The unique_ptr still owns the object during this call, so a failure leaves it to be freed on
  // return. Asking for ownership requires a deleter registered under class_name.
  PyObject* proxy = TPython::ObjectProxy_FromVoidPtr(object.get(), class_name, true);
  // Ownership passes only once the proxy exists: releasing earlier would leak the object on
  // failure, and not releasing at all would delete it twice.
  if (proxy != nullptr) object.release();
  return proxy;
}

// The exception boundary of every function below: the C++ exception being
// handled becomes the matching Python error.
void set_python_error() { VANT::SetPythonError(VANT::StandInErrorKinds(), "unknown C++ exception"); }

// T and class_name must name the same class. The name alone selects the deleter that later casts
// the address back, and nothing checks that the two agree.
template <typename T>
PyObject* make_record(const char* class_name) {
  // An exception must not unwind through the interpreter's C frames, so even a failed allocation
  // is turned into a Python error here.
  try {
    return owning_proxy(std::make_unique<T>(), class_name);
  } catch (...) {
    set_python_error();
    return nullptr;
  }
}

PyDoc_STRVAR(data_doc,
             "Data(text=None)\n\n"
             "A proxy of \"VANT::Data\" owning a new record: one without a spill, or the one\n"
             "built from the spill document text. A bad document raises ValueError.");

PyObject* vant_data(PyObject* /*module*/, PyObject* args) {
  // Stays null when the argument is omitted, which tells Data() from Data(""): the empty text
  // still goes to the JSON parser.
  const char* text = nullptr;
  if (!PyArg_ParseTuple(args, "|s:Data", &text)) return nullptr;
  try {
    if (text == nullptr) return owning_proxy(std::make_unique<VANT::Data>(), "VANT::Data");
    const Json::Value document = VANT::JsonWrapper::StringToJson(text);
    // The converter reads the local document, which outlives the call. Its result goes straight
    // into a unique_ptr, so it is freed if no proxy can be made.
    std::unique_ptr<VANT::Data> record(VANT::JsonCppSpillConverter().convert(&document));
    return owning_proxy(std::move(record), "VANT::Data");
  } catch (...) {
    set_python_error();
    return nullptr;
  }
}

PyDoc_STRVAR(job_header_doc, "JobHeaderData()\n\nA proxy of \"VANT::JobHeaderData\" owning a new record.");
PyObject* vant_job_header(PyObject* /*module*/, PyObject* /*unused*/) {
  return make_record<VANT::JobHeaderData>("VANT::JobHeaderData");
}

PyDoc_STRVAR(job_footer_doc, "JobFooterData()\n\nA proxy of \"VANT::JobFooterData\" owning a new record.");
PyObject* vant_job_footer(PyObject* /*module*/, PyObject* /*unused*/) {
  return make_record<VANT::JobFooterData>("VANT::JobFooterData");
}

PyDoc_STRVAR(run_header_doc, "RunHeaderData()\n\nA proxy of \"VANT::RunHeaderData\" owning a new record.");
PyObject* vant_run_header(PyObject* /*module*/, PyObject* /*unused*/) {
  return make_record<VANT::RunHeaderData>("VANT::RunHeaderData");
}

PyDoc_STRVAR(run_footer_doc, "RunFooterData()\n\nA proxy of \"VANT::RunFooterData\" owning a new record.");
PyObject* vant_run_footer(PyObject* /*module*/, PyObject* /*unused*/) {
  return make_record<VANT::RunFooterData>("VANT::RunFooterData");
}

PyDoc_STRVAR(image_data_doc, "ImageData()\n\nA proxy of \"VANT::ImageData\" owning a new record without an image.");
PyObject* vant_image_data(PyObject* /*module*/, PyObject* /*unused*/) {
  return make_record<VANT::ImageData>("VANT::ImageData");
}

PyDoc_STRVAR(tvector3_doc, "TVector3(x, y, z)\n\nA proxy of \"TVector3\" owning a new vector.");

PyObject* root_tvector3(PyObject* /*module*/, PyObject* args) {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  // Exactly three numbers are needed; on any mismatch PyArg_ParseTuple has already set the Python
  // error.
  if (!PyArg_ParseTuple(args, "ddd:TVector3", &x, &y, &z)) return nullptr;
  try {
    return owning_proxy(std::make_unique<TVector3>(x, y, z), "TVector3");
  } catch (...) {
    set_python_error();
    return nullptr;
  }
}

PyDoc_STRVAR(null_proxy_doc, "NullProxy(class_name)\n\nA proxy of class_name holding a null address.");

PyObject* root_null_proxy(PyObject* /*module*/, PyObject* args) {
  const char* class_name = nullptr;
  if (!PyArg_ParseTuple(args, "s:NullProxy", &class_name)) return nullptr;
  // Without ownership no deleter is looked up, so class_name may be a name that was never
  // registered.
  return TPython::ObjectProxy_FromVoidPtr(nullptr, class_name, false);
}

PyDoc_STRVAR(address_of_doc, "AddressOf(proxy)\n\nThe address the proxy holds, an int (0 for a null proxy).");

PyObject* root_address_of(PyObject* /*module*/, PyObject* proxy) {
  // ObjectProxy_AsVoidPtr gives null both for a null proxy and for an object that is no proxy.
  // Checking first keeps 0 as the answer for null proxies only.
  if (!TPython::ObjectProxy_Check(proxy)) {
    PyErr_Format(PyExc_TypeError, "AddressOf() needs an object proxy, not '%s'", Py_TYPE(proxy)->tp_name);
    return nullptr;
  }
  return PyLong_FromVoidPtr(TPython::ObjectProxy_AsVoidPtr(proxy));
}

PyDoc_STRVAR(has_image_doc, "HasImage()\n\nWhether the record holds an image.");

PyObject* image_data_has_image(PyObject* self, PyObject* /*unused*/) {
  // The cast rests on the class name: this function is registered for "VANT::ImageData" alone, so
  // attribute lookup offers it only on proxies carrying that name.
  const auto* record = static_cast<const VANT::ImageData*>(TPython::ObjectProxy_AsVoidPtr(self));
  // Python code can reach this case, for instance through NullProxy("VANT::ImageData").
  if (record == nullptr) {
    PyErr_SetString(PyExc_ReferenceError, "HasImage() called on a null VANT::ImageData proxy");
    return nullptr;
  }
  return PyBool_FromLong(record->GetImage() != nullptr);
}

// Must stay static: the registry keeps only the pointer, and the method objects made from an entry
// point back into this table.
PyMethodDef image_data_methods[] = {
    {"HasImage", image_data_has_image, METH_NOARGS, has_image_doc}, {nullptr, nullptr, 0, nullptr} /* sentinel */
};

// These functions go into the submodule ROOT.VANT, while root_functions go into ROOT itself.
PyMethodDef vant_functions[] = {
    {"Data", vant_data, METH_VARARGS, data_doc},
    {"JobHeaderData", vant_job_header, METH_NOARGS, job_header_doc},
    {"JobFooterData", vant_job_footer, METH_NOARGS, job_footer_doc},
    {"RunHeaderData", vant_run_header, METH_NOARGS, run_header_doc},
    {"RunFooterData", vant_run_footer, METH_NOARGS, run_footer_doc},
    {"ImageData", vant_image_data, METH_NOARGS, image_data_doc},
    {nullptr, nullptr, 0, nullptr} /* sentinel */
};

PyMethodDef root_functions[] = {
    {"TVector3", root_tvector3, METH_VARARGS, tvector3_doc},
    {"NullProxy", root_null_proxy, METH_VARARGS, null_proxy_doc},
    {"AddressOf", root_address_of, METH_O, address_of_doc},
    {nullptr, nullptr, 0, nullptr} /* sentinel */
};

struct ClassDeleter {
  const char* class_name;
  TPython::Deleter deleter;
};

// A class passed to owning_proxy() needs a row here under exactly the same name; without one,
// making its proxy fails with a TypeError.
const ClassDeleter class_deleters[] = {
    {"VANT::Data", delete_object<VANT::Data>},
    {"VANT::JobHeaderData", delete_object<VANT::JobHeaderData>},
    {"VANT::JobFooterData", delete_object<VANT::JobFooterData>},
    {"VANT::RunHeaderData", delete_object<VANT::RunHeaderData>},
    {"VANT::RunFooterData", delete_object<VANT::RunFooterData>},
    {"VANT::ImageData", delete_object<VANT::ImageData>},
    {"TVector3", delete_object<TVector3>},
};

// Every proxy made anywhere in the process can own these classes once ROOT is imported.
bool register_classes() {
  // Registering the same pair again succeeds, so a second run in one process is harmless. Rows
  // registered before a failure stay registered.
  for (const ClassDeleter& entry : class_deleters) {
    if (!TPython::RegisterDeleter(entry.class_name, entry.deleter)) {
      PyErr_Format(PyExc_ImportError, "another deleter is already registered for class '%s'", entry.class_name);
      return false;
    }
  }
  if (!TPython::RegisterMethods("VANT::ImageData", image_data_methods)) {
    PyErr_SetString(PyExc_ImportError, "other methods are already registered for class 'VANT::ImageData'");
    return false;
  }
  return true;
}

PyDoc_STRVAR(root_doc, "Proxies of the framework's records and of TVector3 for Python code.");

// The size of -1 tells Python that the module has no per-interpreter state; what it registers is
// shared by the whole process.
PyModuleDef root_module = {
    PyModuleDef_HEAD_INIT, "ROOT", root_doc, -1, root_functions, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_ROOT() {
  // Registration comes first, so that no Python code can call a record-making function before its
  // class has a deleter.
  if (!register_classes()) return nullptr;
  PyRef module(PyModule_Create(&root_module));
  if (!module) return nullptr;
  // PyModule_New does not enter the module in sys.modules; Python code reaches it as the attribute
  // VANT of ROOT.
  PyRef vant(PyModule_New("ROOT.VANT"));
  if (!vant) return nullptr;
  if (PyModule_AddFunctions(vant.get(), vant_functions) < 0) return nullptr;
  // PyModule_AddObject takes over the reference only on success. After a failure vant still holds
  // it and drops it on return, which is why the release waits until after this check.
  if (PyModule_AddObject(module.get(), "VANT", vant.get()) < 0) return nullptr;
  vant.release();  // the module holds it now
  return module.release();
}
