/*
 * Reads the export settings from the process environment, afresh at each call. An unset variable
 * gives no value, while one set to nothing gives a present but empty string.
 */
#include "event-viewer/EVExportSettings.hh"

#include <cstdlib>

namespace EventViewer {

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// VANT_ROOT_DIR followed by suffix; empty altogether when the variable is unset.
std::string UnderVantRoot(const char* suffix) {
  const char* root = std::getenv("VANT_ROOT_DIR");
  return root ? std::string(root) + suffix : std::string();
}

}  // namespace

EVExportSettings EVExportSettings::FromEnvironment() {
  EVExportSettings settings;
  settings.destination = Variable("EV_DEST_DIR");
  settings.geometryFile = Variable("EV_DETGEOM_FILE");
  const std::optional<std::string> geometryHome = Variable("EV_GEOM_HOME");
  // EV_GEOM_HOME wins whenever it is set: /geo gives /geo/ParentGeometryFile.dat, whatever
  // VANT_ROOT_DIR says.
  settings.moduleTree = geometryHome ? *geometryHome + "/ParentGeometryFile.dat"
                                     : UnderVantRoot("/files/geometry/download/ParentGeometryFile.dat");
  // Depends on VANT_ROOT_DIR alone, so it is empty when only EV_GEOM_HOME is set.
  settings.fallbackModuleTree = UnderVantRoot("/src/utilities/event-viewer/ParentGeometryFile.dat");
  settings.javaHome = Variable("EV_JAVA_DIR");
  settings.heprappFolder = Variable("EV_HEPRAPP_DIR");
  return settings;
}

}  // namespace EventViewer
