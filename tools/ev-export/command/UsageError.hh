#pragma once

#include <stdexcept>
#include <string>

namespace EvExport {

// A command line the tool cannot run: reported with the usage hint, exit status 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace EvExport
