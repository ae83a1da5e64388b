// The entry point of the Python module _ReduceCppEVExport.

#include "ReduceCppEVExport/ReduceCppEVExport.hh"
#include "module/PyWrapReduceBase.hh"

#include <new>

PyMODINIT_FUNC PyInit__ReduceCppEVExport() {
  try {
    // Empty docstrings keep the defaults.
    return VANT::PyWrapReduceBase<VANT::ReduceCppEVExport>::PyWrapReduceBaseModInit("ReduceCppEVExport", "", "", "",
                                                                                    "");
  } catch (const std::bad_alloc&) {  // building the name argument
    return PyErr_NoMemory();
  }
}
