#pragma once

#include <Python.h>

#include "python/PyObjectHandle.hh"

#include <string>

// The interpreter runs for the whole test program: started before the first
// test, ended after the last. The project's modules are found through PYTHONPATH.

// Runs Python statements in a shared namespace; false (error printed) when they raise.
bool RunPython(const std::string& code);

// A new reference to the value of a Python expression evaluated in the shared
// namespace; empty (error printed) when it raises.
VANT::PyObjectHandle EvalPython(const std::string& expression);

// The pending Python error as "TypeName: text", "" when none; clears it.
std::string TakeError();
