#pragma once

#include <string>
#include <vector>

#include "tests/support/EnvironmentSandbox.hh"
#include "tests/support/TemporaryFolder.hh"

namespace testsupport {

// A fresh temporary folder made the working folder for one test (the exporter
// writes "data.heprep" there), with an output folder "out" inside it and the
// exporter's variables pointing at it and at the bundled geometry; the
// framework root and the viewer's variables are unset. Everything is undone,
// and the folder removed, when the sandbox goes.
class ExportSandbox {
 public:
  ExportSandbox();

  const std::string& Folder() const { return _folder.path(); }
  std::string Path(const std::string& name) const { return _folder / name; }
  const std::string& OutputFolder() const { return _output; }

  // Names of the files in the output folder, sorted.
  std::vector<std::string> OutputFiles() const { return _folder.Files("out"); }
  std::string ReadOutput(const std::string& name) const { return _folder.Read("out/" + name); }
  // In the working folder.
  bool WorkingFileExists(const std::string& name) const { return _folder.Exists(name); }
  std::string Write(const std::string& name, const std::string& content) const { return _folder.Write(name, content); }
  std::string Read(const std::string& name) const { return _folder.Read(name); }

  const TemporaryFolder& folder() const { return _folder; }

  // Both are undone when the sandbox goes.
  void SetVariable(const std::string& name, const std::string& value) { _environment.SetVariable(name, value); }
  void UnsetVariable(const std::string& name) { _environment.UnsetVariable(name); }

  // A file of the bundled geometry (the folder itself for an empty name).
  static std::string Bundled(const std::string& name);

 private:
  TemporaryFolder _folder;
  std::string _output;
  EnvironmentSandbox _environment;  // after the folder: left before the folder is removed
};

}  // namespace testsupport
