#pragma once

#include <map>
#include <optional>
#include <string>

namespace testsupport {

// Changes to the environment variables and the working folder of the process
// for one test, every one undone when the sandbox goes.
class EnvironmentSandbox {
 public:
  EnvironmentSandbox() = default;
  ~EnvironmentSandbox();
  EnvironmentSandbox(const EnvironmentSandbox&) = delete;
  EnvironmentSandbox& operator=(const EnvironmentSandbox&) = delete;

  void SetVariable(const std::string& name, const std::string& value);
  void UnsetVariable(const std::string& name);
  // Makes folder the working folder. Throws std::filesystem::filesystem_error.
  void EnterFolder(const std::string& folder);

 private:
  void Save(const std::string& name);

  std::map<std::string, std::optional<std::string>> _saved;  // the first value seen of each variable changed
  std::optional<std::string> _previousFolder;
};

// The source tree, from EV_SOURCE_DIR. Throws std::runtime_error when it is
// unset: the tests run through ctest, which sets it.
std::string SourceDir();

}  // namespace testsupport
