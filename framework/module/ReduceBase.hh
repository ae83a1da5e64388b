#pragma once

#include <mutex>
#include <string>

#include "API/ModuleBase.hh"
#include "errors/NullInputException.hh"
#include "module/IReduce.hh"
#include "python/PyObjectFwd.hh"

namespace VANT {

// The base of every reducer: owns the output record and guards process.
template <typename INPUT, typename OUTPUT>
class ReduceBase : public virtual IReduce<INPUT, OUTPUT>, public ModuleBase {
 public:
  explicit ReduceBase(const std::string& classname)
      : IReduce<INPUT, OUTPUT>(), ModuleBase(classname), _output_data(new OUTPUT()), _owns_output(true) {}
  ReduceBase(const ReduceBase&) = delete;
  ReduceBase& operator=(const ReduceBase&) = delete;
  ~ReduceBase() override {
    if (_output_data != nullptr && _owns_output) delete _output_data;
  }

  // Throws NullInputException naming the module for a null input.
  void process(INPUT* input) override {
    if (input == nullptr) throw NullInputException(_classname);
    _process(input);
  }

  // The host's road in and out: a new reference to a "VANT::ImageData" proxy
  // holding a copy of the output record, or null with a RuntimeError set.
  // Defined in module/ReduceBaseProcessPyObj.hh, which only Python code includes.
  PyObject* process_pyobj(PyObject* py_input);

  // Runs call, which reaches the hooks and touches no Python object, with the
  // interpreter lock released and no other such call on this reducer at the
  // same time: other Python threads go on meanwhile (one whose export waits
  // for its working folder included). What call throws leaves with the
  // interpreter lock taken back. Defined in module/ReduceBaseProcessPyObj.hh.
  template <typename Call>
  void run_hooks_unlocked(Call&& call);

 protected:
  virtual void _process(INPUT* input) = 0;

  OUTPUT* _output_data;  // owned while _owns_output
  bool _owns_output;

 private:
  std::mutex _hooks_busy;  // held by run_hooks_unlocked: the interpreter lock no longer orders those calls
};

}  // namespace VANT
