#include "ev-export/command/RunEnvironment.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "ev-export/command/GeometryCheck.hh"
#include "ev-export/command/InstalledData.hh"
#include "ev-export/command/ReadableFile.hh"
#include "ev-export/forms/FormTable.hh"

namespace EvExport {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

// The option, else the user's variable, else the default.
std::string Resolve(const char* name, const std::optional<std::string>& option, const std::string& fallback) {
  std::string value = option ? *option : Variable(name);
  if (value.empty()) value = fallback;
  return value;
}

// The option, else the user's variable, absolute; none when neither is given.
std::optional<std::string> ResolveOptional(const char* name, const std::optional<std::string>& option) {
  const std::string value = option ? *option : Variable(name);
  if (value.empty()) return std::nullopt;
  return Absolute(value);
}

// With no input to read, the run would only leave an empty output folder behind.
void CheckSomeInputOpens(const std::vector<SpillInput>& inputs) {
  std::string reasons;
  for (const SpillInput& input : inputs) {
    if (input.path == "-") return;
    std::ifstream file;
    const std::string reason = OpenToRead(file, input.path);
    if (reason.empty()) return;
    reasons += (reasons.empty() ? "" : "; ") + input.name + ": " + reason;
  }
  if (inputs.size() == 1) throw std::runtime_error("cannot open " + reasons);
  throw std::runtime_error("none of the inputs can be opened: " + reasons);
}

// The first folder on the way to path that is a symbolic link to nothing, if there is one.
std::optional<std::filesystem::path> DanglingLink(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path walked;
  for (const fs::path& part : path) {
    walked /= part;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(walked, ec)) && !fs::exists(walked, ec)) return walked;
  }
  return std::nullopt;
}

// Creates the output folder when missing and checks that files can be made in
// it, so that a folder that cannot be made and one that cannot be written
// are told alike, before anything is read.
void MakeOutputFolder(const std::string& shown, const std::string& path) {
  namespace fs = std::filesystem;
  const std::string told = "cannot write into the output folder " + shown + ": ";
  if (const std::optional<fs::path> link = DanglingLink(shown)) {
    std::error_code ec;
    throw std::runtime_error(told + link->string() + " is a symbolic link to " + fs::read_symlink(*link, ec).string() +
                             ", which does not exist");
  }
  std::error_code ec;
  fs::create_directories(path, ec);
  if (!ec && !fs::is_directory(path, ec)) throw std::runtime_error(told + "it is not a folder");
  if (ec) throw std::runtime_error(told + ec.message());
  if (faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw std::runtime_error(told + std::strerror(errno));
  }
}

}  // namespace

RunEnvironment RunEnvironment::Apply(const ExportOptions& options) {
  const std::string root = Absolute(Resolve("VANT_ROOT_DIR", std::nullopt, InstalledDataRoot()));
  const std::string bundled = root + "/src/utilities/event-viewer";
  RunEnvironment env;
  env._root = root;
  env._dest = Resolve("EV_DEST_DIR", options.dest, ".");
  env._destPath = Absolute(env._dest);
  env._geometry = Absolute(Resolve("EV_DETGEOM_FILE", options.geometry, bundled + "/DetectorGeometry.heprep"));
  env._modules = Absolute(Resolve("EV_GEOM_HOME", options.modules, bundled));
  env._java = ResolveOptional("EV_JAVA_DIR", options.java);
  env._heprapp = ResolveOptional("EV_HEPRAPP_DIR", options.heprapp);
  for (const auto& input : options.inputs) env._inputs.push_back({input, input == "-" ? input : Absolute(input)});
  if (options.datacardsFile) env._datacards = Absolute(*options.datacardsFile);
  return env;
}

EventViewer::EVExportSettings RunEnvironment::ExportSettings(const ExportOptions& options) const {
  EventViewer::EVExportSettings settings;
  settings.destination = _destPath;
  settings.geometryFile = _geometry;
  settings.moduleTree = _modules + "/ParentGeometryFile.dat";
  settings.fallbackModuleTree = _root + "/src/utilities/event-viewer/ParentGeometryFile.dat";
  settings.javaHome = _java;
  settings.heprappFolder = _heprapp;
  settings.progressLines = options.verbose;  // -q turns off the terminal's progress line alone
  settings.helixText = TakesHelixText(options.forms);
  return settings;
}

void RunEnvironment::Check() const {
  CheckHepRepGeometry(_geometry);
  CheckReadable(_modules + "/ParentGeometryFile.dat", "module tree file",
                " (give --modules DIR, or set EV_GEOM_HOME to the folder that holds ParentGeometryFile.dat, "
                "or VANT_ROOT_DIR to a root below which src/utilities/event-viewer/ holds it)");
  CheckSomeInputOpens(_inputs);
  MakeOutputFolder(_dest, _destPath);
}

}  // namespace EvExport
