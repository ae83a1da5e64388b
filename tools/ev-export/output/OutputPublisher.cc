#include "OutputPublisher.hh"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "RunFolder.hh"

namespace EvExport {

OutputPublisher::OutputPublisher(std::string destPath, std::string destShown)
    : _destPath(std::move(destPath)), _destShown(std::move(destShown)) {
  if (_destShown.empty() || _destShown.back() != '/') _destShown += '/';
}

OutputPublisher::Published OutputPublisher::Publish(const std::string& stagingFolder) {
  namespace fs = std::filesystem;
  Published published;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(stagingFolder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) published.failures.push_back("cannot list the files the spill wrote: " + ec.message());
  std::sort(names.begin(), names.end());

  for (const auto& name : names) {
    const std::string from = stagingFolder + "/" + name;
    const std::string to = _destPath + "/" + name;
    // Within one file system: the file appears in the output folder whole, or not at all.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      published.failures.push_back("cannot move " + name + " into " + _destShown + ": " + std::strerror(errno));
      continue;
    }
    published.files.push_back(name);
    if (!_written.Add(name)) published.replaced.push_back(name);
  }
  _published += static_cast<long>(published.files.size());
  RunFolder::Remove(stagingFolder);
  return published;
}

}  // namespace EvExport
