#pragma once

// PyObject without Python.h, for headers that C++-only code includes too.
// Python.h declares the same type, so either may come first.
struct _object;
typedef _object PyObject;
