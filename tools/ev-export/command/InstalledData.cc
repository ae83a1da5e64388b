#include "ev-export/command/InstalledData.hh"

#include <sys/auxv.h>

#include <filesystem>
#include <system_error>

namespace EvExport {

std::string RunningExecutable() {
  std::error_code ec;
  // The kernel's link names the executable itself, also when it was started through a symbolic link.
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return executable.string();
  // Without /proc (a chroot or container that does not mount it): the path execve was given, which
  // a shell's PATH search makes absolute; a relative one is taken from the working folder, not yet changed.
  const char* const given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (given == nullptr || *given == '\0') return std::string();
  executable = std::filesystem::canonical(given, ec);
  return ec ? std::string() : executable.string();
}

std::string InstalledDataRoot() {
  const std::filesystem::path executable = RunningExecutable();
  if (executable.empty()) return std::string();
  return (executable.parent_path() / EV_EXPORT_DATA_FROM_BIN).lexically_normal().string();
}

}  // namespace EvExport
