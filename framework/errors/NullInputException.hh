#pragma once

#include <string>

#include "errors/VANTExceptionBase.hh"

namespace VANT {

// A null input handed to a reducer or a converter.
class NullInputException : public VANTExceptionBase {
 public:
  explicit NullInputException(const std::string& component_name) : VANTExceptionBase(component_name) {}
  ~NullInputException() override = default;

  const char* _what() const noexcept override { return compose("The input to '", "' was a null pointer"); }
};

}  // namespace VANT
