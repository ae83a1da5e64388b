#pragma once

#include <string>

#include "errors/VANTExceptionBase.hh"

namespace VANT {

// A thrown object that is not of the standard exception family.
class UnhandledException : public VANTExceptionBase {
 public:
  explicit UnhandledException(const std::string& component_name) : VANTExceptionBase(component_name) {}
  ~UnhandledException() override = default;

  const char* _what() const noexcept override {
    return compose("An unhandled exception was thrown by '",
                   "' which was not of type 'Exception' or deriving from 'std::exception'");
  }
};

}  // namespace VANT
