/*
 * Puts the process's environment variables and working folder back as they were before a test
 * changed them. Each change to a variable first passes through Save, which keeps the value found
 * the first time, and the destructor writes the saved values back.
 */
#include "tests/support/EnvironmentSandbox.hh"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

EnvironmentSandbox::~EnvironmentSandbox() {
  for (const auto& [name, value] : _saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::error_code ignored;
  // The overload with an error code is used so that a folder that has since vanished cannot make
  // the destructor throw.
  if (_previousFolder) std::filesystem::current_path(*_previousFolder, ignored);
}

void EnvironmentSandbox::Save(const std::string& name) {
  // A variable at 1 that is set to 2 and then to 3 must go back to 1, so later calls leave the
  // saved value alone.
  if (_saved.count(name) != 0) return;
  const char* previous = std::getenv(name.c_str());
  // An empty optional marks a variable that was unset, as distinct from one set to an empty text.
  _saved.emplace(name, previous ? std::optional<std::string>(previous) : std::nullopt);
}

void EnvironmentSandbox::SetVariable(const std::string& name, const std::string& value) {
  Save(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void EnvironmentSandbox::UnsetVariable(const std::string& name) {
  Save(name);
  unsetenv(name.c_str());
}

void EnvironmentSandbox::EnterFolder(const std::string& folder) {
  const std::string current = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  // Recorded only after the move has succeeded, and only for the first move, so several moves
  // still lead back to the starting folder.
  if (!_previousFolder) _previousFolder = current;
}

std::string SourceDir() {
  const char* dir = std::getenv("EV_SOURCE_DIR");
  if (dir == nullptr) throw std::runtime_error("EV_SOURCE_DIR is not set: run the test through ctest");
  return dir;
}

}  // namespace testsupport
