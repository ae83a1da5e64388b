#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh temporary folder for one test, removed with all it holds when it
// goes, folders the test made unreadable or unwritable included.
class TemporaryFolder {
 public:
  // The folder's name begins with prefix. Throws std::runtime_error when it cannot be made.
  explicit TemporaryFolder(const std::string& prefix = "test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return _path; }
  std::string operator/(const std::string& name) const { return _path + "/" + name; }

  // Names of the files in the folder, or in its subfolder, sorted; none when it cannot be listed.
  std::vector<std::string> Files(const std::string& subfolder = "") const;
  // Writes the file name in the folder and returns its path.
  std::string Write(const std::string& name, const std::string& content) const;
  // The content of the file name in the folder; empty when it cannot be read.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Lets every user write into the folder (or its subfolder name), for a test
  // that drops its privileges.
  void OpenToEveryone(const std::string& name = "") const;

 private:
  std::string _path;  // owned: removed with everything in it
};

// The content of the file at path; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace testsupport
