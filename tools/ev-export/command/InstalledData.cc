#include "ev-export/command/InstalledData.hh"

#include <filesystem>
#include <system_error>

namespace EvExport {

std::string InstalledDataRoot() {
  std::error_code ec;
  // The kernel's link names the executable itself, also when it was started through a symbolic link.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  return (executable.parent_path() / EV_EXPORT_DATA_FROM_BIN).lexically_normal().string();
}

}  // namespace EvExport
