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
  // A copy composes its own text: the cache belongs to the object's own class.
  VANTExceptionBase(const VANTExceptionBase& other) : std::exception(other), _component_name(other._component_name) {}
  VANTExceptionBase& operator=(const VANTExceptionBase& other) {
    if (this != &other) {
      _component_name = other._component_name;
      _text.clear();
    }
    return *this;
  }
  ~VANTExceptionBase() override = default;

  const char* what() const noexcept override { return _what(); }
  virtual const char* _what() const noexcept { return compose("A VANTException was thrown by '", "'"); }

 protected:
  // Joins prefix, the component name and suffix once; later calls return the same
  // characters, so a pointer from an earlier call stays valid. Never throws.
  const char* compose(const char* prefix, const char* suffix) const noexcept {
    if (_text.empty()) {
      try {
        _text = prefix + _component_name + suffix;
      } catch (const std::bad_alloc&) {
        return prefix;  // out of memory: the fixed part still says what kind of error it is
      }
    }
    return _text.c_str();
  }

  std::string _component_name;

 private:
  mutable std::string _text;  // the composed text, made at the first call, valid while the exception lives
};

}  // namespace VANT
