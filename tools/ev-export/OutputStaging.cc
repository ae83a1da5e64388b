/*
 * Gives a run its own folder inside the output folder and moves the files from there into the
 * output folder by renaming them. Publish may be called again and again, each time taking what has
 * gathered since, and the destructor calls it once more before it removes the folder.
 */
#include "OutputStaging.hh"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace EvExport {

OutputStaging::OutputStaging(const std::string& dest) : _dest(dest) {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and holds
  // the real folder name afterwards.
  std::string pattern = dest + "/.ev-export-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder in " + dest + ": " + std::strerror(errno));
  }
  _path = pattern;
}

OutputStaging::~OutputStaging() {
  std::vector<std::string> failures;
  Publish(failures);
  for (const auto& failure : failures) std::cerr << "ev-export: " << failure << std::endl;
  std::error_code ec;
  // This remove does not descend into a folder that still has entries: it fails, so files that
  // could not be moved are kept.
  if (!std::filesystem::remove(_path, ec)) {
    std::cerr << "ev-export: files that could not be moved are left in " << _path << std::endl;
  }
}

std::vector<std::string> OutputStaging::Publish(std::vector<std::string>& failures) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // The names are collected before the first rename, so the folder does not change while it is
  // being listed.
  for (fs::directory_iterator it(_path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) failures.push_back("cannot list " + _path + ": " + ec.message());
  std::sort(names.begin(), names.end());

  std::vector<std::string> moved;
  for (const auto& name : names) {
    const std::string from = _path + "/" + name;
    const std::string to = _dest + "/" + name;
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      failures.push_back("cannot move " + from + " to " + to + ": " + std::strerror(errno));
    } else {
      moved.push_back(name);
    }
  }
  return moved;
}

}  // namespace EvExport
