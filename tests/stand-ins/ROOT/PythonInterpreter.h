#pragma once

#include "PyRef.h"

#include <string>

// The interpreter runs for the whole test program: started before the first
// test, ended after the last (see PythonInterpreter.cxx).

// Runs Python statements in globals; false (error printed) when they raise.
bool RunPython(const std::string& code, PyObject* globals);

// A fresh globals dict with the builtins available.
PyRef NewGlobals();

// The type name of the pending Python error, "" when none; clears it.
std::string TakeErrorType();
