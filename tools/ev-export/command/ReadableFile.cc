/*
 * Opens files for reading and puts a failure into words: OpenToRead returns the cause, and
 * CheckReadable tries it on a stream of its own, closed on return, and throws the cause as an
 * exception.
 */
#include "ev-export/command/ReadableFile.hh"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace EvExport {

const char kIsAFolder[] = "is a folder";

std::string OpenToRead(std::ifstream& file, const std::string& path, std::ios::openmode mode) {
  // A folder opens as a stream here, and fails only once read.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return kIsAFolder;
  // Cleared so that a value left by an earlier call is not told as the cause.
  errno = 0;
  file.open(path, mode);
  if (file.is_open()) return {};
  return errno != 0 ? std::strerror(errno) : "cannot be opened";
}

void CheckReadable(const std::string& path, const std::string& what, const std::string& hint) {
  std::ifstream file;
  const std::string reason = OpenToRead(file, path);
  if (reason == kIsAFolder) throw std::runtime_error("the " + what + " " + path + " is a folder" + hint);
  if (!reason.empty()) throw std::runtime_error("cannot read the " + what + " " + path + ": " + reason + hint);
}

}  // namespace EvExport
