#pragma once

#include "python/PyObjectFwd.hh"

namespace VANT {

// Imports the Python module ROOT that belongs to the ROOT library this module
// is linked with. An installation keeps that module in a python/ folder beside
// the library, off the interpreter's search path, so that it never hides
// another ROOT from other programs; there it is loaded from that folder. A ROOT
// already imported in the process is used as it is; with no such folder, the
// ordinary import decides. Returns a new reference, or null with the Python
// error set. Needs the interpreter lock.
PyObject* ImportRootModule();

}  // namespace VANT
