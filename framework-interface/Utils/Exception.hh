#pragma once

#include <exception>
#include <string>

namespace VANT {
namespace Exceptions {

enum exceptionLevel { recoverable = 0, nonRecoverable = 1 };

// The framework's exception: a level, a message and the location that raised it
// ("Class::operation"). what() reads "<message> at <location>".
class Exception : public std::exception {
 public:
  Exception(exceptionLevel level, std::string message, std::string location);
  Exception(const Exception& other) = default;
  Exception& operator=(const Exception& other) = default;
  ~Exception() override;

  const char* what() const noexcept override;
  // Writes what() and a line end on standard error.
  void Print() const;

  exceptionLevel GetErrorLevel() const { return _level; }
  const std::string& GetMessage() const { return _message; }
  const std::string& GetLocation() const { return _location; }

 private:
  std::string _message;
  std::string _location;
  std::string _description;  // what() text, owned
  exceptionLevel _level;
};

}  // namespace Exceptions
}  // namespace VANT
