#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace EventForms {

// A form that could not be written; the text names the file and the reason.
class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws "WHAT PATH: the system's reason" for error, errno when not given.
[[noreturn]] inline void ThrowSystemError(const std::string& what, const std::string& path, int error = errno) {
  throw FormError(what + " " + path + ": " + std::strerror(error));
}

}  // namespace EventForms
