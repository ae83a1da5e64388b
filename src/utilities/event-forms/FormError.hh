#pragma once

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace EventForms {

// A form that could not be written; the text names the file and the reason,
// and error() the errno of the call that failed, so that a caller tells a full
// disk from other failures by the number, never by the text.
class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  FormError(const std::string& message, int error) : std::runtime_error(message), _error(error) {}

  // The errno of the failed call; 0 when the failure is no call's (a file of other content, say).
  int error() const { return _error; }

 private:
  int _error = 0;
};

// Throws "WHAT PATH: the system's reason" for error, errno when not given.
[[noreturn]] inline void ThrowSystemError(const std::string& what, const std::string& path, int error = errno) {
  throw FormError(what + " " + path + ": " + std::strerror(error), error);
}

// The errno a failure carries: a FormError's, else 0.
inline int ErrorNumberOf(const std::exception& failure) {
  const auto* form = dynamic_cast<const FormError*>(&failure);
  return form ? form->error() : 0;
}

}  // namespace EventForms
