#pragma once

#include "DataStructure/Data.hh"
#include "DataStructure/Image.hh"
#include "DataStructure/ImageData.hh"
#include "Utils/Exception.hh"
#include "module/ReduceBase.hh"

#include <stdexcept>
#include <string>

// A reducer whose every step can be told to throw, to drive the binding's
// error paths. Its output record holds an image from the start.
enum class TestFault { none, standard, framework, other };

// What the next constructor, _birth, _death or _process of a TestReducer throws.
struct TestFaults {
  TestFault construct = TestFault::none;
  TestFault birth = TestFault::none;
  TestFault death = TestFault::none;
  TestFault process = TestFault::none;
};

class TestReducer : public VANT::ReduceBase<VANT::Data, VANT::ImageData> {
 public:
  using Fault = TestFault;
  using Faults = TestFaults;
  static inline Faults faults;

  TestReducer() : ReduceBase<VANT::Data, VANT::ImageData>("TestReducer") {
    raise(faults.construct, "_construct");
    _output_data->SetImage(new VANT::Image());
  }

  const VANT::ImageData* output() const { return _output_data; }
  int processed = 0;
  int last_spill_number = -1;  // of the last spill processed; -1 for none

 private:
  void _birth(const std::string& /*datacards*/) override { raise(faults.birth, "_birth"); }
  void _death() override { raise(faults.death, "_death"); }
  void _process(VANT::Data* data) override {
    ++processed;
    raise(faults.process, "_process");
    last_spill_number = data->GetSpill() != nullptr ? data->GetSpill()->GetSpillNumber() : -1;
  }

  static void raise(Fault fault, const std::string& operation) {
    switch (fault) {
      case Fault::none:
        return;
      case Fault::standard:
        throw std::runtime_error("standard fault in " + operation);
      case Fault::framework:
        throw VANT::Exceptions::Exception(VANT::Exceptions::recoverable, "framework fault",
                                          "TestReducer::" + operation);
      case Fault::other:
        throw 42;
    }
  }
};
