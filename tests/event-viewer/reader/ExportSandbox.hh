#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace evtest {

// A fresh temporary working folder for one test, with the export's
// environment pointing at the bundled geometry and at an output folder inside
// it. Restores the previous working folder and variables and removes the
// folder when it goes.
class ExportSandbox {
 public:
  ExportSandbox();
  ~ExportSandbox();
  ExportSandbox(const ExportSandbox&) = delete;
  ExportSandbox& operator=(const ExportSandbox&) = delete;

  const std::string& OutputFolder() const { return _output; }
  // Names of the files in the output folder, sorted.
  std::vector<std::string> OutputFiles() const;
  std::string ReadOutput(const std::string& name) const;
  bool WorkingFileExists(const std::string& name) const;
  const std::string& Folder() const { return _folder; }

  // Both are undone when the sandbox goes.
  void SetVariable(const std::string& name, const std::string& value);
  void UnsetVariable(const std::string& name);

 private:
  void Save(const std::string& name);

  std::string _previous_folder;
  std::string _folder;  // owned: removed with everything in it
  std::string _output;
  std::map<std::string, std::optional<std::string>> _saved_variables;
};

// The source tree, from EV_SOURCE_DIR; throws when it is unset.
std::string SourceDir();

}  // namespace evtest
