/*
 * Puts together the path of the installed spill schema, handing an empty data root back unchanged.
 */
#include "ev-export/input/SpillSchema.hh"

#include "ev-export/command/InstalledData.hh"

namespace EvExport {

std::string InstalledSpillSchema() {
  const std::string root = InstalledDataRoot();
  return root.empty() ? root : root + "/schema/spill.schema.json";
}

}  // namespace EvExport
