#include "python/RootModuleImport.hh"

#include "python/PyObjectHandle.hh"

#include <Python.h>
#include <TPython.h>
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace VANT {

namespace {

const char* const kRootName = "ROOT";

// The folder python/ beside the shared library that holds TPython; empty when
// the library's path is unknown or has no such folder (a build tree).
std::string root_python_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&TPython::ObjectProxy_Check), &info) == 0 || info.dli_fname == nullptr) {
    return std::string();
  }
  const std::filesystem::path library(info.dli_fname);
  const std::filesystem::path folder = (library.parent_path() / "python").lexically_normal();
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) ? folder.string() : std::string();
}

// The module spec of ROOT in folder alone, None when the folder holds none.
PyObjectHandle find_spec_in(const std::string& folder) {
  const PyObjectHandle machinery(PyImport_ImportModule("importlib.machinery"));
  if (!machinery) return PyObjectHandle();
  const PyObjectHandle finder(PyObject_GetAttrString(machinery.get(), "PathFinder"));
  if (!finder) return PyObjectHandle();
  return PyObjectHandle(PyObject_CallMethod(finder.get(), "find_spec", "s[s]", kRootName, folder.c_str()));
}

// Loads the module of spec and registers it as ROOT, as an import would.
PyObject* load_from_spec(PyObject* spec) {
  const PyObjectHandle util(PyImport_ImportModule("importlib.util"));
  if (!util) return nullptr;
  PyObjectHandle module(PyObject_CallMethod(util.get(), "module_from_spec", "O", spec));
  if (!module) return nullptr;
  PyObject* const modules = PyImport_GetModuleDict();  // borrowed
  if (PyDict_SetItemString(modules, kRootName, module.get()) < 0) return nullptr;
  const PyObjectHandle loader(PyObject_GetAttrString(spec, "loader"));
  const PyObjectHandle done(loader ? PyObject_CallMethod(loader.get(), "exec_module", "O", module.get()) : nullptr);
  if (!done) {
    // A half-run module must not be what the next import finds.
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    if (PyDict_DelItemString(modules, kRootName) < 0) PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return nullptr;
  }
  return module.release();
}

}  // namespace

PyObject* ImportRootModule() {
  // An entry in sys.modules, even None (which blocks the import), is the import's to answer.
  const bool known = PyDict_GetItemString(PyImport_GetModuleDict(), kRootName) != nullptr;
  const std::string folder = known ? std::string() : root_python_folder();
  if (!folder.empty()) {
    const PyObjectHandle spec = find_spec_in(folder);
    if (!spec) return nullptr;
    if (spec.get() != Py_None) return load_from_spec(spec.get());
  }
  return PyImport_ImportModule(kRootName);
}

}  // namespace VANT
