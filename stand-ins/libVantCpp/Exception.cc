/*
 * Joins an error's message and location once, at construction, into the text that what() returns
 * and Print() writes to stderr.
 */
#include "Utils/Exception.hh"

#include <iostream>
#include <utility>

namespace VANT {
namespace Exceptions {

Exception::Exception(exceptionLevel level, std::string message, std::string location)
    : _message(std::move(message)), _location(std::move(location)), _level(level) {
  // Reads the members, because the parameters have been moved from.
  _description = _message + " at " + _location;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return _description.c_str(); }

void Exception::Print() const { std::cerr << _description << std::endl; }

}  // namespace Exceptions
}  // namespace VANT
