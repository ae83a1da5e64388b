#pragma once

#include <string>

namespace EvExport {

// The folder of the data installed with this command (the bundled module tree
// and detector geometry below src/utilities/event-viewer/): found from the
// running executable's own path, so that a moved or copied installation, and
// the build tree, which is laid out the same way, work unchanged. Empty when
// the executable's path cannot be read.
std::string InstalledDataRoot();

// The running executable, symbolic links resolved; empty when it cannot be told.
std::string RunningExecutable();

}  // namespace EvExport
