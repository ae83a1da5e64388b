#pragma once

#include <string>

namespace EvExport {

// The JSON Schema of a spill line installed with this command, below its data
// root; empty when the data root cannot be found.
std::string InstalledSpillSchema();

}  // namespace EvExport
