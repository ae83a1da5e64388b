#pragma once

#include <exception>
#include <new>
#include <string>

namespace VANT {

// Base of the module's own errors; the text names the component concerned.
// what() returns _what(), so the text always follows the most derived class.
// Header-only, so that the framework library and the module share one definition.
class VANTExceptionBase : public std::exception {
 public:
  explicit VANTExceptionBase(const std::string& component_name) : _component_name(component_name) {}
  ~VANTExceptionBase() override = default;

  const char* what() const noexcept override { return _what(); }
  virtual const char* _what() const noexcept { return compose("A VANTException was thrown by '", "'"); }

 protected:
  // Joins prefix, the component name and suffix into the cached text; never throws.
  const char* compose(const char* prefix, const char* suffix) const noexcept {
    try {
      _text = prefix + _component_name + suffix;
    } catch (const std::bad_alloc&) {
      return prefix;  // out of memory: the fixed part still says what kind of error it is
    }
    return _text.c_str();
  }

  std::string _component_name;

 private:
  mutable std::string _text;  // the last composed text, valid while the exception lives
};

}  // namespace VANT
