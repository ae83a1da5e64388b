/*
 * Keeps one reference until destruction and leaves address lookups to TPython.
 */
#include "TPyReturn.h"

#include "TPython.h"

TPyReturn::TPyReturn(PyObject* object) : _object(object) {}

TPyReturn::~TPyReturn() { Py_XDECREF(_object); }

TPyReturn::operator void*() const { return TPython::ObjectProxy_AsVoidPtr(_object); }
