/*
 * Settles the paths of a run and passes them on through the process environment. Apply resolves
 * the root first, because the defaults for the geometry file and the module folder are built from
 * it, and it looks at no file. Check then tests the resolved paths, and has to pass before
 * RemoveTemporary may be used.
 */
#include "RunEnvironment.hh"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace EvExport {
namespace {

// Unset and empty both come back as an empty string, so callers need a single test.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The option, else the user's variable, else the default; exported for the run.
std::string Resolve(const char* name, const std::optional<std::string>& option, const std::string& fallback) {
  // An option that is given but empty skips the user's variable and ends at the fallback.
  std::string value = option ? *option : Variable(name);
  if (value.empty()) value = fallback;
  setenv(name, value.c_str(), 1);
  return value;
}

// There is no default here: without an option a non-empty variable stays as it is, and an empty
// one is removed, so that later lookups find it unset.
void ResolveOptional(const char* name, const std::optional<std::string>& option) {
  if (option) {
    setenv(name, option->c_str(), 1);
  } else if (std::getenv(name) != nullptr && Variable(name).empty()) {
    unsetenv(name);
  }
}

void CheckReadable(const std::string& path, const std::string& what) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error("the " + what + " " + path + " is a folder");
  // Cleared first, because the stream need not set errno when it fails; an old value would give a
  // false reason.
  errno = 0;
  std::ifstream file(path);
  if (!file) {
    const std::string reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
    throw std::runtime_error("cannot read the " + what + " " + path + ": " + reason);
  }
}

}  // namespace

RunEnvironment RunEnvironment::Apply(const ExportOptions& options) {
  const std::string root = Resolve("VANT_ROOT_DIR", std::nullopt, EV_EXPORT_DEFAULT_ROOT);
  const std::string bundled = root + "/src/utilities/event-viewer";
  RunEnvironment env;
  env._dest = Resolve("EV_DEST_DIR", options.dest, ".");
  env._geometry = Resolve("EV_DETGEOM_FILE", options.geometry, bundled + "/DetectorGeometry.heprep");
  env._modules = Resolve("EV_GEOM_HOME", options.modules, bundled);
  ResolveOptional("EV_JAVA_DIR", options.java);
  ResolveOptional("EV_HEPRAPP_DIR", options.heprapp);
  return env;
}

void RunEnvironment::Check() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(_dest, ec);
  if (ec || !fs::is_directory(_dest)) {
    throw std::runtime_error("cannot create the output folder " + _dest + ": " +
                             (ec ? ec.message() : std::string("not a folder")));
  }
  CheckReadable(_geometry, "detector geometry file");
  CheckReadable(_modules + "/ParentGeometryFile.dat", "module tree file");
  if (fs::exists("data.heprep", ec)) {
    throw std::runtime_error("data.heprep already exists in the working folder and the export would replace it: "
                             "move it away, or run in another folder (is another export running here?)");
  }
}

void RunEnvironment::RemoveTemporary() {
  // With an error code a missing file raises nothing, so this can be called from a catch block.
  std::error_code ec;
  std::filesystem::remove("data.heprep", ec);
}

}  // namespace EvExport
