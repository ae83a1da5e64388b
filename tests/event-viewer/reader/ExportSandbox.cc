/*
 * Builds a private working folder for one test, points the export's environment variables at it
 * and puts everything back on destruction. Every variable change goes through Save first, so the
 * destructor can replay the saved values. The working folder and environment belong to the whole
 * process, so sandboxes must not overlap across threads.
 */
#include "ExportSandbox.hh"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace evtest {

namespace fs = std::filesystem;

std::string SourceDir() {
  const char* dir = std::getenv("EV_SOURCE_DIR");
  if (dir == nullptr) throw std::runtime_error("EV_SOURCE_DIR is not set: run the test through ctest");
  return dir;
}

ExportSandbox::ExportSandbox() : _previous_folder(fs::current_path().string()) {
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern then
  // holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "ev-reader-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  _folder = pattern;
  _output = _folder + "/out";
  fs::create_directory(_output);
  fs::current_path(_folder);

  const std::string geometry = SourceDir() + "/src/utilities/event-viewer";
  SetVariable("EV_DEST_DIR", _output);
  SetVariable("EV_DETGEOM_FILE", geometry + "/DetectorGeometry.heprep");
  SetVariable("EV_GEOM_HOME", geometry);
}

ExportSandbox::~ExportSandbox() {
  for (const auto& [name, value] : _saved_variables) {
    // An empty optional means the variable did not exist before, which differs from being set to
    // an empty string.
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // The error_code overloads report failure without throwing, which a destructor must not do.
  std::error_code ignored;
  fs::current_path(_previous_folder, ignored);
  fs::remove_all(_folder, ignored);
}

void ExportSandbox::Save(const std::string& name) {
  // Only the first value seen is the one to restore.
  if (_saved_variables.count(name) != 0) return;
  const char* previous = std::getenv(name.c_str());
  _saved_variables.emplace(name, previous ? std::optional<std::string>(previous) : std::nullopt);
}

void ExportSandbox::SetVariable(const std::string& name, const std::string& value) {
  Save(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void ExportSandbox::UnsetVariable(const std::string& name) {
  Save(name);
  unsetenv(name.c_str());
}

std::vector<std::string> ExportSandbox::OutputFiles() const {
  std::vector<std::string> names;
  // Directory iteration has no fixed order, hence the sort.
  for (const auto& entry : fs::directory_iterator(_output)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened yields an empty string, not an exception.
std::string ExportSandbox::ReadOutput(const std::string& name) const {
  std::ifstream in(_output + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ExportSandbox::WorkingFileExists(const std::string& name) const { return fs::exists(_folder + "/" + name); }

}  // namespace evtest
