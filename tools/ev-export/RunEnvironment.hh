#pragma once

#include <string>

#include "ExportOptions.hh"

namespace EvExport {

// The exporter reads its configuration from environment variables at every
// export; this fills them in for the run: an option wins over a variable the
// user set, and a variable over the bundled default. An empty variable counts
// as unset (an empty EV_DEST_DIR would send the files to the root folder).
class RunEnvironment {
 public:
  // Sets EV_DEST_DIR, EV_DETGEOM_FILE, EV_GEOM_HOME, VANT_ROOT_DIR and, when
  // given, EV_JAVA_DIR and EV_HEPRAPP_DIR.
  static RunEnvironment Apply(const ExportOptions& options);

  // Creates the output folder and checks that the run can write anything:
  // the geometry and module-tree files are readable, and no data.heprep of
  // someone else's lies in the working folder (the exporter would overwrite
  // and remove it). Throws std::runtime_error saying what is wrong.
  void Check() const;

  // An export that failed half-way leaves the exporter's temporary data.heprep
  // behind; it is the run's own, since Check refuses to start over one.
  static void RemoveTemporary();

  const std::string& dest() const { return _dest; }
  const std::string& geometry() const { return _geometry; }
  const std::string& modules() const { return _modules; }

 private:
  std::string _dest;      // folder of the output files
  std::string _geometry;  // detector-geometry HepRep file
  std::string _modules;   // folder of ParentGeometryFile.dat
};

}  // namespace EvExport
