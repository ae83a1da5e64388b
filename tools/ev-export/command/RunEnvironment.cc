#include "ev-export/command/RunEnvironment.hh"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "ev-export/command/GeometryCheck.hh"
#include "ev-export/command/InstalledData.hh"
#include "ev-export/command/ReadableFile.hh"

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
  settings.progressLines = !options.quiet;
  return settings;
}

void RunEnvironment::Check() const {
  namespace fs = std::filesystem;
  CheckHepRepGeometry(_geometry);
  CheckReadable(_modules + "/ParentGeometryFile.dat", "module tree file",
                " (give --modules DIR, or set EV_GEOM_HOME to the folder that holds ParentGeometryFile.dat, "
                "or VANT_ROOT_DIR to a root below which src/utilities/event-viewer/ holds it)");
  std::error_code ec;
  fs::create_directories(_destPath, ec);
  if (ec || !fs::is_directory(_destPath)) {
    throw std::runtime_error("cannot create the output folder " + _dest + ": " +
                             (ec ? ec.message() : std::string("not a folder")));
  }
}

}  // namespace EvExport
