#pragma once

#include <Python.h>

namespace VANT {

// Releases the interpreter lock for the life of the object, so that other
// Python threads run meanwhile, and takes it back on every way out. Nothing in
// its scope may touch a Python object.
class InterpreterUnlock {
 public:
  InterpreterUnlock() noexcept : _saved(PyEval_SaveThread()) {}
  InterpreterUnlock(const InterpreterUnlock&) = delete;
  InterpreterUnlock& operator=(const InterpreterUnlock&) = delete;
  ~InterpreterUnlock() { PyEval_RestoreThread(_saved); }

 private:
  PyThreadState* _saved;  // the calling thread's state, handed back when the lock is taken again
};

}  // namespace VANT
