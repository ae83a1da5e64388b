/*
 * Prepares the folders and variables an export test runs with, in the constructor alone; undoing
 * them is left to the destructors of the members.
 */
#include "tests/support/ExportSandbox.hh"

#include <filesystem>

namespace testsupport {

ExportSandbox::ExportSandbox() : _folder("ev-export-test"), _output(_folder / "out") {
  const std::string bundled = Bundled("");  // before anything is changed, so a throw changes nothing
  std::filesystem::create_directory(_output);
  _environment.EnterFolder(_folder.path());
  // Values inherited from the shell that started the tests would otherwise reach the code under
  // test.
  for (const char* variable : {"VANT_ROOT_DIR", "EV_JAVA_DIR", "EV_HEPRAPP_DIR"}) _environment.UnsetVariable(variable);
  _environment.SetVariable("EV_DEST_DIR", _output);
  _environment.SetVariable("EV_DETGEOM_FILE", Bundled("DetectorGeometry.heprep"));
  _environment.SetVariable("EV_GEOM_HOME", bundled);
}

std::string ExportSandbox::Bundled(const std::string& name) {
  // An empty name adds no slash, so the folder's own path comes back without a trailing one.
  return SourceDir() + "/src/utilities/event-viewer" + (name.empty() ? "" : "/" + name);
}

}  // namespace testsupport
