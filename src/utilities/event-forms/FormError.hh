#pragma once

#include <stdexcept>

namespace EventForms {

// A form that could not be written; the text names the file and the reason.
class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace EventForms
