/*
 * Creates a uniquely named folder under the system's temporary directory, works on files inside it
 * by relative name, and deletes the whole tree at the end. Listing and reading report failure as
 * an empty result, while a folder that cannot be created throws from the constructor.
 */
#include "tests/support/TemporaryFolder.hh"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
  // holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  _path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // Folders a test made unwritable or unreadable are opened up again first.
  for (auto it = fs::recursive_directory_iterator(_path, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // The iterator enters a folder only when it is incremented, after this line has run, so a
    // folder opened up here can still be listed and emptied.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(_path, ignored);
}

std::vector<std::string> TemporaryFolder::Files(const std::string& subfolder) const {
  std::vector<std::string> names;
  std::error_code ignored;
  // If the folder cannot be opened the iterator equals the end, and the loop does not run.
  for (const auto& entry : fs::directory_iterator(subfolder.empty() ? _path : *this / subfolder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no specified order, so tests could not compare the names without
  // this.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TemporaryFolder::Write(const std::string& name, const std::string& content) const {
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before its path is returned.
  std::ofstream(*this / name, std::ios::binary) << content;
  return *this / name;
}

std::string TemporaryFolder::Read(const std::string& name) const { return ReadFile(*this / name); }

bool TemporaryFolder::Exists(const std::string& name) const { return fs::exists(*this / name); }

void TemporaryFolder::OpenToEveryone(const std::string& name) const {
  // The umask does not reduce a mode given to chmod, and mkdtemp creates the folder for its owner
  // alone.
  chmod((name.empty() ? _path : *this / name).c_str(), 0777);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that could not be opened supplies no characters, which leaves the text empty.
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
